// What a start finds of an update whose end was cut short while its record
// and backup were removed, under a temporary instrument root.
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

#include "common/updatejournal.h"
#include "tests/support/logcapture.h"
#include "tests/support/processlist.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"

using Kt7Util::UpdateJournal;

namespace {

const char kRecord[] = "/opt/Device/tmp/updateInProgress.cfg";
const char kLock[] = "/opt/Device/tmp/updateInProgress.lock";
const char kBackupFolder[] = "/opt/Device/tmp/updateBackup";
const char kResult[] = "/opt/Device/tmp/updateResult.cfg";
const char kArchive[] = "/opt/Device/tmp/updateBackup/backup1.tar.bz2";

} // namespace

class TestUpdateJournal : public QObject
{
    Q_OBJECT
private slots:
    void finishedRecordWithoutBackupIsCompleted_data();
    void finishedRecordWithoutBackupIsCompleted();
    void backupFolderWithoutRecordIsRemoved();
    void ownPathThatIsALinkIsRefused_data();
    void ownPathThatIsALinkIsRefused();
    void resultFileTakesThePlaceOfWhatStandsThere_data();
    void resultFileTakesThePlaceOfWhatStandsThere();
    void runGivesUpOnTheLockAnotherRunHolds();
    void runThatWaitedHoldsTheLockAlone();
};

void TestUpdateJournal::finishedRecordWithoutBackupIsCompleted_data()
{
    QTest::addColumn<int>("outcome");
    // What is left of the backup folder: "" none, "folder" empty, "archive" the archive alone.
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("resultWritten");
    QTest::newRow("rolled back, folder gone, result written") << 0 << "" << true;
    QTest::newRow("succeeded, folder gone, result written") << 1 << "" << true;
    QTest::newRow("rolled back, description gone, no result") << 0 << "archive" << false;
    QTest::newRow("succeeded, folder emptied, no result") << 1 << "folder" << false;
}

void TestUpdateJournal::finishedRecordWithoutBackupIsCompleted()
{
    QFETCH(int, outcome);
    QFETCH(QString, left);
    QFETCH(bool, resultWritten);
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "program"));
    const QMap<QString, QByteArray> instrument = sysroot.tree();
    const QByteArray result = "version;KT7;7\n" + QByteArray::number(outcome) + '\n';
    QVERIFY(sysroot.writeFile(kRecord, "result\t" + QFile::encodeName(sysroot.path(kResult))
                                           + "\nfirstline\tversion;KT7;7\nbackup\t"
                                           + QFile::encodeName(sysroot.path(kArchive)) + "\noutcome\t"
                                           + QByteArray::number(outcome) + '\n'));
    if (resultWritten)
        QVERIFY(sysroot.writeFile(kResult, result));
    if (left == QLatin1String("archive"))
        QVERIFY(sysroot.writeFile(kArchive, "archive"));
    else if (left == QLatin1String("folder"))
        QVERIFY(sysroot.mkpath("/opt/Device/tmp/updateBackup"));

    const KT7Test::LogCapture log;
    QString why;
    QCOMPARE(UpdateJournal::recover(&why), UpdateJournal::Recovery::Nothing);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(log.count(QtCriticalMsg), 0);
    QCOMPARE(sysroot.readFile(kResult), result);
    QVERIFY(QFile::remove(sysroot.path(kResult)));
    QMap<QString, QByteArray> after = sysroot.tree();
    QVERIFY(after.remove("opt/Device/tmp"));
    QCOMPARE(after, instrument);
}

void TestUpdateJournal::backupFolderWithoutRecordIsRemoved()
{
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile(kArchive, "archive"));
    QVERIFY(sysroot.writeFile(QString::fromLatin1(kArchive) + ".entries", "entries"));
    QCOMPARE(UpdateJournal::recover(), UpdateJournal::Recovery::Nothing);
    QCOMPARE(sysroot.tree(), (QMap<QString, QByteArray>{{"opt", "<dir>"}, {"opt/Device", "<dir>"},
                                                        {"opt/Device/tmp", "<dir>"}}));

    // An updater still at work keeps its backup.
    UpdateJournal running;
    QVERIFY(running.begin(sysroot.path(kResult), {"version", "KT7", "8"}));
    QVERIFY(QFile::remove(sysroot.path(kRecord)));
    QVERIFY(sysroot.writeFile(kArchive, "archive"));
    QCOMPARE(UpdateJournal::recover(), UpdateJournal::Recovery::Nothing);
    QVERIFY(sysroot.exists(kArchive));
}

void TestUpdateJournal::ownPathThatIsALinkIsRefused_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    QTest::newRow("record, a link to nothing") << kRecord << "/opt/elsewhere/missing.cfg";
    QTest::newRow("record, a link to a record") << kRecord << "/opt/elsewhere/updateInProgress.cfg";
    QTest::newRow("lock, a link to a file") << kLock << "/opt/Device/isw/bin/KT7Main";
    QTest::newRow("lock, a link to nothing") << kLock << "/opt/elsewhere/missing.lock";
    QTest::newRow("backup folder, a link to a folder") << kBackupFolder << "/opt/elsewhere/updateBackup";
}

void TestUpdateJournal::ownPathThatIsALinkIsRefused()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "program"));
    // An update cut short, before its first backup.
    const QByteArray record = "result\t" + QFile::encodeName(sysroot.path(kResult)) + "\nfirstline\tversion;KT7;7\n";
    QVERIFY(sysroot.writeFile(kRecord, record));
    QVERIFY(sysroot.writeFile(kArchive, "archive"));
    QVERIFY(sysroot.writeFile("/opt/elsewhere/updateInProgress.cfg", record));
    QVERIFY(sysroot.writeFile("/opt/elsewhere/updateBackup/backup1.tar.bz2", "archive"));
    const QFileInfo replaced(sysroot.path(link));
    QVERIFY(replaced.isDir() ? QDir(replaced.filePath()).removeRecursively()
                             : !replaced.exists() || QFile::remove(replaced.filePath()));
    QVERIFY(QFile::link(sysroot.path(target), sysroot.path(link)));
    const QMap<QString, QByteArray> before = sysroot.tree();

    QString why;
    QCOMPARE(UpdateJournal::recover(&why), UpdateJournal::Recovery::Failed);
    QVERIFY2(why.contains(sysroot.path(link)), qPrintable(why));
    QCOMPARE(sysroot.tree(), before);
    UpdateJournal next;
    QVERIFY(!next.begin(sysroot.path(kResult), {"version", "KT7", "8"}));
    QCOMPARE(sysroot.tree(), before);
}

void TestUpdateJournal::resultFileTakesThePlaceOfWhatStandsThere_data()
{
    // What stands at the result path: a link to the target, or a folder.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("folderFile");
    QTest::newRow("link to the program") << "/opt/Device/isw/bin/KT7Main" << QString();
    QTest::newRow("link to nothing") << "/opt/Device/isw/version" << QString();
    QTest::newRow("link to a folder") << "/opt/Device/isw/bin" << QString();
    QTest::newRow("empty folder") << QString() << QString();
    QTest::newRow("folder with a file") << QString() << "old.cfg";
}

void TestUpdateJournal::resultFileTakesThePlaceOfWhatStandsThere()
{
    QFETCH(QString, target);
    QFETCH(QString, folderFile);
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "program"));
    const QMap<QString, QByteArray> instrument = sysroot.tree();
    QVERIFY(sysroot.mkpath("/opt/Device/tmp"));
    if (!target.isEmpty())
        QVERIFY(QFile::link(sysroot.path(target), sysroot.path(kResult)));
    else
        QVERIFY(sysroot.mkpath(kResult));
    if (!folderFile.isEmpty())
        QVERIFY(sysroot.writeFile(QString::fromLatin1(kResult) + '/' + folderFile, "version;KT7;7\n1\n"));

    UpdateJournal journal;
    QVERIFY(journal.begin(sysroot.path(kResult), {"version", "KT7", "8"}));
    QVERIFY(journal.finish(false));
    QVERIFY(!QFileInfo(sysroot.path(kResult)).isSymLink());
    QCOMPARE(sysroot.readFile(kResult), QByteArray("version;KT7;8\n0\n"));
    QMap<QString, QByteArray> after = sysroot.tree();
    QVERIFY(after.remove("opt/Device/tmp"));
    QVERIFY(after.remove("opt/Device/tmp/updateResult.cfg"));
    QCOMPARE(after, instrument);
}


void TestUpdateJournal::runGivesUpOnTheLockAnotherRunHolds()
{
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.mkpath("/opt/Device/tmp"));
    // A run that does not end (a hung or stopped updater) holds the lock.
    auto first = std::make_unique<UpdateJournal>();
    QVERIFY(first->begin(sysroot.path(kResult), {"version", "KT7", "7"}));
    const QByteArray record = sysroot.readFile(kRecord);
    QVERIFY(!record.isEmpty());

    const KT7Test::LogCapture log;
    UpdateJournal second;
    second.setLockWaitMs(500);
    std::atomic<bool> ended{false};
    bool begun = true;
    std::thread run([&] {
        begun = second.begin(sysroot.path(kResult), {"version", "KT7", "8"});
        ended = true;
    });
    const bool gaveUp = QTest::qWaitFor([&] { return ended.load(); }, KT7Test::kStateWaitMs);
    // A run still waiting is let go, so that the test can end.
    if (!gaveUp)
        first.reset();
    run.join();
    QVERIFY2(gaveUp, "the second run waited on for the lock the first run holds");
    QVERIFY(!begun);
    QVERIFY(!second.isActive());
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("another run still holds")), 1);
    // The first run's record is untouched and its result the only one.
    QCOMPARE(sysroot.readFile(kRecord), record);
    QVERIFY(first->finish(UpdateJournal::Outcome::Succeeded));
    QCOMPARE(sysroot.readFile(kResult), QByteArray("version;KT7;7\n1\n"));

    // Once the lock is free, a run begins.
    QVERIFY(second.begin(sysroot.path(kResult), {"version", "KT7", "8"}));
    QVERIFY(second.finish(UpdateJournal::Outcome::Succeeded));
}

void TestUpdateJournal::runThatWaitedHoldsTheLockAlone()
{
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.mkpath("/opt/Device/tmp"));
    auto first = std::make_unique<UpdateJournal>();
    QVERIFY(first->begin(sysroot.path(kResult), {"version", "KT7", "7"}));

    UpdateJournal second;
    second.setLockWaitMs(KT7Test::kStateWaitMs);
    std::atomic<bool> ended{false};
    bool begun = false;
    std::thread run([&] {
        begun = second.begin(sysroot.path(kResult), {"version", "KT7", "8"});
        ended = true;
    });
    auto join = qScopeGuard([&] {
        first.reset();
        run.join();
    });
    // The second run waits on the lock file the first one holds.
    KT7_TRY_COMPARE(KT7Test::descriptorsOf(sysroot.path(kLock)), 2, KT7Test::kStateWaitMs);
    QVERIFY(!ended);
    QVERIFY(first->finish(UpdateJournal::Outcome::Succeeded));
    KT7_TRY_VERIFY(ended.load(), KT7Test::kStateWaitMs);
    QVERIFY(begun);
    const QByteArray record = sysroot.readFile(kRecord);
    QVERIFY(record.contains("version;KT7;8"));

    // While it runs, neither a start's recovery nor a third run takes the lock.
    QVERIFY2(UpdateJournal::recover() == UpdateJournal::Recovery::Nothing,
             "a start's recovery took the lock of the running update and rolled it back");
    QCOMPARE(sysroot.readFile(kRecord), record);
    UpdateJournal third;
    third.setLockWaitMs(200);
    QVERIFY2(!third.begin(sysroot.path(kResult), {"version", "KT7", "9"}),
             "a third run took the lock of the running update");
    QCOMPARE(sysroot.readFile(kRecord), record);
    QVERIFY(second.finish(UpdateJournal::Outcome::Succeeded));
    QCOMPARE(sysroot.readFile(kResult), QByteArray("version;KT7;8\n1\n"));
    QVERIFY(third.begin(sysroot.path(kResult), {"version", "KT7", "9"}));
    QVERIFY(third.finish(UpdateJournal::Outcome::Succeeded));
}

QTEST_GUILESS_MAIN(TestUpdateJournal)
#include "tst_updatejournal.moc"
