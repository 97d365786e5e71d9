#include "measurementworkflow/cameraclaim.h"

#include <mutex>

#include <QDebug>
#include <QThread>

#include "common/cameralock.h"

namespace {

// The lock tells no waiter when it is released, so the wait looks at it
// and at the cancel in slices this short.
const unsigned long kCameraPollMs = 10;

} // namespace

CameraClaim::CameraClaim(const Cancelled& cancelled)
{
    std::recursive_mutex& camera = Kt7Util::CameraLock::mutex();
    bool waited = false;
    while (!(m_held = camera.try_lock())) {
        if (cancelled && cancelled()) {
            qInfo() << "CameraClaim: cancelled while the camera was in use";
            return;
        }
        if (!waited)
            qInfo() << "CameraClaim: the camera is in use, waiting";
        waited = true;
        QThread::msleep(kCameraPollMs);
    }
}

CameraClaim::~CameraClaim()
{
    if (m_held)
        Kt7Util::CameraLock::mutex().unlock();
}

bool CameraClaim::isFree()
{
    const std::unique_lock<std::recursive_mutex> probe(Kt7Util::CameraLock::mutex(), std::try_to_lock);
    return probe.owns_lock();
}
