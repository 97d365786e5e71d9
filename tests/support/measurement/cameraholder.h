#ifndef KT7TEST_CAMERAHOLDER_H
#define KT7TEST_CAMERAHOLDER_H

#include <QSemaphore>
#include <QThread>

namespace KT7Test {

// Holds the camera lock on a thread of its own, as a long studio message
// does, from hold() until release() or its end.
class CameraHolder
{
public:
    CameraHolder();
    ~CameraHolder();
    CameraHolder(const CameraHolder&) = delete;
    CameraHolder& operator=(const CameraHolder&) = delete;

    // Returns once the lock is held; false when it could not be taken in time.
    bool hold();
    void release();

private:
    QThread* m_thread = nullptr;
    QSemaphore m_held;
    QSemaphore m_release;
};

} // namespace KT7Test

#endif // KT7TEST_CAMERAHOLDER_H
