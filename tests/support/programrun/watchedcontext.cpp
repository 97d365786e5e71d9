/*
 * Wraps the program's context so a test can see what it was given: init adds each settings path to
 * the shared record, and the destructor notes whether the faked shutdown tool had been called by
 * then.
 */
#include "tests/support/programrun/watchedcontext.h"

#include <QElapsedTimer>
#include <QThread>

#include "tests/support/faketools.h"
#include "tests/support/statewait.h"

namespace KT7Test {

namespace {

ContextSetup testSetup()
{
    ContextSetup setup;
    // Port zero lets the system pick a free port.
    setup.studioPort = 0;
    return setup;
}

} // namespace

WatchedContext::WatchedContext(NotificationTableBase* notifications, NotificationTableBase* eventLog,
                               ContextRecord& record, const FakeTools& tools)
    : KT7Context(nullptr, notifications, eventLog, testSetup())
    , m_record(record)
    , m_tools(tools)
{
}

WatchedContext::~WatchedContext()
{
    // A detached start reaches the fake's log a moment later.
    QElapsedTimer waited;
    waited.start();
    // Polls every 20 ms up to the state wait limit, and only when the record asks for it.
    while (m_record.awaitPowerOff && m_tools.calls("shutdown").isEmpty() && waited.elapsed() < KT7Test::kStateWaitMs)
        QThread::msleep(20);
    m_record.shutdownBeforeDeletion = !m_tools.calls("shutdown").isEmpty();
}

bool WatchedContext::init(const QString& settings, const QString& version, const QString& moduleId,
                          const QString& folder)
{
    m_record.settingsPaths << settings;
    return KT7Context::init(settings, version, moduleId, folder);
}

} // namespace KT7Test
