#ifndef SERVICECOLLECTIONERRORMESSAGETABLE_H
#define SERVICECOLLECTIONERRORMESSAGETABLE_H

#include "common/errormessagetablebase.h"
#include "servicecollection/servicecollectionglobal.h"

// Messages of the service collection's module; the USB export raises rows 2,
// 3 and 6 with this module id through an instance of its own.
class ServiceCollectionErrorMessageTable : public ErrorMessageTableBase
{
public:
    // int underneath: a number missing from the table is still a value, found as not found.
    enum MsgNo : int {
        MsgNotFound = 0,
        EverythingOk = 1,
        ExportToUsbFailed = 2,
        NotEnoughSpaceOnUsb = 3,
        DatabaseDamaged = 4,
        PathOutsideDataFolders = 5,
        PathOfAnotherFile = 6,
        NotEnoughSpaceOnSdCard = 7
    };

    ServiceCollectionErrorMessageTable();

    template<typename... Args>
    void error(KT7ErrorInfo* info, MsgNo number, Args... args) const
    {
        getError(info, number, ServiceCollectionGlobal::ModuleId(), args...);
    }

    static const MsgTable mMsgTable[];
    static const int mMsgTableSize;
};

#endif // SERVICECOLLECTIONERRORMESSAGETABLE_H
