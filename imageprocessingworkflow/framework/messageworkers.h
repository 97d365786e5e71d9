#ifndef KT7IMGPROCWORKFLOW_MESSAGEWORKERS_H
#define KT7IMGPROCWORKFLOW_MESSAGEWORKERS_H

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace KT7ImgProcWorkflow {

// The threads that run studio messages, each kept until it has ended, so
// that a handler that goes (its connection closed) cancels its message and
// leaves without waiting for it. The owner's end joins them all; their
// messages must be cancelled by then.
class MessageWorkers
{
public:
    MessageWorkers();
    ~MessageWorkers();
    MessageWorkers(const MessageWorkers&) = delete;
    MessageWorkers& operator=(const MessageWorkers&) = delete;

    // Runs the work on a new thread; false, with nothing started, when
    // maxThreads threads still run.
    bool start(std::function<void()> work);
    // Threads that have not yet ended.
    int running() const { return m_running; }
    // Waits for every thread to end; their messages must be cancelled.
    void joinAll();

    void setMaxThreads(int maxThreads) { m_maxThreads = maxThreads; }

private:
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    // Joins the threads that have ended; the caller holds m_mutex.
    void joinEnded();

    std::mutex m_mutex;
    std::list<Worker> m_workers;
    std::atomic<int> m_running {0};
    int m_maxThreads;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_MESSAGEWORKERS_H
