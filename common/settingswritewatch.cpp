#include "common/settingswritewatch.h"

namespace {

// Per thread: a studio command's write must not see a failure of the
// measurement worker's, nor the other way round.
thread_local unsigned long t_failures = 0;

} // namespace

namespace Kt7Util {

SettingsWriteWatch::SettingsWriteWatch()
    : m_failuresBefore(t_failures)
{
}

bool SettingsWriteWatch::failed() const
{
    return t_failures != m_failuresBefore;
}

void SettingsWriteWatch::noteFailure()
{
    ++t_failures;
}

} // namespace Kt7Util
