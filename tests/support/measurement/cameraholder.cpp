/*
 * hold() starts a thread that constructs a Kt7Util::CameraLock, signals m_held, then blocks on
 * m_release until release() lets it return and drop the lock.
 */
#include "tests/support/measurement/cameraholder.h"

#include "common/cameralock.h"
#include "tests/support/statewait.h"

namespace KT7Test {

CameraHolder::CameraHolder() = default;

CameraHolder::~CameraHolder()
{
    release();
}

bool CameraHolder::hold()
{
    // A second hold while the thread exists returns true without waiting.
    if (m_thread)
        return true;
    m_thread = QThread::create([this] {
        const Kt7Util::CameraLock camera;
        m_held.release();
        m_release.acquire();
    });
    m_thread->start();
    return m_held.tryAcquire(1, kStateWaitMs);
}

void CameraHolder::release()
{
    if (!m_thread)
        return;
    m_release.release();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

} // namespace KT7Test
