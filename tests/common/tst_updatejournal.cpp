// What a start finds of an update whose end was cut short while its record
// and backup were removed, under a temporary instrument root.
#include <QtTest>

#include "common/updatejournal.h"
#include "tests/support/logcapture.h"
#include "tests/support/testsysroot.h"

using Kt7Util::UpdateJournal;

namespace {

const char kRecord[] = "/opt/Device/tmp/updateInProgress.cfg";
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

QTEST_GUILESS_MAIN(TestUpdateJournal)
#include "tst_updatejournal.moc"
