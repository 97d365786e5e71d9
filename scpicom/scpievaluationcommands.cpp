/*
 * Reads and writes a parameter's evaluation, calibration and two ratio records in a method. Each
 * command returns false whenever ScpiMethodList::at gives no parameter for the position. Answers
 * are built with ScpiFieldAnswer in a fixed field order. Set texts are split by ScpiMethodFields
 * and stored field by field with ScpiFieldSteps in that same order. The two ratio commands share
 * one pair of helpers, which pick the record through a member-function pointer.
 */
#include "scpicom/scpievaluationcommands.h"

#include "datahandling/model/method.h"
#include "scpicom/scpifieldanswer.h"
#include "scpicom/scpifieldsteps.h"
#include "scpicom/scpimethodfields.h"
#include "scpicom/scpimethodlist.h"

namespace {

// Calibration fields 7 to 10, at indexes 6 to 9, form the function parameter after the six stored
// fields.
constexpr int kCalFunctionFirst = 6;
constexpr int kCalFunctionFields = 4;
// Ratio fields 3 and 4, at indexes 2 and 3, form the parameter text.
constexpr int kRatioParFirst = 2;

} // namespace

bool ScpiEvaluationCommands::paramEvalInfo(int position, QString& answer, const Method& method) const
{
    const ParameterData* parameter = ScpiMethodList::at(method.parameterList(), position);
    if (!parameter)
        return false;
    const ParaEvalData& eval = parameter->evalInfo();
    // The field order matches what setParamEvalInfo reads: left and right get two decimals and
    // slope one, for example 1;0;2.50;3.00;0.5.
    answer = ScpiFieldAnswer()
                 .whole(eval.evalFct())
                 .whole(eval.base())
                 .fixed(eval.left(), 2)
                 .fixed(eval.right(), 2)
                 .fixed(eval.slope(), 1)
                 .joined();
    return true;
}

bool ScpiEvaluationCommands::setParamEvalInfo(int position, const QString& text, Method& method) const
{
    ParameterData* parameter = ScpiMethodList::at(method.parameterList(), position);
    if (!parameter)
        return false;
    const ScpiMethodFields fields(text);
    ParaEvalData& eval = parameter->evalInfo();
    // failed() is also false when the text ends early, so a shorter text succeeds after storing
    // its leading fields.
    return !ScpiFieldSteps(fields)
                .whole(eval, &ParaEvalData::setEvalFct)
                .whole(eval, &ParaEvalData::setBase)
                .real(eval, &ParaEvalData::setLeft)
                .real(eval, &ParaEvalData::setRight)
                .real(eval, &ParaEvalData::setSlope)
                .failed();
}

bool ScpiEvaluationCommands::paramEvalCal(int position, QString& answer, const Method& method) const
{
    const ParameterData* parameter = ScpiMethodList::at(method.parameterList(), position);
    if (!parameter)
        return false;
    const ParaEvalCalData& cal = parameter->evalCal();
    // Min and max use six significant digits, unlike the fixed decimals of the info answer.
    answer = ScpiFieldAnswer()
                 .whole(cal.fct())
                 .text(cal.name())
                 .significant(cal.min())
                 .significant(cal.max())
                 .text(cal.unit())
                 .whole(cal.format())
                 .text(cal.functionParameter())
                 .joined();
    return true;
}

bool ScpiEvaluationCommands::setParamEvalCal(int position, const QString& text, Method& method) const
{
    ParameterData* parameter = ScpiMethodList::at(method.parameterList(), position);
    if (!parameter)
        return false;
    const ScpiMethodFields fields(text);
    ParaEvalCalData& cal = parameter->evalCal();
    const bool stored = !ScpiFieldSteps(fields)
                             .whole(cal, &ParaEvalCalData::setFct)
                             .text(cal, &ParaEvalCalData::setName)
                             .real(cal, &ParaEvalCalData::setMin)
                             .real(cal, &ParaEvalCalData::setMax)
                             .text(cal, &ParaEvalCalData::setUnit)
                             .whole(cal, &ParaEvalCalData::setFormat)
                             .failed();
    // A text of fewer than ten fields keeps the stored function parameter; for example, seven
    // fields set the six values and ignore the seventh.
    if (!stored || fields.count() < kCalFunctionFirst + kCalFunctionFields)
        return stored;
    // All four fields are checked before anything is written, so a bad one leaves the function
    // parameter unchanged while the six earlier values stay set.
    for (int field = kCalFunctionFirst; field < kCalFunctionFirst + kCalFunctionFields; ++field) {
        if (!fields.isRealOrOpen(field))
            return false;
    }
    // The function parameter is stored as one text joined from the four fields, not as numbers.
    cal.setFunctionParameter(fields.joined(kCalFunctionFirst, kCalFunctionFields));
    return true;
}

bool ScpiEvaluationCommands::paramEvalRatioAC(int position, QString& answer, const Method& method) const
{
    return ratioAnswer(position, answer, method, &ParameterData::evalRatioAC);
}

bool ScpiEvaluationCommands::setParamEvalRatioAC(int position, const QString& text, Method& method) const
{
    return setRatio(position, text, method, &ParameterData::evalRatioAC);
}

bool ScpiEvaluationCommands::paramEvalRatioBC(int position, QString& answer, const Method& method) const
{
    return ratioAnswer(position, answer, method, &ParameterData::evalRatioBC);
}

bool ScpiEvaluationCommands::setParamEvalRatioBC(int position, const QString& text, Method& method) const
{
    return setRatio(position, text, method, &ParameterData::evalRatioBC);
}

bool ScpiEvaluationCommands::ratioAnswer(int position, QString& answer, const Method& method, RatioOf ratio)
{
    const ParameterData* parameter = ScpiMethodList::at(method.parameterList(), position);
    if (!parameter)
        return false;
    // The member pointer selects which ratio record, AC or BC, is answered.
    answer = paramEvalRatio((parameter->*ratio)());
    return true;
}

bool ScpiEvaluationCommands::setRatio(int position, const QString& text, Method& method, EditRatioOf ratio)
{
    ParameterData* parameter = ScpiMethodList::at(method.parameterList(), position);
    // A missing parameter short-circuits to false before the text is parsed.
    return parameter && setParamEvalRatio(text, (parameter->*ratio)());
}

QString ScpiEvaluationCommands::paramEvalRatio(const ParaEvalRatioData& ratio)
{
    // The field order matches what setParamEvalRatio reads: function, ratio-with, then the stored
    // parameter text.
    return ScpiFieldAnswer().whole(ratio.fct()).whole(ratio.ratioWith()).text(ratio.par()).joined();
}

bool ScpiEvaluationCommands::setParamEvalRatio(const QString& text, ParaEvalRatioData& ratio)
{
    const ScpiMethodFields fields(text);
    const bool stored = !ScpiFieldSteps(fields)
                             .whole(ratio, &ParaEvalRatioData::setFct)
                             .whole(ratio, &ParaEvalRatioData::setRatioWith)
                             .failed();
    // Three fields: function and ratio-with are stored, the parameter text is kept.
    if (!stored || fields.count() < kRatioParFirst + 2)
        return stored;
    // For example, a text whose fields are 1, 2, 3 and 0.5 stores 1 and 2, then keeps the last two
    // fields joined as the parameter text.
    if (!fields.isWholeOrOpen(kRatioParFirst) || !fields.isRealOrOpen(kRatioParFirst + 1))
        return false;
    ratio.setPar(fields.joined(kRatioParFirst, 2));
    return true;
}
