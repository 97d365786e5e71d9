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

    // Qt Test ends a test function after QTEST_FUNCTION_TIMEOUT ms (300 s
    // when unset) with a stack dump that names no step, and a hunt's rounds
    // add up past that. A program whose steps each have a deadline calls
    // this in initTestCase: when its caller set no limit (a direct run;
    // CTest sets one), the limit becomes the longest Qt Test takes, so that
    // only a step's deadline ends the program. Logs the limit in force.
    static void leaveHangsToTheSteps();
    // Qt Test's limit per test function in ms, as Qt Test reads it.
    static int qtTestLimit();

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
