#ifndef KT7TEST_SETTINGSSERVICES_H
#define KT7TEST_SETTINGSSERVICES_H

#include <memory>

#include "common/kt7settings.h"
#include "datahandling/database/databaseeventlog.h"
#include "datahandling/database/databaseresult.h"
#include "tests/support/stubservicecollection.h"

namespace KT7Test {

class ServiceBench;

// A service collection without devices: the settings of a bench's sysroot
// and the result database and event log on the paths they name, opened for real.
class SettingsServices : public StubServiceCollection
{
public:
    explicit SettingsServices(ServiceBench& bench);
    ~SettingsServices() override;

    bool isValid() const { return m_valid; }
    const DataBaseResult* databaseResult() const override { return m_results.get(); }
    DataBaseResult* databaseResult() override { return m_results.get(); }
    const DatabaseEventLog* databaseEventLog() const override { return &m_eventLog; }
    DatabaseEventLog* databaseEventLog() override { return &m_eventLog; }

private:
    KT7Settings m_root;
    std::unique_ptr<DataBaseResult> m_results;
    DatabaseEventLog m_eventLog;
    bool m_valid = false;
};

} // namespace KT7Test

#endif // KT7TEST_SETTINGSSERVICES_H
