/*
 * Tests the USB mounter with fake system tools and a temporary system root. Each test sets the
 * blkid output and exit code, then compares the mounter's device list, return code and logged
 * errors. mount and umount are fakes that record their arguments and can fail or take time.
 * Mounting reports through the mountingFinished signal with a success flag and the mount point.
 * The signal comes during the call when the mounter refuses early, otherwise later from the event
 * loop, so tests wait on a QSignalSpy.
 */
#include <QtTest>

#include "hardware/usb_mounter.h"
#include "tests/support/faketools.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"

using Hardware::USBMounter;
using KT7Test::FakeTools;

namespace {

const QByteArray sdCardLines = "/dev/mmcblk0p1: LABEL=\"boot\" TYPE=\"vfat\"\n"
                               "/dev/mmcblk0p3: UUID=\"b2\" TYPE=\"ext4\"\n";
const QString noDevice = QStringLiteral("No USB device regognized!");
const QString moreThanOne = QStringLiteral("More than one USB device regognized!");

// The destructive tools and blkid are replaced by fakes, so no real device is listed, mounted or
// unmounted.
QStringList fakes()
{
    return FakeTools::destructiveTools() << QStringLiteral("blkid");
}

} // namespace

class TestUsbMounter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void recognizedDevices_data();
    void recognizedDevices();
    void mount();
    void mountPointNotCreatable();
    void mountFails();
    void mountProgramMissing();
    void mountTimesOut();
    void secondMountWhileMounting();
    void deviceThatIsNoPath();
    void umount_data();
    void umount();

private:
    QScopedPointer<KT7Test::TestSysroot> m_root;
    QScopedPointer<FakeTools> m_tools;
};

void TestUsbMounter::init()
{
    m_root.reset(new KT7Test::TestSysroot);
    m_tools.reset(new FakeTools(fakes()));
    QVERIFY(m_root->isValid() && m_tools->isValid());
    // The mount point is /media/usb inside this root; mountPointNotCreatable removes /media again
    // to make its creation fail.
    QVERIFY(m_root->mkpath(QStringLiteral("/media")));
}

void TestUsbMounter::cleanup()
{
    // Tools are destroyed before the root, the reverse of the order in init.
    m_tools.reset();
    m_root.reset();
}

// result is -1 for no USB device, 0 for one and 1 for more than one. Only lines that begin with a
// device name count. For a stick only its first listed partition is reported, as the row with
// sda10 before sda1 shows. When none is found the list passed in keeps its content; when two are
// found it is emptied.
void TestUsbMounter::recognizedDevices_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QString>("logged");

    const QStringList untouched{QStringLiteral("kept")};
    QTest::newRow("none") << sdCardLines << 0 << -1 << untouched << noDevice;
    // A non-zero blkid exit code counts as nothing found, whatever the listing holds, as the next
    // row shows.
    QTest::newRow("empty listing") << QByteArray() << 2 << -1 << untouched << noDevice;
    QTest::newRow("blkid fails") << QByteArray("/dev/sda1: TYPE=\"vfat\"\n") << 4 << -1 << untouched << noDevice;
    QTest::newRow("name only inside an attribute")
        << QByteArray("/dev/mmcblk0p1: LABEL=\"/dev/sdx\"\n") << 0 << -1 << untouched << noDevice;
    QTest::newRow("one") << QByteArray("/dev/sda1: LABEL=\"STICK\" UUID=\"1234-ABCD\" TYPE=\"vfat\"\n") << 0 << 0
                         << QStringList{QStringLiteral("/dev/sda1")} << QString();
    QTest::newRow("one after the SD card") << sdCardLines + "/dev/sda1: TYPE=\"vfat\"\n" << 0 << 0
                                           << QStringList{QStringLiteral("/dev/sda1")} << QString();
    QTest::newRow("one with two partitions")
        << QByteArray("/dev/sda1: TYPE=\"vfat\"\n/dev/sda2: TYPE=\"ext4\"\n") << 0 << 0
        << QStringList{QStringLiteral("/dev/sda1")} << QString();
    QTest::newRow("partitions 10 and 1 of one stick")
        << QByteArray("/dev/sda10: TYPE=\"vfat\"\n/dev/sda1: TYPE=\"vfat\"\n") << 0 << 0
        << QStringList{QStringLiteral("/dev/sda10")} << QString();
    QTest::newRow("whole device") << QByteArray("/dev/sdb: TYPE=\"vfat\"\n") << 0 << 0
                                  << QStringList{QStringLiteral("/dev/sdb")} << QString();
    QTest::newRow("two") << QByteArray("/dev/sda1: TYPE=\"vfat\"\n/dev/sdb1: TYPE=\"vfat\"\n") << 0 << 1
                         << QStringList() << moreThanOne;
    QTest::newRow("two, one with two partitions")
        << sdCardLines + "/dev/sda1: TYPE=\"vfat\"\n/dev/sda2: TYPE=\"vfat\"\n/dev/sdb1: TYPE=\"vfat\"\n" << 0 << 1
        << QStringList() << moreThanOne;
}

void TestUsbMounter::recognizedDevices()
{
    QFETCH(QByteArray, listing);
    QFETCH(int, exitCode);
    QFETCH(int, result);
    QFETCH(QStringList, devices);
    QFETCH(QString, logged);

    m_tools->setOutput(QStringLiteral("blkid"), listing);
    m_tools->setExitCode(QStringLiteral("blkid"), exitCode);
    const KT7Test::ProgramLogCapture log;
    USBMounter mounter;
    // The list is filled first so the rows can tell whether the call left it alone or cleared it.
    QStringList found{QStringLiteral("kept")};
    QCOMPARE(mounter.recognizedUSBDevices(found), result);
    QCOMPARE(found, devices);
    QCOMPARE(log.errors(), logged.isEmpty() ? QStringList() : QStringList{logged});
    // blkid runs exactly once, without arguments.
    QCOMPARE(m_tools->calls(QStringLiteral("blkid")), QList<QStringList>{QStringList()});
}

void TestUsbMounter::mount()
{
    USBMounter mounter;
    const QString mountPoint = m_root->path(QStringLiteral("/media/usb"));
    QCOMPARE(mounter.mountPoint(), mountPoint);
    QSignalSpy finished(&mounter, &USBMounter::mountingFinished);
    // The mount runs asynchronously, so the spy waits for the signal.
    mounter.mountUsb(QStringLiteral("/dev/sda1"));
    QVERIFY(finished.wait());
    QCOMPARE(finished.takeFirst(), (QVariantList{true, mountPoint}));
    QVERIFY(QFileInfo(mountPoint).isDir());
    // mount gets the device and the mount point as its only arguments, and the directory already
    // exists by then.
    QCOMPARE(m_tools->calls(QStringLiteral("mount")), (QList<QStringList>{{QStringLiteral("/dev/sda1"), mountPoint}}));

    // An existing mount point is used as it is.
    mounter.mountUsb(QStringLiteral("/dev/sdb"));
    QVERIFY(finished.wait());
    QCOMPARE(finished.takeFirst(), (QVariantList{true, mountPoint}));
}

void TestUsbMounter::mountPointNotCreatable()
{
    // With /media gone the mount point cannot be created, and the mounter gives up without running
    // mount.
    QVERIFY(QDir(m_root->path(QStringLiteral("/media"))).removeRecursively());
    const KT7Test::ProgramLogCapture log;
    USBMounter mounter;
    QSignalSpy finished(&mounter, &USBMounter::mountingFinished);
    mounter.mountUsb(QStringLiteral("/dev/sda1"));
    // Reported during the call.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.takeFirst(), (QVariantList{false, QString()}));
    QCOMPARE(log.errors(), QStringList{"Could not create USB mount point " + mounter.mountPoint()});
    QVERIFY(m_tools->calls(QStringLiteral("mount")).isEmpty());
}

void TestUsbMounter::mountFails()
{
    // A non-zero exit code from mount is a failure, reported with an empty mount point.
    m_tools->setExitCode(QStringLiteral("mount"), 32);
    const KT7Test::ProgramLogCapture log;
    USBMounter mounter;
    QSignalSpy finished(&mounter, &USBMounter::mountingFinished);
    mounter.mountUsb(QStringLiteral("/dev/sda1"));
    QVERIFY(finished.wait());
    QCOMPARE(finished.takeFirst(), (QVariantList{false, QString()}));
    QCOMPARE(log.errors(), QStringList{"Could not mount USB device /dev/sda1 to " + mounter.mountPoint()});
}

void TestUsbMounter::mountProgramMissing()
{
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    // With PATH on an empty directory no mount program can be found.
    qputenv("PATH", QFile::encodeName(empty.path()));
    USBMounter mounter;
    QSignalSpy finished(&mounter, &USBMounter::mountingFinished);
    mounter.mountUsb(QStringLiteral("/dev/sda1"));
    // The failure may be reported during the call or later, so both are accepted.
    const bool reported = finished.size() == 1 || finished.wait();
    // PATH is restored before QVERIFY, which returns on failure and would otherwise leave PATH
    // broken for the tests that follow.
    qputenv("PATH", path);
    QVERIFY(reported);
    QCOMPARE(finished.takeFirst(), (QVariantList{false, QString()}));
}

void TestUsbMounter::mountTimesOut()
{
    // Mount would take 30 seconds, far beyond the 300 ms timeout set below.
    m_tools->setDelaySeconds(QStringLiteral("mount"), 30);
    USBMounter mounter;
    mounter.setMountTimeout(300);
    QSignalSpy finished(&mounter, &USBMounter::mountingFinished);
    mounter.mountUsb(QStringLiteral("/dev/sda1"));
    QVERIFY(finished.wait(KT7Test::kStateWaitMs));
    QCOMPARE(finished.takeFirst(), (QVariantList{false, QString()}));
    // The mounter is free for the next attempt; a loaded machine may need more than 300 ms.
    m_tools->setDelaySeconds(QStringLiteral("mount"), 0);
    mounter.setMountTimeout(30000);
    mounter.mountUsb(QStringLiteral("/dev/sda1"));
    QVERIFY(finished.wait());
    QCOMPARE(finished.takeFirst().value(0).toBool(), true);
}

void TestUsbMounter::secondMountWhileMounting()
{
    // Half a second of mount time keeps the first call pending while the second is made.
    m_tools->setDelaySeconds(QStringLiteral("mount"), 0.5);
    USBMounter mounter;
    QSignalSpy finished(&mounter, &USBMounter::mountingFinished);
    // mountUsb returns true when it accepts the device.
    QVERIFY(mounter.mountUsb(QStringLiteral("/dev/sda1")));
    // The caller learns at once that no signal comes for the refused call.
    QVERIFY(!mounter.mountUsb(QStringLiteral("/dev/sdb1")));
    QVERIFY(finished.wait());
    // Waiting a little longer shows that no second signal arrives for the refused call.
    QTest::qWait(200); // short: nothing may come
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.takeFirst().value(0).toBool(), true);
    QCOMPARE(m_tools->calls(QStringLiteral("mount")).size(), 1);
    // The one mount run is for the first device.
    QCOMPARE(m_tools->calls(QStringLiteral("mount")).first().value(0), QStringLiteral("/dev/sda1"));
}

void TestUsbMounter::deviceThatIsNoPath()
{
    USBMounter mounter;
    QSignalSpy finished(&mounter, &USBMounter::mountingFinished);
    // A value that is not a device path is refused during the call, before mount runs.
    mounter.mountUsb(QStringLiteral("--bind"));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.takeFirst(), (QVariantList{false, QString()}));
    QVERIFY(m_tools->calls(QStringLiteral("mount")).isEmpty());
}

void TestUsbMounter::umount_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::newRow("unmounted") << 0;
    QTest::newRow("nothing mounted") << 32;
}

void TestUsbMounter::umount()
{
    QFETCH(int, exitCode);
    // With the exit code of the "nothing mounted" row the mounter logs a failure; with 0 it logs
    // nothing.
    m_tools->setExitCode(QStringLiteral("umount"), exitCode);
    const KT7Test::ProgramLogCapture log;
    USBMounter mounter;
    mounter.umountUsb();
    // umount gets only the mount point.
    QCOMPARE(m_tools->calls(QStringLiteral("umount")), QList<QStringList>{{mounter.mountPoint()}});
    QCOMPARE(log.errors(), exitCode == 0 ? QStringList()
                                         : QStringList{"Unmounting " + mounter.mountPoint() + " failed!"});
}

QTEST_GUILESS_MAIN(TestUsbMounter)
#include "tst_usb_mounter.moc"
