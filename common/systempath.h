#ifndef SYSTEMPATH_H
#define SYSTEMPATH_H

#include <QString>

namespace Kt7Util {

// Every fixed system path ("/opt/Device/...", "/dev/...", "/etc/...") goes
// through here, so that a test or a desktop run can move the whole instrument
// file system under the folder named by KT7_SYSROOT. Production leaves it unset.
class SystemPath
{
public:
    static QString resolve(const QString& path);
    static QString sysroot();
};

} // namespace Kt7Util

#endif // SYSTEMPATH_H
