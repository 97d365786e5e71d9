// The update record and its lock under a temporary instrument root: what a
// start or the next run finds of a run that ended unfinished, and runs that
// meet at the lock.
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

#include "common/updatebackup.h"
#include "common/updatejournal.h"
#include "tests/support/logcapture.h"
#include "tests/support/olderupdaterlock.h"
#include "tests/support/processlist.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"

using Kt7Util::UpdateBackup;
using Kt7Util::UpdateJournal;
using KT7Test::OlderUpdaterLock;

namespace {

// The journal's own paths as seen from the instrument root; each test maps them under its
// temporary root with sysroot.path.
const char kRecord[] = "/opt/Device/tmp/updateInProgress.cfg";
const char kLock[] = "/opt/Device/tmp/updateInProgress.lock";
const char kBackupFolder[] = "/opt/Device/tmp/updateBackup";
const char kResult[] = "/opt/Device/tmp/updateResult.cfg";
// The first archive in the backup folder; its description is a file of the same name with
// ".entries" added.
const char kArchive[] = "/opt/Device/tmp/updateBackup/backup1.tar.bz2";

// An update that backed up the instrument's folder and changed it.
bool beginChanging(UpdateJournal& journal, const KT7Test::TestSysroot& sysroot)
{
    // The archive is made outside the backup folder and handed to keepBackup; once it is removed,
    // a restore can only use what keepBackup kept.
    const QString archive = sysroot.path("/opt/Device/backup.tar.bz2");
    UpdateBackup kept;
    // The && chain stops at the first failing step and returns false. tar is called with cpjf to
    // archive opt/Device/isw relative to the root, keeping permissions and compressing with bzip2.
    const bool begun = journal.begin(sysroot.path(kResult), {"version", "KT7", "7"})
                       && QProcess::execute("tar", {"cpjf", archive, "-C", sysroot.root(), "opt/Device/isw"}) == 0
                       && journal.keepBackup(UpdateBackup::snapshot(archive, {sysroot.path("/opt/Device/isw")},
                                                                    sysroot.root()),
                                             &kept)
                       && QFile::remove(archive);
    // Only after the backup are the program and a setting changed and a new library added, so a
    // rollback must bring back the first two and remove the third.
    return begun && sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "new program")
           && sysroot.writeFile("/opt/Device/isw/cfg/kt7.ini", "[Defaults]\n")
           && sysroot.writeFile("/opt/Device/isw/lib/libnew.so", "new library");
}

} // namespace

class TestUpdateJournal : public QObject
{
    Q_OBJECT
private slots:
    void finishedRecordWithoutBackupIsCompleted_data();
    void finishedRecordWithoutBackupIsCompleted();
    void backupFolderWithoutRecordIsRemoved();
    void saveCutShortLeavesNoTemporary_data();
    void saveCutShortLeavesNoTemporary();
    void ownPathThatIsALinkIsRefused_data();
    void ownPathThatIsALinkIsRefused();
    void resultFileTakesThePlaceOfWhatStandsThere_data();
    void resultFileTakesThePlaceOfWhatStandsThere();
    void runGivesUpOnTheLockAnotherRunHolds();
    void runThatWaitedHoldsTheLockAlone();
    void runThatEndedUnfinishedIsRecoveredFirst_data();
    void runThatEndedUnfinishedIsRecoveredFirst();
    void olderUpdatersWaiterAndARecoveryNeverBothHold();
    void lockThatCannotBeOpenedIsNoRunningUpdate();
    void runGivesWayToAnOutcomeNotYetRead_data();
    void runGivesWayToAnOutcomeNotYetRead();
    void backupThatCannotBeRestoredIsNotCalledRolledBack_data();
    void backupThatCannotBeRestoredIsNotCalledRolledBack();
    void recoveryFollowsWhatTheUpdaterKeeps_data();
    void recoveryFollowsWhatTheUpdaterKeeps();
};

void TestUpdateJournal::finishedRecordWithoutBackupIsCompleted_data()
{
    QTest::addColumn<int>("outcome");
    // What is left of the backup folder: "" none, "folder" empty, "archive" the archive alone.
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("resultWritten");
    QTest::newRow("rolled back, folder gone, result written") << 0 << "" << true;
    QTest::newRow("succeeded, folder gone, result written") << 1 << "" << true;
    // The archive survives but its description does not, so the backup cannot be used; the outcome
    // in the record still completes the run.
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
    // The instrument tree before any journal file is written, to compare against after recovery.
    const QMap<QString, QByteArray> instrument = sysroot.tree();
    // The result file's text: the first-line fields joined by ';', then the outcome number, e.g.
    // "version;KT7;7\n1\n" for a success.
    const QByteArray result = "version;KT7;7\n" + QByteArray::number(outcome) + '\n';
    // The record holds tab-separated key and value lines: result path, first line, backup archive
    // and outcome; the outcome line is present only for a run that had ended.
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
    // The record already holds an outcome, so recovery rolls nothing back and logs nothing
    // critical; it only completes what the run left.
    QCOMPARE(UpdateJournal::recover(&why), UpdateJournal::Recovery::Nothing);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(log.count(QtCriticalMsg), 0);
    // Whether the result was there before or not, afterwards it holds the record's outcome.
    QCOMPARE(sysroot.readFile(kResult), result);
    QVERIFY(QFile::remove(sysroot.path(kResult)));
    // With the result removed, only the tmp folder may remain beside the instrument, so the record
    // and every backup leftover are gone.
    QMap<QString, QByteArray> after = sysroot.treeBesideIdleLock();
    QVERIFY(after.remove("opt/Device/tmp"));
    QCOMPARE(after, instrument);
}

void TestUpdateJournal::backupFolderWithoutRecordIsRemoved()
{
    const KT7Test::TestSysroot sysroot;
    // An archive and its description with no record beside them are removed, leaving only the
    // empty tmp folder.
    QVERIFY(sysroot.writeFile(kArchive, "archive"));
    QVERIFY(sysroot.writeFile(QString::fromLatin1(kArchive) + ".entries", "entries"));
    QCOMPARE(UpdateJournal::recover(), UpdateJournal::Recovery::Nothing);
    QCOMPARE(sysroot.treeBesideIdleLock(), (QMap<QString, QByteArray>{{"opt", "<dir>"}, {"opt/Device", "<dir>"},
                                                        {"opt/Device/tmp", "<dir>"}}));

    // An updater still at work keeps its backup.
    UpdateJournal running;
    // begin holds the lock and writes a record; once the record is removed, a backup without a
    // record stands beside a held lock, and recovery must leave it.
    QVERIFY(running.begin(sysroot.path(kResult), {"version", "KT7", "8"}));
    QVERIFY(QFile::remove(sysroot.path(kRecord)));
    QVERIFY(sysroot.writeFile(kArchive, "archive"));
    QCOMPARE(UpdateJournal::recover(), UpdateJournal::Recovery::Nothing);
    QVERIFY(sysroot.exists(kArchive));
}

void TestUpdateJournal::saveCutShortLeavesNoTemporary_data()
{
    // The run's outcome as its record holds it; -1 none.
    QTest::addColumn<int>("outcome");
    // The file whose save was cut before its rename.
    QTest::addColumn<QString>("saved");
    QTest::newRow("the record, of a run cut short") << -1 << kRecord;
    QTest::newRow("the result file, of a run that ended") << 0 << kResult;
}

// Where a temporary file cannot be left unnamed, a save cut short before its
// rename leaves it beside the file under the file's name and six characters:
// the start removes it with the rest of the run, and nothing else there.
void TestUpdateJournal::saveCutShortLeavesNoTemporary()
{
    QFETCH(int, outcome);
    QFETCH(QString, saved);
    const KT7Test::TestSysroot sysroot;
    QByteArray record = "result\t" + QFile::encodeName(sysroot.path(kResult)) + "\nfirstline\tversion;KT7;7\n";
    if (outcome >= 0)
        record += "outcome\t" + QByteArray::number(outcome) + '\n';
    QVERIFY(sysroot.writeFile(kRecord, record));
    // A half-written temporary of the saved file, named as a save names it.
    QVERIFY(sysroot.writeFile(saved + ".Xq3ZpB", "half"));
    // Not a save's: a mark the instrument program keeps, and a file of another name.
    QVERIFY(sysroot.writeFile(QString::fromLatin1(kResult) + ".reported", "mark"));
    // These differ from a save's temporary by a missing dot or a seventh character, so they must
    // survive.
    QVERIFY(sysroot.writeFile("/opt/Device/tmp/updateInProgress.cfgXq3ZpB", "other"));
    QVERIFY(sysroot.writeFile("/opt/Device/tmp/updateInProgress.cfg.Xq3ZpB7", "other"));
    // Without an outcome the run was cut short and is rolled back; with one it had ended and
    // nothing is rolled back.
    QCOMPARE(UpdateJournal::recover(), outcome < 0 ? UpdateJournal::Recovery::RolledBack : UpdateJournal::Recovery::Nothing);
    // Only tmp entries are compared: the temporary and the record are gone, the look-alikes and
    // the mark stay, and each row leaves a result file.
    QCOMPARE(sysroot.treeBesideIdleLock().keys().filter("opt/Device/tmp/"),
             (QStringList{"opt/Device/tmp/updateInProgress.cfg.Xq3ZpB7", "opt/Device/tmp/updateInProgress.cfgXq3ZpB",
                          "opt/Device/tmp/updateResult.cfg", "opt/Device/tmp/updateResult.cfg.reported"}));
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
    // The real places and the link targets both hold a record or archive, so a journal that
    // followed the link would find something to act on.
    QVERIFY(sysroot.writeFile(kArchive, "archive"));
    QVERIFY(sysroot.writeFile("/opt/elsewhere/updateInProgress.cfg", record));
    QVERIFY(sysroot.writeFile("/opt/elsewhere/updateBackup/backup1.tar.bz2", "archive"));
    // What stands at the path is cleared first: a folder recursively, a file removed, nothing
    // there accepted.
    const QFileInfo replaced(sysroot.path(link));
    QVERIFY(replaced.isDir() ? QDir(replaced.filePath()).removeRecursively()
                             : !replaced.exists() || QFile::remove(replaced.filePath()));
    QVERIFY(QFile::link(sysroot.path(target), sysroot.path(link)));
    // Taken once the link is in place; recovery and begin must both leave every file as it is.
    const QMap<QString, QByteArray> before = sysroot.tree();

    QString why;
    // A link at any own path makes recovery fail, with a message that names that path.
    QCOMPARE(UpdateJournal::recover(&why), UpdateJournal::Recovery::Failed);
    QVERIFY2(why.contains(sysroot.path(link)), qPrintable(why));
    QCOMPARE(sysroot.tree(), before);
    UpdateJournal next;
    // A new run is refused as well, and the tree is still unchanged.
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
    // The instrument tree before tmp exists, to compare with at the end.
    const QMap<QString, QByteArray> instrument = sysroot.tree();
    QVERIFY(sysroot.mkpath("/opt/Device/tmp"));
    // Either a link stands at the result path, or a folder, which one row fills with a file.
    if (!target.isEmpty())
        QVERIFY(QFile::link(sysroot.path(target), sysroot.path(kResult)));
    else
        QVERIFY(sysroot.mkpath(kResult));
    if (!folderFile.isEmpty())
        QVERIFY(sysroot.writeFile(QString::fromLatin1(kResult) + '/' + folderFile, "version;KT7;7\n1\n"));

    UpdateJournal journal;
    // finish with false writes outcome 0, as the expected "version;KT7;8\n0\n" shows.
    QVERIFY(journal.begin(sysroot.path(kResult), {"version", "KT7", "8"}));
    QVERIFY(journal.finish(false));
    // The result is now a plain file standing in place of the link or folder; a link's target is
    // left as it was, since the tree matches apart from tmp and the result.
    QVERIFY(!QFileInfo(sysroot.path(kResult)).isSymLink());
    QCOMPARE(sysroot.readFile(kResult), QByteArray("version;KT7;8\n0\n"));
    QMap<QString, QByteArray> after = sysroot.treeBesideIdleLock();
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
    // Half a second of waiting for the lock before begin gives up.
    second.setLockWaitMs(500);
    std::atomic<bool> ended{false};
    bool begun = true;
    // begin runs on its own thread so that a begin waiting forever cannot hang the test.
    std::thread run([&] {
        begun = second.begin(sysroot.path(kResult), {"version", "KT7", "8"});
        ended = true;
    });
    // Waits far longer than the 500 ms lock wait; ended becoming true means begin returned by
    // itself.
    const bool gaveUp = QTest::qWaitFor([&] { return ended.load(); }, KT7Test::kStateWaitMs);
    // A run still waiting is let go, so that the test can end.
    if (!gaveUp)
        first.reset();
    run.join();
    QVERIFY2(gaveUp, "the second run waited on for the lock the first run holds");
    QVERIFY(!begun);
    QVERIFY(!second.isActive());
    // Exactly one critical line says another run holds the lock.
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("another run still holds")), 1);
    // The first run's record is untouched and its result the only one.
    QCOMPARE(sysroot.readFile(kRecord), record);
    // The first run still finishes after the second gave up, and its version is the result.
    QVERIFY(first->finish(UpdateJournal::Outcome::Succeeded));
    QCOMPARE(sysroot.readFile(kResult), QByteArray("version;KT7;7\n1\n"));

    // Once the lock is free and the start has read the outcome, a run begins.
    QVERIFY(QFile::remove(sysroot.path(kResult)));
    // The journal that was refused can begin again once nothing stands in its way.
    QVERIFY(second.begin(sysroot.path(kResult), {"version", "KT7", "8"}));
    QVERIFY(second.finish(UpdateJournal::Outcome::Succeeded));
}

void TestUpdateJournal::runThatWaitedHoldsTheLockAlone()
{
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.mkpath("/opt/Device/tmp"));
    // An older updater says nothing of what holds the lock: it is waited for.
    OlderUpdaterLock first(sysroot.path(kLock));
    // take holds the lock file until release, so begin in the second run has to wait.
    QVERIFY(first.take());

    UpdateJournal second;
    // Waits as long as the test's own state wait, so begin is still waiting when the lock is
    // released.
    second.setLockWaitMs(KT7Test::kStateWaitMs);
    std::atomic<bool> ended{false};
    bool begun = false;
    std::thread run([&] {
        begun = second.begin(sysroot.path(kResult), {"version", "KT7", "8"});
        ended = true;
    });
    // Releases the lock and joins on every exit, including a failed check that returns early, so
    // the thread never outlives the test.
    auto join = qScopeGuard([&] {
        first.release();
        run.join();
    });
    // The second run waits on the lock file the first one holds.
    KT7_TRY_COMPARE(KT7Test::descriptorsOf(sysroot.path(kLock)), 2, KT7Test::kStateWaitMs);
    QVERIFY(!ended);
    first.release();
    KT7_TRY_VERIFY(ended.load(), KT7Test::kStateWaitMs);
    QVERIFY(begun);
    const QByteArray record = sysroot.readFile(kRecord);
    QVERIFY(record.contains("version;KT7;8"));

    // While it runs, neither a start's recovery nor a third run takes the lock.
    QVERIFY2(UpdateJournal::recover() == UpdateJournal::Recovery::Nothing,
             "a start's recovery took the lock of the running update and rolled it back");
    QCOMPARE(sysroot.readFile(kRecord), record);
    UpdateJournal third;
    // A short wait, so the third run gives up while the second still holds the lock.
    third.setLockWaitMs(200);
    QVERIFY2(!third.begin(sysroot.path(kResult), {"version", "KT7", "9"}),
             "a third run took the lock of the running update");
    QCOMPARE(sysroot.readFile(kRecord), record);
    QVERIFY(second.finish(UpdateJournal::Outcome::Succeeded));
    QCOMPARE(sysroot.readFile(kResult), QByteArray("version;KT7;8\n1\n"));
    // The result is removed as a start would remove it after reading; only then may the third run
    // begin.
    QVERIFY(QFile::remove(sysroot.path(kResult)));
    QVERIFY(third.begin(sysroot.path(kResult), {"version", "KT7", "9"}));
    QVERIFY(third.finish(UpdateJournal::Outcome::Succeeded));
}

void TestUpdateJournal::runThatEndedUnfinishedIsRecoveredFirst_data()
{
    QTest::addColumn<bool>("waiting");
    QTest::newRow("the next run begins after the end") << false;
    // The lock says nothing of its holder, as an older updater's.
    QTest::newRow("the next run waits for the end") << true;
}

void TestUpdateJournal::runThatEndedUnfinishedIsRecoveredFirst()
{
    QFETCH(bool, waiting);
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "old program"));
    QVERIFY(sysroot.writeFile("/opt/Device/isw/cfg/kt7.ini", "[User]\nName=lab\n"));
    QVERIFY(sysroot.mkpath("/opt/Device/tmp"));
    // The tree before the update's changes, which the rollback has to bring back.
    const QMap<QString, QByteArray> before = sysroot.treeBesideIdleLock();
    auto first = std::make_unique<UpdateJournal>();
    QVERIFY(beginChanging(*first, sysroot));
    // Truncating the lock file erases what the first run wrote there, so the waiting run meets a
    // lock with nothing in it.
    if (waiting) {
        QFile lock(sysroot.path(kLock));
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }

    const KT7Test::LogCapture log;
    UpdateJournal second;
    second.setLockWaitMs(KT7Test::kStateWaitMs);
    std::atomic<bool> ended{false};
    bool begun = true;
    std::thread run;
    // Closes the first run and joins on any early exit; a reset of an already empty pointer does
    // nothing.
    auto join = qScopeGuard([&] {
        first.reset();
        if (run.joinable())
            run.join();
    });
    if (waiting) {
        run = std::thread([&] {
            begun = second.begin(sysroot.path(kResult), {"version", "KT7", "8"});
            ended = true;
        });
        KT7_TRY_COMPARE(KT7Test::descriptorsOf(sysroot.path(kLock)), 2, KT7Test::kStateWaitMs);
        QVERIFY(!ended);
    }
    // The first run dies: its lock is closed, its record and backup stay.
    first.reset();
    QVERIFY(sysroot.exists(kRecord));
    if (waiting) {
        KT7_TRY_VERIFY(ended.load(), KT7Test::kStateWaitMs);
    } else {
        // Without waiting, begin meets the left record at once.
        begun = second.begin(sysroot.path(kResult), {"version", "KT7", "8"});
    }
    // In both rows begin first rolls back the unfinished run, writing its failure as the result,
    // and then refuses its own start.
    QVERIFY2(!begun, "the next run wrote its record over the one the unfinished run left");
    QVERIFY(!second.isActive());
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("cut short")), 1);
    // The first run's files are back, and its failure is the result.
    QCOMPARE(sysroot.readFile(kResult), QByteArray("version;KT7;7\n0\n"));
    QVERIFY(QFile::remove(sysroot.path(kResult)));
    // The program, the setting and the library are back as before the update.
    QCOMPARE(sysroot.treeBesideIdleLock(), before);

    // Nothing is left over for the run started after.
    UpdateJournal third;
    // The record, the backup and the result are gone, so begin succeeds.
    QVERIFY(third.begin(sysroot.path(kResult), {"version", "KT7", "8"}));
    QVERIFY(third.finish(UpdateJournal::Outcome::Succeeded));
    QCOMPARE(sysroot.readFile(kResult), QByteArray("version;KT7;8\n1\n"));
}

void TestUpdateJournal::olderUpdatersWaiterAndARecoveryNeverBothHold()
{
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.mkpath("/opt/Device/tmp"));
    UpdateJournal running;
    QVERIFY(running.begin(sysroot.path(kResult), {"version", "KT7", "7"}));

    // An older package's updater waits on the lock file without looking
    // again at what stands at its path once it holds it.
    OlderUpdaterLock older(sysroot.path(kLock));
    std::atomic<bool> taken{false};
    // take blocks while the running journal holds the lock, so it runs on its own thread.
    std::thread waiter([&] { taken = older.take(); });
    // Finishes the running journal and joins on an early exit; in the normal path finish is called
    // a second time and its return is ignored.
    auto join = qScopeGuard([&] {
        running.finish(UpdateJournal::Outcome::Succeeded);
        waiter.join();
    });
    KT7_TRY_COMPARE(KT7Test::descriptorsOf(sysroot.path(kLock)), 2, KT7Test::kStateWaitMs);
    QVERIFY(!taken);
    // Finishing lets go of the lock, and the waiting older updater takes it.
    QVERIFY(running.finish(UpdateJournal::Outcome::Succeeded));
    KT7_TRY_VERIFY(taken.load(), KT7Test::kStateWaitMs);
    QVERIFY(QFile::remove(sysroot.path(kResult)));
    // Its update runs and keeps its record.
    const QByteArray record = "result\t" + QFile::encodeName(sysroot.path(kResult)) + "\nfirstline\tversion;Old;8\n";
    // The older updater's own record, with a first line the journal did not write.
    QVERIFY(sysroot.writeFile(kRecord, record));

    // Neither a start's recovery nor a new run takes the lock beside it.
    QVERIFY2(UpdateJournal::recover() == UpdateJournal::Recovery::Nothing,
             "a start's recovery took a lock beside the older updater's and rolled its update back");
    QCOMPARE(sysroot.readFile(kRecord), record);
    // No result was written, so recovery did not roll the older updater's run back.
    QVERIFY(!sysroot.exists(kResult));
    UpdateJournal next;
    next.setLockWaitMs(200);
    // A short wait so the new run gives up while the older updater holds the lock.
    QVERIFY(!next.begin(sysroot.path(kResult), {"version", "KT7", "9"}));
    QCOMPARE(sysroot.readFile(kRecord), record);
}

void TestUpdateJournal::lockThatCannotBeOpenedIsNoRunningUpdate()
{
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "old program"));
    QVERIFY(sysroot.writeFile("/opt/Device/isw/cfg/kt7.ini", "[User]\nName=lab\n"));
    QVERIFY(sysroot.mkpath("/opt/Device/tmp"));
    {
        // A run cut short; then a folder stands at the lock's path.
        UpdateJournal cut;
        // The journal goes out of scope without finish, leaving record and backup as a run that
        // died would.
        QVERIFY(beginChanging(cut, sysroot));
    }
    // The lock file is replaced by a folder, which cannot be opened as a lock.
    QFile::remove(sysroot.path(kLock));
    QVERIFY(sysroot.mkpath(kLock));
    const QMap<QString, QByteArray> left = sysroot.tree();

    const KT7Test::LogCapture log;
    QString why;
    const UpdateJournal::Recovery recovery = UpdateJournal::recover(&why);
    // An unopenable lock is not taken as held by a running update; recovery reports a problem
    // naming the lock's path and changes nothing.
    QVERIFY2(recovery != UpdateJournal::Recovery::Nothing, "the start took a lock it cannot open for a running update");
    QVERIFY2(why.contains(sysroot.path(kLock)), qPrintable(why));
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("cannot be reached")), 1);
    QCOMPARE(sysroot.tree(), left);
    UpdateJournal next;
    // A new run is refused too and leaves the tree as it was.
    QVERIFY(!next.begin(sysroot.path(kResult), {"version", "KT7", "8"}));
    QCOMPARE(sysroot.tree(), left);
}

void TestUpdateJournal::runGivesWayToAnOutcomeNotYetRead_data()
{
    // What the lock's holder says of itself while the run waits for it.
    QTest::addColumn<QByteArray>("holderWord");
    QTest::newRow("a start's recovery") << QByteArray("recovery\n");
    QTest::newRow("an older package's updater") << QByteArray();
}

void TestUpdateJournal::runGivesWayToAnOutcomeNotYetRead()
{
    QFETCH(QByteArray, holderWord);
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.mkpath("/opt/Device/tmp"));
    OlderUpdaterLock holder(sysroot.path(kLock));
    QVERIFY(holder.take());
    // The holder's word is written into the held lock file; the empty row writes nothing there.
    if (!holderWord.isEmpty())
        QVERIFY(sysroot.writeFile(kLock, holderWord));

    const KT7Test::LogCapture log;
    UpdateJournal run;
    run.setLockWaitMs(KT7Test::kStateWaitMs);
    std::atomic<bool> ended{false};
    bool begun = true;
    // Set by begin to the reason it refused.
    UpdateJournal::Refusal refusal = UpdateJournal::Refusal::None;
    std::thread waiter([&] {
        begun = run.begin(sysroot.path(kResult), {"version", "KT7", "8"}, &refusal);
        ended = true;
    });
    auto join = qScopeGuard([&] {
        holder.release();
        waiter.join();
    });
    KT7_TRY_COMPARE(KT7Test::descriptorsOf(sysroot.path(kLock)), 2, KT7Test::kStateWaitMs);
    QVERIFY(!ended);
    // The holder writes the outcome of the update it ended and lets go
    // before the instrument program's start has read it.
    QVERIFY(sysroot.writeFile(kResult, "version;KT7;7\n0\n"));
    holder.release();
    KT7_TRY_VERIFY(ended.load(), KT7Test::kStateWaitMs);
    QVERIFY2(!begun, "the run began over an outcome no start has read");
    QCOMPARE(int(refusal), int(UpdateJournal::Refusal::UnreadOutcome));
    // The refused run wrote no record.
    QVERIFY(!sysroot.exists(kRecord));
    // Neither the run's end nor a later run that cannot reach its record
    // writes over it.
    QVERIFY(!run.finish(UpdateJournal::Outcome::Succeeded));
    UpdateJournal unreachable;
    // A link at the backup folder makes this run's own files unreachable.
    QVERIFY(QFile::link(sysroot.path("/opt/Device/elsewhere"), sysroot.path(kBackupFolder)));
    QVERIFY(!unreachable.begin(sysroot.path(kResult), {"version", "KT7", "9"}));
    QVERIFY(!unreachable.finish(UpdateJournal::Outcome::Failed));
    QVERIFY(QFile::remove(sysroot.path(kBackupFolder)));
    QCOMPARE(sysroot.readFile(kResult), QByteArray("version;KT7;7\n0\n"));
    // Only one critical line reports the unread outcome.
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("no update can run before the outcome")), 1);

    // Once the start has read it, a run begins and its outcome is written.
    QVERIFY(QFile::remove(sysroot.path(kResult)));
    // The same journal begins once the result is gone.
    QVERIFY(run.begin(sysroot.path(kResult), {"version", "KT7", "8"}));
    QVERIFY(run.finish(UpdateJournal::Outcome::Succeeded));
    QCOMPARE(sysroot.readFile(kResult), QByteArray("version;KT7;8\n1\n"));
}

void TestUpdateJournal::backupThatCannotBeRestoredIsNotCalledRolledBack_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::newRow("a start's recovery") << true;
    QTest::newRow("the next run's") << false;
}

void TestUpdateJournal::backupThatCannotBeRestoredIsNotCalledRolledBack()
{
    QFETCH(bool, atStart);
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "old program"));
    QVERIFY(sysroot.mkpath("/opt/Device/tmp"));
    {
        // A run cut short whose backup copy is then damaged.
        UpdateJournal cut;
        QVERIFY(beginChanging(cut, sysroot));
    }
    // Truncating the archive to zero bytes leaves it present but useless for a restore.
    QVERIFY(QFile(sysroot.path(kArchive)).resize(0));

    const KT7Test::LogCapture log;
    if (atStart) {
        // At a start, recovery reports Failed; for a new run, begin refuses with LeftOverKept.
        QCOMPARE(UpdateJournal::recover(), UpdateJournal::Recovery::Failed);
    } else {
        UpdateJournal next;
        UpdateJournal::Refusal refusal = UpdateJournal::Refusal::None;
        QVERIFY(!next.begin(sysroot.path(kResult), {"version", "KT7", "8"}, &refusal));
        QCOMPARE(int(refusal), int(UpdateJournal::Refusal::LeftOverKept));
    }
    // The log must claim neither a rollback nor a reported failure, and must say once that the
    // left-over is kept because it could not be restored.
    const QStringList lines = log.messages(QtCriticalMsg);
    QVERIFY2(lines.filter(QStringLiteral("is rolled back")).isEmpty(), qPrintable(lines.join('\n')));
    QVERIFY2(lines.filter(QStringLiteral("reported as failed")).isEmpty(), qPrintable(lines.join('\n')));
    QCOMPARE(lines.filter(QStringLiteral("is kept")).filter(QStringLiteral("could not be restored")).size(), 1);
    // No result is written, and the changed program stays, since nothing was restored.
    QVERIFY(!sysroot.exists(kResult));
    QCOMPARE(sysroot.readFile("/opt/Device/isw/bin/KT7Main"), QByteArray("new program"));
}

void TestUpdateJournal::recoveryFollowsWhatTheUpdaterKeeps_data()
{
    // A path of the instrument, or "outside" for the folder that holds its root.
    QTest::addColumn<QString>("path");
    // The step changes only the status of a file there.
    QTest::addColumn<bool>("statusOnly");
    QTest::addColumn<bool>("follows");
    QTest::newRow("the root") << "/" << false << true;
    QTest::newRow("the device folder") << "/opt/Device" << false << true;
    QTest::newRow("the own files' folder") << "/opt/Device/tmp" << false << true;
    QTest::newRow("a folder beside it") << "/opt/Device/etc" << false << true;
    QTest::newRow("a file") << "/opt/Device/etc/kt7.conf" << false << true;
    QTest::newRow("a file's status") << "/opt/Device/etc/kt7.conf" << true << true;
    QTest::newRow("nothing there") << "/opt/Device/etc/new.conf" << false << true;
    QTest::newRow("a file beside the own files") << "/opt/Device/tmp/old.log" << false << true;
    QTest::newRow("the record's status") << kRecord << true << false;
    QTest::newRow("the result file") << kResult << false << false;
    QTest::newRow("the backup folder") << kBackupFolder << false << false;
    QTest::newRow("outside the instrument") << "outside" << false << false;
    // "path -> target": a link there, kept as the link.
    QTest::newRow("a link to the device folder") << "/opt/Device/etc/dev -> /opt/Device" << false << true;
    QTest::newRow("a link to the own files' folder") << "/opt/Device/etc/dev -> /opt/Device/tmp" << false << true;
    QTest::newRow("a link to the root") << "/opt/Device/etc/dev -> /" << false << true;
}

// One table of places run through the keep and a start's recovery: the
// updater keeps only what keptRefusal accepts, and the recovery follows
// exactly that.
void TestUpdateJournal::recoveryFollowsWhatTheUpdaterKeeps()
{
    QFETCH(QString, path);
    QFETCH(bool, statusOnly);
    QFETCH(bool, follows);
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "old program"));
    QVERIFY(sysroot.writeFile("/opt/Device/etc/kt7.conf", "settings"));
    QVERIFY(sysroot.writeFile("/opt/Device/tmp/old.log", "log"));
    // For a row such as "/opt/Device/etc/dev -> /opt/Device", link gets "/opt/Device" and path
    // "/opt/Device/etc/dev"; rows without an arrow leave link empty and path as it was.
    const QString link = path.section(QStringLiteral(" -> "), 1);
    path = path.section(QStringLiteral(" -> "), 0, 0);
    QVERIFY(link.isEmpty() || QFile::link(sysroot.path(link), sysroot.path(path)));
    // "outside" becomes the folder that contains the temporary root, a place above the instrument.
    const QString place = path == QLatin1String("outside") ? QFileInfo(sysroot.root()).path() : sysroot.path(path);
    {
        UpdateJournal journal;
        QVERIFY(beginChanging(journal, sysroot));
        // The backup as beginChanging kept it, read back from its description next to the archive.
        UpdateBackup kept = UpdateBackup::fromText(sysroot.readFile(QString(kArchive) + ".entries"));
        kept.setArchive(sysroot.path(kArchive));
        QString why;
        // keep has to accept every row's place; which places count is decided by keptRefusal, not
        // by keep.
        QVERIFY2(kept.keep({place}, &why, statusOnly), qPrintable(why));
        // keptRefusal is empty exactly for the rows that recovery follows.
        QCOMPARE(UpdateJournal::keptRefusal(kept).isEmpty(), follows);
        // The description includes the place whether or not keptRefusal accepts it, so recovery
        // meets it.
        QVERIFY(journal.describeBackup(kept));
    }

    // A followed backup is rolled back and the old program returns; a refused one fails and the
    // new program stays.
    QCOMPARE(UpdateJournal::recover(), follows ? UpdateJournal::Recovery::RolledBack : UpdateJournal::Recovery::Failed);
    QCOMPARE(sysroot.readFile("/opt/Device/isw/bin/KT7Main"), QByteArray(follows ? "old program" : "new program"));
}

QTEST_GUILESS_MAIN(TestUpdateJournal)
#include "tst_updatejournal.moc"
