#ifndef KT7TEST_DESTRUCTIVETOOLS_H
#define KT7TEST_DESTRUCTIVETOOLS_H

#include <QStringList>

namespace KT7Test {

// The tools no test may ever run for real: they reboot, set the clock,
// restart services, mount, print or write flash.
inline QStringList destructiveToolNames()
{
    return {QStringLiteral("shutdown"), QStringLiteral("reboot"), QStringLiteral("poweroff"),
            QStringLiteral("date"), QStringLiteral("hwclock"), QStringLiteral("systemctl"),
            QStringLiteral("ifconfig"), QStringLiteral("mount"), QStringLiteral("umount"),
            QStringLiteral("lpadmin"), QStringLiteral("flash_erase"), QStringLiteral("nandwrite"),
            QStringLiteral("opkg")};
}

// Names the folder of the refusing stand-ins in the environment of every test program.
inline const char* refusingToolsVariable()
{
    return "KT7_REFUSING_TOOLS";
}

// What a refusing stand-in exits with.
constexpr int refusedExitCode = 126;

} // namespace KT7Test

#endif // KT7TEST_DESTRUCTIVETOOLS_H
