#ifndef KT7TEST_WATCHEDCONTEXT_H
#define KT7TEST_WATCHEDCONTEXT_H

#include <QStringList>

#include "context/kt7context.h"

namespace KT7Test {

class FakeTools;

// What the program did with its context.
struct ContextRecord
{
    // Whether the deletion waits for the power-off to arrive at its fake.
    bool awaitPowerOff = false;
    QStringList settingsPaths;
    bool shutdownBeforeDeletion = false;
};

// The program's own context, watched: the settings path it is given, and
// whether the power-off had been started when the program deletes it. Its
// studio server listens on a free port: other tests may hold the instrument's.
class WatchedContext : public KT7Context
{
public:
    WatchedContext(NotificationTableBase* notifications, NotificationTableBase* eventLog, ContextRecord& record,
                   const FakeTools& tools);
    ~WatchedContext() override;

    bool init(const QString& settings, const QString& version, const QString& moduleId,
              const QString& folder) override;

private:
    ContextRecord& m_record;
    const FakeTools& m_tools;
};

} // namespace KT7Test

#endif // KT7TEST_WATCHEDCONTEXT_H
