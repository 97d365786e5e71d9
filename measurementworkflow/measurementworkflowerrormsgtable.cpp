/*
 * Binds each numbered message of the measurement module to its text, whose %1, %2… placeholders
 * are filled from the arguments passed to error(). Every instance gets the one static table handed
 * to the base class when it is built.
 */
#include "measurementworkflow/measurementworkflowerrormsgtable.h"

// Entries are paired by their number, not by their place in the array. IpmNotAvailable, for
// example, takes sample name, ROI ids and code count, so sample "B" with ROIs "r1 r2" from 3 codes
// reads "Image processing method B with rois r1 r2 is not available (3)".
const ErrorMessageTableBase::MsgTable MeasurementWorkflowErrorMsgTable::mMsgTable[] = {
    {NotFound, "Not found %1"},
    {EverythingOk, "Everything OK"},
    {ImageProcessingError, "ImageProcessingError (%1)"},
    {CassetteNotFound, "Cassette not found (ipm id: %1)"},
    {UnknownError, "Unknown error in measurement workflow %1"},
    {MethodNotSet, "Measurement can not be started. Method is not set}"},
    {MeasurementActive, "Measurement process is active and can not be started twice"},
    {IpmNotAvailable, "Image processing method %1 with rois %2 is not available (%3)"},
    {BarcodeEmpty, "Barcode on cassette is empty (ipm id: %1)"},
    {BarcodeNotFound, "Barcode on cassette is not found (ipm id: %1)"},
    {BarcodeChanged, "Barcode on cassette while cassette detection %1 is not the same as at start measurement %2"},
    {MethodNotFound, "Method is not found (%1)"},
    {CassetteOrientationFailed, "Cassette orientation check failed (%1)"},
    {NoRunNumber, "No new run number available"},
    {PeakListEmpty, "Peak list of sample %1 is empty"},
    {RawDataNotInPeakList, "Raw data for scan %3 - %4 of sample %1 - %2 is not in peak list"},
    {ExceptionCaught, "Exception %1 %2"},
    {OrientationCommandNotAvailable,
     "Cassette orientation command %1 is not available or cassette barcode enabled %2 and cassette barcode "
     "command %2 is not available."},
    {LinearityCheckFailed, "Linearity check failed"},
    {ExpiryDateNotValid, "Expiry Date %1 is not valid."},
    {MethodDataNotAvailable, "Method data (%1) is not available"},
    {ReadingTooLate,
     "Sample %1 was read %2 s after the end of its incubation, later than the %3 s allowed: the result is not valid"},
    {CameraBusy, "The camera is in use by the studio software; the measurement can not be started now"},
};

// Counted from the array itself, so an added entry needs no other change here; the 23 entries
// above give 23.
const int MeasurementWorkflowErrorMsgTable::mMsgTableSize = sizeof(mMsgTable) / sizeof(mMsgTable[0]);

MeasurementWorkflowErrorMsgTable::MeasurementWorkflowErrorMsgTable()
{
    // The size goes in by address, not by value; both it and the array are static and outlive any
    // instance.
    setMsgTable(mMsgTable, &mMsgTableSize);
}
