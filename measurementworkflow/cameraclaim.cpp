/*
 * Takes the camera lock for the claim's lifetime and logs when it has to wait. It records through
 * ownsLock whether the wait ended with the lock or with a cancel. isFree probes with a try-lock
 * that is released at once.
 */
#include "measurementworkflow/cameraclaim.h"

#include <mutex>

#include <QDebug>

#include "common/cameralock.h"

CameraClaim::CameraClaim(const Cancelled& cancelled)
{
    if (!isFree())
        qInfo() << "CameraClaim: the camera is in use, waiting";
    m_lock = std::make_unique<Kt7Util::CameraLock>(cancelled);
    m_held = m_lock->ownsLock();
    if (!m_held)
        qInfo() << "CameraClaim: cancelled while the camera was in use";
}

CameraClaim::~CameraClaim() = default;

bool CameraClaim::isFree()
{
    const Kt7Util::CameraLock probe(std::try_to_lock);
    return probe.ownsLock();
}
