#ifndef SCPICOM_SCPICOMERRORMSGTABLE_H
#define SCPICOM_SCPICOMERRORMSGTABLE_H

#include "common/errormessagetablebase.h"
#include "scpicom/scpicominfo.h"

// The numbered messages of the SCPI module.
class ScpiComErrorMsgTable : public ErrorMessageTableBase
{
public:
    // int underneath: a number missing from the table is still a value, found as not found.
    enum MsgNo : int {
        NotFound = 0,
        EverythingOk = 1,
        ParsingParameterFailed = 2,
        IndexOutOfRange = 3,
        ParserError = 4,
        RoiIdEmpty = 5,
        ExecutionFailed = 6,
        ExpiryDateOutOfDate = 7,
        DataNotAvailable = 8
    };

    ScpiComErrorMsgTable();

    template<typename... Args>
    void error(KT7ErrorInfo* info, MsgNo number, Args... args) const
    {
        getError(info, number, ScpiComInfo::ModuleId(), args...);
    }

    static const MsgTable mMsgTable[];
    static const int mMsgTableSize;
};

#endif // SCPICOM_SCPICOMERRORMSGTABLE_H
