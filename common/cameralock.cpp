/*
 * Implements the camera lock on one process-wide state guarded by a single mutex and condition
 * variable. Every operation locks that mutex, changes counters and notifies all waiters whenever
 * something a waiter checks may have changed. Ownership is an owner thread id plus a recursion
 * depth. Instrument constructors count themselves in instrumentWaiting, so a free lock goes to
 * them before the studio line. A studio message first gets a ticket from StudioTurn::take, then
 * waits in the StudioTurn constructor until its ticket is at the front or it gives up.
 * RunReservation raises a counter that refuses new tickets and makes queued studio waiters give
 * up.
 */
#include "common/cameralock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <thread>

namespace Kt7Util {

namespace {

struct CameraLockState
{
    std::mutex mutex;
    std::condition_variable changed;
    // Meaningful only while depth is above zero; the destructor resets it to a default id once
    // depth reaches zero.
    std::thread::id owner;
    int depth = 0;
    bool studioHolds = false;
    // Instrument constructors blocked right now; while this is above zero, no studio message at
    // the front may take a free lock.
    int instrumentWaiting = 0;
    int runReservations = 0;
    struct Place
    {
        std::uint64_t ticket;
        std::string peer;
    };
    // The studio messages in the order they arrived.
    std::list<Place> studioLine;
    // Grows by one on each take, so a ticket that has left the line never matches a newer place.
    std::uint64_t nextTicket = 0;

    // Recursion test: true only for the thread that holds the lock now, because depth is checked
    // before the owner.
    bool ownedHere() const { return depth > 0 && owner == std::this_thread::get_id(); }
    void take(bool studio)
    {
        owner = std::this_thread::get_id();
        depth = 1;
        studioHolds = studio;
    }
    std::list<Place>::iterator placeOf(std::uint64_t ticket)
    {
        return std::find_if(studioLine.begin(), studioLine.end(),
                            [ticket](const Place& place) { return place.ticket == ticket; });
    }
    bool inLine(std::uint64_t ticket) { return placeOf(ticket) != studioLine.end(); }
    bool lineRefuses(const std::string& peer) const
    {
        const auto fromPeer = std::count_if(studioLine.begin(), studioLine.end(),
                                            [&peer](const Place& place) { return place.peer == peer; });
        // With MaxWaitingStudioMessages 4 and MaxWaitingPerPeer 3, a peer that already holds three
        // places is refused, which leaves the fourth place for another peer. An empty peer is
        // never counted per peer, and any run reservation refuses every peer.
        return runReservations > 0 || static_cast<int>(studioLine.size()) >= CameraLock::MaxWaitingStudioMessages
            || (!peer.empty() && fromPeer >= CameraLock::MaxWaitingPerPeer);
    }
    // Leaves the line; the one behind, or the message of the place, may go now.
    void leave(std::uint64_t ticket)
    {
        const auto place = placeOf(ticket);
        // A ticket not in the line is ignored, so an explicit leave() followed by the destructor's
        // leave does nothing the second time.
        if (place == studioLine.end())
            return;
        studioLine.erase(place);
        changed.notify_all();
    }
};

CameraLockState& state()
{
    // Function-local static, so it is built on first use and C++ makes that construction
    // thread-safe.
    static CameraLockState instance;
    return instance;
}

} // namespace

std::unique_ptr<CameraLock::StudioTurn> CameraLock::StudioTurn::take(const std::string& peer)
{
    CameraLockState& lock = state();
    const std::lock_guard<std::mutex> guard(lock.mutex);
    if (lock.lineRefuses(peer))
        return nullptr;
    // The ticket is taken under the mutex, so the line order is the order of the calls to take.
    const std::uint64_t ticket = lock.nextTicket++;
    lock.studioLine.push_back(CameraLockState::Place{ticket, peer});
    return std::unique_ptr<StudioTurn>(new StudioTurn(ticket));
}

CameraLock::StudioTurn::StudioTurn(std::uint64_t ticket)
    : m_ticket(ticket)
{
}

CameraLock::StudioTurn::~StudioTurn()
{
    leave();
}

void CameraLock::StudioTurn::leave()
{
    CameraLockState& lock = state();
    const std::lock_guard<std::mutex> guard(lock.mutex);
    lock.leave(m_ticket);
}

std::unique_ptr<CameraLock::RunReservation> CameraLock::RunReservation::take()
{
    CameraLockState& lock = state();
    const std::lock_guard<std::mutex> guard(lock.mutex);
    // Refused only when another thread holds the lock; the holder itself, or any thread while the
    // lock is free, may reserve.
    if (lock.depth > 0 && !lock.ownedHere())
        return nullptr;
    ++lock.runReservations;
    // The studio messages in the line give up.
    lock.changed.notify_all();
    return std::unique_ptr<RunReservation>(new RunReservation());
}

CameraLock::RunReservation::~RunReservation()
{
    CameraLockState& lock = state();
    const std::lock_guard<std::mutex> guard(lock.mutex);
    --lock.runReservations;
}

CameraLock::CameraLock()
{
    CameraLockState& lock = state();
    std::unique_lock<std::mutex> guard(lock.mutex);
    if (lock.ownedHere()) {
        ++lock.depth;
    } else {
        ++lock.instrumentWaiting;
        // Waits only for depth zero and ignores the studio line, so an instrument step overtakes
        // every queued studio message.
        lock.changed.wait(guard, [&lock] { return lock.depth == 0; });
        --lock.instrumentWaiting;
        lock.take(false);
    }
    m_owns = true;
}

CameraLock::CameraLock(const std::function<bool()>& giveUp)
{
    CameraLockState& lock = state();
    std::unique_lock<std::mutex> guard(lock.mutex);
    if (lock.ownedHere()) {
        ++lock.depth;
        m_owns = true;
        return;
    }
    ++lock.instrumentWaiting;
    bool gaveUp = false;
    while (lock.depth != 0 && !gaveUp) {
        // Polls every 10 ms because giveUp cannot signal the condition variable; giveUp is asked
        // only while the lock is still taken, and an empty giveUp is never called.
        lock.changed.wait_for(guard, std::chrono::milliseconds(10));
        gaveUp = lock.depth != 0 && giveUp && giveUp();
    }
    --lock.instrumentWaiting;
    if (gaveUp) {
        // The studio messages behind it may go now.
        lock.changed.notify_all();
        return;
    }
    lock.take(false);
    m_owns = true;
}

CameraLock::CameraLock(StudioTurn& turn, const std::function<bool()>& giveUp)
{
    CameraLockState& lock = state();
    std::unique_lock<std::mutex> guard(lock.mutex);
    bool gaveUp = false;
    lock.changed.wait(guard, [&] {
        // Runs under the mutex on each wake. Giving up is decided first, so it wins even when the
        // turn has just reached the front.
        gaveUp = (giveUp && giveUp()) || !lock.inLine(turn.m_ticket) || lock.runReservations > 0;
        // Example: with the line [5, 7] and the lock free, ticket 7 waits until 5 leaves, and
        // ticket 5 still waits while any instrument step is counted in instrumentWaiting.
        return gaveUp || lock.ownedHere()
               || (lock.depth == 0 && lock.instrumentWaiting == 0 && !lock.studioLine.empty()
                   && lock.studioLine.front().ticket == turn.m_ticket);
    });
    // Leaves the line whether or not the lock was taken; the notify inside leave wakes the ticket
    // behind it.
    lock.leave(turn.m_ticket);
    if (gaveUp)
        return;
    // A thread that already holds the lock, even as the instrument, re-enters by depth and keeps
    // the current studioHolds.
    if (lock.ownedHere())
        ++lock.depth;
    else
        lock.take(true);
    m_owns = true;
}

CameraLock::CameraLock(std::try_to_lock_t)
{
    CameraLockState& lock = state();
    const std::lock_guard<std::mutex> guard(lock.mutex);
    if (lock.ownedHere()) {
        ++lock.depth;
        m_owns = true;
    } else if (lock.depth == 0) {
        lock.take(false);
        m_owns = true;
    } else {
        // Recorded under the same mutex as the refusal, so it names the holder at that moment.
        m_refusedByStudio = lock.studioHolds;
    }
}

CameraLock::~CameraLock()
{
    if (!m_owns)
        return;
    CameraLockState& lock = state();
    const std::lock_guard<std::mutex> guard(lock.mutex);
    // Only the last release of a recursive hold frees the lock and wakes the waiters.
    if (--lock.depth > 0)
        return;
    lock.owner = std::thread::id();
    lock.studioHolds = false;
    lock.changed.notify_all();
}

bool CameraLock::heldByStudio()
{
    CameraLockState& lock = state();
    const std::lock_guard<std::mutex> guard(lock.mutex);
    return lock.studioHolds;
}

bool CameraLock::reservedByARun()
{
    CameraLockState& lock = state();
    const std::lock_guard<std::mutex> guard(lock.mutex);
    return lock.runReservations > 0;
}

int CameraLock::waiting()
{
    CameraLockState& lock = state();
    const std::lock_guard<std::mutex> guard(lock.mutex);
    // Counts instrument waiters plus every queued studio place, including places whose message is
    // not yet waiting in a constructor.
    return lock.instrumentWaiting + static_cast<int>(lock.studioLine.size());
}

void CameraLock::wake()
{
    CameraLockState& lock = state();
    const std::lock_guard<std::mutex> guard(lock.mutex);
    // Notifies under the mutex, so each waiting studio constructor re-evaluates its predicate and
    // asks its giveUp again.
    lock.changed.notify_all();
}

} // namespace Kt7Util
