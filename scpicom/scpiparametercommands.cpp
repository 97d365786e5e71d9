/*
 * Reads and writes a method's parameter list over SCPI, with one entry per 1-based position.
 * Queries build their answer field by field with ScpiFieldAnswer. Settings read the text through
 * ScpiMethodFields. Each entry is found or placed with ScpiMethodList, so any position outside the
 * list fails without a change.
 */
#include "scpicom/scpiparametercommands.h"

#include "datahandling/model/method.h"
#include "scpicom/scpifieldanswer.h"
#include "scpicom/scpifieldsteps.h"
#include "scpicom/scpimethodfields.h"
#include "scpicom/scpimethodlist.h"

bool ScpiParameterCommands::paramListParam(int position, QString& answer, const Method& method) const
{
    const ParameterData* parameter = ScpiMethodList::at(method.parameterList(), position);
    if (!parameter)
        return false;
    answer = ScpiFieldAnswer()
                 .text(parameter->name())
                 .flag(parameter->report())
                 .flag(parameter->applyDilutionFactor())
                 .joined();
    return true;
}

bool ScpiParameterCommands::setParamListParam(int position, const QString& text, Method& method) const
{
    const ScpiMethodFields fields(text);
    ParameterData parameter;
    parameter.setName(fields.text(0));
    bool report = false;
    // The report flag is required; if it is rejected, the call returns before the list is touched.
    if (!fields.toFlag(1, report))
        return false;
    parameter.setReport(report);
    // The stored number is the requested position; if place rejects that position, the whole
    // parameter is discarded.
    parameter.setNumber(position);
    bool apply = false;
    // The dilution flag is optional: an empty third field leaves it false, while a non-empty one
    // must parse.
    if (!fields.text(2).isEmpty() && !fields.toFlag(2, apply))
        return false;
    parameter.setApplyDilutionFactor(apply);
    return ScpiMethodList::place(method.parameterList(), position, parameter);
}

bool ScpiParameterCommands::paramPeak(int position, QString& answer, const Method& method) const
{
    const ParameterData* parameter = ScpiMethodList::at(method.parameterList(), position);
    if (!parameter)
        return false;
    const ParaInfoData& info = parameter->info();
    answer = ScpiFieldAnswer()
                 .whole(info.scanNo())
                 .flag(info.highestPeak())
                 .fixed(info.position(), 2)
                 .fixed(info.tol(), 2)
                 .whole(info.relativeTo())
                 .joined();
    return true;
}

bool ScpiParameterCommands::setParamPeak(int position, const QString& text, Method& method) const
{
    // Unlike setParamListParam, this only edits an existing entry, so position length + 1 fails
    // here.
    ParameterData* parameter = ScpiMethodList::at(method.parameterList(), position);
    if (!parameter)
        return false;
    const ScpiMethodFields fields(text);
    ParaInfoData& info = parameter->info();
    // The field order is scan number, highest-peak flag, position, tolerance, relative-to;
    // failed() turns true at the first rejected field.
    return !ScpiFieldSteps(fields)
                .whole(info, &ParaInfoData::setScanNo)
                .flag(info, &ParaInfoData::setHighestPeak)
                .real(info, &ParaInfoData::setPosition)
                .real(info, &ParaInfoData::setTol)
                .whole(info, &ParaInfoData::setRelativeTo)
                .failed();
}
