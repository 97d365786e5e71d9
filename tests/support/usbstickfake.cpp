/*
 * Fakes USB sticks by steering the blkid, mount and umount fakes of FakeTools over a TestSysroot.
 * The constructor registers the tools, makes /media and /proc, makes sure /proc/mounts exists,
 * hands that table to the mount fakes and publishes the first listing. Each insert or pull
 * rewrites m_sticks and calls list again, so blkid's output always follows the current sticks.
 * Mount state and files are read back from the sysroot.
 */
#include "tests/support/usbstickfake.h"

#include <QDir>
#include <QFile>

#include "tests/support/faketools.h"
#include "tests/support/testsysroot.h"

namespace KT7Test {

namespace {

// blkid always lists these two SD card partitions ahead of any stick.
const QByteArray sdCard = "/dev/mmcblk0p1: LABEL=\"boot\" TYPE=\"vfat\"\n/dev/mmcblk0p3: UUID=\"b2\" TYPE=\"ext4\"\n";
const QString mountPoint = QStringLiteral("/media/usb");

QByteArray partition(const QString& device)
{
    return device.toUtf8() + ": LABEL=\"STICK\" UUID=\"1234-ABCD\" TYPE=\"vfat\"\n";
}

} // namespace

const QString UsbStickFake::Device = QStringLiteral("/dev/sda1");

UsbStickFake::UsbStickFake(FakeTools& tools, TestSysroot& root)
    : m_tools(tools)
    , m_root(root)
{
    for (const char* tool : {"blkid", "mount", "umount"})
        m_tools.addTool(QString::fromLatin1(tool));
    m_root.mkpath(QStringLiteral("/media"));
    m_root.mkpath(QStringLiteral("/proc"));
    // An existing mount table is left as it is rather than being emptied.
    if (!m_root.exists(QStringLiteral("/proc/mounts")))
        m_root.writeFile(QStringLiteral("/proc/mounts"), QByteArray());
    m_tools.keepMountTable(m_root.path(QStringLiteral("/proc/mounts")));
    list();
}

void UsbStickFake::list()
{
    m_tools.setOutput(QStringLiteral("blkid"), sdCard + m_sticks);
}

void UsbStickFake::insert(const QString& device)
{
    // Replaces any sticks listed before, so only this one remains.
    m_sticks = partition(device);
    list();
}

void UsbStickFake::insertSecond()
{
    // Appends /dev/sdb1 to the sticks already listed.
    m_sticks += partition(QStringLiteral("/dev/sdb1"));
    list();
}

void UsbStickFake::insertWithTwoPartitions()
{
    m_sticks = partition(QStringLiteral("/dev/sda1")) + "/dev/sda2: TYPE=\"ext4\"\n";
    list();
}

void UsbStickFake::pull()
{
    m_sticks.clear();
    list();
}

void UsbStickFake::failMount(bool fail)
{
    // mount exits non-zero while fail is set and with 0 otherwise.
    m_tools.setExitCode(QStringLiteral("mount"), fail ? 32 : 0);
}

bool UsbStickFake::mounted() const
{
    // A substring match on the sysroot's mount folder path within the whole table.
    return m_root.readFile(QStringLiteral("/proc/mounts")).contains(m_root.path(mountPoint).toUtf8());
}

QString UsbStickFake::folder() const
{
    return m_root.path(mountPoint);
}

QStringList UsbStickFake::files() const
{
    return QDir(folder()).entryList(QDir::Files, QDir::Name);
}

QByteArray UsbStickFake::read(const QString& fileName) const
{
    QFile file(QDir(folder()).filePath(fileName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace KT7Test
