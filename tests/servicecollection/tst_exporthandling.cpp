/*
 * Tests ExportHandling on its own: finding sticks in blkid output, reading the mount table,
 * mounting and unmounting through fake tools, saving text onto the stick, building CSV file names
 * and terminating with no export running. Each test gets a fresh ServiceBench sysroot with /media
 * present and a mount table kept by the fake mount and umount. An ExportHandling created after the
 * bench resolves its mount point inside that sysroot, so mountPoint equals the sysroot's
 * /media/usb. Tests set tool outputs, delays or exit codes first, then call ExportHandling and
 * compare its results with the recorded tool calls and files.
 */
#include <QtTest>

#include <memory>

#include "servicecollection/exporthandling.h"
#include "tests/support/faketools.h"
#include "tests/support/refusedwrites.h"
#include "tests/support/servicebench/servicebench.h"
#include "tests/support/testsysroot.h"

using KT7Test::ServiceBench;

namespace {

const QString blkid = QStringLiteral("blkid");
const QString mount = QStringLiteral("mount");
const QString umount = QStringLiteral("umount");
// Only SD-card partitions; no row counts either of them as a stick.
const QByteArray card = "/dev/mmcblk0p1: LABEL=\"boot\" TYPE=\"vfat\"\n/dev/mmcblk0p3: UUID=\"b2\" TYPE=\"ext4\"\n";
// One stick; its device /dev/sda1 is what a recognised stick is reported as.
const QByteArray stickA = "/dev/sda1: LABEL=\"STICK\" UUID=\"1234-ABCD\" TYPE=\"vfat\"\n";
// Prefix every file written by saveFile is expected to start with, before the UTF-8 text.
const QByteArray byteOrderMark = "\xEF\xBB\xBF";

} // namespace

class TestExportHandling : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void recognizedSticks_data();
    void recognizedSticks();
    void mountedCheck_data();
    void mountedCheck();
    void mountAndUnmount();
    void mountPointWithBlank();
    void mountRefused_data();
    void mountRefused();
    void saveFileUnmounted();
    void saveFileMounted();
    void saveFileShortWrite_data();
    void saveFileShortWrite();
    void csvNames();
    void terminateWithoutExport();

private:
    QString mountTable() const { return m_bench->root().path(QStringLiteral("/proc/mounts")); }
    // Writes the mount table inside the sysroot that ExportHandling reads.
    bool writeMountTable(const QByteArray& table) const
    {
        return m_bench->root().writeFile(QStringLiteral("/proc/mounts"), table);
    }

    std::unique_ptr<ServiceBench> m_bench;
};

void TestExportHandling::init()
{
    m_bench.reset(new ServiceBench);
    QVERIFY(m_bench->isValid());
    QVERIFY(m_bench->root().mkpath(QStringLiteral("/media")));
    m_bench->tools().keepMountTable(mountTable());
}

void TestExportHandling::cleanup()
{
    m_bench.reset();
}

void TestExportHandling::recognizedSticks_data()
{
    QTest::addColumn<QByteArray>("listing");
    // Seconds the fake blkid waits before answering.
    QTest::addColumn<double>("delay");
    // Return of usbRecognized: -1 for no stick or a time-out, 0 for one stick, 1 for more than
    // one.
    QTest::addColumn<int>("result");
    // Expected list after the call: untouched ("kept") on -1, the one device on 0, emptied when
    // there are several sticks.
    QTest::addColumn<QStringList>("devices");
    // Expected isUsbConnected("/dev/sda1") result; it is true even with two sticks, as /dev/sda1
    // is among them.
    QTest::addColumn<bool>("connected");

    const QStringList untouched{QStringLiteral("kept")};
    const QStringList one{QStringLiteral("/dev/sda1")};
    QTest::newRow("none") << card << 0.0 << -1 << untouched << false;
    QTest::newRow("one") << stickA << 0.0 << 0 << one << true;
    QTest::newRow("two sticks") << stickA + "/dev/sdb1: TYPE=\"vfat\"\n" << 0.0 << 1 << QStringList() << true;
    // A second partition on the same stick does not count as a second stick.
    QTest::newRow("one with two partitions") << stickA + "/dev/sda2: TYPE=\"ext4\"\n" << 0.0 << 0 << one << true;
    QTest::newRow("SD card first") << card + stickA << 0.0 << 0 << one << true;
    // The old search from character 11 took this for a second stick.
    QTest::newRow("stick named after index 11") << QByteArray("/dev/mmcblk0p1: TYPE=\"vfat\"\n") + stickA << 0.0
                                                << 0 << one << true;
    // A 5-second delay against a 500 ms tool time-out yields -1 and leaves the list untouched.
    QTest::newRow("time-out") << stickA << 5.0 << -1 << untouched << false;
}

void TestExportHandling::recognizedSticks()
{
    QFETCH(QByteArray, listing);
    QFETCH(double, delay);
    QFETCH(int, result);
    QFETCH(QStringList, devices);
    QFETCH(bool, connected);

    m_bench->tools().setOutput(blkid, listing);
    m_bench->tools().setDelaySeconds(blkid, delay);
    ExportHandling handling;
    // The short time-out only applies to the delayed row, so it ends quickly; the others get 30
    // seconds.
    handling.setToolTimeout(delay > 0 ? 500 : 30000);
    QStringList found{QStringLiteral("kept")};
    QCOMPARE(handling.usbRecognized(found), result);
    QCOMPARE(found, devices);

    // Clearing the calls leaves only isUsbConnected's blkid call to be checked.
    m_bench->tools().clearCalls();
    QString device = QStringLiteral("/dev/sda1");
    QCOMPARE(handling.isUsbConnected(device), connected);
    // A tool killed at its time-out may not have come as far as recording its call.
    if (delay == 0)
        QCOMPARE(m_bench->tools().calls(blkid), QList<QStringList>{QStringList{device}});
}

void TestExportHandling::mountedCheck_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("mounted");

    // An empty table is never written, so no mount table exists and nothing counts as mounted.
    QTest::newRow("no table") << QByteArray() << QStringLiteral("/media/usb") << false;
    // /media/usb2 must not match /media/usb as a prefix.
    QTest::newRow("only usb2") << QByteArray("/dev/sda1 @/media/usb2 vfat rw 0 0\n") << QStringLiteral("/media/usb")
                               << false;
    QTest::newRow("usb") << QByteArray("/dev/root / ext4 rw 0 0\n/dev/sda1 @/media/usb vfat rw 0 0\n")
                         << QStringLiteral("/media/usb") << true;
    // Only the mount-point column counts; a matching device field does not.
    QTest::newRow("usb as a device name only") << QByteArray("@/media/usb /mnt vfat rw 0 0\n")
                                               << QStringLiteral("/media/usb") << false;
    // A blank in the folder is stored as \040 and must be decoded for the match.
    QTest::newRow("folder with a blank") << QByteArray("/dev/sda1 @/media/my\\040stick vfat rw 0 0\n")
                                         << QStringLiteral("/media/my stick") << true;
}

void TestExportHandling::mountedCheck()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, folder);
    QFETCH(bool, mounted);

    // "@" stands for the sysroot, where the stick's folder really is.
    if (!table.isEmpty())
        QVERIFY(writeMountTable(table.replace('@', QFile::encodeName(m_bench->root().root()).replace(' ', "\\040"))));
    ExportHandling handling;
    QCOMPARE(handling.isMountUsbActive(m_bench->root().path(folder)), mounted);
    // Without arguments isUsbConnected checks the default mount point, so it agrees with
    // isMountUsbActive only for /media/usb.
    if (folder == QLatin1String("/media/usb"))
        QCOMPARE(handling.isUsbConnected(), mounted);
}

void TestExportHandling::mountAndUnmount()
{
    ExportHandling handling;
    const QString folder = m_bench->root().path(QStringLiteral("/media/usb"));
    QCOMPARE(handling.mountPoint(), folder);
    // mountUsb creates the mount point and runs mount with the device and that folder.
    QVERIFY(handling.mountUsb(QStringLiteral("/dev/sda1")));
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(m_bench->tools().calls(mount), QList<QStringList>{(QStringList{QStringLiteral("/dev/sda1"), folder})});
    QVERIFY(handling.isUsbConnected());

    handling.umountUsb();
    // umount is given the mount point, not the device.
    QCOMPARE(m_bench->tools().calls(umount), QList<QStringList>{{folder}});
    QVERIFY(!handling.isUsbConnected());
}

void TestExportHandling::mountPointWithBlank()
{
    // A sysroot whose path has a blank: the table holds it as "\040".
    QTemporaryDir parent(QDir::tempPath() + QStringLiteral("/with blank-XXXXXX"));
    QVERIFY(parent.isValid());
    const QByteArray previous = qgetenv("TMPDIR");
    // The bench takes its sysroot from the temporary folder, so pointing TMPDIR at the parent puts
    // a blank into the sysroot path.
    qputenv("TMPDIR", QFile::encodeName(parent.path()));
    {
        ServiceBench bench;
        // Restored right after the bench exists so later temporary folders are unaffected.
        qputenv("TMPDIR", previous);
        QVERIFY(bench.isValid() && bench.root().mkpath(QStringLiteral("/media")));
        QVERIFY(bench.root().root().contains(QLatin1Char(' ')));
        bench.tools().keepMountTable(bench.root().path(QStringLiteral("/proc/mounts")));
        ExportHandling handling;
        QVERIFY(handling.mountUsb(QStringLiteral("/dev/sda1")));
        // The fake mount wrote the blank encoded, which isUsbConnected must decode both after
        // mount and after umount.
        QVERIFY(bench.root().readFile(QStringLiteral("/proc/mounts")).contains("\\040"));
        QVERIFY(handling.isUsbConnected());
        handling.umountUsb();
        QVERIFY(!handling.isUsbConnected());
    }
    // qputenv would leave TMPDIR set to an empty value, so a previously unset TMPDIR is unset
    // again.
    if (previous.isNull())
        qunsetenv("TMPDIR");
}

void TestExportHandling::mountRefused_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("mediaIsFile");
    QTest::addColumn<int>("mountCalls");

    // mountCalls: mount runs once and fails on exit 32, but never runs when the mount point cannot
    // be created or the device begins with a dash.
    QTest::newRow("mount exits 32") << QStringLiteral("/dev/sda1") << 32 << false << 1;
    QTest::newRow("mount point not creatable") << QStringLiteral("/dev/sda1") << 0 << true << 0;
    QTest::newRow("device that is an option") << QStringLiteral("-oremount") << 0 << false << 0;
}

void TestExportHandling::mountRefused()
{
    QFETCH(QString, device);
    QFETCH(int, exitCode);
    QFETCH(bool, mediaIsFile);
    QFETCH(int, mountCalls);

    if (mediaIsFile) {
        // /media turned into a plain file, so the mount point under it cannot be created.
        QVERIFY(QDir(m_bench->root().path(QStringLiteral("/media"))).removeRecursively());
        QVERIFY(m_bench->root().writeFile(QStringLiteral("/media"), "not a folder"));
    }
    m_bench->tools().setExitCode(mount, exitCode);
    ExportHandling handling;
    QVERIFY(!handling.mountUsb(device));
    QCOMPARE(m_bench->tools().calls(mount).size(), mountCalls);
    QVERIFY(!handling.isUsbConnected());
}

void TestExportHandling::saveFileUnmounted()
{
    ExportHandling handling;
    const QString path = m_bench->root().path(QStringLiteral("/media/usb/old.csv"));
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/media/usb/old.csv"), "old content"));
    // Nothing is mounted, so saving is refused and the existing file keeps its content.
    QVERIFY(!handling.saveFile(QStringLiteral("new"), path));
    QCOMPARE(m_bench->root().readFile(QStringLiteral("/media/usb/old.csv")), QByteArray("old content"));
    // A refused save creates no new file either.
    QVERIFY(!handling.saveFile(QStringLiteral("new"), m_bench->root().path(QStringLiteral("/media/usb/none.csv"))));
    QVERIFY(!m_bench->root().exists(QStringLiteral("/media/usb/none.csv")));
}

void TestExportHandling::saveFileMounted()
{
    ExportHandling handling;
    QVERIFY(handling.mountUsb(QStringLiteral("/dev/sda1")));
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/media/usb/a.csv"), "a much longer old content\n"));
    const QString text = QStringLiteral("Run;Result\n1;pos\u00e4\n");
    QVERIFY(handling.saveFile(text, m_bench->root().path(QStringLiteral("/media/usb/a.csv"))));
    // The shorter text replaces the longer old content completely, nothing of it remains.
    QCOMPARE(m_bench->root().readFile(QStringLiteral("/media/usb/a.csv")), byteOrderMark + text.toUtf8());

    // Only files on the stick itself.
    QVERIFY(m_bench->root().mkpath(QStringLiteral("/media/other")));
    QVERIFY(!handling.saveFile(text, m_bench->root().path(QStringLiteral("/media/other/a.csv"))));
    // The path is judged after resolving "..", which leads off the stick.
    QVERIFY(!handling.saveFile(text, m_bench->root().path(QStringLiteral("/media/usb/../other/b.csv"))));
    QVERIFY(!m_bench->root().exists(QStringLiteral("/media/other/a.csv")));
    QVERIFY(!m_bench->root().exists(QStringLiteral("/media/other/b.csv")));
}

void TestExportHandling::saveFileShortWrite_data()
{
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("textSize");

    // A stick with 64 KiB left: a long text is cut there, a short one is
    // refused at the start or at the last flush.
    QTest::newRow("long text cut short") << 65536 << 300000;
    QTest::newRow("text just over the room") << 65536 << 65540;
    QTest::newRow("no room at all") << 0 << 100;
}

void TestExportHandling::saveFileShortWrite()
{
    QFETCH(int, room);
    QFETCH(int, textSize);

    ExportHandling handling;
    QVERIFY(handling.mountUsb(QStringLiteral("/dev/sda1")));
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/media/usb/a.csv"), "old content"));
    const QString text = QString(textSize, QLatin1Char('x'));
    bool savedOver = true;
    bool savedNew = true;
    {
        // While full exists, writes on the stick are limited to room bytes, as the rows' comment
        // describes.
        KT7Test::RefusedWrites full(room);
        QVERIFY(full.isValid());
        savedOver = handling.saveFile(text, m_bench->root().path(QStringLiteral("/media/usb/a.csv")));
        savedNew = handling.saveFile(text, m_bench->root().path(QStringLiteral("/media/usb/b.csv")));
    }
    QVERIFY(!savedOver);
    QVERIFY(!savedNew);
    // No part of a file is left behind; the old file stays as it was.
    QCOMPARE(m_bench->root().readFile(QStringLiteral("/media/usb/a.csv")), QByteArray("old content"));
    // Hidden files are listed too, so a leftover hidden temporary file would also fail the
    // comparison.
    QCOMPARE(QDir(m_bench->root().path(QStringLiteral("/media/usb"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("a.csv")});
}

void TestExportHandling::csvNames()
{
    ExportHandling handling;
    const QString folder = m_bench->root().path(QStringLiteral("/media/usb")) + QLatin1Char('/');
    // Name: date, time to the second, device name, kind, .csv; %1 is filled with the kind per loop
    // pass.
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_(\\d\\d)-\\d\\d-\\d\\d_A1_%1\\.csv$"));
    for (const QString& kind : {QStringLiteral("export"), QStringLiteral("eventlog")}) {
        const QDateTime before = QDateTime::currentDateTime();
        const QString path = kind == QLatin1String("export") ? handling.exportResultPath(QStringLiteral("A1"))
                                                             : handling.exportEventLogPath(QStringLiteral("A1"));
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY2(path.startsWith(folder), qPrintable(path));
        const QString name = path.mid(folder.size());
        const auto match = QRegularExpression(stamp.pattern().arg(kind)).match(name);
        QVERIFY2(match.hasMatch(), qPrintable(name));
        // The first 19 characters hold the time stamp parsed below.
        const QDateTime written = QDateTime::fromString(name.left(19), QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
        // before is cut to whole seconds since the name has no milliseconds: a call started at
        // 12:00:00.700 may be named 12:00:00.
        QVERIFY(written >= before.addMSecs(-before.time().msec()) && written <= after);
    }
    // A name holding ".." or a slash yields an empty path instead of a file outside the folder.
    QVERIFY(handling.exportResultPath(QStringLiteral("../A1")).isEmpty());
    QVERIFY(handling.exportEventLogPath(QStringLiteral("a/b")).isEmpty());
}

void TestExportHandling::terminateWithoutExport()
{
    ExportHandling handling;
    QSignalSpy finished(&handling, &ExportHandling::exportFinished);
    // With no export running, terminateProcess must not emit exportFinished.
    handling.terminateProcess();
    QTest::qWait(200); // short: nothing may come
    QCOMPARE(finished.count(), 0);
}

QTEST_GUILESS_MAIN(TestExportHandling)
#include "tst_exporthandling.moc"
