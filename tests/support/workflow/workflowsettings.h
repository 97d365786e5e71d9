#ifndef KT7TEST_WORKFLOWSETTINGS_H
#define KT7TEST_WORKFLOWSETTINGS_H

#include <memory>

#include <QString>

#include "tests/support/faketools.h"
#include "tests/support/stubservicecollection.h"
#include "tests/support/testsysroot.h"

class KT7Settings;

namespace KT7Test {

// The instrument's settings loaded from a fresh TestSysroot and handed to
// the commands' SettingsController for the fixture's lifetime.
class WorkflowSettings
{
public:
    WorkflowSettings();
    ~WorkflowSettings();
    WorkflowSettings(const WorkflowSettings&) = delete;
    WorkflowSettings& operator=(const WorkflowSettings&) = delete;

    bool isValid() const;
    const TestSysroot& sysroot() const { return m_sysroot; }
    KT7Settings& settings() { return *m_settings; }

    // The real path of the method folder, which is not created.
    QString methodFolder() const;

private:
    TestSysroot m_sysroot;
    FakeTools m_tools;
    std::unique_ptr<KT7Settings> m_settings;
    std::unique_ptr<StubServiceCollection> m_collection;
};

} // namespace KT7Test

#endif // KT7TEST_WORKFLOWSETTINGS_H
