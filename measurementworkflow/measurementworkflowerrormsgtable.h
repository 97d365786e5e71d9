#ifndef MEASUREMENTWORKFLOWERRORMSGTABLE_H
#define MEASUREMENTWORKFLOWERRORMSGTABLE_H

#include "common/errormessagetablebase.h"
#include "measurementworkflow/measurementworkflow_global.h"

// The numbered messages of the measurement module, raised by the facade,
// the worker and the image-processing wrapper.
class MeasurementWorkflowErrorMsgTable : public ErrorMessageTableBase
{
public:
    // int underneath: a number missing from the table is still a value, found as not found.
    enum MsgNo : int {
        NotFound = 0,
        EverythingOk = 1,
        ImageProcessingError = 2,
        CassetteNotFound = 3,
        UnknownError = 4,
        MethodNotSet = 5,
        MeasurementActive = 6,
        IpmNotAvailable = 7,
        BarcodeEmpty = 8,
        BarcodeNotFound = 9,
        BarcodeChanged = 10,
        MethodNotFound = 11,
        CassetteOrientationFailed = 12,
        NoRunNumber = 13,
        PeakListEmpty = 14,
        RawDataNotInPeakList = 15,
        ExceptionCaught = 16,
        OrientationCommandNotAvailable = 17,
        LinearityCheckFailed = 18,
        ExpiryDateNotValid = 19,
        MethodDataNotAvailable = 20,
        ReadingTooLate = 21,
        CameraBusy = 22
    };

    MeasurementWorkflowErrorMsgTable();

    // Each argument fills the lowest-numbered placeholder left in the text.
    template<typename... Args>
    void error(KT7ErrorInfo* info, MsgNo number, Args... args) const
    {
        getError(info, number, MeasurementWorkflowGlobal::ModuleId(), args...);
    }

    static const MsgTable mMsgTable[];
    static const int mMsgTableSize;
};

#endif // MEASUREMENTWORKFLOWERRORMSGTABLE_H
