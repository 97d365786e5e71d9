/*
 * Tests SDCardCheck with fake blkid and mount tools and a test sysroot. Each data row sets the
 * tools' output and exit codes, builds a check for a device and a mount point, and compares the
 * result, error number, message, logged errors and the tools' calls. A card counts as found only
 * when blkid succeeds and lists the exact device name as an entry. It counts as mounted only when
 * mount succeeds and lists that device on the mount point under the sysroot; success is 1, not
 * found 26 and not mounted 27.
 */
#include <QtTest>

#include "hardware/sdcard_check.h"
#include "tests/support/faketools.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/testsysroot.h"

using Hardware::SDCardCheck;
using KT7Test::FakeTools;

namespace {

// The wanted device is on the third line, next to a similar partition, so matching must pick the
// right entry.
const QByteArray blkidWithCard = "/dev/mmcblk0p1: LABEL=\"boot\" TYPE=\"vfat\"\n"
                                 "/dev/mmcblk0p2: UUID=\"a1\" TYPE=\"ext4\"\n"
                                 "/dev/mmcblk0p3: UUID=\"b2\" TYPE=\"ext4\" PARTUUID=\"c3\"\n";
// @ROOT@ is replaced with the sysroot path at run time, because the check looks for the mount
// point under that root.
const QByteArray mountWithCard = "proc on /proc type proc (rw,relatime)\n"
                                 "/dev/mmcblk0p3 on @ROOT@/media/sdcard type ext4 (rw,relatime)\n";
const QString notFound = QStringLiteral("SD Card \"/dev/mmcblk0p3\" not found!");
const QString notMounted = QStringLiteral("SD Card not mounted!");

} // namespace

class TestSdCardCheck : public QObject
{
    Q_OBJECT
private slots:
    void check_data();
    void check();
    void successKeepsLastFailure();
};

void TestSdCardCheck::check_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QByteArray>("blkid");
    QTest::addColumn<int>("blkidCode");
    QTest::addColumn<QByteArray>("mount");
    QTest::addColumn<int>("mountCode");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("message");

    const QString card = QStringLiteral("/dev/mmcblk0p3");
    QTest::newRow("found and mounted") << card << blkidWithCard << 0 << mountWithCard << 0 << 1 << QString();
    QTest::newRow("not listed") << card << QByteArray("/dev/mmcblk0p1: TYPE=\"vfat\"\n") << 0 << mountWithCard << 0
                                << 26 << notFound;
    // mmcblk0p30 starts with the wanted name, so a prefix match would wrongly find it.
    QTest::newRow("only a longer name listed")
        << card << QByteArray("/dev/mmcblk0p30: TYPE=\"ext4\"\n") << 0 << mountWithCard << 0 << 26 << notFound;
    QTest::newRow("name only inside an attribute")
        << card << QByteArray("/dev/sda1: LABEL=\"/dev/mmcblk0p3\"\n") << 0 << mountWithCard << 0 << 26 << notFound;
    // Output that lists the card still counts as not found when blkid exits non-zero.
    QTest::newRow("blkid fails") << card << blkidWithCard << 2 << mountWithCard << 0 << 26 << notFound;
    QTest::newRow("empty location") << QString() << blkidWithCard << 0 << mountWithCard << 0 << 26
                                    << QStringLiteral("SD Card \"\" not found!");
    QTest::newRow("listed, not mounted") << card << blkidWithCard << 0 << QByteArray("proc on /proc type proc (rw)\n")
                                         << 0 << 27 << notMounted;
    QTest::newRow("mounted elsewhere") << card << blkidWithCard << 0
                                       << QByteArray("/dev/mmcblk0p3 on /mnt type ext4 (rw)\n") << 0 << 27
                                       << notMounted;
    QTest::newRow("mounted below the mount point")
        << card << blkidWithCard << 0 << QByteArray("/dev/mmcblk0p3 on @ROOT@/media/sdcard/x type ext4 (rw)\n") << 0
        << 27 << notMounted;
    QTest::newRow("other device on the mount point")
        << card << blkidWithCard << 0 << QByteArray("/dev/mmcblk0p30 on @ROOT@/media/sdcard type ext4 (rw)\n") << 0
        << 27 << notMounted;
    QTest::newRow("mount fails") << card << blkidWithCard << 0 << mountWithCard << 1 << 27 << notMounted;
}

void TestSdCardCheck::check()
{
    QFETCH(QString, location);
    QFETCH(QByteArray, blkid);
    QFETCH(int, blkidCode);
    QFETCH(QByteArray, mount);
    QFETCH(int, mountCode);
    QFETCH(int, number);
    QFETCH(QString, message);

    const KT7Test::TestSysroot root;
    FakeTools tools(FakeTools::destructiveTools() << QStringLiteral("blkid"));
    QVERIFY(root.isValid() && tools.isValid());
    tools.setOutput(QStringLiteral("blkid"), blkid);
    tools.setExitCode(QStringLiteral("blkid"), blkidCode);
    // replace() edits the fetched copy in place, so the data row itself is untouched.
    tools.setOutput(QStringLiteral("mount"), mount.replace("@ROOT@", QFile::encodeName(root.root())));
    tools.setExitCode(QStringLiteral("mount"), mountCode);
    const KT7Test::ProgramLogCapture log;

    SDCardCheck check(location, QStringLiteral("/media/sdcard"));
    QCOMPARE(check.sdCardMounted(), number == 1);
    QCOMPARE(check.executionError(), number);
    QCOMPARE(check.errorMessage(), message);
    // A failure logs its message exactly once; success logs no error.
    QCOMPARE(log.errors(), message.isEmpty() ? QStringList() : QStringList{message});
    // Both tools only list; a missing card never reaches the mount step.
    QCOMPARE(tools.calls(QStringLiteral("blkid")), QList<QStringList>{QStringList()});
    // A card that is not found stops the check before mount runs; otherwise mount runs once, with
    // no arguments.
    QCOMPARE(tools.calls(QStringLiteral("mount")).size(), number == 26 ? 0 : 1);
    QVERIFY(tools.calls(QStringLiteral("mount")).value(0).isEmpty());

    // errorInfo() holds the same number and text under the shared module id.
    const KT7ErrorInfo info = check.errorInfo();
    QCOMPARE(info.moduleId(), QStringLiteral("XERA10-SF-0009"));
    QCOMPARE(info.number(), number);
    QCOMPARE(info.text(), message);
}

void TestSdCardCheck::successKeepsLastFailure()
{
    const KT7Test::TestSysroot root;
    FakeTools tools(FakeTools::destructiveTools() << QStringLiteral("blkid"));
    tools.setOutput(QStringLiteral("blkid"), blkidWithCard);
    // The global is const and replace() changes its object, so it works on a copy.
    tools.setOutput(QStringLiteral("mount"), QByteArray(mountWithCard).replace("@ROOT@", QFile::encodeName(root.root())));
    tools.setExitCode(QStringLiteral("mount"), 1);

    SDCardCheck check(QStringLiteral("/dev/mmcblk0p3"), QStringLiteral("/media/sdcard"));
    QVERIFY(!check.sdCardMounted());
    // Both checks run the tools again, so switching the exit code between them turns the second
    // call into a success.
    tools.setExitCode(QStringLiteral("mount"), 0);
    QVERIFY(check.sdCardMounted());
    // A success does not clear the error from the earlier failure, so 27 and its message remain.
    QCOMPARE(check.executionError(), 27);
    QCOMPARE(check.errorMessage(), notMounted);
}

QTEST_GUILESS_MAIN(TestSdCardCheck)
#include "tst_sdcard_check.moc"
