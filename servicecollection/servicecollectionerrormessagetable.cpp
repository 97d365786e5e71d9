/*
 * Fills this module's message table: each row pairs a MsgNo with a text whose %1 and %2 the error
 * call fills from its arguments, in order.
 */
#include "servicecollection/servicecollectionerrormessagetable.h"

const ErrorMessageTableBase::MsgTable ServiceCollectionErrorMessageTable::mMsgTable[] = {
    {MsgNotFound, "Not found %1"},
    {EverythingOk, "Everything OK %1"},
    {ExportToUsbFailed, "Export to usb failed:  %1"},
    {NotEnoughSpaceOnUsb, "Not enough space on USB device. Need about %1/%2"},
    {DatabaseDamaged, "Database %1 is damaged: %2"},
    {PathOutsideDataFolders, "Path outside the data folders: %1, %2 used instead"},
    {PathOfAnotherFile, "Path of another file of the instrument: %1, %2 used instead"},
    {NotEnoughSpaceOnSdCard, "Not enough space on the SD card for a copy of the database. Need about %1/%2"},
};

// Derived from the array's size, so the count follows when a row is added.
const int ServiceCollectionErrorMessageTable::mMsgTableSize = sizeof(mMsgTable) / sizeof(mMsgTable[0]);

ServiceCollectionErrorMessageTable::ServiceCollectionErrorMessageTable()
{
    // The base gets a pointer to the count.
    setMsgTable(mMsgTable, &mMsgTableSize);
}
