/*
 * Binds each message number to a text template with %n placeholders, and the constructor registers
 * the table with the base class.
 */
#include "datahandling/model/datahandlingerrormessagetable.h"

// Each entry pairs a MsgNo with its text; placeholders such as %1 and %2 stand for values the
// caller passes to error().
const ErrorMessageTableBase::MsgTable DataHandlingErrorMessageTable::mMsgTable[] = {
    {NotFound, "Not found %1"},
    {EverythingOk, "Everything OK"},
    {ParseError, "Parse error at position %1"},
    {ChecksumError, "Checksum error at position %1. Checksum %2 is not %3."},
    {ProtocolUnknown, "Protocol %1 is not known"},
    {ProtocolInitFailed, "Protocol %1 init failed"},
    {NoInteger, "Data %1 at position %2 is no integer"},
    {DatabaseError, "Database error %1"},
    {DatabaseBusy, "Database busy %1"},
    {NoDouble, "Data %1 at position %2 is no double"},
    {NoIsoDate, "Data %1 at position %2 is no date in ISO format"},
    {DataEmpty, "Data at position %1 is empty"},
    {NoLongLong, "Data %1 at position %2 is no long long"},
    {ChecksumNotStored, "Checksum at position %2 can not be stored"},
    {ExpiryDateExceeded, "Expiry date has exceeded"},
    {DatabaseQueryError, "Database error %1 %2"},
    {RunNumberNotInDatabase, "Run number %1 is not in database"},
    {MethodIdNotInDatabase, "Method id %1 is not in database"},
    {MethodAlreadyInDatabase, "Method %1 %2 %3 is already in database and can not be stored again"},
    {MaxResultCount, "Max result count %1 reached"},
    {MaxMethodCount, "Max method count %1 reached"},
    {MaxUserCount, "Max user count %1 reached"},
    {NewerMethodVersionExists, "Newer version of method already exists"},
};

// Counted from the array, so adding or removing an entry keeps the size right without a separate
// count; the 23 entries give 23.
const int DataHandlingErrorMessageTable::mMsgTableSize =
    sizeof(mMsgTable) / sizeof(mMsgTable[0]);

DataHandlingErrorMessageTable::DataHandlingErrorMessageTable()
{
    // The base gets the address of the size, not a copy, together with the table.
    setMsgTable(mMsgTable, &mMsgTableSize);
}
