#ifndef KT7TEST_CAMERAHOLDER_H
#define KT7TEST_CAMERAHOLDER_H

#include <atomic>

#include <QSemaphore>
#include <QThread>

namespace KT7Test {

// Holds the camera lock on a thread of its own from hold() until release()
// or its end, and never lets go before: as a step of the instrument, or as
// a studio message in its turn.
class CameraHolder
{
public:
    enum class As { Instrument, StudioMessage };

    explicit CameraHolder(As as = As::Instrument);
    ~CameraHolder();
    CameraHolder(const CameraHolder&) = delete;
    CameraHolder& operator=(const CameraHolder&) = delete;

    // Returns once the lock is held; false when it could not be taken in
    // time or, as a studio message, the line had no place for it.
    bool hold();
    void release();

private:
    const As m_as;
    QThread* m_thread = nullptr;
    QSemaphore m_held;
    QSemaphore m_release;
    std::atomic<bool> m_taken{false};
};

} // namespace KT7Test

#endif // KT7TEST_CAMERAHOLDER_H
