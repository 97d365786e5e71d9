#ifndef SERVICES_SYSTEMACTIONS_H
#define SERVICES_SYSTEMACTIONS_H

#include <QString>
#include <QStringList>

namespace Services {

// The instrument's power and service actions. The file systems are flushed
// and waited for (bounded); the action itself starts detached and is not
// waited for. A tool that cannot start is logged, nothing more: the program
// goes on either way.
class SystemActions
{
public:
    // Longest wait for the flush before the power action starts anyway.
    static constexpr int SyncTimeoutMs = 30000;

    static void reboot();
    static void powerOff();
    static void stopSsh();

    // Runs the tool by name with its arguments, no shell; false when it did not start.
    static bool startDetached(const QString& program, const QStringList& arguments);

private:
    static void flushFileSystems();
};

} // namespace Services

#endif // SERVICES_SYSTEMACTIONS_H
