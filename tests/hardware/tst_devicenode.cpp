/*
 * Checks that both kernel device layers, the input device used for the power button and the hidraw
 * device used for the dongle, refuse a FIFO or plain file in a node's place with ENODEV, without
 * blocking. It also checks that the input layer keeps the blocking mode its caller asks for on a
 * real character device. Each test builds its node under a fresh test sysroot.
 */
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QtTest>

#include "hardware/linuxhidrawdevice.h"
#include "hardware/linuxinputdevice.h"
#include "tests/support/fiforelease.h"
#include "tests/support/testsysroot.h"

namespace {

// Row values for the int "layer" column.
enum Layer { Button, Dongle };

// The open of a kernel device layer, with the flags its caller uses.
int openOn(int layer, const QByteArray& path)
{
    if (layer == Button)
        return Hardware::LinuxInputDevice().open(path, O_RDONLY | O_CLOEXEC);
    // The dongle layer opens read-write and non-blocking; the button layer opens read-only and
    // blocking.
    return Hardware::LinuxHidrawDevice().open(path, O_RDWR | O_NONBLOCK);
}

void addLayerRows(const char* kind)
{
    QTest::addColumn<int>("layer");
    // Each data-driven test gets one row for each layer, named after the kind of node it tests.
    QTest::addRow("%s, power button", kind) << int(Button);
    QTest::addRow("%s, dongle", kind) << int(Dongle);
}

} // namespace

class TestDeviceNode : public QObject
{
    Q_OBJECT
private slots:
    void fifoIsRefusedAtOnce_data();
    void fifoIsRefusedAtOnce();
    void plainFileIsRefused_data();
    void plainFileIsRefused();
    void characterDeviceKeepsTheAskedMode();
};

void TestDeviceNode::fifoIsRefusedAtOnce_data()
{
    addLayerRows("FIFO");
}

// A FIFO left in a node's place is no device: a reading open of it would
// wait for a writer for good.
void TestDeviceNode::fifoIsRefusedAtOnce()
{
    QFETCH(int, layer);
    const KT7Test::TestSysroot root;
    QVERIFY(root.mkpath(QStringLiteral("/dev")));
    const QString path = root.path(QStringLiteral("/dev/node"));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    int descriptor = 0;
    int error = 0;
    const bool ended = KT7Test::endsWithoutFifoWriter(
        [&] {
            // errno is read inside the callable, right after the open, before anything else can
            // change it.
            descriptor = openOn(layer, QFile::encodeName(path));
            error = errno;
        },
        {path});
    // Closed before the checks, so a failing check does not leak the descriptor.
    if (descriptor >= 0)
        ::close(descriptor);
    QVERIFY2(ended, "the open waited for a writer to the FIFO");
    QCOMPARE(descriptor, -1);
    // ENODEV shows the node was refused as no device rather than failing some other way.
    QCOMPARE(error, ENODEV);
}

void TestDeviceNode::plainFileIsRefused_data()
{
    addLayerRows("plain file");
}

void TestDeviceNode::plainFileIsRefused()
{
    QFETCH(int, layer);
    const KT7Test::TestSysroot root;
    QVERIFY(root.writeFile(QStringLiteral("/dev/node"), "x"));
    const int descriptor = openOn(layer, QFile::encodeName(root.path(QStringLiteral("/dev/node"))));
    const int error = errno;
    if (descriptor >= 0)
        ::close(descriptor);
    QCOMPARE(descriptor, -1);
    QCOMPARE(error, ENODEV);
}

// A real node opens, blocking unless the caller asked otherwise (the
// listener's reads wait after poll as they always did).
void TestDeviceNode::characterDeviceKeepsTheAskedMode()
{
    const KT7Test::TestSysroot root;
    QVERIFY(root.mkpath(QStringLiteral("/dev")));
    const QByteArray path = QFile::encodeName(root.path(QStringLiteral("/dev/null")));
    // Char device 1,3 is the null device on Linux; making it needs the mknod capability, so the
    // test is skipped without it.
    if (::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        QSKIP("No character device can be made here (no CAP_MKNOD)");
    // A probe open tells apart a file system mounted nodev, where the node exists but cannot be
    // opened.
    const int probe = ::open(path.constData(), O_RDONLY);
    if (probe < 0)
        QSKIP("Device nodes do not open on this file system (nodev)");
    ::close(probe);

    Hardware::LinuxInputDevice layer;
    // Without and then with O_NONBLOCK: the flags read back must match, so the layer neither adds
    // nor strips it.
    for (const int asked : {0, O_NONBLOCK}) {
        const int descriptor = layer.open(path, O_RDONLY | O_CLOEXEC | asked);
        QVERIFY(descriptor >= 0);
        const int mode = ::fcntl(descriptor, F_GETFL);
        // Closed through the layer before the comparison, so a failure does not leak the
        // descriptor.
        layer.close(descriptor);
        QCOMPARE(mode & O_NONBLOCK, asked);
    }
}

QTEST_GUILESS_MAIN(TestDeviceNode)
#include "tst_devicenode.moc"
