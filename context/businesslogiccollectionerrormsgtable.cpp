/*
 * Defines the message texts for this module's numbers and hands them to the base table.
 */
#include "context/businesslogiccollectionerrormsgtable.h"

const ErrorMessageTableBase::MsgTable BusinessLogicCollectionErrorMsgTable::mMsgTable[] = {
    {NotFound, "Not found %1"},
    {EverythingOk, "Everything OK"},
    {Initialize, "Initialize %1 %2"},
};

// The size is counted from the array, so it is 3 here and follows any added entry.
const int BusinessLogicCollectionErrorMsgTable::mMsgTableSize = sizeof(mMsgTable) / sizeof(mMsgTable[0]);

BusinessLogicCollectionErrorMsgTable::BusinessLogicCollectionErrorMsgTable()
{
    // The base gets the address of the count, not a copy of it.
    setMsgTable(mMsgTable, &mMsgTableSize);
}
