#ifndef SCPICOM_SCPIBINCOMMANDS_H
#define SCPICOM_SCPIBINCOMMANDS_H

#include <QString>

#include "scpicom/scpicomerrormsgtable.h"

class KT7ErrorInfo;
class Method;

// The result bins of a parameter over SCPI, by 1-based parameter position.
// The list answer leaves out the limit of the last bin, as the studio reads it.
class ScpiBinCommands
{
public:
    // Refusals of the list setting are written into error.
    explicit ScpiBinCommands(KT7ErrorInfo* error);

    bool paramBinListCount(int position, QString& answer, const Method& method) const;
    // The number of bins follows from the list: only checks the value.
    bool setParamBinListCount(int position, const QString& value, Method& method) const;

    bool paramBinList(int position, QString& answer, const Method& method) const;
    // Rebuilds the list from result;limit pairs; an odd last field is a bin
    // whose limit stays 0. The bins before a bad limit stay.
    bool setParamBinList(int position, const QString& text, Method& method) const;

private:
    KT7ErrorInfo* m_error;
    ScpiComErrorMsgTable m_errorTable;
};

#endif // SCPICOM_SCPIBINCOMMANDS_H
