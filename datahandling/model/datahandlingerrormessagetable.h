#ifndef DATAHANDLING_DATAHANDLINGERRORMESSAGETABLE_H
#define DATAHANDLING_DATAHANDLINGERRORMESSAGETABLE_H

#include "common/errormessagetablebase.h"
#include "datahandling/model/datahandling.h"

// The numbered messages of the records, code-text parsers and databases.
class DataHandlingErrorMessageTable : public ErrorMessageTableBase
{
public:
    // int underneath: a number missing from the table is still a value, found as not found.
    enum MsgNo : int {
        NotFound = 0,
        EverythingOk = 1,
        ParseError = 2,
        ChecksumError = 3,
        ProtocolUnknown = 4,
        ProtocolInitFailed = 5,
        NoInteger = 6,
        DatabaseError = 7,
        DatabaseBusy = 8,
        NoDouble = 9,
        NoIsoDate = 10,
        DataEmpty = 11,
        NoLongLong = 12,
        ChecksumNotStored = 13,
        ExpiryDateExceeded = 14,
        DatabaseQueryError = 15,
        RunNumberNotInDatabase = 16,
        MethodIdNotInDatabase = 17,
        MethodAlreadyInDatabase = 18,
        MaxResultCount = 19,
        MaxMethodCount = 20,
        MaxUserCount = 21,
        NewerMethodVersionExists = 22
    };

    DataHandlingErrorMessageTable();

    template<typename... Args>
    void error(KT7ErrorInfo* info, MsgNo number, Args... args) const
    {
        getError(info, number, DataHandling::ModuleId(), args...);
    }

    static const MsgTable mMsgTable[];
    static const int mMsgTableSize;
};

#endif // DATAHANDLING_DATAHANDLINGERRORMESSAGETABLE_H
