/*
 * Holds the camera lock on a worker thread. hold() starts a thread that takes the lock, either
 * directly as the instrument or, as a studio message, only after a studio turn. The thread records
 * success, signals m_held, then blocks on m_release. release() wakes it so the lock objects end on
 * that same thread, then joins it.
 */
#include "tests/support/cameraholder.h"

#include <functional>
#include <memory>

#include "common/cameralock.h"
#include "tests/support/statewait.h"

namespace KT7Test {

CameraHolder::CameraHolder(As as)
    : m_as(as)
{
}

CameraHolder::~CameraHolder()
{
    release();
}

bool CameraHolder::hold()
{
    if (m_thread)
        return m_taken;
    m_thread = QThread::create([this] {
        std::unique_ptr<Kt7Util::CameraLock::StudioTurn> turn;
        std::unique_ptr<Kt7Util::CameraLock> camera;
        if (m_as == As::Instrument)
            camera = std::make_unique<Kt7Util::CameraLock>();
        else if ((turn = Kt7Util::CameraLock::StudioTurn::take()))
            camera = std::make_unique<Kt7Util::CameraLock>(*turn, std::function<bool()>());
        m_taken = camera != nullptr;
        m_held.release();
        m_release.acquire();
    });
    m_thread->start();
    // Waits at most kStateWaitMs. On a timeout the thread keeps running until release().
    return m_held.tryAcquire(1, kStateWaitMs) && m_taken;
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
