/*
 * Holds the SCPI module's numbered message texts, some with %1 to %3 placeholders, and hands them
 * to the base table when constructed.
 */
#include "scpicom/scpicomerrormsgtable.h"

const ErrorMessageTableBase::MsgTable ScpiComErrorMsgTable::mMsgTable[] = {
    {NotFound, "Not found %1"},
    {EverythingOk, "Everything OK"},
    {ParsingParameterFailed, "Parsing parameter %2 of index %1 failed (%3)"},
    {IndexOutOfRange, "Index %1 of parameter%2 is out of range (%3)"},
    {ParserError, "SCPI parser error %1"},
    {RoiIdEmpty, "ROI ID of scan %1 is empty"},
    {ExecutionFailed, "Execution of %1 in %2 failed"},
    {ExpiryDateOutOfDate, "Expiry date %1 is out of date."},
    {DataNotAvailable, "Data is not available"},
};

// Counted from the array itself, so a new row is included without any other change.
const int ScpiComErrorMsgTable::mMsgTableSize = sizeof(mMsgTable) / sizeof(mMsgTable[0]);

ScpiComErrorMsgTable::ScpiComErrorMsgTable()
{
    setMsgTable(mMsgTable, &mMsgTableSize);
}
