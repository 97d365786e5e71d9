/*
 * Builds a test instrument: a fresh system root, fake system tools, and settings loaded from a
 * file inside that root. It installs a stub service collection into the SettingsController
 * singleton until the fixture is destroyed.
 */
#include "tests/support/workflow/workflowsettings.h"

#include "camera/settingscontroller.h"
#include "common/kt7settings.h"
#include "common/settingsdevice.h"

namespace KT7Test {

using KT7ImgProcWorkflow::SettingsController;

// The system settings run "cat" and "uname" while loading.
WorkflowSettings::WorkflowSettings()
    : m_tools(FakeTools::destructiveTools() << QStringLiteral("cat") << QStringLiteral("uname"))
    , m_settings(new KT7Settings)
{
    // Members are built in declaration order, so m_sysroot exists here and maps the instrument
    // path into it.
    m_settings->init(m_sysroot.path(QStringLiteral("/opt/Device/isw/settings/filepath.ini")),
                     QStringLiteral("1.2.0.16677"), QStringLiteral("XERA16-SF-0002"),
                     QStringLiteral("/opt/Device/isw/bin"));
    m_collection.reset(new StubServiceCollection(m_settings.get()));
    SettingsController::instance()->setServiceCollectionBase(m_collection.get());
}

WorkflowSettings::~WorkflowSettings()
{
    // Unhooked in the body, before m_collection is destroyed after it, so the singleton never
    // keeps a pointer to a freed collection.
    SettingsController::instance()->setServiceCollectionBase(nullptr);
}

bool WorkflowSettings::isValid() const
{
    // A null settings device means loading failed.
    return m_sysroot.isValid() && m_tools.isValid() && m_settings->settingsDevice();
}

QString WorkflowSettings::methodFolder() const
{
    return m_settings->settingsDevice()->folderMethod();
}

} // namespace KT7Test
