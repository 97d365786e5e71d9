/*
 * Defines the message texts for the context's numbers, from remote-control notices to certificate,
 * network-reply and connect-server failures, and hands them to the base table.
 */
#include "context/kt7contexterrormsgtable.h"

// Numbers 10 to 13 share one text and differ only in their number. The timeout text has no
// placeholder.
const ErrorMessageTableBase::MsgTable Kt7ContextErrorMsgTable::mMsgTable[] = {
    {NotFound, "Not found %1"},
    {Text, "%1"},
    {RemoteControlStarted, "Remote control started"},
    {RemoteControlStopped, "Remote control stopped"},
    {CertificateOpenFailed, "Certificate %1 open failed reason %2"},
    {CertificateLoadFailed, "Certificate %1 load failed"},
    {ConnectHandlingNotInitialized, "Connect handling is not initialized"},
    {PeerCertificateMismatch, "Peer certificate does not match any local certificate"},
    {NetworkReplyError, "Network reply error reason %1 %2 %3 %4"},
    {NetworkReplyTimeout, "Network reply timout exceeded (200)"},
    {InternalConnectServerError10, "Internal connect server error %1"},
    {InternalConnectServerError11, "Internal connect server error %1"},
    {InternalConnectServerError12, "Internal connect server error %1"},
    {InternalConnectServerError13, "Internal connect server error %1"},
};

// The size is counted from the array, so it is 14 here and follows any added entry.
const int Kt7ContextErrorMsgTable::mMsgTableSize = sizeof(mMsgTable) / sizeof(mMsgTable[0]);

Kt7ContextErrorMsgTable::Kt7ContextErrorMsgTable()
{
    // The base gets the address of the count, not a copy of it.
    setMsgTable(mMsgTable, &mMsgTableSize);
}
