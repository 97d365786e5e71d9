#ifndef HARDWARE_WAKEUPEVENT_H
#define HARDWARE_WAKEUPEVENT_H

#include <atomic>

namespace Hardware {

// A stop request that also wakes a thread blocked in pselect or poll: the
// waiting thread adds descriptor() to its read set. Shared between the
// thread that waits and those that stop it.
class WakeupEvent
{
public:
    WakeupEvent();
    ~WakeupEvent();
    WakeupEvent(const WakeupEvent&) = delete;
    WakeupEvent& operator=(const WakeupEvent&) = delete;

    // Readable once a stop has been requested; -1 if none could be made.
    int descriptor() const { return m_descriptor; }
    void requestStop();
    bool stopRequested() const { return m_stop.load(); }
    // Takes back a stop request.
    void clear();
    // Sleeps up to the time or until a stop; true when stopped.
    bool waitFor(int milliseconds) const;

private:
    int m_descriptor;
    std::atomic<bool> m_stop{false};
};

} // namespace Hardware

#endif // HARDWARE_WAKEUPEVENT_H
