/*
 * Tests the raw-data export of ExportHandling. The export checks free space on the USB stick and
 * the SD card, copies the result database with sqlite3 into a folder on the card, and packs that
 * copy, the logs and the event log with tar onto the stick, optionally encrypted. Each test gets a
 * fresh ServiceBench root, settings services and an ExportHandling whose free-space answers come
 * from m_free and m_cardFree, with /dev/sda1 mounted. Tools added to the bench record their calls
 * and can be held and released to pause an export mid-step. Every outcome is read from
 * exportFinished: a success flag, then a KT7ErrorInfo.
 */
#include <QtTest>

#include <algorithm>
#include <memory>

#include <QThread>

#include "common/settings_system.h"
#include "common/settingsfilepath.h"
#include "common/settingsdevice.h"
#include "common/systemcommand.h"
#include "datahandling/model/runinfo.h"
#include "servicecollection/exporthandling.h"
#include "servicecollection/servicecollection.h"
#include "servicecollection/servicecollectionerrormessagetable.h"
#include "tests/support/inifiletext.h"
#include "tests/support/logcapture.h"
#include "tests/support/processlist.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/resultfixture/snapshotreader.h"
#include "tests/support/servicebench/servicebench.h"
#include "tests/support/servicebench/settingsservices.h"
#include "tests/support/statewait.h"
#include "tests/support/updatepackage/exportkeys.h"
#include "tests/support/updatepackage/updatepackagebuilder.h"

using Kt7Util::SystemCommand;

namespace {

const QString tar = QStringLiteral("tar");
const QString sqlite3 = QStringLiteral("sqlite3");
// Module id every export error must carry.
const QString moduleId = QStringLiteral("XERA10-SF-0007");
// Free space, in bytes, large enough that no space check here refuses; init resets m_free and
// m_cardFree to it before each test.
constexpr qint64 plenty = 1000000000000;

} // namespace

// Each slot runs between init and cleanup, so no bench, services or handler state carries from one
// test to the next; only the key pair in m_keys is shared.
class TestRawDataExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void space_data();
    void space();
    void roomOnTheCard_data();
    void roomOnTheCard();
    void freeSpaceUnknown_data();
    void freeSpaceUnknown();
    void copyIsOneStatement();
    void copyTimeLimit();
    void copyFailure_data();
    void copyFailure();
    void damagedDatabase_data();
    void damagedDatabase();
    void deletionDuringCopy();
    void leftoverCopiesRemoved_data();
    void leftoverCopiesRemoved();
    void archive();
    void encryptedArchive();
    void storingDuringExport();
    void unreadableContent();
    void terminated_data();
    void terminated();
    void archiveNameTaken();
    void refusedBeforeStart_data();
    void refusedBeforeStart();
    void databasesInUse();

private:
    SettingsDevice* device() { return m_services->settings()->settingsDevice(); }
    SettingsSystem* system() { return m_services->settings()->settingsSystem(); }
    // Folder on the card where each export makes its own export-* copy folder; the free-space
    // function answers m_cardFree for exactly this path.
    QString copyFolder() const { return m_services->settings()->settingsFilePath()->sdcardFolderName(); }
    // Fake tar and sqlite3; the fake sqlite3 leaves an empty copy.
    bool addDatabaseTools();
    // Starts an unencrypted export and waits until its sqlite3, held, was called.
    bool exportWithCopyHeld();
    // The copy folders of exports in the card's folder.
    QStringList copiesOnCard() const;
    // Path of an instrument file inside the bench's root.
    QString sys(const QString& path) const { return m_bench->root().path(path); }
    // The instrument's name of a file of the test's root, without its leading
    // "/": the test's root is the instrument's "/".
    QString onInstrument(const QString& path) const { return QDir(m_bench->root().root()).relativeFilePath(path); }
    // tar's argument form for a path, named relative to the root as the archive stores it.
    QString addFile(const QString& path) const { return QStringLiteral("--add-file=") + onInstrument(path); }
    // The open result file of the size, or gone for a negative one.
    bool useDatabaseOfSize(qint64 size);
    // Puts the test certificate where the export looks for it; an encrypted export without it is
    // refused before it starts.
    bool installCertificate();
    // File names, not paths, of the export archives in the stick's mount point; other files there
    // are not listed.
    QStringList exportsOnStick() const;
    // Runs an export to its end: the one archive it left on the stick, empty
    // when it failed or left another number of files.
    QString exportedArchive();
    // The member names of a gzip tar archive.
    static QStringList members(const QString& archive);
    // Unpacks the database's member into the folder; its path there.
    QString unpackedDatabase(const QString& archive, const QTemporaryDir& folder) const;
    // Expected archive members, in the order tar is given them, for the current settings.
    QStringList expectedMembers() const;
    // Members in order: the result file, the log folder, a.log, the event log folder, logevent.db;
    // folders end in "/" as tar lists them.
    QStringList expectedMembers(const KT7Settings& settings, const QString& resultFile,
                                const QString& eventLogFolder) const;

    // Holds key.pem and cert.pem, made once for all tests, and decrypted output.
    QTemporaryDir m_keys;
    std::unique_ptr<KT7Test::ServiceBench> m_bench;
    std::unique_ptr<KT7Test::SettingsServices> m_services;
    // Only set by databasesInUse, which runs the services from its own collection.
    std::unique_ptr<ServiceCollection> m_collection;
    std::unique_ptr<ExportHandling> m_handling;
    // Free space reported for the stick's mount point; -1 stands for a query that failed.
    qint64 m_free = plenty;
    // Free space reported for the card's copy folder; -1 stands for a query that failed.
    qint64 m_cardFree = plenty;
};

// The key pair is made once, since every test reuses it through installCertificate.
void TestRawDataExport::initTestCase()
{
    QVERIFY(m_keys.isValid());
    QVERIFY(KT7Test::makeExportCertificate(m_keys.filePath(QStringLiteral("key.pem")),
                                           m_keys.filePath(QStringLiteral("cert.pem"))));
}

// Builds a fresh root, settings services and handler for each test and leaves a mounted stick, so
// every test starts ready to export.
void TestRawDataExport::init()
{
    m_bench.reset(new KT7Test::ServiceBench);
    QVERIFY(m_bench->isValid());
    QVERIFY(m_bench->root().mkpath(QStringLiteral("/media")));
    // Mount lookups read this file inside the root, so mounting works without touching the host's
    // mount table.
    m_bench->tools().keepMountTable(sys(QStringLiteral("/proc/mounts")));
    m_services.reset(new KT7Test::SettingsServices(*m_bench));
    QVERIFY(m_services->isValid());
    QVERIFY(QDir().mkpath(system()->logDir()) && QDir().mkpath(device()->getEventLogPath()));
    // A log file, so the log folder has the a.log member expectedMembers lists.
    QVERIFY(KT7Test::writeBytes(system()->logDir() + QStringLiteral("/a.log"), "log line\n"));
    // The event log database must exist before export, as expectedMembers names it.
    QVERIFY(QFile::exists(device()->getEventLogPath() + QStringLiteral("/logevent.db")));
    m_handling.reset(new ExportHandling);
    m_handling->init(m_services.get());
    m_free = plenty;
    m_cardFree = plenty;
    // Replaces the real free-space query: the mount point reads m_free, the copy folder
    // m_cardFree, and any other folder -1, an unknown answer.
    m_handling->setFreeSpace([this](const QString& folder) {
        return folder == m_handling->mountPoint() ? m_free : folder == copyFolder() ? m_cardFree : -1;
    });
    // Every export needs a mounted stick; refusedBeforeStart unmounts it to check the refusal.
    QVERIFY(m_handling->mountUsb(QStringLiteral("/dev/sda1")));
}

// Torn down in this order: the handler before the services it was initialised with, the bench,
// whose root holds every file, last.
void TestRawDataExport::cleanup()
{
    m_handling.reset();
    m_services.reset();
    m_collection.reset();
    m_bench.reset();
}

// Sets the result database file to exactly the size in bytes, or removes it when the size is
// negative.
bool TestRawDataExport::useDatabaseOfSize(qint64 size)
{
    // The open file grows by zeros past its last page, which SQLite leaves alone.
    const QString path = m_services->databaseResult()->filePath();
    // The "no database file" row of space passes -1 here.
    if (size < 0)
        return QFile::remove(path);
    QFile file(path);
    // Only grows the file: one already larger than the size fails, so a test never runs with a
    // size other than the one it asked for.
    return file.size() <= size && file.resize(size);
}

// Both tools must be added before export; a false return means either was not added.
bool TestRawDataExport::addDatabaseTools()
{
    if (!m_bench->tools().addTool(tar) || !m_bench->tools().addTool(sqlite3))
        return false;
    // Ties the sqlite3's output file to its argument that starts with this prefix, the VACUUM INTO
    // statement copyIsOneStatement checks.
    m_bench->tools().setOutputFilePrefix(sqlite3, QStringLiteral("VACUUM INTO '"));
    return true;
}

// Holding sqlite3 before the export starts keeps the copy step open, so a test can act while the
// database is being copied.
bool TestRawDataExport::exportWithCopyHeld()
{
    m_bench->tools().hold(sqlite3);
    device()->setEncryptionActive(false);
    return m_handling->exportRawData()
           && QTest::qWaitFor([this]() { return !m_bench->tools().calls(sqlite3).isEmpty(); }, KT7Test::kStateWaitMs);
}

// Only folders count: a plain file named export-Zz99Yy is not listed, while a folder named
// export-notes is.
QStringList TestRawDataExport::copiesOnCard() const
{
    return QDir(copyFolder()).entryList({QStringLiteral("export-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// Fails if the certificate is already there, since QFile::copy does not overwrite.
bool TestRawDataExport::installCertificate()
{
    return QDir().mkpath(system()->sslDir())
           && QFile::copy(m_keys.filePath(QStringLiteral("cert.pem")), system()->sslDir() + QStringLiteral("/export.pem"));
}

// The spy is made before the export starts because a refused export emits exportFinished at once,
// before exportRawData returns.
QString TestRawDataExport::exportedArchive()
{
    QSignalSpy finished(m_handling.get(), &ExportHandling::exportFinished);
    if (!m_handling->exportRawData() || !finished.wait(KT7Test::kStateWaitMs) || !finished.first().at(0).toBool())
        return QString();
    const QStringList files = exportsOnStick();
    // Exactly one archive must be on the stick; none or several give an empty path.
    return files.size() == 1 ? m_handling->mountPoint() + QLatin1Char('/') + files.first() : QString();
}

QStringList TestRawDataExport::exportsOnStick() const
{
    return QDir(m_handling->mountPoint()).entryList({QStringLiteral("ExportRawDataAndLogs*")}, QDir::Files);
}

// Lists the archive with the real tar, allowing 60 seconds; one member per line, empty lines
// dropped.
QStringList TestRawDataExport::members(const QString& archive)
{
    const auto listing = SystemCommand::run(tar, {QStringLiteral("-tzf"), archive}, 60000);
    return QString::fromLocal8Bit(listing.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Extracts only the result database's member, named relative to the root as the archive stores it;
// empty when tar fails.
QString TestRawDataExport::unpackedDatabase(const QString& archive, const QTemporaryDir& folder) const
{
    const QString member = onInstrument(m_services->databaseResult()->filePath());
    const bool unpacked =
        SystemCommand::run(tar, {QStringLiteral("-xzf"), archive, QStringLiteral("-C"), folder.path(), member}, 60000).ok;
    return unpacked ? folder.filePath(member) : QString();
}

QStringList TestRawDataExport::expectedMembers() const
{
    const SettingsDevice* device = m_services->settings()->settingsDevice();
    return expectedMembers(*m_services->settings(), device->resultPath(), device->getEventLogPath());
}

// resultFile and eventLogFolder are passed in so databasesInUse can expect the default paths
// instead of those the settings name.
QStringList TestRawDataExport::expectedMembers(const KT7Settings& settings, const QString& resultFile,
                                               const QString& eventLogFolder) const
{
    const auto relative = [this](const QString& path) { return onInstrument(path); };
    const QString logs = relative(settings.settingsSystem()->logDir());
    const QString events = relative(eventLogFolder);
    return {relative(resultFile), logs + QLatin1Char('/'), logs + QStringLiteral("/a.log"), events + QLatin1Char('/'),
            events + QStringLiteral("/logevent.db")};
}

// Stick space rule the rows pin down: a database above 100000000 bytes needs at least its own size
// free, a smaller one needs more than 110000000 bytes; for example 99999999 bytes with 110000000
// free is refused and with 110000001 accepted.
void TestRawDataExport::space_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("free");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("bigger, its size free") << qint64(150000000) << qint64(150000000) << true;
    QTest::newRow("bigger, less than its size free") << qint64(150000000) << qint64(149999999) << false;
    QTest::newRow("smaller, exactly the minimum free") << qint64(99999999) << qint64(110000000) << false;
    QTest::newRow("smaller, one byte more free") << qint64(99999999) << qint64(110000001) << true;
    QTest::newRow("exactly the limit") << qint64(100000000) << plenty << false;
    // Without a database file the size counts as 0, so only the minimum free space applies.
    QTest::newRow("no database file") << qint64(-1) << qint64(110000001) << true;
}

// Checks the stick space check and, when the export runs, the exact tar command line.
void TestRawDataExport::space()
{
    QFETCH(qint64, size);
    QFETCH(qint64, free);
    QFETCH(bool, accepted);

    QVERIFY(addDatabaseTools());
    QVERIFY(m_bench->tools().isValid());
    device()->setEncryptionActive(false);
    QVERIFY(useDatabaseOfSize(size));
    m_free = free;
    QSignalSpy finished(m_handling.get(), &ExportHandling::exportFinished);
    // A refusal is synchronous: exportRawData returns false and exportFinished has already been
    // emitted once.
    QCOMPARE(m_handling->exportRawData(), accepted);
    if (!accepted) {
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toBool(), false);
        const auto error = finished.first().at(1).value<KT7ErrorInfo>();
        QCOMPARE(error.number(), 3);
        QCOMPARE(error.moduleId(), moduleId);
        // qMax because a missing database is reported as needing 0 bytes rather than the -1 passed
        // in.
        QCOMPARE(error.text(), QStringLiteral("Not enough space on USB device. Need about %1/%2")
                                   .arg(qMax(size, qint64(0)))
                                   .arg(free));
        // A refused export never starts tar.
        QVERIFY(m_bench->tools().calls(tar).isEmpty());
        return;
    }
    QVERIFY(finished.wait(KT7Test::kStateWaitMs));
    QCOMPARE(finished.first().at(0).toBool(), true);
    // Error number -1 is how a success reports no error.
    QCOMPARE(finished.first().at(1).value<KT7ErrorInfo>().number(), -1);
    const QList<QStringList> calls = m_bench->tools().calls(tar);
    QCOMPARE(calls.size(), 1);
    const QStringList arguments = calls.first();
    // tar creates a gzip archive to the file named by the next argument.
    QCOMPARE(arguments.mid(0, 3), (QStringList{QStringLiteral("--force-local"), QStringLiteral("-cz"),
                                               QStringLiteral("-f")}));
    // Archive name: ExportRawDataAndLogs with a date and a time down to milliseconds, e.g.
    // ExportRawDataAndLogs2024-01-31_13-05-07-042.tar.gz in the mount point.
    QVERIFY2(QRegularExpression(QStringLiteral("^%1/ExportRawDataAndLogs\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d-\\d{3}"
                                               "\\.tar\\.gz$")
                                    .arg(QRegularExpression::escape(m_handling->mountPoint())))
                 .match(arguments.at(3))
                 .hasMatch(),
             qPrintable(arguments.at(3)));
    // The database's copy, under the database's own member name.
    QCOMPARE(arguments.at(4), QStringLiteral("-C"));
    QVERIFY2(arguments.at(5).startsWith(copyFolder()), qPrintable(arguments.at(5)));
    // After the copy, tar changes to the root and adds the log and event log folders; the live
    // result file is never read by tar.
    QCOMPARE(arguments.mid(6), (QStringList{addFile(device()->resultPath()), QStringLiteral("-C"),
                                            m_bench->root().root(), addFile(system()->logDir()),
                                            addFile(device()->getEventLogPath())}));
    // The export's copy folder is gone once the export has finished.
    QVERIFY(!QFileInfo::exists(arguments.at(5)));
}

// Every row is refused unless the card has the database size plus 100000000 bytes free; 150000000
// bytes needs 250000000.
void TestRawDataExport::roomOnTheCard_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("free");
    QTest::addColumn<bool>("accepted");

    // The copy and 100 MB for the runs stored meanwhile.
    QTest::newRow("room for the copy and the runs") << qint64(150000000) << qint64(250000000) << true;
    QTest::newRow("room for the copy alone") << qint64(150000000) << qint64(150000000) << false;
    QTest::newRow("one byte short") << qint64(150000000) << qint64(249999999) << false;
    // 1000000 bytes needs 101000000, more than the 50000000 free.
    QTest::newRow("small database, little room") << qint64(1000000) << qint64(50000000) << false;
}

// Checks the card space check made before any copy starts.
void TestRawDataExport::roomOnTheCard()
{
    QFETCH(qint64, size);
    QFETCH(qint64, free);
    QFETCH(bool, accepted);

    QVERIFY(addDatabaseTools());
    device()->setEncryptionActive(false);
    const QString database = m_services->databaseResult()->filePath();
    // The size checked is the database file plus its -wal file, so the main file is set to the
    // total minus the WAL's size; the total is what the error reports.
    QVERIFY(useDatabaseOfSize(size - QFileInfo(database + QStringLiteral("-wal")).size()));
    m_cardFree = free;
    QSignalSpy finished(m_handling.get(), &ExportHandling::exportFinished);
    QCOMPARE(m_handling->exportRawData(), accepted);
    if (accepted) {
        QVERIFY(finished.wait(KT7Test::kStateWaitMs));
        QCOMPARE(finished.first().at(0).toBool(), true);
        return;
    }
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    const auto error = finished.first().at(1).value<KT7ErrorInfo>();
    // A short card is its own error number, distinct from the stick's number 3.
    QCOMPARE(error.number(), int(ServiceCollectionErrorMessageTable::NotEnoughSpaceOnSdCard));
    QCOMPARE(error.moduleId(), moduleId);
    QCOMPARE(error.text(), QStringLiteral("Not enough space on the SD card for a copy of the database. Need about %1/%2")
                               .arg(size + 100000000)
                               .arg(free));
    // Refused before anything ran: no copy, no tar, no copy folder left.
    QVERIFY(m_bench->tools().calls(sqlite3).isEmpty());
    QVERIFY(m_bench->tools().calls(tar).isEmpty());
    QCOMPARE(copiesOnCard(), QStringList());
}

// A free-space query that fails (a stick pulled, a card unreadable) is no
// answer about room: the operator learns which medium is gone, without the
// query's raw numbers.
void TestRawDataExport::freeSpaceUnknown_data()
{
    QTest::addColumn<bool>("stickKnown");
    QTest::addColumn<bool>("cardKnown");
    QTest::addColumn<QString>("details");

    QTest::newRow("stick") << false << true << QStringLiteral("USB stick removed or not readable");
    QTest::newRow("card") << true << false << QStringLiteral("SD card not readable");
}

// Both free-space answers are set by the row; the small database keeps space itself from being the
// reason.
void TestRawDataExport::freeSpaceUnknown()
{
    QFETCH(bool, stickKnown);
    QFETCH(bool, cardKnown);
    QFETCH(QString, details);

    QVERIFY(addDatabaseTools());
    device()->setEncryptionActive(false);
    QVERIFY(useDatabaseOfSize(4096));
    // -1 from the free-space function is a failed query.
    m_free = stickKnown ? plenty : -1;
    m_cardFree = cardKnown ? plenty : -1;
    QSignalSpy finished(m_handling.get(), &ExportHandling::exportFinished);
    QVERIFY(!m_handling->exportRawData());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    const auto error = finished.first().at(1).value<KT7ErrorInfo>();
    QCOMPARE(error.moduleId(), moduleId);
    QCOMPARE(error.number(), int(ServiceCollectionErrorMessageTable::ExportToUsbFailed));
    // Two spaces after the colon: the details follow the fixed prefix as they stand.
    QCOMPARE(error.text(), QStringLiteral("Export to usb failed:  ") + details);
    QVERIFY(m_bench->tools().calls(sqlite3).isEmpty());
    QVERIFY(m_bench->tools().calls(tar).isEmpty());
    QCOMPARE(copiesOnCard(), QStringList());
}

// The live file is only read, by one statement that copies one snapshot of
// it, compacted; tar packs that copy.
void TestRawDataExport::copyIsOneStatement()
{
    QVERIFY(addDatabaseTools());
    device()->setEncryptionActive(false);
    QSignalSpy finished(m_handling.get(), &ExportHandling::exportFinished);
    QVERIFY(m_handling->exportRawData());
    QVERIFY(finished.wait(KT7Test::kStateWaitMs));
    QCOMPARE(finished.first().at(0).toBool(), true);
    const QList<QStringList> calls = m_bench->tools().calls(sqlite3);
    QCOMPARE(calls.size(), 1);
    // Opened read-only, with a 60000 ms busy timeout so a writer holding a lock delays the copy
    // instead of failing it.
    QCOMPARE(calls.first().mid(0, 4), (QStringList{QStringLiteral("-readonly"), QStringLiteral("-cmd"),
                                                   QStringLiteral(".timeout 60000"), device()->resultPath()}));
    // The copy goes into a new export-* folder under the card folder, under the database's own
    // file name.
    QVERIFY2(QRegularExpression(QStringLiteral("^VACUUM INTO '%1/export-[^/']+/%2'$")
                                    .arg(QRegularExpression::escape(copyFolder()),
                                         QRegularExpression::escape(QFileInfo(device()->resultPath()).fileName())))
                 .match(calls.first().value(4))
                 .hasMatch(),
             qPrintable(calls.first().value(4)));
    // Five arguments: one statement, nothing after it.
    QCOMPARE(calls.first().size(), 5);
    // Exactly one sqlite3 and one tar call, tar last, so packing starts only after the copy ends.
    const QStringList order = m_bench->tools().callOrder().filter(QRegularExpression(QStringLiteral("^(tar|sqlite3) ")));
    QCOMPARE(order.size(), 2);
    QVERIFY(order.last().startsWith(QLatin1String("tar ")));
    QCOMPARE(copiesOnCard(), QStringList());
}

// A copy that does not end in time is stopped and reported; nothing of it
// stays, and everything else is packed all the same.
void TestRawDataExport::copyTimeLimit()
{
    // sqlite3 is held, so the copy cannot end before the 100 ms limit set next.
    QVERIFY(addDatabaseTools());
    m_bench->tools().hold(sqlite3);
    device()->setEncryptionActive(false);
    m_handling->setCopyTimeout(100);
    QSignalSpy finished(m_handling.get(), &ExportHandling::exportFinished);
    QVERIFY(m_handling->exportRawData());
    QVERIFY(finished.wait(KT7Test::kStateWaitMs));
    // Released only after the export reported, so the held process can end.
    m_bench->tools().release(sqlite3);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    const auto error = finished.first().at(1).value<KT7ErrorInfo>();
    QCOMPARE(error.number(), 2);
    QVERIFY2(error.text().contains(QLatin1String("took longer than")), qPrintable(error.text()));
    // The held copy did not carry on past its hold once released.
    QCOMPARE(m_bench->tools().callsPastHold(sqlite3), 0);
    const QList<QStringList> packed = m_bench->tools().calls(tar);
    QCOMPARE(packed.size(), 1);
    // tar packs only the logs and the event log: no -C into a copy folder comes first.
    QCOMPARE(packed.first().mid(4), (QStringList{QStringLiteral("-C"), m_bench->root().root(),
                                                 addFile(system()->logDir()), addFile(device()->getEventLogPath())}));
    QCOMPARE(copiesOnCard(), QStringList());
}

// The second sqlite3 call happens only when the card still has room after the copy failed;
// otherwise the failure names the card.
void TestRawDataExport::copyFailure_data()
{
    QTest::addColumn<qint64>("cardFree");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QString>("named");
    // The tool blames the disk for a damaged page as for a full card.
    QTest::newRow("damaged beyond a copy page by page") << plenty << 2 << QStringLiteral("is damaged");
    // With no room left the failure blames the card and no page-by-page copy follows.
    QTest::newRow("the card filled meanwhile") << qint64(0) << 1 << QStringLiteral("not enough room");
    // An unreadable card, -1 here, must be named without its raw number.
    QTest::newRow("the card unreadable meanwhile") << qint64(-1) << 1 << QStringLiteral("cannot be read");
}

// A database that cannot be copied is left out: the logs and the event log
// are exported all the same, and the failure names why.
void TestRawDataExport::copyFailure()
{
    QFETCH(qint64, cardFree);
    QFETCH(int, copies);
    QFETCH(QString, named);

    QVERIFY(m_bench->tools().addTool(sqlite3));
    m_bench->tools().setOutput(sqlite3, "Error: stepping, database or disk is full (13)\n");
    m_bench->tools().setExitCode(sqlite3, 1);
    QSignalSpy finished(m_handling.get(), &ExportHandling::exportFinished);
    QVERIFY(exportWithCopyHeld());
    // Set while the copy is held: the start-of-export check saw plenty, and only the check after
    // the failed copy sees this value.
    m_cardFree = cardFree;
    m_bench->tools().release(sqlite3);
    QVERIFY(finished.wait(KT7Test::kStateWaitMs));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    const auto error = finished.first().at(1).value<KT7ErrorInfo>();
    QCOMPARE(error.number(), 2);
    QVERIFY2(error.text().contains(named) && error.text().endsWith(QLatin1String("everything else was exported")),
             qPrintable(error.text()));
    // The -1 of an unreadable card must not leak into the text.
    QVERIFY2(!error.text().contains(QLatin1String("-1")), qPrintable(error.text()));

    const QList<QStringList> calls = m_bench->tools().calls(sqlite3);
    QCOMPARE(calls.size(), copies);
    if (copies > 1) {
        // Page by page, inside one read transaction: the same snapshot.
        QCOMPARE(calls.last().mid(3, 3), (QStringList{device()->resultPath(), QStringLiteral("BEGIN"),
                                                      QStringLiteral("PRAGMA schema_version")}));
        // The page-by-page copy writes into the export's own folder on the card.
        QVERIFY2(calls.last().value(6).startsWith(QStringLiteral(".backup '%1/export-").arg(copyFolder())),
                 qPrintable(calls.last().value(6)));
        QCOMPARE(calls.last().mid(7), QStringList{QStringLiteral("COMMIT")});
    }
    const QStringList files = exportsOnStick();
    QCOMPARE(files.size(), 1);
    // Everything but the result database, the first expected member, was packed.
    QCOMPARE(members(m_handling->mountPoint() + QLatin1Char('/') + files.first()), expectedMembers().mid(1));
    QCOMPARE(copiesOnCard(), QStringList());
}

// page and from are handed to overwritePage as they stand; copied tells whether the export must
// succeed with the database in it.
void TestRawDataExport::damagedDatabase_data()
{
    QTest::addColumn<int>("page");
    // The first byte of the page overwritten.
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("copied");
    QTest::newRow("a middle page overwritten") << 0 << 0 << true;
    QTest::newRow("the header page overwritten") << 1 << 0 << false;
    // Damage past byte 100 spares SQLite's 100-byte file header, so the page-by-page copy still
    // works.
    QTest::newRow("the first page overwritten after the header") << 1 << 100 << true;
}

// A damaged database is when its export matters most: it is copied page by
// page, damage and all, where the compact copy stops at the damage.
void TestRawDataExport::damagedDatabase()
{
    QFETCH(int, page);
    QFETCH(int, from);
    QFETCH(bool, copied);

    // Thirty runs of 8192 each make the file span several pages, so the size check below has pages
    // past the first to compare.
    constexpr int kRuns = 30;
    DataBaseResult* results = m_services->databaseResult();
    for (int run = 1; run <= kRuns; ++run)
        QVERIFY(results->resultToDb(KT7Test::fixtureRun(run, 8192)));
    const qint64 pageSize = KT7Test::scalar(results->database(), QStringLiteral("PRAGMA page_size")).toLongLong();
    QVERIFY(KT7Test::overwritePage(results->database(), page, from));
    const QString database = results->filePath();
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // The compact copy stops at the damage.
    const QString compact = QStringLiteral("VACUUM INTO '%1'").arg(scratch.filePath(QStringLiteral("compact.db")));
    // The real sqlite3 must fail the compact copy on this file, else the page-by-page path would
    // not be reached.
    QVERIFY(!SystemCommand::run(sqlite3, {QStringLiteral("-readonly"), database, compact}, 60000).ok);

    device()->setEncryptionActive(false);
    QSignalSpy finished(m_handling.get(), &ExportHandling::exportFinished);
    QVERIFY(m_handling->exportRawData());
    // 60 seconds, as the real tools do the copy and the packing.
    QVERIFY(finished.wait(60000));
    const auto error = finished.first().at(1).value<KT7ErrorInfo>();
    // Success matches the row, with the error text shown when it does not.
    QVERIFY2(finished.first().at(0).toBool() == copied, qPrintable(error.text()));
    const QStringList files = exportsOnStick();
    QCOMPARE(files.size(), 1);
    const QString archive = m_handling->mountPoint() + QLatin1Char('/') + files.first();
    QCOMPARE(copiesOnCard(), QStringList());
    if (!copied) {
        QCOMPARE(error.number(), 2);
        // Why first, the long path after: a cut display still shows it.
        QVERIFY2(error.text().startsWith(QStringLiteral("Export to usb failed:  the database is damaged")),
                 qPrintable(error.text()));
        // The message names the damaged file's path.
        QVERIFY2(error.text().contains(database), qPrintable(error.text()));
        QCOMPARE(members(archive), expectedMembers().mid(1));
        return;
    }
    QCOMPARE(members(archive), expectedMembers());
    const QString copy = unpackedDatabase(archive, scratch);
    QFile live(database);
    QFile exported(copy);
    QVERIFY(live.open(QIODevice::ReadOnly) && exported.open(QIODevice::ReadOnly));
    // Every page as it is on the card; only the header page is the copy's own.
    QVERIFY(live.size() > 3 * pageSize);
    QCOMPARE(exported.size(), live.size());
    // All bytes from the second page on must match the live file.
    QVERIFY(live.readAll().mid(pageSize) == exported.readAll().mid(pageSize));
    // The schema starts on the first page.
    if (page == 1)
        return;
    // The copy still holds all 30 runs when the header page was not the damaged one.
    const auto runs = SystemCommand::run(sqlite3, {copy, QStringLiteral("SELECT count(*) FROM resultlist")}, 60000);
    QCOMPARE(QString::fromUtf8(runs.output).trimmed(), QString::number(kRuns));
}

// A run deleted while the export's copy holds its snapshot leaves the file
// when the copy ends, with no store after it.
void TestRawDataExport::deletionDuringCopy()
{
    // Marker written into the run that gets deleted, so its bytes can be searched for in the file
    // and its log.
    const QByteArray secret = "Zq7-deleted";
    DataBaseResult* results = m_services->databaseResult();
    RunInfo deleted = KT7Test::fixtureRun(1);
    deleted.runData()->setTestSampleId(QString::fromLatin1(secret));
    QVERIFY(results->resultToDb(deleted));
    QVERIFY(results->resultToDb(KT7Test::fixtureRun(2)));
    QVERIFY(addDatabaseTools());
    QSignalSpy finished(m_handling.get(), &ExportHandling::exportFinished);
    // The export is held inside its copy, so the deletion below happens while the copy holds its
    // snapshot.
    QVERIFY(exportWithCopyHeld());
    {
        // The snapshot the copy reads.
        KT7Test::SnapshotReader snapshot(results->filePath());
        QVERIFY(snapshot.isHolding());
        // Deleted while a reader holds an older snapshot, so its bytes must still be in the file
        // or its log right after.
        QVERIFY(results->deleteSingleResultFromDb(1));
        QVERIFY(KT7Test::fileOrLogHolds(results->filePath(), secret));
    }
    m_bench->tools().release(sqlite3);
    QVERIFY(finished.wait(KT7Test::kStateWaitMs));
    QVERIFY(finished.first().at(0).toBool());
    // After the export ends, with no store since, the deleted run's bytes are gone; one run
    // remains.
    QVERIFY(!KT7Test::fileOrLogHolds(results->filePath(), secret));
    QCOMPARE(results->getResultsCount(), 1);
}

void TestRawDataExport::leftoverCopiesRemoved_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::newRow("at the program's start") << true;
    QTest::newRow("at the next export") << false;
}

// A power cut during an export leaves its copy on the card; it is removed,
// and nothing else in the folder is.
void TestRawDataExport::leftoverCopiesRemoved()
{
    QFETCH(bool, atStart);

    const QString leftover = copyFolder() + QStringLiteral("/export-Ab12Cd");
    QVERIFY(QDir().mkpath(leftover));
    QVERIFY(KT7Test::writeBytes(leftover + QStringLiteral("/snapshot.db"), QByteArray(4096, 'x')));
    // A folder and a file whose names start like a copy's; both must survive the cleanup.
    const QString other = copyFolder() + QStringLiteral("/export-notes");
    QVERIFY(QDir().mkpath(other));
    QVERIFY(KT7Test::writeBytes(copyFolder() + QStringLiteral("/export-Zz99Yy"), "a file"));
    if (atStart) {
        // Creating and initialising a new handler is what triggers the removal at start.
        m_handling.reset(new ExportHandling);
        m_handling->init(m_services.get());
    } else {
        QVERIFY(addDatabaseTools());
        QSignalSpy finished(m_handling.get(), &ExportHandling::exportFinished);
        QVERIFY(exportWithCopyHeld());
        // The running export's own copy folder stays.
        QCOMPARE(copiesOnCard().size(), 2);
        m_bench->tools().release(sqlite3);
        QVERIFY(finished.wait(KT7Test::kStateWaitMs));
        QVERIFY(finished.first().at(0).toBool());
    }
    QVERIFY(!QFileInfo::exists(leftover));
    QVERIFY(QFileInfo(other).isDir());
    QVERIFY(QFileInfo(copyFolder() + QStringLiteral("/export-Zz99Yy")).isFile());
}

// Checks a plain export end to end with the real tar.
void TestRawDataExport::archive()
{
    device()->setEncryptionActive(false);
    QSignalSpy finished(m_handling.get(), &ExportHandling::exportFinished);
    QVERIFY(m_handling->exportRawData());
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().at(0).toBool(), true);
    QCOMPARE(finished.first().at(1).value<KT7ErrorInfo>().number(), -1);
    const QStringList files = exportsOnStick();
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().endsWith(QLatin1String(".tar.gz")));
    // The real tar lists the real archive, so members are what a reader would see.
    const QStringList names = members(m_handling->mountPoint() + QLatin1Char('/') + files.first());
    QCOMPARE(names, expectedMembers());
    // Named as on the instrument, never after the folder standing in for it.
    QCOMPARE(names.first(), QStringLiteral("media/sdcard/kt/data/result/result.db"));
    QCOMPARE(names.at(1), QStringLiteral("media/sdcard/kt/logs/"));
}

// Checks that an encrypted export decrypts with the test key pair to the same members as a plain
// archive.
void TestRawDataExport::encryptedArchive()
{
    QVERIFY(installCertificate());
    // Encryption is on by default in the bench's settings; no setter is called.
    QVERIFY(device()->getEncryptionActive());
    const QString envelope = exportedArchive();
    QVERIFY(envelope.endsWith(QLatin1String(".enc")));
    const QString decrypted = m_keys.filePath(QStringLiteral("decrypted.tar.gz"));
    QVERIFY(KT7Test::decryptEnvelope(envelope, m_keys.filePath(QStringLiteral("cert.pem")),
                                     m_keys.filePath(QStringLiteral("key.pem")), decrypted));
    QCOMPARE(members(decrypted), expectedMembers());
}

// A large result file, with space freed inside it, is exported while the
// measurement worker stores runs: every run is stored, the export succeeds
// and holds a sound, compacted copy, and the live file is left as it was.
void TestRawDataExport::storingDuringExport()
{
    DataBaseResult* results = m_services->databaseResult();
    QSqlDatabase db = results->database();
    for (int run = 1; run <= 2; ++run)
        QVERIFY(results->resultToDb(KT7Test::fixtureRun(run)));
    // Inserts %2 rows of 1000000 random bytes each into the table %1.
    const QString megabytes = QStringLiteral("INSERT INTO %1 SELECT randomblob(1000000) FROM (WITH RECURSIVE "
                                             "n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %2) "
                                             "SELECT x FROM n)");
    QVERIFY(KT7Test::exec(db, QStringLiteral("CREATE TABLE padding (b BLOB)")));
    QVERIFY(KT7Test::exec(db, megabytes.arg(QStringLiteral("padding")).arg(60)));
    QVERIFY(KT7Test::exec(db, QStringLiteral("CREATE TABLE freed (b BLOB)")));
    QVERIFY(KT7Test::exec(db, megabytes.arg(QStringLiteral("freed")).arg(40)));
    QVERIFY(KT7Test::exec(db, QStringLiteral("DROP TABLE freed")));
    const qint64 freePages = KT7Test::scalar(db, QStringLiteral("PRAGMA freelist_count")).toLongLong();
    // The dropped 40 MB leave more than 9000 free pages, so a compacted copy is visibly different
    // from the live file.
    QVERIFY(freePages > 9000);

    device()->setEncryptionActive(false);
    QSignalSpy finished(m_handling.get(), &ExportHandling::exportFinished);
    QAtomicInt exportDone(0);
    // Set once the export reports, so the worker can count the stores that happened before.
    connect(m_handling.get(), &ExportHandling::exportFinished, this, [&]() { exportDone.storeRelease(1); });
    QVERIFY(m_handling->exportRawData());

    constexpr int kStores = 5;
    QAtomicInt failures(0);
    QAtomicInt storedDuringExport(0);
    QString workerError;
    // Stores runs 11 to 15; each failure is counted and the last error text kept for the report
    // below.
    std::unique_ptr<QThread> worker(QThread::create([&]() {
        for (int run = 11; run < 11 + kStores; ++run) {
            if (!results->resultToDb(KT7Test::fixtureRun(run))) {
                failures.fetchAndAddOrdered(1);
                workerError = results->lastError()->text();
            } else if (!exportDone.loadAcquire()) {
                storedDuringExport.fetchAndAddOrdered(1);
            }
        }
    }));
    worker->start();
    // Up to 300 seconds, as the real sqlite3 copies about 100 MB.
    QVERIFY(finished.wait(300000));
    QVERIFY(worker->wait(300000));
    QCOMPARE(finished.count(), 1);
    QVERIFY2(finished.first().at(0).toBool(), qPrintable(finished.first().at(1).value<KT7ErrorInfo>().text()));
    QVERIFY2(failures.loadAcquire() == 0, qPrintable(workerError));
    // At least one store overlapped the export, otherwise the test would not show concurrent
    // storing.
    QVERIFY(storedDuringExport.loadAcquire() > 0);
    // 2 runs before plus the 5 stored meanwhile: 7.
    QCOMPARE(results->getResultsCount(), 2 + kStores);

    // The live file was never compacted.
    QVERIFY(KT7Test::scalar(db, QStringLiteral("PRAGMA freelist_count")).toLongLong() > freePages - 1000);

    const QStringList files = exportsOnStick();
    QCOMPARE(files.size(), 1);
    const QString archive = m_handling->mountPoint() + QLatin1Char('/') + files.first();
    QCOMPARE(members(archive), expectedMembers());
    QTemporaryDir unpacked;
    QVERIFY(unpacked.isValid());
    const QString copy = unpackedDatabase(archive, unpacked);
    QVERIFY(!copy.isEmpty());
    const auto query = [&](const QString& statement) {
        return QString::fromUtf8(SystemCommand::run(sqlite3, {copy, statement}, 60000).output).trimmed();
    };
    QCOMPARE(query(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // The copy is compacted: no free pages, while its 60 padding rows survive.
    QCOMPARE(query(QStringLiteral("PRAGMA freelist_count")), QStringLiteral("0"));
    QCOMPARE(query(QStringLiteral("SELECT count(*) FROM padding")), QStringLiteral("60"));
    // At least the 2 runs from before; later stores may fall after the snapshot.
    QVERIFY(query(QStringLiteral("SELECT count(*) FROM resultlist")).toInt() >= 2);
}

// With the certificate installed the default encrypted export runs, and tar fails on the missing
// log folder.
void TestRawDataExport::unreadableContent()
{
    // tar cannot read what is not there; openssl alone would still succeed.
    QVERIFY(installCertificate());
    // A log folder that does not exist under the root.
    system()->setLogDir(QStringLiteral("/media/sdcard/kt/no-such-logs"));
    QSignalSpy finished(m_handling.get(), &ExportHandling::exportFinished);
    QVERIFY(m_handling->exportRawData());
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().at(0).toBool(), false);
    const auto error = finished.first().at(1).value<KT7ErrorInfo>();
    QCOMPARE(error.number(), 2);
    QCOMPARE(error.moduleId(), moduleId);
    QVERIFY2(error.text().startsWith(QLatin1String("Export to usb failed:  tar")), qPrintable(error.text()));
    // The failed export leaves no archive on the stick.
    QCOMPARE(exportsOnStick(), QStringList());
}

void TestRawDataExport::terminated_data()
{
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<bool>("duringCopy");
    // Another file has taken the archive's name (another medium mounted there, say).
    QTest::addColumn<bool>("replaced");
    QTest::newRow("plain") << false << false << false;
    QTest::newRow("encrypted") << true << false << false;
    QTest::newRow("while the database is copied") << false << true << false;
    QTest::newRow("another file under its name") << false << false << true;
    QTest::newRow("another file under its name, encrypted") << true << false << true;
}

// A stopped export ends failed and says why it was stopped, whatever step it was in.
void TestRawDataExport::terminated()
{
    QFETCH(bool, encrypt);
    QFETCH(bool, duringCopy);
    QFETCH(bool, replaced);

    QSignalSpy finished(m_handling.get(), &ExportHandling::exportFinished);
    if (duringCopy) {
        QVERIFY(addDatabaseTools());
        QVERIFY(exportWithCopyHeld());
    } else {
        QVERIFY(installCertificate());
        device()->setEncryptionActive(encrypt);
        // A tar that has written part of its archive (into the pipe when
        // encrypting) and then hangs.
        QVERIFY(m_bench->tools().addTool(tar));
        m_bench->tools().setOutput(tar, "partial");
        if (!encrypt)
            m_bench->tools().setOutputFileOption(tar, QStringLiteral("-f"));
        m_bench->tools().setDelaySeconds(tar, 60);
        QVERIFY(m_handling->exportRawData());
        QTRY_COMPARE_WITH_TIMEOUT(m_bench->tools().calls(tar).size(), 1, KT7Test::kStateWaitMs);
        // The archive file exists on the stick before the export is stopped.
        QTRY_COMPARE_WITH_TIMEOUT(exportsOnStick().size(), 1, KT7Test::kStateWaitMs);
    }
    QStringList left;
    if (replaced) {
        const QString name = m_handling->mountPoint() + QLatin1Char('/') + exportsOnStick().first();
        // Once the tool that writes the archive has opened it (openssl holds
        // it open, the stand-in tar writes and closes it): the export's file
        // is then the one written, whatever comes under the name.
        const auto archiveOpened = [&name] {
            const QList<qint64> children = KT7Test::childProcesses();
            return QFileInfo(name).size() > 0
                   || std::any_of(children.cbegin(), children.cend(),
                                  [&name](qint64 child) { return KT7Test::descriptorsOf(name, child) > 0; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(archiveOpened(), KT7Test::kStateWaitMs);
        // The export's file is moved away and another file put under its name, so the cleanup
        // below must not remove it.
        QVERIFY(QFile::rename(name, m_handling->mountPoint() + QStringLiteral("/moved")));
        QVERIFY(KT7Test::writeBytes(name, "not the export's"));
        // What the stick must still hold after the stop: the new file under the export's name.
        left = exportsOnStick();
    }
    KT7Test::LogCapture log;
    m_handling->terminateProcess(QStringLiteral("USB stick removed"));
    // The signal may already have come during terminateProcess, so waiting only when it has not.
    QVERIFY(finished.count() == 1 || finished.wait(KT7Test::kStateWaitMs));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    const KT7ErrorInfo error = finished.first().at(1).value<KT7ErrorInfo>();
    QCOMPARE(error.number(), 2);
    QCOMPARE(error.text(), QStringLiteral("Export to usb failed:  USB stick removed"));
    // The partial archive is removed; the plain and copy cases leave the stick empty.
    QCOMPARE(exportsOnStick(), left);
    if (replaced) {
        QCOMPARE(KT7Test::readTextFile(m_handling->mountPoint() + QLatin1Char('/') + left.first()),
                 QByteArray("not the export's"));
        // The file not removed is reported at critical level.
        QVERIFY(log.count(QtCriticalMsg, QStringLiteral("not removed")) >= 1);
    }
}

// The archive is a new file: one already under its name is neither written nor removed.
void TestRawDataExport::archiveNameTaken()
{
    const QString name = m_handling->mountPoint() + QStringLiteral("/ExportRawDataAndLogs-taken.tar.gz");
    QVERIFY(KT7Test::writeBytes(name, "kept"));
    QVERIFY(m_bench->tools().addTool(tar));
    Services::RawDataArchive archive;
    QSignalSpy finished(&archive, &Services::RawDataArchive::finished);
    Services::RawDataArchive::Job job;
    job.paths = QStringList{system()->logDir()};
    job.archivePath = name;
    QString why;
    // start accepts the job; the refusal to use the taken name arrives through finished.
    QVERIFY2(archive.start(job, &why), qPrintable(why));
    QVERIFY(finished.count() == 1 || finished.wait(KT7Test::kStateWaitMs));
    QCOMPARE(finished.first().at(0).toBool(), false);
    const QString details = finished.first().at(1).toString();
    QVERIFY2(details.startsWith(QLatin1String("the archive could not be made")), qPrintable(details));
    // tar is never run for a taken name, and the file there keeps its bytes.
    QVERIFY(m_bench->tools().calls(tar).isEmpty());
    QCOMPARE(KT7Test::readTextFile(name), QByteArray("kept"));
}

void TestRawDataExport::refusedBeforeStart_data()
{
    QTest::addColumn<bool>("mounted");
    QTest::addColumn<bool>("certificate");
    QTest::newRow("encryption without a certificate") << true << false;
    QTest::newRow("stick not mounted") << false << true;
}

// Checks exports refused before any tool runs.
void TestRawDataExport::refusedBeforeStart()
{
    QFETCH(bool, mounted);
    QFETCH(bool, certificate);

    // Without this, encryption, on by default, has no certificate and the export is refused.
    if (certificate)
        QVERIFY(installCertificate());
    if (!mounted)
        m_handling->umountUsb();
    QVERIFY(m_bench->tools().addTool(tar));
    QSignalSpy finished(m_handling.get(), &ExportHandling::exportFinished);
    // Refused at once: false returned, one exportFinished with error 2, no tar.
    QVERIFY(!m_handling->exportRawData());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    QCOMPARE(finished.first().at(1).value<KT7ErrorInfo>().number(), 2);
    QVERIFY(m_bench->tools().calls(tar).isEmpty());
}

// Named outside the data folders, the result database and the event log
// were opened at their factory paths: those are archived, not the files named.
void TestRawDataExport::databasesInUse()
{
    // The event log's connection has one name in the whole process.
    m_handling.reset();
    // The services are gone before the collection starts, so only one event log connection exists.
    m_services.reset();
    m_collection = m_bench->startWithDatabasesOutside();
    QVERIFY(m_collection);
    SettingsDevice* device = m_collection->settings()->settingsDevice();
    // The result database is open at its default path though the settings name another.
    QCOMPARE(m_collection->databaseResult()->filePath(), device->defaultResultPath());
    QVERIFY(device->resultPath() != device->defaultResultPath());
    device->setEncryptionActive(false);
    m_handling.reset(new ExportHandling);
    m_handling->init(m_collection.get());
    // Every folder reports plenty, the copy folder included.
    m_handling->setFreeSpace([](const QString&) { return plenty; });
    QVERIFY(m_handling->mountUsb(QStringLiteral("/dev/sda1")));

    const QString archive = exportedArchive();
    QVERIFY(!archive.isEmpty());
    // The archive holds the files at the default paths that were opened, not those the settings
    // name.
    QCOMPARE(members(archive), expectedMembers(*m_collection->settings(), device->defaultResultPath(), device->defaultEventLogPath()));
}

// A test main without a GUI application, whose event loop the signal spies and waits need.
QTEST_GUILESS_MAIN(TestRawDataExport)
#include "tst_rawdataexport.moc"
