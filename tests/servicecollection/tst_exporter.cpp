/*
 * Exercises Exporter end to end inside a ServiceBench sysroot, where fake blkid, mount and umount
 * tools stand in for the real ones and SettingsServices supplies settings, the result database and
 * the event log. init builds a fresh bench, log files, certificate, exporter and a spy on
 * exportFinished for every test. A test starts one export, waits for exportFinished through
 * finishedWith, then checks the recorded tool calls, the archive left in the stick folder and its
 * tar listing. A lambda on exportFinished records how many umount calls had run at the moment of
 * reporting, which shows whether unmounting came before or after the report.
 */
#include <QtTest>

#include <memory>

#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "common/settingsfilepath.h"
#include "common/systemcommand.h"
#include "servicecollection/exporter.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/servicebench/servicebench.h"
#include "tests/support/servicebench/settingsservices.h"
#include "tests/support/updatepackage/exportkeys.h"
#include "tests/support/updatepackage/updatepackagebuilder.h"

using Kt7Util::SystemCommand;

namespace {

// Tool names under which the fake tools take their output and exit code and record their calls.
const QString blkid = QStringLiteral("blkid");
const QString mount = QStringLiteral("mount");
const QString umount = QStringLiteral("umount");
// Default blkid listing: an SD-card partition plus exactly one stick, so every export finds
// /dev/sda1 and mounts it at stick().
const QByteArray oneStick = "/dev/mmcblk0p1: TYPE=\"vfat\"\n/dev/sda1: TYPE=\"vfat\"\n";

} // namespace

class TestExporter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exportLogs();
    void exportRawDataAndLogsEncrypted();
    void operations_data();
    void operations();
    void noSingleStick_data();
    void noSingleStick();
    void mountFails();
    void packingFails();
    void databasesInUse();
    void databaseCopiedWithItsLog();
    void damagedDatabase_data();
    void damagedDatabase();
    void roomOnTheCard_data();
    void roomOnTheCard();
    void leftoverCopiesRemoved();

private:
    SettingsDevice* device() { return m_services->settings()->settingsDevice(); }
    SettingsSystem* system() { return m_services->settings()->settingsSystem(); }
    // Stick folder inside the sysroot; mount is called with it as target and the archives are
    // written there.
    QString stick() const { return m_bench->root().path(QStringLiteral("/media/usb")); }
    QStringList archivesOnStick() const { return QDir(stick()).entryList(QDir::Files); }
    // Folder on the card where the exporter stages its database copies; several tests check that
    // no export-* folder is left there afterwards.
    QString copyFolder() const { return m_services->settings()->settingsFilePath()->sdCardTempFolder(); }
    // Waits for the end of the export; how often umount had run when it was reported.
    bool finishedWith(bool success);

    // Key pair made once for the whole run; each init copies the certificate into sslDir, and the
    // private key decrypts the encrypted archives.
    QTemporaryDir m_keys;
    std::unique_ptr<KT7Test::ServiceBench> m_bench;
    std::unique_ptr<KT7Test::SettingsServices> m_services;
    std::unique_ptr<ServiceCollection> m_collection;
    std::unique_ptr<Exporter> m_exporter;
    std::unique_ptr<QSignalSpy> m_finished;
    // One entry per exportFinished emission: the number of umount calls recorded at that moment.
    QList<int> m_umountsAtFinish;
};

void TestExporter::initTestCase()
{
    // Certificate generation is done once here rather than per test, since every test only needs a
    // copy of the same certificate.
    QVERIFY(m_keys.isValid());
    QVERIFY(KT7Test::makeExportCertificate(m_keys.filePath(QStringLiteral("key.pem")),
                                           m_keys.filePath(QStringLiteral("cert.pem"))));
}

void TestExporter::init()
{
    m_bench.reset(new KT7Test::ServiceBench);
    QVERIFY(m_bench->isValid());
    // /media must exist for the mount point under it to be created.
    QVERIFY(m_bench->root().mkpath(QStringLiteral("/media")));
    // The fake mount and umount keep this file as the mount table, so mounted checks see the stick
    // come and go.
    m_bench->tools().keepMountTable(m_bench->root().path(QStringLiteral("/proc/mounts")));
    m_bench->tools().setOutput(blkid, oneStick);
    m_services.reset(new KT7Test::SettingsServices(*m_bench));
    QVERIFY(m_services->isValid());
    QVERIFY(QDir().mkpath(system()->logDir()) && QDir().mkpath(device()->getEventLogPath()));
    // Written b before a, yet exportLogs expects a.log first; notes.txt is a non-.log file that
    // must stay out of the archive.
    for (const char* name : {"/b.log", "/a.log", "/notes.txt"})
        QVERIFY(KT7Test::writeBytes(system()->logDir() + QLatin1String(name), "line\n"));
    // The event log database must already have been created by the services, as exportLogs lists
    // it.
    QVERIFY(QFile::exists(device()->getEventLogPath() + QStringLiteral("/logevent.db")));
    QVERIFY(QDir().mkpath(system()->sslDir()));
    // The encrypted exports use the certificate placed here as export.pem; decryptEnvelope then
    // needs the matching key.
    QVERIFY(QFile::copy(m_keys.filePath(QStringLiteral("cert.pem")), system()->sslDir() + QStringLiteral("/export.pem")));
    m_exporter.reset(new Exporter(m_services.get()));
    // The spy exists before any export starts, because noSingleStick expects the signal to be
    // emitted inside the export call itself.
    m_finished.reset(new QSignalSpy(m_exporter.get(), &Exporter::exportFinished));
    m_umountsAtFinish.clear();
    connect(m_exporter.get(), &Exporter::exportFinished, this,
            [this]() { m_umountsAtFinish << m_bench->tools().calls(umount).size(); });
}

void TestExporter::cleanup()
{
    // Teardown order: the spy before the exporter it watches, the exporter before the services it
    // was given, the bench last.
    m_finished.reset();
    m_exporter.reset();
    m_services.reset();
    m_collection.reset();
    m_bench.reset();
}

// Needs no wait if the signal was already emitted; otherwise waits up to 60 seconds. True only
// with exactly one emission whose first argument equals success, so a second emission also fails.
bool TestExporter::finishedWith(bool success)
{
    if (m_finished->isEmpty() && !m_finished->wait(60000))
        return false;
    return m_finished->count() == 1 && m_finished->first().at(0).toBool() == success;
}

void TestExporter::exportLogs()
{
    const QString logs = system()->logDir();
    // The exporter lists the event log folder normalised, so the expectation is normalised the
    // same way.
    const QString events = QDir::cleanPath(device()->getEventLogPath());
    m_exporter->exportLogs(false);
    QCOMPARE(m_exporter->exportKind(), QStringLiteral("Logs"));
    // currentFiles is filled as soon as exportLogs returns, before the export finishes: sorted
    // logs, then the event log database.
    QCOMPARE(m_exporter->currentFiles(), (QStringList{logs + QStringLiteral("/a.log"), logs + QStringLiteral("/b.log"),
                                                      events + QStringLiteral("/logevent.db")}));
    QVERIFY(finishedWith(true));
    // Exactly one mount, with the single stick and the stick folder.
    QCOMPARE(m_bench->tools().calls(mount), QList<QStringList>{(QStringList{QStringLiteral("/dev/sda1"), stick()})});
    // Unmounted before the end is reported.
    QCOMPARE(m_umountsAtFinish, QList<int>{1});
    const QStringList archives = archivesOnStick();
    QCOMPARE(archives.size(), 1);
    // Archive name: ExportLogs_, the date, the time down to milliseconds, then .tar.gz.
    QVERIFY2(QRegularExpression(QStringLiteral("^ExportLogs_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d-\\d{3}\\.tar\\.gz$"))
                 .match(archives.first())
                 .hasMatch(),
             qPrintable(archives.first()));
    const auto listing = SystemCommand::run(QStringLiteral("tar"),
                                            {QStringLiteral("-tzf"), stick() + QLatin1Char('/') + archives.first()}, 60000);
    QVERIFY(listing.ok);
    for (const char* name : {"a.log", "b.log", "logevent.db"})
        QVERIFY2(listing.output.contains(name), listing.output.constData());
    QVERIFY(!listing.output.contains("notes.txt"));
}

void TestExporter::exportRawDataAndLogsEncrypted()
{
    // Passing true makes the archive an encrypted envelope ending in .enc.
    m_exporter->exportRawDataAndLogs(true);
    QCOMPARE(m_exporter->exportKind(), QStringLiteral("RawDataAndLogs"));
    // Four files: the result database first, then the two logs and the event log database.
    QCOMPARE(m_exporter->currentFiles().size(), 4);
    QCOMPARE(m_exporter->currentFiles().first(), device()->resultPath());
    QVERIFY(finishedWith(true));
    const QStringList archives = archivesOnStick();
    QCOMPARE(archives.size(), 1);
    QVERIFY(archives.first().startsWith(QLatin1String("ExportRawDataAndLogs_")));
    QVERIFY(archives.first().endsWith(QLatin1String(".enc")));
    const QString decrypted = m_keys.filePath(QStringLiteral("decrypted.tar.gz"));
    const QString envelope = stick() + QLatin1Char('/') + archives.first();
    // Decrypting with the certificate and key yields the gzip tar that is listed below.
    QVERIFY(KT7Test::decryptEnvelope(envelope, m_keys.filePath(QStringLiteral("cert.pem")),
                                     m_keys.filePath(QStringLiteral("key.pem")), decrypted));
    const auto listing = SystemCommand::run(QStringLiteral("tar"), {QStringLiteral("-tzf"), decrypted}, 60000);
    QVERIFY(listing.output.contains(QFileInfo(device()->resultPath()).fileName().toUtf8()));
}

void TestExporter::operations_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("rawData");
    QTest::addColumn<bool>("encrypted");

    // operation selects the call in the switch; rawData says whether the result database is
    // listed; encrypted says whether the archive ends in .enc.
    QTest::newRow("exportRawData") << 0 << QStringLiteral("RawData") << true << false;
    QTest::newRow("exportAndEncryptRawData") << 1 << QStringLiteral("RawData") << true << true;
    QTest::newRow("exportAndEncryptLogs") << 2 << QStringLiteral("Logs") << false << true;
    QTest::newRow("exportEncryptedRawDataAndLogs") << 3 << QStringLiteral("RawDataAndLogs") << true << true;
}

void TestExporter::operations()
{
    QFETCH(int, operation);
    QFETCH(QString, kind);
    QFETCH(bool, rawData);
    QFETCH(bool, encrypted);

    switch (operation) {
    case 0: m_exporter->exportRawData(false); break;
    case 1: m_exporter->exportAndEncryptRawData(); break;
    case 2: m_exporter->exportAndEncryptLogs(); break;
    // Row 3 falls to the default branch.
    default: m_exporter->exportEncryptedRawDataAndLogs(); break;
    }
    QCOMPARE(m_exporter->exportKind(), kind);
    QCOMPARE(m_exporter->currentFiles().contains(device()->resultPath()), rawData);
    QVERIFY(finishedWith(true));
    const QStringList archives = archivesOnStick();
    QCOMPARE(archives.size(), 1);
    // The name prefix comes from the kind, e.g. kind "RawData" gives "ExportRawData_".
    QVERIFY(archives.first().startsWith(QStringLiteral("Export%1_").arg(kind)));
    QCOMPARE(archives.first().endsWith(QLatin1String(".enc")), encrypted);
}

void TestExporter::noSingleStick_data()
{
    QTest::addColumn<QByteArray>("listing");
    // Two sticks and no stick both refuse the export; the SD-card partition alone does not count
    // as a stick.
    QTest::newRow("two sticks") << QByteArray("/dev/sda1: TYPE=\"vfat\"\n/dev/sdb1: TYPE=\"vfat\"\n");
    QTest::newRow("none") << QByteArray("/dev/mmcblk0p1: TYPE=\"vfat\"\n");
}

void TestExporter::noSingleStick()
{
    QFETCH(QByteArray, listing);
    m_bench->tools().setOutput(blkid, listing);
    m_exporter->exportLogs(false);
    // At once, without a mount.
    QCOMPARE(m_finished->count(), 1);
    QVERIFY(finishedWith(false));
    // Without a single stick, mount is never run.
    QVERIFY(m_bench->tools().calls(mount).isEmpty());
}

void TestExporter::mountFails()
{
    // A non-zero mount exit code makes the mount fail.
    m_bench->tools().setExitCode(mount, 32);
    m_exporter->exportLogs(false);
    QVERIFY(finishedWith(false));
    // umount had not run when failure was reported, but has run once by the time the wait returns,
    // so on this path unmounting follows the report.
    QCOMPARE(m_umountsAtFinish, QList<int>{0});
    QCOMPARE(m_bench->tools().calls(umount).size(), 1);
    QCOMPARE(archivesOnStick(), QStringList());
}

void TestExporter::packingFails()
{
    // A raw-data file that is not there: the archive builder fails.
    QVERIFY(QFile::remove(device()->resultPath()));
    m_exporter->exportRawData(false);
    QVERIFY(finishedWith(false));
    // Here unmounting precedes the failure report.
    QCOMPARE(m_umountsAtFinish, QList<int>{1});
    QCOMPARE(archivesOnStick(), QStringList());
}

// Named outside the data folders, the result database and the event log
// were opened at their factory paths: those are packed, not the files named.
void TestExporter::databasesInUse()
{
    const QString logs = system()->logDir();
    // Spy and exporter are dropped before the services they depend on.
    m_finished.reset();
    m_exporter.reset();
    // The event log's connection has one name in the whole process.
    m_services.reset();
    // A collection whose settings place the databases outside their default folders.
    m_collection = m_bench->startWithDatabasesOutside();
    QVERIFY(m_collection);
    const SettingsDevice* device = m_collection->settings()->settingsDevice();
    // Guards the premise: without differing paths the test would prove nothing.
    QVERIFY(device->resultPath() != device->defaultResultPath());
    m_exporter.reset(new Exporter(m_collection.get()));
    m_finished.reset(new QSignalSpy(m_exporter.get(), &Exporter::exportFinished));

    m_exporter->exportRawDataAndLogs(false);
    QCOMPARE(m_exporter->currentFiles(),
             (QStringList{device->defaultResultPath(), logs + QStringLiteral("/a.log"), logs + QStringLiteral("/b.log"),
                          QDir::cleanPath(device->defaultEventLogPath()) + QStringLiteral("/logevent.db")}));
    QVERIFY(finishedWith(true));
}

// What the program stored last may still be in the database's log only:
// the archive's copy holds it.
void TestExporter::databaseCopiedWithItsLog()
{
    // Three stored runs; the count read from the archived copy must be 3 as well.
    DataBaseResult* results = m_services->databaseResult();
    for (int run = 1; run <= 3; ++run)
        QVERIFY(results->resultToDb(KT7Test::fixtureRun(run)));
    m_exporter->exportRawData(false);
    QVERIFY(finishedWith(true));
    const QStringList archives = archivesOnStick();
    QCOMPARE(archives.size(), 1);
    QTemporaryDir unpacked;
    QVERIFY(unpacked.isValid());
    QVERIFY(SystemCommand::run(QStringLiteral("tar"), {QStringLiteral("-xzf"), stick() + QLatin1Char('/') + archives.first(),
                                                     QStringLiteral("-C"), unpacked.path()},
                               60000)
                .ok);
    const QString copy = unpacked.filePath(QFileInfo(device()->resultPath()).fileName());
    // sqlite3 counts the rows in the copy taken out of the archive.
    const auto count = SystemCommand::run(QStringLiteral("sqlite3"), {copy, QStringLiteral("SELECT count(*) FROM resultlist")}, 60000);
    QCOMPARE(QString::fromUtf8(count.output).trimmed(), QStringLiteral("3"));
    // Nothing of the copies stays on the card.
    QCOMPARE(QDir(copyFolder()).entryList({QStringLiteral("export-*")}, QDir::Dirs), QStringList());
}

void TestExporter::damagedDatabase_data()
{
    // Index of the page that overwritePage damages.
    QTest::addColumn<int>("page");
    // The first byte of the page overwritten.
    QTest::addColumn<int>("from");
    // Whether the result database can be copied; it is also the success value expected from
    // finishedWith.
    QTest::addColumn<bool>("copied");
    QTest::newRow("a middle page overwritten") << 0 << 0 << true;
    QTest::newRow("the header page overwritten") << 1 << 0 << false;
    QTest::newRow("the first page overwritten after the header") << 1 << 100 << true;
}

// A damaged result database is copied page by page; one that cannot be
// copied at all is left out, and the logs and the event log still go.
void TestExporter::damagedDatabase()
{
    QFETCH(int, page);
    QFETCH(int, from);
    QFETCH(bool, copied);

    DataBaseResult* results = m_services->databaseResult();
    // Thirty runs, each built with 8192 as fixtureRun's second argument, fill the database before
    // a page is overwritten.
    for (int run = 1; run <= 30; ++run)
        QVERIFY(results->resultToDb(KT7Test::fixtureRun(run, 8192)));
    QVERIFY(KT7Test::overwritePage(results->database(), page, from));
    m_exporter->exportRawDataAndLogs(false);
    // When the database cannot be copied the export reports failure, yet one archive with the logs
    // and the event log is still written.
    QVERIFY(finishedWith(copied));
    const QStringList archives = archivesOnStick();
    QCOMPARE(archives.size(), 1);
    const auto listing = SystemCommand::run(QStringLiteral("tar"),
                                            {QStringLiteral("-tzf"), stick() + QLatin1Char('/') + archives.first()}, 60000);
    QVERIFY(listing.ok);
    for (const char* name : {"a.log", "b.log", "logevent.db"})
        QVERIFY2(listing.output.contains(name), listing.output.constData());
    // The result database is in the archive exactly when it could be copied.
    QCOMPARE(listing.output.contains(QFileInfo(device()->resultPath()).fileName().toUtf8()), copied);
    QCOMPARE(QDir(copyFolder()).entryList({QStringLiteral("export-*")}, QDir::Dirs), QStringList());
}

void TestExporter::roomOnTheCard_data()
{
    // Added to the needed amount: 0 gives exactly enough and is accepted, -1 is refused, so free
    // space must be at least the amount needed.
    QTest::addColumn<qint64>("spare");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("room for the copies and the runs") << qint64(0) << true;
    QTest::newRow("one byte short") << qint64(-1) << false;
}

// The result database is copied twice (its snapshot, the packer's copy) and
// packed; 100 MB stay free for the runs stored meanwhile.
void TestExporter::roomOnTheCard()
{
    QFETCH(qint64, spare);
    QFETCH(bool, accepted);

    const QString database = device()->resultPath();
    // For example, a 40960-byte database with no -wal file needs 3 * 40960 + 100000000 = 100122880
    // bytes.
    const qint64 needed = 3 * (QFileInfo(database).size() + QFileInfo(database + QStringLiteral("-wal")).size())
                          + 100000000;
    QString asked;
    // The injected function replaces the real free-space query; asked records which folder was
    // queried.
    m_exporter->setFreeSpace([&](const QString& folder) {
        asked = folder;
        return needed + spare;
    });
    m_exporter->exportRawData(false);
    QVERIFY(finishedWith(accepted));
    QCOMPARE(asked, copyFolder());
    // A refused export writes no archive, still unmounts once and leaves no staged copy behind.
    QCOMPARE(archivesOnStick().size(), accepted ? 1 : 0);
    QCOMPARE(m_bench->tools().calls(umount).size(), 1);
    QCOMPARE(QDir(copyFolder()).entryList({QStringLiteral("export-*")}, QDir::Dirs), QStringList());
}

// A power cut during an export leaves its copy on the card; the next
// exporter removes it, and nothing else in the folder.
void TestExporter::leftoverCopiesRemoved()
{
    // A leftover staging folder holding a database copy.
    const QString leftover = copyFolder() + QStringLiteral("/export-Ab12Cd");
    QVERIFY(QDir().mkpath(leftover));
    QVERIFY(KT7Test::writeBytes(leftover + QStringLiteral("/result.db"), QByteArray(4096, 'x')));
    // export-notes matches export-* as well, yet must survive, so removal does not go by the name
    // prefix alone.
    QVERIFY(QDir().mkpath(copyFolder() + QStringLiteral("/export-notes")));
    // The spy watches the old exporter, so it is dropped before that exporter is replaced.
    m_finished.reset();
    m_exporter.reset(new Exporter(m_services.get()));
    // The leftover is gone as soon as the new exporter is constructed, without any export running.
    QVERIFY(!QFileInfo::exists(leftover));
    QVERIFY(QFileInfo(copyFolder() + QStringLiteral("/export-notes")).isDir());
}

// Test main with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestExporter)
#include "tst_exporter.moc"
