/*
 * Gives the network module's error numbers their message patterns, each a text whose %1, %2 and on
 * are filled from the arguments that error() passes on. The constructor hands the table and its
 * row count to the base class, which the module's code then reaches through error() with
 * NetworkInfo's module id.
 */
#include "network/networkerrormsgtable.h"

// One row for each MsgNo value from 0 to 25. Many server-error rows share one text, so only the
// row's number tells them apart.
const ErrorMessageTableBase::MsgTable NetworkErrorMsgTable::mMsgTable[] = {
    {NotFound, "Not found %1"},
    {Plain, "%1"},
    {CertificateOpenFailed, "Certificate %1 open failed reason %2"},
    {CertificateLoadFailed, "Certificate %1 load failed"},
    {NotInitialized, "Connect handling is not initialized"},
    {PeerCertificateRefused, "Peer certificate does not match any local certificate"},
    {ReplyError, "Network reply error reason %1 %2 %3 %4"},
    {ReplyTimeout, "Network reply timout exceeded (200)"},
    {ServerError303, "Internal connect server error %1"},
    {ServerError302, "Internal connect server error %1"},
    {ServerError304, "Internal connect server error %1"},
    {ServerErrorOther, "Internal connect server error %1"},
    {ServerError305, "Internal connect server error %1"},
    {ServerError306, "Internal connect server error %1"},
    {ServerError307, "Internal connect server error %1"},
    {ServerError308, "Internal connect server error %1"},
    {ServerError309To311, "Internal connect server error %1"},
    {UpdateNotSaved, "ISW update can not be saved reason %1 %2"},
    {ServerError18, "Internal connect server error %1"},
    {ServerError19, "Internal connect server error %1"},
    {QueuedRunUnreadable, "Queued result of run %1 cannot be read and is passed over: %2"},
    {HostCertificateExpired, "Host certificate expired on %1"},
    {HostCertificateNotYetValid, "Host certificate is not valid before %1"},
    {HostCertificateWrongName, "Host certificate is not issued for %1"},
    {HostCertificateRefused, "Host certificate refused: %1"},
    {HostCertificateMissing, "Host sent no certificate"},
};

// Counted from the array itself, so a row added above changes the size handed to the base class
// with no other edit; with 26 rows it is 26.
const int NetworkErrorMsgTable::mMsgTableSize = sizeof(mMsgTable) / sizeof(mMsgTable[0]);

NetworkErrorMsgTable::NetworkErrorMsgTable()
{
    // The count is passed by address; mMsgTableSize is a static object, so that pointer outlives
    // every table object.
    setMsgTable(mMsgTable, &mMsgTableSize);
}
