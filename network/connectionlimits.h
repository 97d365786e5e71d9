#ifndef KT7CONNECTIVITY_CONNECTIONLIMITS_H
#define KT7CONNECTIVITY_CONNECTIONLIMITS_H

#include <QtGlobal>

#include "network/messagetype.h"

namespace KT7Connectivity {

// What the studio link gives its peers at most, so that no client can take
// the instrument's memory, descriptors or time from the rest.
struct ConnectionLimits
{
    // The studio software is one program on one PC; further connections
    // are closed at once.
    int maxClients = 16;
    // A connection that sends nothing for this long is closed; the studio
    // software connects again when it needs to.
    int idleTimeoutMs = 15 * 60 * 1000;
    // An unfinished frame that gets no byte for this long is dropped with
    // its connection.
    int stalledFrameTimeoutMs = 60 * 1000;
    // Further requests of a connection wait while more than this of its
    // replies is still unsent: one largest reply.
    qint64 maxUnsentReplyBytes = MaxFramePayloadSize;
    // Every announced change of the client count becomes a notice and an
    // event-log row. A few come at once; past them one more a refill time,
    // carrying the latest count, so that a flood of connects cannot push
    // the older events out of the log (at most 4 rows a minute).
    int noticeBurst = 4;
    int noticeRefillMs = 15 * 1000;
};

} // namespace KT7Connectivity

#endif // KT7CONNECTIVITY_CONNECTIONLIMITS_H
