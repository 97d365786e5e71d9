/*
 * Simulates plugging and unplugging a hidraw device. Each plug registers the node path with the
 * shared FakeHidraw and creates a FIFO at that path under the sysroot's /dev, and unplug undoes
 * both. Paths are built through the TestSysroot, which must outlive this object because only a
 * reference to it is kept.
 */
#include "tests/support/dongleplug.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "tests/support/fakehidraw.h"
#include "tests/support/testsysroot.h"

namespace KT7Test {

DonglePlug::DonglePlug(const TestSysroot& root, std::shared_ptr<FakeHidraw> hidraw)
    : m_root(root)
    , m_hidraw(std::move(hidraw))
{
}

bool DonglePlug::plugIn(const QString& name, int vendor)
{
    const QString path = nodePath(name);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    // The node is registered with the fake layer before the FIFO is made, and plugIn reports only
    // whether mkfifo succeeded.
    m_hidraw->addNode(path, vendor);
    // A FIFO stands in for the device node: the scan lists system files only.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

void DonglePlug::unplug(const QString& name)
{
    const QString path = nodePath(name);
    m_hidraw->removeNode(path);
    QFile::remove(path);
}

QString DonglePlug::nodePath(const QString& name) const
{
    // "hidraw0" becomes the sysroot's path for "/dev/hidraw0".
    return m_root.path(QStringLiteral("/dev/") + name);
}

} // namespace KT7Test
