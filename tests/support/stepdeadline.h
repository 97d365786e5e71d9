#ifndef KT7TEST_STEPDEADLINE_H
#define KT7TEST_STEPDEADLINE_H

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace KT7Test {

// Ends the test program with a failure line naming the step that has not
// ended within the deadline: a step that hangs would otherwise run into
// CTest's timeout, which names no step. Far beyond any step's time on a
// loaded machine; it judges hangs, never speed.
class StepDeadline
{
public:
    explicit StepDeadline(int seconds);
    ~StepDeadline();
    StepDeadline(const StepDeadline&) = delete;
    StepDeadline& operator=(const StepDeadline&) = delete;

    // The step that starts now, as the failure names it.
    void start(const QString& step);
    void stop();

private:
    void watch();

    const int m_seconds;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_step;
    bool m_running = false;
    unsigned m_started = 0;
    bool m_ending = false;
    std::thread m_watcher;
};

} // namespace KT7Test

#endif // KT7TEST_STEPDEADLINE_H
