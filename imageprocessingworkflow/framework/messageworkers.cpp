#include "imageprocessingworkflow/framework/messageworkers.h"

#include "common/cameralock.h"

namespace KT7ImgProcWorkflow {

// One runs, the others wait for the camera; one more may still be ending
// after its cancel, and one serves a message that needs no camera.
MessageWorkers::MessageWorkers()
    : m_maxThreads(Kt7Util::CameraLock::MaxWaitingStudioMessages + 3)
{
}

MessageWorkers::~MessageWorkers()
{
    joinAll();
}

void MessageWorkers::joinAll()
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    for (Worker& worker : m_workers)
        worker.thread.join();
    m_workers.clear();
}

bool MessageWorkers::start(std::function<void()> work)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    joinEnded();
    if (m_running >= m_maxThreads)
        return false;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    ++m_running;
    std::thread thread([this, work = std::move(work), ended] {
        work();
        --m_running;
        *ended = true;
    });
    m_workers.push_back(Worker{std::move(thread), std::move(ended)});
    return true;
}

void MessageWorkers::joinEnded()
{
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (*it->ended) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace KT7ImgProcWorkflow
