/*
 * Tests the view model that exports result data, the event log or raw data to a USB stick and
 * saves screen shots there, against one back end on a simulated instrument with a fake stick and
 * fake command-line tools. initTestCase builds that back end once, stores fixture runs 1 and 2 and
 * installs an export certificate. init gives each case a fresh stick, model and notification spy,
 * and cleanup deinits the model before dropping it. Cases step the model's polling by hand through
 * tick(), then read the outcome from showNotification, the navigation signals, new event-log rows,
 * the stick's files and the recorded tool calls. Held, delayed or failing tools and helper threads
 * stop an export at a chosen step.
 */
#include <QtTest>

#include <memory>
#include <chrono>
#include <thread>

#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "context/kt7context.h"
#include "datahandling/database/databaseeventlog.h"
#include "datahandling/database/databaseresult.h"
#include "gui/viewmodels/system/connectstatusviewmodel.h"
#include "servicecollection/exporthandling.h"
#include "tests/support/contextbench/contextbench.h"
#include "tests/support/faketools.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/screencontext/screencontext.h"
#include "tests/support/statewait.h"
#include "tests/support/updatepackage/exportkeys.h"
#include "tests/support/usbstickfake.h"
#include "tests/support/spyarguments.h"

using KT7Test::FakeTools;
using KT7Test::UsbStickFake;

namespace {

// How plug() prepares the stick before the screen is entered: PulledBeforeStart inserts one stick
// like One, and transfers() pulls it once the transfer is active; MountFails inserts a stick whose
// mount then fails.
enum class Stick { None, One, TwoPartitions, Two, MountFails, PulledBeforeStart };
// Where the raw-data archive is when the screen is closed.
enum class Step { Copying, Packing, PackingEncrypted };
// Prefix that resultFilesOnStick requires at the start of every exported CSV file.
const QByteArray byteOrderMark = "\xEF\xBB\xBF";

} // namespace

// Needed so the enums can be table columns read back by QFETCH.
Q_DECLARE_METATYPE(Stick)
Q_DECLARE_METATYPE(Step)

class TestConnectStatusViewModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void transfers_data();
    void transfers();
    void resultFilesOnStick();
    void resultsFileRefused();
    void encryptedRawData();
    void failedRawDataSaysWhy_data();
    void failedRawDataSaysWhy();
    void rawDataStickPulled_data();
    void rawDataStickPulled();
    void closedDuringRawData_data();
    void closedDuringRawData();
    void delayedStartAfterLeaving();
    void leavingWithoutAStickRunsNoUnmount();
    void progress();
    void exportTypeSignal();
    void screenShots_data();
    void screenShots();
    void screenShotDuringTransfer();
    void screenShotStickPulled_data();
    void screenShotStickPulled();

private:
    // Calls the polling slot by name through the meta-object, so a case advances the model one
    // round at a time instead of waiting for its timer; a failed invoke fails the case.
    void tick() { QVERIFY(QMetaObject::invokeMethod(m_model.get(), "updateTestStatus")); }
    // Sets the export type and run list before init, so both are in place when init runs.
    void enter(int type);
    void plug(Stick stick);
    // The info of the newest event-log row of the number, once it is written.
    QString loggedInfo(int number);
    // Waits for the end of a transfer: the notification's number.
    int finished(int timeoutMs = 60000);

    // Holds the key and certificate made once for all cases; the certificate is installed for
    // export and the key decrypts the envelope in encryptedRawData.
    QTemporaryDir m_keys;
    // Shared back end created once in initTestCase and kept for every case.
    std::unique_ptr<KT7Test::ContextBench> m_bench;
    std::unique_ptr<KT7Context> m_context;
    // Fake stick, made anew in init for each case over the bench's tools and root folder.
    std::unique_ptr<UsbStickFake> m_stick;
    std::unique_ptr<ConnectStatusViewModel> m_model;
    // Records showNotification; created in init right after the model it watches, and read by
    // finished().
    std::unique_ptr<QSignalSpy> m_notifications;
    // Event-log rows before the test.
    int m_rowsBefore = 0;
};

void TestConnectStatusViewModel::initTestCase()
{
    // The back end on the simulated instrument, as on a PC.
    qputenv("KT7_PLATFORM", "desktop");
    // Registration lets QSignalSpy store the notification-type argument of showNotification.
    qRegisterMetaType<Global::NotificationType>("Global::NotificationType");
    QVERIFY(m_keys.isValid());
    // Key and certificate are written into m_keys; the certificate is copied into the ssl folder
    // below.
    QVERIFY(KT7Test::makeExportCertificate(m_keys.filePath(QStringLiteral("key.pem")),
                                           m_keys.filePath(QStringLiteral("cert.pem"))));
    // One back end for all cases: each starts with no stick and an empty stick folder.
    m_bench.reset(new KT7Test::ContextBench);
    QVERIFY(m_bench->isValid());
    m_context = m_bench->create();
    QVERIFY(m_bench->init(*m_context));
    DataBaseResult* db = m_context->services()->databaseResult();
    // Runs 1 and 2 are the run numbers enter() passes as {2, 1}.
    QVERIFY(db->resultToDb(KT7Test::fixtureRun(1)) && db->resultToDb(KT7Test::fixtureRun(2)));
    SettingsSystem* system = m_context->services()->settings()->settingsSystem();
    // Export reads and writes in these folders, so they must exist before any case runs.
    QVERIFY(QDir().mkpath(system->logDir()));
    QVERIFY(QDir().mkpath(m_context->services()->settings()->settingsDevice()->getEventLogPath()));
    QVERIFY(QDir().mkpath(system->sslDir()));
    // Installed as export.pem, which encrypted raw-data export needs; failedRawDataSaysWhy moves
    // it aside for one row and puts it back.
    QVERIFY(QFile::copy(m_keys.filePath(QStringLiteral("cert.pem")), system->sslDir() + QStringLiteral("/export.pem")));
}

void TestConnectStatusViewModel::cleanupTestCase()
{
    // The context goes before the bench that created it.
    m_context.reset();
    m_bench.reset();
}

void TestConnectStatusViewModel::init()
{
    QVERIFY(m_context);
    m_stick.reset(new UsbStickFake(m_bench->tools(), m_bench->root()));
    QVERIFY(m_bench->tools().isValid());
    // Clears the mount failure a MountFails row may have left on the shared tools.
    m_stick->failMount(false);
    // Counts of mount, umount and blkid calls in a case then cover only that case.
    m_bench->tools().clearCalls();
    // Every case starts with an empty stick folder.
    QVERIFY(QDir(m_stick->folder()).removeRecursively());
    // SN-7 is the serial number resultsFileRefused builds its blocking folder names from;
    // resultFilesOnStick clears it.
    m_context->services()->settings()->settingsDevice()->setSerialNo(QStringLiteral("SN-7"));
    // Encryption is off unless a case switches it on.
    m_context->services()->settings()->settingsDevice()->setEncryptionActive(false);
    // Baseline of event-log rows; loggedInfo and closedDuringRawData look only at rows added after
    // it.
    m_rowsBefore = KT7Test::eventLogEntries(*m_context->services()->databaseEventLog()).size();
    m_model.reset(new ConnectStatusViewModel);
    m_notifications.reset(new QSignalSpy(m_model.get(), &ConnectStatusViewModel::showNotification));
}

void TestConnectStatusViewModel::cleanup()
{
    // deinit runs while the model still exists, so a running export is stopped and the stick let
    // go before the model is destroyed; the spy goes next, before the object it watches.
    if (m_model)
        m_model->deinit();
    m_notifications.reset();
    m_model.reset();
    m_stick.reset();
}

void TestConnectStatusViewModel::enter(int type)
{
    m_model->setExportType(type);
    m_model->setListRunNo({2, 1});
    m_model->init(m_context.get());
}

void TestConnectStatusViewModel::plug(Stick stick)
{
    switch (stick) {
    case Stick::None:
        break;
    case Stick::One:
    case Stick::PulledBeforeStart:
        m_stick->insert();
        break;
    case Stick::TwoPartitions:
        m_stick->insertWithTwoPartitions();
        break;
    case Stick::Two:
        m_stick->insert();
        m_stick->insertSecond();
        break;
    case Stick::MountFails:
        m_stick->insert();
        m_stick->failMount();
        break;
    }
}

// Polls the event log for up to kStateWaitMs until a row newer than the baseline is last and
// carries the number. Example: with 5 rows before, a sixth row numbered 2022 returns its info. On
// timeout it returns "<no row N>", so a QCOMPARE prints what was missing instead of hanging.
QString TestConnectStatusViewModel::loggedInfo(int number)
{
    const DatabaseEventLog& log = *m_context->services()->databaseEventLog();
    QString info;
    const auto logged = [this, &log, &info, number] {
        const QList<KT7Test::EventLogEntry> rows = KT7Test::eventLogEntries(log);
        if (rows.size() <= m_rowsBefore || rows.last().number != number)
            return false;
        info = rows.last().info;
        return true;
    };
    if (!QTest::qWaitFor(logged, KT7Test::kStateWaitMs))
        return QStringLiteral("<no row %1>").arg(number);
    return info;
}

int TestConnectStatusViewModel::finished(int timeoutMs)
{
    // Returns at once when a notification has already come, otherwise waits up to timeoutMs for
    // one; 0 on timeout matches no expected number.
    if (m_notifications->isEmpty() && !m_notifications->wait(timeoutMs))
        return 0;
    // The notification's second argument is its number.
    return m_notifications->last().at(1).toInt();
}

// type selects the export (0 result data, 1 event log, 2 raw data, as the header column shows);
// number 0 means no notification at all; navigation names the one signal expected afterwards;
// files is how many files the stick folder holds at the end.
void TestConnectStatusViewModel::transfers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Stick>("stick");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("information");
    QTest::addColumn<QString>("navigation");
    QTest::addColumn<int>("files");

    const QString several = QStringLiteral("More than one usb memory stick recognized");
    QTest::newRow("no stick") << 0 << Stick::None << 0 << "" << "" << "" << 0;
    // Result data writes two files, a rawdata and a results CSV, as resultFilesOnStick checks.
    QTest::newRow("results") << 0 << Stick::One << 3003 << "Result data" << "" << "back" << 2;
    QTest::newRow("results, two partitions") << 0 << Stick::TwoPartitions << 3003 << "Result data" << "" << "back"
                                             << 2;
    QTest::newRow("event log") << 1 << Stick::One << 3003 << "Event log" << "" << "goToEventLog" << 1;
    QTest::newRow("raw data") << 2 << Stick::One << 3003 << "Raw data" << "" << "goToRawdataExport" << 1;
    // With two sticks, information is the text shown in argument 4 and also logged.
    QTest::newRow("two sticks") << 0 << Stick::Two << 2022 << "Result data" << several << "back" << 0;
    QTest::newRow("two sticks, event log") << 1 << Stick::Two << 2022 << "Event log" << several << "goToEventLog"
                                           << 0;
    const QString notMounted = QStringLiteral("USB stick could not be mounted");
    const QString removed = QStringLiteral("USB stick removed");
    QTest::newRow("mount fails") << 0 << Stick::MountFails << 2022 << "Result data" << notMounted << "back" << 0;
    QTest::newRow("mount fails, raw data") << 2 << Stick::MountFails << 2022 << "Raw data" << notMounted
                                           << "goToRawdataExport" << 0;
    // Pulled after the transfer started: the notification says removed, while files counts what is
    // left in the stick folder.
    QTest::newRow("stick gone after writing") << 0 << Stick::PulledBeforeStart << 2022 << "Result data" << removed
                                              << "back" << 2;
    QTest::newRow("stick gone after the event log") << 1 << Stick::PulledBeforeStart << 2022 << "Event log"
                                                    << removed << "goToEventLog" << 1;
}

void TestConnectStatusViewModel::transfers()
{
    QFETCH(int, type);
    QFETCH(Stick, stick);
    QFETCH(int, number);
    QFETCH(QString, header);
    QFETCH(QString, information);
    QFETCH(QString, navigation);
    QFETCH(int, files);

    QSignalSpy back(m_model.get(), &ConnectStatusViewModel::back);
    QSignalSpy eventLog(m_model.get(), &ConnectStatusViewModel::goToEventLog);
    QSignalSpy rawData(m_model.get(), &ConnectStatusViewModel::goToRawdataExport);
    plug(stick);
    enter(type);
    // First tick looks for the stick.
    tick();
    // No stick: three ticks pass with no stick found, no transfer and no notification.
    if (number == 0) {
        tick();
        tick();
        QVERIFY(!m_model->getUsbConnected());
        QVERIFY(!m_model->getTransferActive());
        QVERIFY(m_notifications->isEmpty());
        return;
    }
    // With two sticks the first tick already ends in a notification, so the two-step start is
    // checked only for the other rows.
    if (stick != Stick::Two) {
        QVERIFY(m_model->getUsbConnected());
        QVERIFY(!m_model->getTransferActive());
        // The second tick starts the transfer.
        tick();
        QVERIFY(m_model->getTransferActive());
        if (stick == Stick::PulledBeforeStart)
            m_stick->pull();
    }
    QCOMPARE(finished(), number);
    QCOMPARE(m_notifications->count(), 1);
    const QList<QVariant> shown = m_notifications->first();
    // 3003 is expected with the success type and every other number with the attention type.
    QCOMPARE(shown.at(0).toInt(), int(number == 3003 ? Global::SUCCESSTYPE : Global::ATTENTION));
    // Argument 2 is the header; it must contain the export's name.
    QVERIFY2(shown.at(2).toString().contains(header), qPrintable(shown.at(2).toString()));
    if (!information.isEmpty()) {
        // Argument 4 is the information, and the same text must be written to the event log.
        QCOMPARE(shown.at(4).toString(), information);
        QCOMPARE(loggedInfo(number), information);
    }
    // Exactly one navigation signal, the one the row names, is emitted.
    QCOMPARE(back.count(), navigation == "back" ? 1 : 0);
    QCOMPARE(eventLog.count(), navigation == "goToEventLog" ? 1 : 0);
    QCOMPARE(rawData.count(), navigation == "goToRawdataExport" ? 1 : 0);
    QCOMPARE(m_stick->files().size(), files);
    // Every row ends with the stick unmounted.
    QVERIFY(!m_stick->mounted());
}

void TestConnectStatusViewModel::resultFilesOnStick()
{
    // An empty serial number leaves nothing between the two underscores of the file names.
    m_context->services()->settings()->settingsDevice()->setSerialNo(QString());
    m_stick->insert();
    enter(0);
    tick();
    tick();
    QCOMPARE(finished(), 3003);
    const QStringList files = m_stick->files();
    QCOMPARE(files.size(), 2);
    // One stamp for both, and no serial number between the underscores.
    const QRegularExpression name(QStringLiteral("^(rawdata|results)_(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d)__export\\.csv$"));
    const auto first = name.match(files.at(0));
    const auto second = name.match(files.at(1));
    QVERIFY2(first.hasMatch() && second.hasMatch(), qPrintable(files.join(' ')));
    // The rawdata file is expected first in files() and the results file second.
    QCOMPARE(first.captured(1), QStringLiteral("rawdata"));
    QCOMPARE(first.captured(2), second.captured(2));
    for (const QString& file : files) {
        const QByteArray content = m_stick->read(file);
        // Each file starts with the prefix and the header rows, uses bare newlines only and has
        // exactly four of them.
        QVERIFY(content.startsWith(byteOrderMark + "SerialNo.;;\nUser;RunNo.;"));
        QVERIFY(!content.contains('\r'));
        QCOMPARE(content.count('\n'), 4);
    }
    // The results file holds run 2 exported by user admin.
    QVERIFY(m_stick->read(files.at(1)).contains("\nadmin;2;"));
}

void TestConnectStatusViewModel::resultsFileRefused()
{
    m_stick->insert();
    enter(0);
    tick();
    QVERIFY(m_model->getUsbConnected());
    // A folder in the way of the results file of the next seconds: it cannot be replaced.
    const QDateTime now = QDateTime::currentDateTime();
    // Folders named like the results file for now through now plus 29 seconds, so whichever second
    // the export stamps, a folder already holds that name.
    for (int second = 0; second < 30; ++second) {
        QString stamp = now.addSecs(second).toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
        QVERIFY(QDir().mkpath(m_stick->folder() + QStringLiteral("/results_%1_SN-7_export.csv/x").arg(stamp)));
    }
    const QStringList before = m_stick->files();
    // Starts the results export directly instead of through ticks.
    QVERIFY(QMetaObject::invokeMethod(m_model.get(), "startExportResults"));
    QCOMPARE(finished(), 2022);
    // The raw-data file is not attempted after the results file failed.
    QCOMPARE(m_stick->files(), before);
    // One mount and one umount: the stick is let go even though writing failed.
    QCOMPARE(m_bench->tools().calls(QStringLiteral("mount")).size(), 1);
    QCOMPARE(m_bench->tools().calls(QStringLiteral("umount")).size(), 1);
    QVERIFY(!m_stick->mounted());
}

void TestConnectStatusViewModel::encryptedRawData()
{
    // With encryption on, raw data is written as a single .enc envelope.
    m_context->services()->settings()->settingsDevice()->setEncryptionActive(true);
    m_stick->insert();
    enter(2);
    tick();
    tick();
    QCOMPARE(finished(), 3003);
    const QStringList files = m_stick->files();
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().endsWith(QLatin1String(".enc")));
    const QString decrypted = m_keys.filePath(QStringLiteral("decrypted.tar.gz"));
    // Decrypting with the test's own certificate and key proves the envelope is addressed to the
    // installed certificate.
    QVERIFY(KT7Test::decryptEnvelope(QDir(m_stick->folder()).filePath(files.first()),
                                     m_keys.filePath(QStringLiteral("cert.pem")),
                                     m_keys.filePath(QStringLiteral("key.pem")), decrypted));
    QVERIFY(QFileInfo(decrypted).size() > 0);
}

void TestConnectStatusViewModel::failedRawDataSaysWhy_data()
{
    QTest::addColumn<bool>("certificate");
    QTest::addColumn<int>("tarExitCode");
    QTest::addColumn<QString>("reason");
    // First row: encryption on but export.pem moved aside; second row: tar exits with code 2.
    QTest::newRow("no recipient certificate") << false << 0 << "no recipient certificate";
    QTest::newRow("tar fails") << true << 2 << "tar: exit status normal, exit code 2";
}

void TestConnectStatusViewModel::failedRawDataSaysWhy()
{
    QFETCH(bool, certificate);
    QFETCH(int, tarExitCode);
    QFETCH(QString, reason);
    // Replaces tar for this case only; the object's lifetime bounds the replacement.
    KT7Test::FakeTools failingTar({QStringLiteral("tar")});
    QVERIFY(failingTar.isValid());
    failingTar.setExitCode(QStringLiteral("tar"), tarExitCode);
    m_context->services()->settings()->settingsDevice()->setEncryptionActive(true);
    const QString installed = m_context->services()->settings()->settingsSystem()->sslDir() + QStringLiteral("/export.pem");
    const QString aside = m_keys.filePath(QStringLiteral("aside.pem"));
    if (!certificate)
        QVERIFY(QFile::rename(installed, aside));
    m_stick->insert();
    enter(2);
    tick();
    tick();
    // The result is taken before the certificate is restored, and restored before any compare can
    // end the case, so later cases still find export.pem.
    const int shown = finished();
    if (!certificate)
        QVERIFY(QFile::rename(aside, installed));
    QCOMPARE(shown, 2022);
    const QString information = m_notifications->first().at(4).toString();
    // The information must name the reason the raw-data export failed.
    QVERIFY2(information.contains(reason), qPrintable(information));
    QVERIFY(!m_stick->mounted());
}

void TestConnectStatusViewModel::rawDataStickPulled_data()
{
    QTest::addColumn<bool>("watchSeesIt");
    // The second row passes tar exit code 2 through by release instead of a tick noticing the
    // pull.
    QTest::newRow("seen by the watch") << true;
    // tar, writing onto the gone stick, fails before the next tick (unless
    // the poll's own tick comes first on a busy machine).
    QTest::newRow("tar fails first") << false;
}

// Whichever way the stick goes, the operator and the event log learn it was removed.
void TestConnectStatusViewModel::rawDataStickPulled()
{
    QFETCH(bool, watchSeesIt);
    const QString stopped = QStringLiteral("Export to usb failed:  USB stick removed");
    const QString failedOnIt =
        QStringLiteral("USB stick removed: Export to usb failed:  tar: exit status normal, exit code 2");
    // A tar held, so the archive runs until it is stopped or let go.
    KT7Test::FakeTools heldTar({QStringLiteral("tar")});
    QVERIFY(heldTar.isValid());
    // Held tar exits with code 2 once released.
    heldTar.setExitCode(QStringLiteral("tar"), 2);
    heldTar.hold(QStringLiteral("tar"));
    QSignalSpy rawData(m_model.get(), &ConnectStatusViewModel::goToRawdataExport);
    m_stick->insert();
    enter(2);
    tick();
    tick();
    // Waits until tar has really started before pulling the stick.
    QTRY_COMPARE_WITH_TIMEOUT(heldTar.calls(QStringLiteral("tar")).size(), 1, KT7Test::kStateWaitMs);
    // A tick while tar is held must not end the export.
    tick();
    QVERIFY(m_notifications->isEmpty());
    m_stick->pull();
    // Either the next tick sees the stick gone, or tar is let go and fails on the gone stick.
    if (watchSeesIt)
        tick();
    else
        heldTar.release(QStringLiteral("tar"));
    QCOMPARE(finished(), 2022);
    const QList<QVariant> shown = m_notifications->first();
    QVERIFY(shown.at(2).toString().contains(QLatin1String("Raw data")));
    const QString information = shown.at(4).toString();
    // The tar-first row also accepts the plain removed text, since a poll tick can still win the
    // race.
    QVERIFY2(information == stopped || (!watchSeesIt && information.startsWith(failedOnIt)), qPrintable(information));
    // The logged info must be exactly the shown information.
    QCOMPARE(loggedInfo(2022), shown.at(4).toString());
    QCOMPARE(rawData.count(), 1);
    QVERIFY(!m_stick->mounted());
}

void TestConnectStatusViewModel::closedDuringRawData_data()
{
    QTest::addColumn<Step>("step");
    QTest::newRow("database being copied") << Step::Copying;
    QTest::newRow("archive being written") << Step::Packing;
    QTest::newRow("envelope being written") << Step::PackingEncrypted;
}

// Closing the screen stops the archive: its partial file is gone from the
// stick before the stick is let go, and the event log says it was cancelled.
void TestConnectStatusViewModel::closedDuringRawData()
{
    QFETCH(Step, step);
    // Copying stops at sqlite3, both packing steps stop at tar.
    const QString tool = step == Step::Copying ? QStringLiteral("sqlite3") : QStringLiteral("tar");
    // The tool writes part of the archive (into the pipe when encrypting), then stays.
    KT7Test::FakeTools held({tool});
    QVERIFY(held.isValid());
    // For Packing the partial output goes to the file named after -f, so a partial archive lands
    // on the stick.
    held.setOutput(tool, "partial");
    if (step == Step::Packing)
        held.setOutputFileOption(tool, QStringLiteral("-f"));
    held.hold(tool);
    m_context->services()->settings()->settingsDevice()->setEncryptionActive(step == Step::PackingEncrypted);
    QSignalSpy ended(m_context->exportHandling(), &ExportHandling::exportFinished);
    QSignalSpy rawData(m_model.get(), &ConnectStatusViewModel::goToRawdataExport);
    m_stick->insert();
    enter(2);
    tick();
    tick();
    QTRY_COMPARE_WITH_TIMEOUT(held.calls(tool).size(), 1, KT7Test::kStateWaitMs);
    // Packing steps must have a partial file on the stick before the screen is closed.
    if (step != Step::Copying)
        QTRY_COMPARE_WITH_TIMEOUT(m_stick->files().size(), 1, KT7Test::kStateWaitMs);
    QVERIFY(m_stick->mounted());

    // What the stick holds when umount is called, seen while umount waits.
    FakeTools& tools = m_bench->tools();
    // Holding umount keeps the stick mounted long enough to see what it holds when umount is
    // called.
    tools.hold(QStringLiteral("umount"));
    // Placeholder stays if umount is never called, so the check below fails with that text.
    QStringList atUnmount{QStringLiteral("<umount not called>")};
    // Waits up to kStateWaitMs for the umount call, snapshots the stick's files, then releases
    // umount so deinit can return.
    std::thread watch([&tools, &atUnmount, this] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(KT7Test::kStateWaitMs);
        while (tools.calls(QStringLiteral("umount")).isEmpty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!tools.calls(QStringLiteral("umount")).isEmpty())
            atUnmount = m_stick->files();
        tools.release(QStringLiteral("umount"));
    });
    // deinit blocks on the held umount until the watcher releases it.
    m_model->deinit();
    watch.join();
    // Second release covers the case where the watcher gave up before umount was called.
    tools.release(QStringLiteral("umount"));

    // The partial file must already be gone when umount is called.
    QVERIFY2(atUnmount.isEmpty(), qPrintable(QStringLiteral("let go with: ") + atUnmount.join(QLatin1Char(' '))));
    QCOMPARE(m_stick->files(), QStringList());
    QVERIFY(!m_stick->mounted());
    // exportFinished comes once, with false.
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().at(0).toBool(), false);
    const QList<KT7Test::EventLogEntry> rows = KT7Test::eventLogEntries(*m_context->services()->databaseEventLog());
    // Exactly one new row, numbered 2022, records the cancellation.
    QCOMPARE(rows.size(), m_rowsBefore + 1);
    QCOMPARE(rows.last().number, 2022);
    QCOMPARE(rows.last().action, QStringLiteral("Raw data transfer error"));
    QCOMPARE(rows.last().info, QStringLiteral("Export to usb failed:  export cancelled"));
    QVERIFY(!m_model->getTransferActive());
    QVERIFY(!m_model->getUsbConnected());
    // deinit also resets the model's state, export type back to 0.
    QCOMPARE(m_model->getExportType(), 0);
    // The screen is gone: nothing is shown for the stopped archive, and it leads nowhere.
    QTest::qWait(100); // short: nothing may come
    QVERIFY(m_notifications->isEmpty());
    QCOMPARE(rawData.count(), 0);
}

void TestConnectStatusViewModel::delayedStartAfterLeaving()
{
    m_stick->insert();
    enter(0);
    tick();
    tick();
    // The second tick marks the transfer active but the export has not mounted yet.
    QVERIFY(m_model->getTransferActive());
    m_model->deinit();
    // Waits past the start delay: the pending start must be dropped after leaving, with no mount
    // call and no notification.
    QTest::qWait(ConnectStatusViewModel::StartDelayMs + 500); // short: nothing may come
    QVERIFY(m_notifications->isEmpty());
    QCOMPARE(m_bench->tools().calls(QStringLiteral("mount")).size(), 0);
}

void TestConnectStatusViewModel::leavingWithoutAStickRunsNoUnmount()
{
    // umount blocks the screen switch; with nothing mounted it has nothing to do.
    enter(0);
    tick();
    m_model->deinit();
    QCOMPARE(m_bench->tools().calls(QStringLiteral("umount")).size(), 0);
}

void TestConnectStatusViewModel::progress()
{
    QSignalSpy progress(m_model.get(), &ConnectStatusViewModel::testStatusUpdated);
    enter(0);
    for (int i = 0; i < 13; ++i)
        tick();
    // Status climbs by 10 to 110, drops to 0 and climbs again.
    QCOMPARE(KT7Test::intArguments(progress), (QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 0, 10}));
    // No stick was looked for in the tick that went back to 0: 12 lookups in 13 ticks.
    QCOMPARE(m_bench->tools().calls(QStringLiteral("blkid")).size(), 12);
}

void TestConnectStatusViewModel::exportTypeSignal()
{
    QSignalSpy changed(m_model.get(), &ConnectStatusViewModel::exportTypeChanged);
    m_model->setExportType(0);
    // Initial export type is 0, so setting 0 emits nothing and setting 2 twice emits once.
    QCOMPARE(changed.count(), 0);
    m_model->setExportType(2);
    m_model->setExportType(2);
    QCOMPARE(changed.count(), 1);
}

void TestConnectStatusViewModel::screenShots_data()
{
    QTest::addColumn<Stick>("stick");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileEnd");
    QTest::addColumn<QString>("message");

    // fileEnd is the name suffix after the time stamp; an empty name becomes _image.png.
    QTest::newRow("named") << Stick::One << "shot" << "_shot.png" << "";
    QTest::newRow("empty name") << Stick::One << "" << "_image.png" << "";
    // Names with a path part are refused and no file is written.
    QTest::newRow("path in the name") << Stick::One << "../x" << "" << "Save operation failed";
    QTest::newRow("separator in the name") << Stick::One << "a/b" << "" << "Save operation failed";
    QTest::newRow("no stick") << Stick::None << "shot" << "" << "USB stick not detected";
    QTest::newRow("two sticks") << Stick::Two << "shot" << "" << "USB stick not detected";
    QTest::newRow("mount fails") << Stick::MountFails << "shot" << "" << "USB stick could not be mounted";
}

void TestConnectStatusViewModel::screenShots()
{
    QFETCH(Stick, stick);
    QFETCH(QString, name);
    QFETCH(QString, fileEnd);
    QFETCH(QString, message);

    plug(stick);
    // Shots arrive whatever screen is shown.
    m_model->init(m_context.get());
    m_model->deinit();
    QPixmap image(480, 273);
    image.fill(Qt::darkCyan);
    m_model->saveScreenShot(image, name);
    const QStringList files = m_stick->files();
    // The stick is unmounted after every shot, saved or refused.
    QVERIFY(!m_stick->mounted());
    if (message.isEmpty()) {
        QCOMPARE(m_notifications->count(), 0);
        QCOMPARE(files.size(), 1);
        // Saved name is the time stamp followed directly by the row's suffix.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d") + QRegularExpression::escape(fileEnd) + "$")
                     .match(files.first())
                     .hasMatch(),
                 qPrintable(files.first()));
        const QImage saved(QDir(m_stick->folder()).filePath(files.first()), "PNG");
        QCOMPARE(saved.size(), QSize(480, 273));
        return;
    }
    QCOMPARE(files, QStringList());
    QCOMPARE(m_notifications->count(), 1);
    const QList<QVariant> shown = m_notifications->first();
    // Screen-shot failures carry number 2034, and their message is argument 3, not argument 4 as
    // for exports.
    QCOMPARE(shown.at(0).toInt(), int(Global::ATTENTION));
    QCOMPARE(shown.at(1).toInt(), 2034);
    QCOMPARE(shown.at(2).toString(), QStringLiteral("Create screenshot failed"));
    QCOMPARE(shown.at(3).toString(), message);
}

void TestConnectStatusViewModel::screenShotDuringTransfer()
{
    KT7Test::FakeTools hangingTar({QStringLiteral("tar")});
    QVERIFY(hangingTar.isValid());
    // A 60-second tar keeps the raw-data archive running while the shot is taken.
    hangingTar.setDelaySeconds(QStringLiteral("tar"), 60);
    m_stick->insert();
    enter(2);
    tick();
    tick();
    QTRY_COMPARE_WITH_TIMEOUT(hangingTar.calls(QStringLiteral("tar")).size(), 1, KT7Test::kStateWaitMs);
    const int unmounts = m_bench->tools().calls(QStringLiteral("umount")).size();
    QPixmap image(480, 273);
    image.fill(Qt::darkCyan);
    m_model->saveScreenShot(image, QStringLiteral("shot"));
    QCOMPARE(m_notifications->count(), 1);
    QCOMPARE(m_notifications->first().at(1).toInt(), 2034);
    // The shot is refused with the mount message while the archive holds the stick.
    QCOMPARE(m_notifications->first().at(3).toString(), QStringLiteral("USB stick could not be mounted"));
    // The archive goes on, its stick still mounted.
    QCOMPARE(m_bench->tools().calls(QStringLiteral("umount")).size(), unmounts);
    QVERIFY(m_stick->mounted());
    tick();
    // A tick during the archive adds no notification.
    QCOMPARE(m_notifications->count(), 1);
    QSignalSpy ended(m_context->exportHandling(), &ExportHandling::exportFinished);
    // The spy is created before deinit; leaving must end the running export.
    m_model->deinit();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, KT7Test::kStateWaitMs);
}

void TestConnectStatusViewModel::screenShotStickPulled_data()
{
    QTest::addColumn<bool>("mountFails");

    QTest::newRow("pulled while it is mounted") << true;
    QTest::newRow("pulled before the image is written") << false;
}

// A stick pulled after it was found is named as removed, not as a failed mount or save.
void TestConnectStatusViewModel::screenShotStickPulled()
{
    QFETCH(bool, mountFails);

    KT7Test::FakeTools& tools = m_bench->tools();
    m_stick->insert();
    m_model->init(m_context.get());
    m_model->deinit();
    // Held mount lets the puller act between the mount call and its return.
    tools.hold(QStringLiteral("mount"));
    // Once mount is called, pulls the stick, sets the row's mount failure, empties the folder and
    // releases mount.
    std::thread puller([&] {
        QElapsedTimer waited;
        waited.start();
        while (tools.calls(QStringLiteral("mount")).isEmpty() && waited.elapsed() < KT7Test::kStateWaitMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_stick->pull();
        m_stick->failMount(mountFails);
        QDir(m_stick->folder()).removeRecursively();
        tools.release(QStringLiteral("mount"));
    });
    QPixmap image(480, 273);
    image.fill(Qt::darkCyan);
    m_model->saveScreenShot(image, QStringLiteral("shot"));
    puller.join();
    QCOMPARE(tools.calls(QStringLiteral("mount")).size(), 1);
    QCOMPARE(m_notifications->count(), 1);
    QCOMPARE(m_notifications->first().at(1).toInt(), 2034);
    // Both rows must report the stick as removed.
    QCOMPARE(m_notifications->first().at(3).toString(), QStringLiteral("USB stick removed"));
    QVERIFY(!m_stick->mounted());
}

QTEST_MAIN(TestConnectStatusViewModel)
#include "tst_connectstatusviewmodel.moc"
