#ifndef CAMERACLAIM_H
#define CAMERACLAIM_H

#include <functional>
#include <memory>

namespace Kt7Util {
class CameraLock;
}

// The camera lock (Kt7Util::CameraLock) for one step of a measurement job.
// A studio message may hold the camera for many minutes; the step then
// waits for it, but a cancel ends that wait at once instead of after the
// message. Taken again by the thread that holds it, it is held at once.
class CameraClaim
{
public:
    using Cancelled = std::function<bool()>;

    // Waits until the lock is taken or cancelled() says so.
    explicit CameraClaim(const Cancelled& cancelled);
    ~CameraClaim();
    CameraClaim(const CameraClaim&) = delete;
    CameraClaim& operator=(const CameraClaim&) = delete;

    bool held() const { return m_held; }

    // True when no other thread holds the camera at this moment.
    static bool isFree();

private:
    std::unique_ptr<Kt7Util::CameraLock> m_lock;
    bool m_held = false;
};

#endif // CAMERACLAIM_H
