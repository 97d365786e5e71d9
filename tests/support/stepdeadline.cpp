/*
 * Runs a watcher thread for the deadline's whole life, which it shares with the test's thread
 * through one mutex and condition variable. start names the step and restarts the count, stop ends
 * it, and the destructor ends and joins the thread. A step still running after m_seconds ends the
 * process with a failure line. The watcher is declared last, so it starts only once the mutex,
 * condition and flags are built.
 */
#include "tests/support/stepdeadline.h"

#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace KT7Test {

StepDeadline::StepDeadline(int seconds)
    : m_seconds(seconds)
    , m_watcher([this] { watch(); })
{
}

StepDeadline::~StepDeadline()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_watcher.join();
}

void StepDeadline::start(const QString& step)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_step = step.toUtf8();
        m_running = true;
        // Counting starts lets the watcher tell a new step from the same one, since m_running
        // stays true when start follows start.
        ++m_started;
    }
    m_changed.notify_all();
}

void StepDeadline::stop()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }
    m_changed.notify_all();
}

void StepDeadline::leaveHangsToTheSteps()
{
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(std::numeric_limits<int>::max()));
    qInfo("Qt Test's limit per test function: %d ms", qtTestLimit());
}

int StepDeadline::qtTestLimit()
{
    bool ok = false;
    const int limit = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT", &ok);
    // Unset, not a number, zero or negative all fall back to 300000 ms.
    return ok && limit > 0 ? limit : 300 * 1000;
}

void StepDeadline::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The predicate also covers a start made before the watcher began to wait, and spurious
        // wake-ups.
        m_changed.wait(lock, [this] { return m_ending || m_running; });
        if (m_ending)
            return;
        const unsigned started = m_started;
        // True when the step stopped, was replaced or the deadline is ending; false only when the
        // full time passed with none of these.
        const bool ended = m_changed.wait_for(lock, std::chrono::seconds(m_seconds), [this, started] {
            return m_ending || !m_running || m_started != started;
        });
        if (ended)
            continue;
        // The step holds the test's thread: nothing but an end of the program is left.
        std::fprintf(stderr, "FAIL!  : no end within %d s: %s\n", m_seconds, m_step.constData());
        std::fflush(stderr);
        // _Exit runs no destructors or exit handlers and does not flush stdio streams, hence the
        // flush before it.
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace KT7Test
