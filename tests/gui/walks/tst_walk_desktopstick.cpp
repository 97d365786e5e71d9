#include <QtTest>

#include <QDir>
#include <QQuickItem>

#include "common/contextbase.h"
#include "common/servicecollectionbase.h"
#include "common/systemcommand.h"
#include "datahandling/database/databaseresult.h"
#include "gui/controller/screencontroller.h"
#include "gui/shell/notificationviewmodel.h"
#include "tests/gui/walks/walkkit.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"
#include "tests/support/updatepackage/exportkeys.h"

using KT7Test::ScreenDriver;
using KT7Test::Walk;

namespace {

const int kSaved = 3003;

} // namespace

// The USB stick of a desktop run, as a PC user has it: the run data's own
// stand-ins of blkid, mount and umount and their stick, the folder
// "usb-stick" (plugged in while it exists), with the factory files the run
// data were prepared with. Results are saved onto it; the stick is pulled,
// the raw data asked for, the stick plugged in again, and the encrypted
// archive on it opens with the key of the run data's recipient certificate.
class TestWalkDesktopStick : public QObject
{
    Q_OBJECT

private slots:
    void saveResultsAndExportRawData();
    void rawDataExportClosed();

private:
    // The run data's stick tools first on PATH, as scripts/run has them.
    void useStandIns(Walk& walk);
    void steps(Walk& walk);
    void closeDuringExport(Walk& walk);
    // From the home screen to the raw-data transfer screen.
    bool openRawDataExport(Walk& walk);
    void saveResults(Walk& walk);
    void exportRawData(Walk& walk);
    // Until the transfer screen's first line reads the text.
    void waitForLine(Walk& walk, const QString& text);
    void closeSavedNotification(Walk& walk, const QString& next);
    // The stick's files, and that it is no longer mounted.
    QStringList filesOnUnmountedStick(Walk& walk);

    QString m_stick;
};

void TestWalkDesktopStick::saveResultsAndExportRawData()
{
    Walk walk("desktopstick");
    useStandIns(walk);
    if (QTest::currentTestFailed())
        return;
    KT7_WALK(walk, [this, &walk] { steps(walk); });
}

// The operator closes the transfer screen while the archive is written: the
// stick keeps no partial archive, and the event log records the export's end.
void TestWalkDesktopStick::rawDataExportClosed()
{
    Walk walk("desktopstick-closed");
    useStandIns(walk);
    if (QTest::currentTestFailed())
        return;
    // tar begins the archive and stays until it is stopped.
    QVERIFY(walk.tools().addTool(QStringLiteral("tar")));
    walk.tools().setOutput(QStringLiteral("tar"), "partial");
    walk.tools().hold(QStringLiteral("tar"));
    KT7_WALK(walk, [this, &walk] { closeDuringExport(walk); });
}

void TestWalkDesktopStick::useStandIns(Walk& walk)
{
    m_stick = walk.sysroot().path(QStringLiteral("/usb-stick"));
    for (const char* tool : {"blkid", "mount", "umount"})
        QVERIFY(walk.tools().standIn(QLatin1String(tool), walk.sysroot().path(QStringLiteral("/bin/") + tool)));
    QVERIFY2(QFileInfo(m_stick).isDir(), "the run data hold no stick");
}

bool TestWalkDesktopStick::openRawDataExport(Walk& walk)
{
    return walk.tapTo("systemButton", "System") && walk.tapTo("settingsButton", "Settings")
           && walk.tapTo("adminAreaButton", "AdminArea") && walk.tapTo("manageDataButton", "ManageData")
           && walk.tapTo("exportRawDataButton", "ConnectStatus");
}

void TestWalkDesktopStick::closeDuringExport(Walk& walk)
{
    QVERIFY2(walk.logIn(), qPrintable(walk.problem()));
    QVERIFY2(openRawDataExport(walk), qPrintable(walk.problem()));
    const auto archives = [this] {
        return QDir(m_stick).entryList({QStringLiteral("ExportRawDataAndLogs*")}, QDir::Files);
    };
    QTRY_VERIFY_WITH_TIMEOUT(!walk.tools().calls(QStringLiteral("tar")).isEmpty(), KT7Test::kStateWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(archives().size(), 1, KT7Test::kStateWaitMs);
    const int rowsBefore = walk.eventNumbers().size();

    QVERIFY2(walk.tapTo(QStringLiteral("closeButton"), QStringLiteral("ManageData")), qPrintable(walk.problem()));
    const QStringList left = filesOnUnmountedStick(walk).filter(QStringLiteral("ExportRawDataAndLogs"));
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left on the stick: ") + left.join(QLatin1Char(' '))));
    const QList<int> rows = walk.eventNumbers();
    QCOMPARE(rows.size(), rowsBefore + 1);
    QCOMPARE(rows.last(), 2022);
    QCOMPARE(walk.screenName(), QStringLiteral("ManageData"));
}

void TestWalkDesktopStick::steps(Walk& walk)
{
    DataBaseResult* db = walk.context().services()->databaseResult();
    QVERIFY(db->resultToDb(KT7Test::fixtureRun(1)) && db->resultToDb(KT7Test::fixtureRun(2)));
    QVERIFY2(walk.logIn(), qPrintable(walk.problem()));
    saveResults(walk);
    if (QTest::currentTestFailed())
        return;
    exportRawData(walk);
}

void TestWalkDesktopStick::saveResults(Walk& walk)
{
    ScreenDriver& driver = walk.driver();
    QVERIFY2(walk.tapTo("resultsButton", "ReviewResult"), qPrintable(walk.problem()));
    QTRY_VERIFY_WITH_TIMEOUT(driver.find("resultTile1"), KT7Test::kStateWaitMs);
    driver.hold(KT7_FIND(driver, "resultTile0"));
    QTRY_VERIFY_WITH_TIMEOUT(driver.find("saveButton") && driver.find("saveButton")->isEnabled(),
                             KT7Test::kStateWaitMs);
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    QVERIFY2(walk.tapTo("saveButton", "ConnectStatus"), qPrintable(walk.problem()));
    waitForLine(walk, QStringLiteral("RECOGNIZED"));
    closeSavedNotification(walk, QStringLiteral("ReviewResult"));
    if (QTest::currentTestFailed())
        return;

    const QStringList files = filesOnUnmountedStick(walk);
    QCOMPARE(files.size(), 2);
    QVERIFY2(files.at(0).startsWith("rawdata_") && files.at(1).startsWith("results_"), qPrintable(files.join(' ')));
    QFile results(QDir(m_stick).filePath(files.at(1)));
    QVERIFY(results.open(QIODevice::ReadOnly));
    QVERIFY(results.readAll().contains("PAT-1"));
    QVERIFY2(walk.holdBackHome(), qPrintable(walk.problem()));
}

void TestWalkDesktopStick::exportRawData(Walk& walk)
{
    // Pulled: the folder is gone.
    const QString pulled = m_stick + QStringLiteral("-pulled");
    QVERIFY(QDir().rename(m_stick, pulled));
    QVERIFY2(openRawDataExport(walk), qPrintable(walk.problem()));
    QObject* transfer = walk.driver().screen()->property("viewModel").value<QObject*>();
    QVERIFY(transfer);
    // Polled twice, and still asking for a stick.
    QTRY_VERIFY_WITH_TIMEOUT(transfer->property("progressInPercent").toInt() >= 30, KT7Test::kStateWaitMs);
    waitForLine(walk, QStringLiteral("INSERT"));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));

    // Plugged in again.
    QVERIFY(QDir().rename(pulled, m_stick));
    waitForLine(walk, QStringLiteral("RECOGNIZED"));
    closeSavedNotification(walk, QStringLiteral("ManageData"));
    if (QTest::currentTestFailed())
        return;

    QStringList archives = filesOnUnmountedStick(walk).filter(QStringLiteral(".enc"));
    QCOMPARE(archives.size(), 1);
    QTemporaryDir opened;
    QVERIFY(opened.isValid());
    const QString archive = opened.filePath(QStringLiteral("rawdata.tar.gz"));
    QVERIFY2(KT7Test::decryptEnvelope(QDir(m_stick).filePath(archives.first()),
                                      walk.sysroot().path("/opt/Device/cfg_factory/ssl/export-recipient.pem"),
                                      walk.sysroot().path("/service/export-recipient.key"), archive),
             "the archive does not open with the run data's recipient key");
    const auto listing = Kt7Util::SystemCommand::run(QStringLiteral("tar"), {QStringLiteral("-tzf"), archive},
                                                     KT7Test::kStateWaitMs);
    QVERIFY2(listing.ok, qPrintable(listing.errorText));
    const QString database = QFileInfo(walk.context().services()->databaseResult()->filePath()).fileName();
    QVERIFY2(listing.output.contains(database.toUtf8()), listing.output.constData());
}

void TestWalkDesktopStick::waitForLine(Walk& walk, const QString& text)
{
    ScreenDriver& driver = walk.driver();
    const auto line1 = [&driver] {
        QQuickItem* line = driver.screen() ? ScreenDriver::child(driver.screen(), "line1") : nullptr;
        return line ? line->property("text").toString() : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(line1(), text, KT7Test::kStateWaitMs);
}

void TestWalkDesktopStick::closeSavedNotification(Walk& walk, const QString& next)
{
    QVERIFY2(walk.waitFor("Notification"), qPrintable(walk.problem()));
    NotificationViewModel* notification = walk.parts().controller.getNotificationViewModel();
    QVERIFY2(notification->getId() == kSaved,
             qPrintable(QStringLiteral("notification %1: %2").arg(notification->getId()).arg(notification->getInformation())));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    QVERIFY2(walk.tapTo(QStringLiteral("closeButton"), next), qPrintable(walk.problem()));
}

QStringList TestWalkDesktopStick::filesOnUnmountedStick(Walk& walk)
{
    QStringList files;
    [&] {
        const QFileInfo mountPoint(walk.sysroot().path(QStringLiteral("/media/usb")));
        QVERIFY2(mountPoint.isDir() && !mountPoint.isSymLink(), "the stick is still on the mount point");
        QVERIFY(!walk.sysroot().readFile(QStringLiteral("/proc/mounts")).contains("/media/usb"));
        files = QDir(m_stick).entryList(QDir::Files, QDir::Name);
    }();
    return files;
}

// The program makes its own application object.
int main(int argc, char** argv)
{
    TestWalkDesktopStick test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_walk_desktopstick.moc"
