#ifndef SCPICOM_SCPIEVALUATIONCOMMANDS_H
#define SCPICOM_SCPIEVALUATIONCOMMANDS_H

#include <QString>

class Method;
class ParaEvalRatioData;
class ParameterData;

// How a parameter's peak is evaluated, calibrated and set in ratio with
// others, over SCPI by 1-based parameter position. Every setting changes the
// existing record field by field; the fields before a bad one stay stored.
class ScpiEvaluationCommands
{
public:
    bool paramEvalInfo(int position, QString& answer, const Method& method) const;
    bool setParamEvalInfo(int position, const QString& text, Method& method) const;

    bool paramEvalCal(int position, QString& answer, const Method& method) const;
    // The function parameter (fields 7 to 10, each real or "~") is taken only
    // from a text of at least ten fields.
    bool setParamEvalCal(int position, const QString& text, Method& method) const;

    bool paramEvalRatioAC(int position, QString& answer, const Method& method) const;
    bool setParamEvalRatioAC(int position, const QString& text, Method& method) const;
    bool paramEvalRatioBC(int position, QString& answer, const Method& method) const;
    bool setParamEvalRatioBC(int position, const QString& text, Method& method) const;

    static QString paramEvalRatio(const ParaEvalRatioData& ratio);
    // The parameter text (field 3 whole or "~", field 4 real or "~") is taken
    // only from a text of at least four fields.
    static bool setParamEvalRatio(const QString& text, ParaEvalRatioData& ratio);

private:
    using RatioOf = const ParaEvalRatioData& (ParameterData::*)() const;
    using EditRatioOf = ParaEvalRatioData& (ParameterData::*)();
    static bool ratioAnswer(int position, QString& answer, const Method& method, RatioOf ratio);
    static bool setRatio(int position, const QString& text, Method& method, EditRatioOf ratio);
};

#endif // SCPICOM_SCPIEVALUATIONCOMMANDS_H
