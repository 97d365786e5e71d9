#ifndef KT7CONNECTIVITY_CONNECTIONLIMITS_H
#define KT7CONNECTIVITY_CONNECTIONLIMITS_H

#include <QtGlobal>

#include "common/measurementclock.h"
#include "network/messagetype.h"
#include "network/tcpmessagecreator.h"

namespace KT7Connectivity {

// What the studio link gives its peers at most, so that no client can take
// the instrument's memory, descriptors or time from the rest.
struct ConnectionLimits
{
    // The studio software is one program on one PC. At the cap a new
    // connection of a peer (ClientHandler::peer) below its share takes the
    // place of one of the peer that holds the most (of several, the one
    // that loses least, see below), if that one holds at least
    // two more, whatever that connection claims: one with nothing at hand
    // (the one without a request longest) goes before one with a frame
    // under way (arriving, holding the shared bound or waiting for it),
    // whole frames waiting for their turn or a reply being written (the
    // peer took some of it within quietMs, also as it closes; the one whose
    // bytes moved least recently). Only a message at work and unsaved work
    // stay: a peer can hold few of them. Else it takes the place of one of
    // its own peer's that made no request for quietMs (type-255 frames and
    // unfinished frames are none) and has none of these. Within the peer
    // that gives a place a closing connection whose peer stopped taking its
    // reply goes first; any other closing one keeps its place while its
    // peer takes its reply, unless its peer holds two more. When none may
    // go, the new one is closed at once. Of several peers that hold the
    // most, one that has a connection with nothing at hand gives before one
    // whose connections all carry something under way; then the one that
    // made a request or took some of a reply least recently (type-255
    // frames ask nothing, and Qt's writes into the kernel are no taking).
    int maxClients = 16;
    int quietMs = 30 * 1000;
    // One peer holds at most this many places, so that another one always
    // finds a place. A new connection of a peer that holds them all only
    // takes the place of a closing or quiet one of its own.
    int placesPerPeer() const { return qMax(1, maxClients - maxClients / 4); }
    // A connection that sends nothing for this long is closed; the studio
    // software connects again when it needs to.
    int idleTimeoutMs = 15 * 60 * 1000;
    // A connection that closes sends what its peer has not yet taken of its
    // replies for as long as the peer takes them, however slowly; it is
    // dropped once the peer took none of them for quietMs. What its peer
    // sends meanwhile is dropped. Once all is taken it waits for the peer's
    // end no longer than quietMs, nor longer than this since the close or
    // the last taking, whichever came later.
    int closingLingerMs = 2 * 60 * 1000;
    // An unfinished frame must be whole this long after its first byte,
    // plus the time its announced size takes at minFrameBytesPerSecond;
    // else it is dropped with its connection, and its share of the shared
    // bound with it. Time spent waiting for that bound does not count. A
    // frame that holds room in the bound but is not read behind its
    // connection's unread replies goes with its connection once the peer
    // took none of them for quietMs.
    int stalledFrameTimeoutMs = 30 * 1000;
    qint64 minFrameBytesPerSecond = 256 * 1024;
    // Further requests of a connection wait while more than this of its
    // replies is still unsent: one largest reply.
    qint64 maxUnsentReplyBytes = MaxFramePayloadSize;
    // Frames that have arrived whole are handled this many at a time, each
    // batch in a turn of its own of the event loop: the screens and the
    // other connections are served between them, and none is handled once
    // the peer has gone.
    int framesPerTurn = 8;
    // A connection buffers this much of its frames on its own; a longer
    // frame is read only once all of it is reserved from the bound that all
    // connections share, which holds one largest frame.
    qint64 smallFrameBytes = 64 * 1024;
    qint64 sharedFrameBytes = qint64(MaxFramePayloadSize) + TcpMessageCreator::FrameOverhead;
    // When the instrument runs out of descriptors, new connections wait
    // in the kernel's queue this long before the next try.
    int acceptPauseMs = 1000;
    // Every announced change of the client count becomes a notice and an
    // event-log row. A few come at once; past them one more a refill time,
    // carrying the latest count, so that a flood of connects cannot push
    // the older events out of the log (at most 4 rows a minute).
    int noticeBurst = 4;
    int noticeRefillMs = 15 * 1000;
    // What a connection counts its quiet times, time-outs and deadlines on
    // (not owned): a test holds it to judge its peers by what they did, not
    // by how soon they were run.
    MeasurementClock* clock = MeasurementClock::steady();
};

} // namespace KT7Connectivity

#endif // KT7CONNECTIVITY_CONNECTIONLIMITS_H
