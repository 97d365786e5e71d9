#include "common/cameralock.h"

namespace Kt7Util {

std::recursive_mutex& CameraLock::mutex()
{
    static std::recursive_mutex instance;
    return instance;
}

CameraLock::CameraLock()
    : m_guard(mutex())
{
}

CameraLock::~CameraLock() = default;

} // namespace Kt7Util
