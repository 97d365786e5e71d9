#ifndef CAMERALOCK_H
#define CAMERALOCK_H

#include <mutex>

namespace Kt7Util {

// The one lock of the camera, the LED lighting and the optical settings.
// The measurement worker and the studio commands on the main thread both
// drive them; whoever runs a command or a run step that touches them holds
// this for the whole step, and never across a wait for another thread.
// Recursive, so a command run inside a locked message may take it again.
class CameraLock
{
public:
    CameraLock();
    ~CameraLock();
    CameraLock(const CameraLock&) = delete;
    CameraLock& operator=(const CameraLock&) = delete;

    // For callers that must lock without a scope (e.g. std::unique_lock).
    static std::recursive_mutex& mutex();

private:
    std::lock_guard<std::recursive_mutex> m_guard;
};

} // namespace Kt7Util

#endif // CAMERALOCK_H
