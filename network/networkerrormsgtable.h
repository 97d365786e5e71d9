#ifndef NETWORKERRORMSGTABLE_H
#define NETWORKERRORMSGTABLE_H

#include "common/errormessagetablebase.h"
#include "network/networkinfo.h"

// Messages of the host link: certificate store, HTTPS client and the host
// commands. Codes 8 to 16 are the host's refusals, one row per code group.
class NetworkErrorMsgTable : public ErrorMessageTableBase
{
public:
    // int underneath: a number missing from the table is still a value, found as not found.
    enum MsgNo : int {
        NotFound = 0,
        Plain = 1,
        CertificateOpenFailed = 2,
        CertificateLoadFailed = 3,
        NotInitialized = 4,
        PeerCertificateRefused = 5,
        ReplyError = 6,
        ReplyTimeout = 7,
        ServerError303 = 8,
        ServerError302 = 9,
        ServerError304 = 10,
        ServerErrorOther = 11,
        ServerError305 = 12,
        ServerError306 = 13,
        ServerError307 = 14,
        ServerError308 = 15,
        ServerError309To311 = 16,
        UpdateNotSaved = 17,
        ServerError18 = 18,
        ServerError19 = 19,
        QueuedRunUnreadable = 20,
        HostCertificateExpired = 21,
        HostCertificateNotYetValid = 22,
        HostCertificateWrongName = 23,
        HostCertificateRefused = 24,
        HostCertificateMissing = 25
    };

    NetworkErrorMsgTable();

    template<typename... Args>
    void error(KT7ErrorInfo* info, MsgNo number, Args... args) const
    {
        getError(info, number, NetworkInfo::ModuleId(), args...);
    }

    static const MsgTable mMsgTable[];
    static const int mMsgTableSize;
};

#endif // NETWORKERRORMSGTABLE_H
