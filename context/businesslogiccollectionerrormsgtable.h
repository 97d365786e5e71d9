#ifndef BUSINESSLOGICCOLLECTIONERRORMSGTABLE_H
#define BUSINESSLOGICCOLLECTIONERRORMSGTABLE_H

#include <QString>

#include "common/errormessagetablebase.h"
#include "context/businesslogiccollectioninfo.h"

// The numbered messages of the business-logic collection. No screen
// notification maps them; they show through the context's error record.
class BusinessLogicCollectionErrorMsgTable : public ErrorMessageTableBase
{
public:
    // int underneath: a number missing from the table is still a value, found as not found.
    enum MsgNo : int { NotFound = 0, EverythingOk = 1, Initialize = 2 };

    BusinessLogicCollectionErrorMsgTable();

    // The argument fills %1; further placeholders stay in the text.
    template<typename T>
    void error(KT7ErrorInfo* info, MsgNo number, T argument) const
    {
        getError(info, number, BusinessLogicCollectionInfo::ModuleId(), argument);
    }

    static const MsgTable mMsgTable[];
    static const int mMsgTableSize;
};

#endif // BUSINESSLOGICCOLLECTIONERRORMSGTABLE_H
