#ifndef SCPICOM_SCPIPARAMETERCOMMANDS_H
#define SCPICOM_SCPIPARAMETERCOMMANDS_H

#include <QString>

class Method;

// The parameters of a method and their peak search over SCPI, by 1-based
// position in the parameter list.
class ScpiParameterCommands
{
public:
    bool paramListParam(int position, QString& answer, const Method& method) const;
    // A fresh parameter with its defaults, appended at length + 1 or replacing
    // the one at its position whole.
    bool setParamListParam(int position, const QString& text, Method& method) const;

    bool paramPeak(int position, QString& answer, const Method& method) const;
    // Field by field: the fields before a bad one stay stored.
    bool setParamPeak(int position, const QString& text, Method& method) const;
};

#endif // SCPICOM_SCPIPARAMETERCOMMANDS_H
