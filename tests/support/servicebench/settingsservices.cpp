#include "tests/support/servicebench/settingsservices.h"

#include "common/settingsdevice.h"
#include "tests/support/servicebench/servicebench.h"

namespace KT7Test {

SettingsServices::SettingsServices(ServiceBench& bench)
    : StubServiceCollection(&m_root)
    , m_results(std::make_unique<DataBaseResult>())
{
    static int serial = 0;
    m_valid = bench.initSettings(m_root)
              && m_results->initializeResult(m_root.settingsDevice()->resultPath(),
                                             QStringLiteral("SETTINGSSERVICES-%1").arg(++serial), 500,
                                             m_root.settingsSystem());
}

SettingsServices::~SettingsServices() = default;

} // namespace KT7Test
