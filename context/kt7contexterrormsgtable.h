#ifndef KT7CONTEXTERRORMSGTABLE_H
#define KT7CONTEXTERRORMSGTABLE_H

#include "common/errormessagetablebase.h"
#include "context/contextinfo.h"

// The numbered messages of the application context. It raises the two
// remote-control notices itself; the screens' catalogue maps them.
class Kt7ContextErrorMsgTable : public ErrorMessageTableBase
{
public:
    // int underneath: a number missing from the table is still a value, found as not found.
    enum MsgNo : int {
        NotFound = 0,
        Text = 1,
        RemoteControlStarted = 2,
        RemoteControlStopped = 3,
        CertificateOpenFailed = 4,
        CertificateLoadFailed = 5,
        ConnectHandlingNotInitialized = 6,
        PeerCertificateMismatch = 7,
        NetworkReplyError = 8,
        NetworkReplyTimeout = 9,
        InternalConnectServerError10 = 10,
        InternalConnectServerError11 = 11,
        InternalConnectServerError12 = 12,
        InternalConnectServerError13 = 13
    };

    Kt7ContextErrorMsgTable();

    template<typename... Args>
    void error(KT7ErrorInfo* info, MsgNo number, Args... args) const
    {
        getError(info, number, ContextInfo::ModuleId(), args...);
    }

    static const MsgTable mMsgTable[];
    static const int mMsgTableSize;
};

#endif // KT7CONTEXTERRORMSGTABLE_H
