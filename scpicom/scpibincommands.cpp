/*
 * Reads and sets a parameter's result bins for SCPI. Each handler finds the parameter through
 * ScpiMethodList::at by its position and fails when there is none. The getters write into the
 * answer, and setParamBinList rebuilds the whole list from field text. Only the list setter
 * records refusals in the error info.
 */
#include "scpicom/scpibincommands.h"

#include "datahandling/model/method.h"
#include "scpicom/scpifieldanswer.h"
#include "scpicom/scpimethodfields.h"
#include "scpicom/scpimethodlist.h"

ScpiBinCommands::ScpiBinCommands(KT7ErrorInfo* error)
    : m_error(error)
{
}

bool ScpiBinCommands::paramBinListCount(int position, QString& answer, const Method& method) const
{
    // A missing position just returns false; only the setter writes an error.
    const ParameterData* parameter = ScpiMethodList::at(method.parameterList(), position);
    if (!parameter)
        return false;
    answer = QString::number(parameter->binList().size());
    return true;
}

bool ScpiBinCommands::setParamBinListCount(int, const QString& value, Method&) const
{
    // The method is left unchanged. For example, "3" passes and "3.5" or "x" fails.
    bool whole = false;
    value.toInt(&whole, 10);
    return whole;
}

bool ScpiBinCommands::paramBinList(int position, QString& answer, const Method& method) const
{
    const ParameterData* parameter = ScpiMethodList::at(method.parameterList(), position);
    if (!parameter)
        return false;
    ScpiFieldAnswer fields;
    const QList<ParaBinData>& bins = parameter->binList();
    // Fields go result, limit, result, limit and so on, and end with the last result; that bin's
    // limit is never sent.
    for (int index = 0; index < bins.size(); ++index) {
        fields.text(bins.at(index).result());
        if (index + 1 < bins.size())
            fields.significant(bins.at(index).limit());
    }
    answer = fields.joined();
    return true;
}

bool ScpiBinCommands::setParamBinList(int position, const QString& text, Method& method) const
{
    ParameterData* parameter = ScpiMethodList::at(method.parameterList(), position);
    if (!parameter) {
        m_errorTable.error(m_error, ScpiComErrorMsgTable::IndexOutOfRange, position, text,
                           method.parameterList().size());
        return false;
    }
    const ScpiMethodFields fields(text);
    QList<ParaBinData>& bins = parameter->binList();
    // The list is cleared before parsing, so a bad limit leaves only the bins appended before it.
    bins.clear();
    // Fields are read in pairs: fields 0 and 1 make bin 1, and fields 2 and 3 make bin 2. Five
    // fields give three bins, and the third keeps limit 0.
    for (int field = 0; field < fields.count(); field += 2) {
        ParaBinData bin;
        bin.setNo(field / 2 + 1);
        bin.setResult(fields.text(field));
        double limit = 0.0;
        if (fields.has(field + 1) && !fields.toReal(field + 1, limit)) {
            m_errorTable.error(m_error, ScpiComErrorMsgTable::ParsingParameterFailed, position, text, field);
            return false;
        }
        bin.setLimit(limit);
        bins.append(bin);
    }
    return true;
}
