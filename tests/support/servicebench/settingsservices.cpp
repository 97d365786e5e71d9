/*
 * Gives a StubServiceCollection real settings, a result database and an event log, all on the
 * paths that the bench's settings name. The constructor loads them in order and stops at the first
 * failure. The destructor closes the event log's database connection by name.
 */
#include "tests/support/servicebench/settingsservices.h"

#include <QDir>
#include <QSqlDatabase>

#include "common/settingsdevice.h"
#include "tests/support/servicebench/servicebench.h"

namespace KT7Test {

SettingsServices::SettingsServices(ServiceBench& bench)
    : StubServiceCollection(&m_root)
    , m_results(std::make_unique<DataBaseResult>())
{
    // serial gives each instance a distinct result name across the process, for example
    // SETTINGSSERVICES-1 and then SETTINGSSERVICES-2.
    static int serial = 0;
    // Each step needs the one before it: the databases need the loaded settings' paths, and the
    // event log's folder must exist before it is opened.
    m_valid = bench.initSettings(m_root)
              && m_results->initializeResult(m_root.settingsDevice()->resultPath(),
                                             QStringLiteral("SETTINGSSERVICES-%1").arg(++serial), 500,
                                             m_root.settingsSystem())
              && QDir().mkpath(m_root.settingsDevice()->getEventLogPath())
              && m_eventLog.init(m_root.settingsDevice()->getEventLogPath(), 1000, 200);
}

SettingsServices::~SettingsServices()
{
    // The event log's connection has one name in the whole process.
    const QString name = m_eventLog.connectionName();
    // Removing the connection by name lets the next instance add a connection of the same name.
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

} // namespace KT7Test
