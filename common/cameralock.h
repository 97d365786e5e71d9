#ifndef CAMERALOCK_H
#define CAMERALOCK_H

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Kt7Util {

// The one lock of the camera, the LED lighting and the optical settings.
// The measurement worker and the studio commands both drive them; whoever
// runs a command or a run step that touches them holds this for the whole
// step, and never across a wait for another thread. Recursive, so a command
// run inside a locked message may take it again.
//
// The instrument's own steps (measurement runs, the start-up check) go
// before the studio messages that wait; studio messages take it in the
// order they arrived, and only MaxWaitingStudioMessages may wait at all,
// at most MaxWaitingPerPeer of them from one peer address. A measurement
// run owns the camera from its start to its end (RunReservation): studio
// messages get no turn then. The main thread never waits for it: it asks
// with std::try_to_lock and answers busy.
class CameraLock
{
public:
    // Studio messages that may wait for the lock at the same time.
    static constexpr int MaxWaitingStudioMessages = 4;
    // Places of the line one peer address may hold: another peer always
    // finds one.
    static constexpr int MaxWaitingPerPeer = MaxWaitingStudioMessages - 1;

    // A studio message's place in the line for the lock, taken when the
    // message arrives; leaves the line when it goes.
    class StudioTurn
    {
    public:
        // None when MaxWaitingStudioMessages are in the line already, when
        // the peer (its address; empty for none) holds MaxWaitingPerPeer
        // of them, or while a run owns the camera.
        static std::unique_ptr<StudioTurn> take(const std::string& peer = std::string());
        // Leaves the line now (any thread); the message waiting on it gives up.
        void leave();
        ~StudioTurn();
        StudioTurn(const StudioTurn&) = delete;
        StudioTurn& operator=(const StudioTurn&) = delete;

    private:
        friend class CameraLock;
        explicit StudioTurn(std::uint64_t ticket);
        std::uint64_t m_ticket;
    };

    // A measurement run's hold on the camera from its start to its end,
    // across its incubation, whichever thread runs its steps: while one
    // exists a studio message gets no turn and those in the line give up,
    // so that none can hold the camera when the run's reading is due. The
    // run's steps still take the lock as the instrument.
    class RunReservation
    {
    public:
        // None while another thread holds the camera (a studio message).
        static std::unique_ptr<RunReservation> take();
        ~RunReservation();
        RunReservation(const RunReservation&) = delete;
        RunReservation& operator=(const RunReservation&) = delete;

    private:
        RunReservation() = default;
    };

    // Waits for the lock as the instrument.
    CameraLock();
    // The same until giveUp (asked every few milliseconds, since a stop is
    // not told to the lock) says true; ownsLock() tells whether it was taken.
    explicit CameraLock(const std::function<bool()>& giveUp);
    // Waits for the turn, until giveUp (asked again at each wake()) says
    // true, the turn left the line or a run reserved the camera; the turn
    // has left the line either way, and ownsLock() tells whether the lock
    // was taken.
    CameraLock(StudioTurn& turn, const std::function<bool()>& giveUp);
    // Takes the lock only when that needs no wait; refused, it keeps who
    // held the lock then (refusedByStudio()).
    explicit CameraLock(std::try_to_lock_t);
    ~CameraLock();
    CameraLock(const CameraLock&) = delete;
    CameraLock& operator=(const CameraLock&) = delete;

    bool ownsLock() const { return m_owns; }
    // Refused by the try: a studio message held the camera at that moment.
    // Asking heldByStudio() after the try may already see the next holder.
    bool refusedByStudio() const { return m_refusedByStudio; }

    // A studio message holds the camera now (asked from any thread).
    static bool heldByStudio();
    // A run has reserved the camera (RunReservation).
    static bool reservedByARun();
    // Instrument steps waiting for the lock and studio messages in the line.
    static int waiting();
    // Has every waiting studio message ask its giveUp again.
    static void wake();

private:
    bool m_owns = false;
    bool m_refusedByStudio = false;
};

} // namespace Kt7Util

#endif // CAMERALOCK_H
