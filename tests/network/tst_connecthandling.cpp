/*
 * Tests ConnectHandling against a local TLS host that serves scripted replies per path. HostLink
 * lays out the instrument's settings, its certificate and an optional result file in a temporary
 * sysroot. Each test builds a HostLink, sets the replies and calls start(). It then drives the
 * link directly or through a status cycle, and waits on the QSignalSpy of the matching end signal.
 * Each emission's arguments are read as a success flag, an error record and the raw answer body.
 * Result-file cases compare the stored runs' queue values before and after an exchange, and
 * download cases check what lands in the sysroot's /tmp and that nothing else changes.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include "common/guisettings.h"
#include "common/kt7errorinfo.h"
#include "common/kt7settings.h"
#include "common/result.h"
#include "common/settings_system.h"
#include "network/connecthandling.h"
#include "network/httpclient.h"
#include "tests/support/faketools.h"
#include "tests/support/hosttls/hostcertificates.h"
#include "tests/support/hosttls/hosttlsserver.h"
#include "tests/support/hosttls/hosttlsserverthread.h"
#include "tests/support/logcapture.h"
#include "tests/support/processlist.h"
#include "tests/support/refusedwrites.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/statewait.h"
#include "tests/support/stubservicecollection.h"
#include "tests/support/testsysroot.h"

using KT7Connectivity::ConnectHandling;
using KT7Test::FakeTools;
using KT7Test::HostCertificates;
using KT7Test::HostReply;
using KT7Test::HostTlsServer;
using KT7Test::LogCapture;

namespace {

// Bounds for a loaded machine, not timings.
const int kWait = KT7Test::kStateWaitMs;
const int kLongTimeout = 10000;
// For requests that are meant to run out.
const int kShortTimeout = 400;
// The request paths the host serves; replies are set and requests are counted per path.
const QString kOnline = QStringLiteral("/Kt7/IsServerOnline");
const QString kStore = QStringLiteral("/Kt7/StoreResultData");
const QString kAvailable = QStringLiteral("/Kt7/IsUpdateFileAvailable");
const QString kDownload = QStringLiteral("/Kt7/GetUpdateFile");

// Stored runs with their queue values.
using RunQueue = QList<QPair<int, int>>;

// Reads the error record from the index-th emission of an end signal, where it is the second
// argument.
KT7ErrorInfo errorOf(const QSignalSpy& spy, int index = 0)
{
    return spy.at(index).at(1).value<KT7ErrorInfo>();
}

// Waits for the state while this thread runs no event loop, as a thread
// busy with something else would; false when it does not come.
bool comesWhileBusy(const std::function<bool()>& state)
{
    QElapsedTimer waited;
    waited.start();
    // Polls every 10 ms with msleep, so no events or queued calls are handled on this thread while
    // it waits. Whatever the state depends on has to make progress on another thread.
    while (!state()) {
        if (waited.hasExpired(KT7Test::kStateWaitMs))
            return false;
        QThread::msleep(10);
    }
    return true;
}

// Sums the sizes of the plain and hidden files directly in the folder. Subfolders are not counted,
// and a missing folder gives 0.
qint64 bytesIn(const QString& folder)
{
    qint64 total = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        total += file.size();
    return total;
}

// Bytes that are no text, so that every value of a byte comes through.
QByteArray packageBytes(int size)
{
    QByteArray package;
    package.reserve(size);
    for (int i = 0; i < size; ++i)
        package.append(char((i * 131 + i / 977) % 256));
    return package;
}

// The instrument in a temporary sysroot with its settings, a real result
// file and its certificate at the default place, talking to a host on
// 127.0.0.1.
struct HostLink
{
    // valid stays false if any setup step fails, and the && chain runs each step only after the
    // earlier ones succeeded. The certificate is written to the default place, and /tmp is made to
    // receive downloads.
    explicit HostLink(const HostCertificates& certificates)
        : server(certificates, HostCertificates::TrustedServer)
    {
        valid = root.isValid() && tools.isValid() && server.start()
                && root.writeFile(QStringLiteral("/opt/Device/cfg_factory/ssl/ZuvKt7Connect.pfx"),
                                  readAll(certificates.pfxWithLaboratoryCa()))
                && root.mkpath(QStringLiteral("/tmp"));
        // The ISW version and id given here are the values that later appear in the update
        // question's IswVersion and IswId query items.
        settings.init(root.path(QStringLiteral("/opt/Device/isw/settings/filepath.ini")),
                      QStringLiteral("1.2.0.16677"), QStringLiteral("XERA16-SF-0002"),
                      QStringLiteral("/opt/Device/isw/bin"));
        // The host certificates' pass phrase is stored in the system settings, and setup counts as
        // invalid if storing it fails.
        valid = valid
                && settings.settingsSystem()->setConnectSSLCertificatePassphrase(
                    QString::fromLatin1(HostCertificates::passphrase()));
        // Points the link at this server on 127.0.0.1. A test that runs its own host thread
        // overrides the port before calling start().
        settings.guiSettings()->setConnectIp(QStringLiteral("127.0.0.1"));
        settings.guiSettings()->setConnectPort(server.port());
    }

    // The result file, made on first use (it takes a while), so cases
    // without one run without a result database.
    KT7Test::ResultFile& results()
    {
        if (!resultFile) {
            resultFile = std::make_unique<KT7Test::ResultFile>();
            services.setDatabaseResult(&resultFile->db());
        }
        return *resultFile;
    }

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Starts the link as the context does; enabled or not in the GUI settings.
    bool start(bool enabled = true)
    {
        // The disabled flag is set before init so that init sees it. When enabled, ok also needs a
        // client to exist; when disabled, a null client is accepted.
        settings.guiSettings()->setConnectDisabled(!enabled);
        KT7ErrorInfo error;
        const bool ok = link.init(&services, &error) && (!enabled || link.client());
        // Any client gets the long response timeout, so exchanges end by their replies unless a
        // test shortens the timeout itself.
        if (link.client())
            link.client()->setResponseTimout(kLongTimeout);
        return ok;
    }

    // Stores runs with their queue values.
    bool store(const RunQueue& runs)
    {
        // Returns false without writing if the result file did not open. Otherwise it stores each
        // fixture run and sets its queue value, stopping at the first failure; runs stored before
        // that point stay stored.
        if (!results().isOpen())
            return false;
        for (const auto& run : runs) {
            if (!results().db().resultToDb(KT7Test::fixtureRun(run.first))
                || !results().db().setSingleResultUnsentFlag(run.first, run.second))
                return false;
        }
        return true;
    }

    QString unsentValues()
    {
        // Lists runNo=unsent pairs ordered by run number and joined by commas. For example, runs 1
        // and 2 with values -1 and 3 give "1=-1,2=3", and an empty table gives an empty string.
        return KT7Test::scalar(results().connection(), "SELECT group_concat(runNo || '=' || unsent) FROM (SELECT "
                                                     "runNo, unsent FROM resultlist ORDER BY runNo)")
            .toString();
    }

    QJsonDocument runJson(int runNo)
    {
        RunInfo run;
        // Reads the run back from the database and returns its JSON from createJson(false). A run
        // that cannot be read gives an empty document.
        return results().db().singleResultFromDb(run, runNo) ? run.createJson(false) : QJsonDocument();
    }

    // Calls the link's slot by name through the meta-object, so a cycle runs at once without
    // waiting for its timer. The check fails if no invokable of that name exists.
    void runStatusCycle() { QVERIFY(QMetaObject::invokeMethod(&link, "onConnectUpdateStatus")); }

    KT7Test::TestSysroot root;
    FakeTools tools{FakeTools::destructiveTools() << QStringLiteral("cat") << QStringLiteral("uname")};
    KT7Settings settings;
    std::unique_ptr<KT7Test::ResultFile> resultFile;
    // Member order sets construction order, so services is built after settings, whose address it
    // takes.
    KT7Test::StubServiceCollection services{&settings};
    HostTlsServer server;
    bool valid = false;
    ConnectHandling link;
    // The spies are declared after link, so they connect to an object that is already constructed.
    // Each records one emission per ended exchange of its kind.
    QSignalSpy tested{&link, &ConnectHandling::endTestConnection};
    QSignalSpy uploaded{&link, &ConnectHandling::endUploadResult};
    QSignalSpy available{&link, &ConnectHandling::endIsIswUpdateAvailable};
    QSignalSpy downloaded{&link, &ConnectHandling::endIswDownload};
};

} // namespace

class TestConnectHandling : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void testConnection_data();
    void testConnection();
    void uploadAnswer_data();
    void uploadAnswer();
    void acceptedUploadOfDeletedRun();
    void timedOutUploadIsSentByTheNextCycle();
    void statusCycle_data();
    void statusCycle();
    void unreadableQueuedRunIsPassedOver();
    void statusLoopStartsOnceAndStopsWhenDisabled();
    void slowHostHoldsOneExchangePerKind();
    void withoutClient();
    void updateAvailable();
    void refusedUpdateDownload_data();
    void refusedUpdateDownload();
    void updateDownloadStoredAsSent();
    void updateDownloadForms_data();
    void updateDownloadForms();
    void updateDownloadWrittenAsItArrives();
    void updateDownloadOnAFullDisk_data();
    void updateDownloadOnAFullDisk();
    void updateDownloadReplacesWhatHoldsItsName_data();
    void updateDownloadReplacesWhatHoldsItsName();
    void leftoverPartFilesRemovedAtStart_data();
    void leftoverPartFilesRemovedAtStart();
    void oversizedAnswerRefused();
    void urlPartsFromSettings_data();
    void urlPartsFromSettings();

private:
    // Generated once in initTestCase; every test builds its own HostLink from it.
    std::unique_ptr<HostCertificates> m_certificates;
};

void TestConnectHandling::initTestCase()
{
    m_certificates = std::make_unique<HostCertificates>();
    QVERIFY2(m_certificates->isValid(), qPrintable(m_certificates->error()));
}

// Only 100 succeeds. The rows show the mapping: 302 gives 9, 303 gives 8, 309 to 311 all give 16,
// and 301 and 0 give 11. An answer without CommandResult, or one that is not JSON, counts as
// result 0.
void TestConnectHandling::testConnection_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("succeed");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("100") << QByteArray("{\"CommandResult\": 100, \"ServerVersion\": \"2\"}") << true << -1
                         << QString();
    const QList<QPair<int, int>> codes{{302, 9}, {303, 8}, {304, 10}, {305, 12}, {306, 13}, {307, 14},
                                       {308, 15}, {309, 16}, {310, 16}, {311, 16}, {301, 11}, {0, 11}};
    for (const auto& code : codes) {
        QTest::newRow(qPrintable(QString::number(code.first)))
            << QStringLiteral("{\"CommandResult\": %1}").arg(code.first).toLatin1() << false << code.second
            << QStringLiteral("Internal connect server error %1").arg(code.first);
    }
    QTest::newRow("no CommandResult") << QByteArray("{\"Other\": 100}") << false << 11
                                      << "Internal connect server error 0";
    QTest::newRow("no JSON") << QByteArray("<html>100</html>") << false << 11 << "Internal connect server error 0";
}

void TestConnectHandling::testConnection()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, succeed);
    QFETCH(int, number);
    QFETCH(QString, text);
    HostLink fx(*m_certificates);
    QVERIFY(fx.valid);
    fx.server.setReply(kOnline, HostReply::json(body));
    QVERIFY(fx.start());
    LogCapture log;
    KT7ErrorInfo error;
    // The call only starts the exchange; the outcome arrives through endTestConnection, whose
    // third argument must be the body byte for byte.
    QVERIFY(fx.link.startTestConnection(&error));
    QTRY_COMPARE_WITH_TIMEOUT(fx.tested.count(), 1, kWait);
    QCOMPARE(fx.tested.at(0).at(0).toBool(), succeed);
    QCOMPARE(errorOf(fx.tested).number(), number);
    QCOMPARE(errorOf(fx.tested).text(), text);
    QCOMPARE(fx.tested.at(0).at(2).toByteArray(), body);
    // Exactly one request reached the host for this exchange.
    QCOMPARE(fx.server.requests(kOnline).size(), 1);
}

void TestConnectHandling::uploadAnswer_data()
{
    // Runs 1, 2, 3 with their queue values; run 1 is uploaded and answered.
    QTest::addColumn<QList<int>>("start");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("succeed");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("next");
    // On acceptance, run 1 goes to -1, and run 2 becomes the next to send because its 2 is lower
    // than run 3's 5.
    QTest::newRow("accepted") << QList<int>{0, 2, 5} << 100 << true << -1 << "1=-1,2=2,3=5" << 2;
    // A refusal adds one to the run's value, so 0 becomes 1. That is now the lowest value, so run
    // 1 is next again.
    QTest::newRow("refused at 0") << QList<int>{0, 2, 5} << 303 << false << 8 << "1=1,2=2,3=5" << 1;
    // Here 4 becomes 5, run 2 at 2 is next, and command result 500 gives error 11.
    QTest::newRow("refused at 4") << QList<int>{4, 2, 5} << 500 << false << 11 << "1=5,2=2,3=5" << 2;
    // Run 3's value drops from 5 to 0 and becomes the lowest, so run 3 is next; run 1 restarts at
    // 1.
    QTest::newRow("refused at 5: all 5s to 0, itself 1")
        << QList<int>{5, 2, 5} << 309 << false << 16 << "1=1,2=2,3=0" << 3;
}

void TestConnectHandling::uploadAnswer()
{
    QFETCH(QList<int>, start);
    QFETCH(int, code);
    QFETCH(bool, succeed);
    QFETCH(int, number);
    QFETCH(QString, after);
    QFETCH(int, next);
    HostLink fx(*m_certificates);
    QVERIFY(fx.valid);
    // Runs 1 to 3 are stored with the row's queue values before the link starts.
    QVERIFY(fx.store({{1, start.at(0)}, {2, start.at(1)}, {3, start.at(2)}}));
    fx.server.setReply(kStore, HostReply::commandResult(code));
    QVERIFY(fx.start());

    LogCapture log;
    const QJsonDocument json = fx.runJson(1);
    // Called directly, the way a new result would arrive. The upload makes progress while
    // QTRY_COMPARE_WITH_TIMEOUT processes events during its wait.
    fx.link.onNewJsonResult(json);
    QTRY_COMPARE_WITH_TIMEOUT(fx.uploaded.count(), 1, kWait);
    QCOMPARE(fx.uploaded.at(0).at(0).toBool(), succeed);
    QCOMPARE(errorOf(fx.uploaded).number(), number);
    QCOMPARE(fx.unsentValues(), after);
    bool ok = false;
    // The expected next run is, in every row, the one with the lowest non-negative queue value.
    QCOMPARE(fx.results().db().getNextResultToSend(&ok), next);

    // The host got the run's result JSON as it stands.
    QCOMPARE(fx.server.requests(kStore).size(), 1);
    QCOMPARE(fx.server.requests(kStore).at(0).body, json.toJson());
}

void TestConnectHandling::acceptedUploadOfDeletedRun()
{
    HostLink fx(*m_certificates);
    QVERIFY(fx.valid);
    QVERIFY(fx.store({{1, 0}, {2, 0}}));
    QVERIFY(fx.start());
    LogCapture log;
    fx.link.onNewJsonResult(fx.runJson(2));
    // Deleted by the operator while the upload is on its way.
    QVERIFY(fx.results().db().deleteSingleResultFromDb(2));
    QTRY_COMPARE_WITH_TIMEOUT(fx.uploaded.count(), 1, kWait);
    // The exchange is reported as failed with error 16 naming run 2, and only run 1 is left, still
    // at 0.
    QVERIFY(!fx.uploaded.at(0).at(0).toBool());
    QCOMPARE(errorOf(fx.uploaded).number(), 16);
    QCOMPARE(errorOf(fx.uploaded).text(), QStringLiteral("Run number 2 is not in database"));
    QCOMPARE(fx.unsentValues(), QStringLiteral("1=0"));
}

void TestConnectHandling::timedOutUploadIsSentByTheNextCycle()
{
    HostLink fx(*m_certificates);
    QVERIFY(fx.valid);
    QVERIFY(fx.store({{1, -1}, {2, 3}}));
    QVERIFY(fx.start());
    // A short response timeout and a silent host make the upload end by time-out, with error 7 and
    // an empty body.
    fx.link.client()->setResponseTimout(kShortTimeout);
    fx.server.setReply(kStore, HostReply::silence());
    LogCapture log;
    fx.link.onNewJsonResult(fx.runJson(2));
    QTRY_COMPARE_WITH_TIMEOUT(fx.uploaded.count(), 1, kWait);
    QVERIFY(!fx.uploaded.at(0).at(0).toBool());
    QCOMPARE(errorOf(fx.uploaded).number(), 7);
    QVERIFY(fx.uploaded.at(0).at(2).toByteArray().isEmpty());
    // Run 2 keeps its value 3. Unlike the refusals in uploadAnswer, the time-out does not raise
    // the value.
    QCOMPARE(fx.unsentValues(), QStringLiteral("1=-1,2=3"));

    fx.link.client()->setResponseTimout(kLongTimeout);
    fx.server.setReply(kStore, HostReply::commandResult(100));
    // The next cycle picks run 2 again, as the only run not at -1, and this time the host accepts
    // it.
    fx.runStatusCycle();
    QTRY_COMPARE_WITH_TIMEOUT(fx.uploaded.count(), 2, kWait);
    QVERIFY(fx.uploaded.at(1).at(0).toBool());
    QCOMPARE(fx.unsentValues(), QStringLiteral("1=-1,2=-1"));
}

void TestConnectHandling::statusCycle_data()
{
    // Stored runs with their queue values; the run the cycle sends (0: none).
    QTest::addColumn<RunQueue>("runs");
    QTest::addColumn<int>("sent");
    // The values are 3, -1, 1 and 5. The -1 is skipped and 1 is the lowest, so run 3 is sent.
    QTest::newRow("lowest value first") << RunQueue{{1, 3}, {2, -1}, {3, 1}, {4, 5}} << 3;
    // Runs 0 and -2 have the lower value 0 but are excluded, so run 5 with value 4 is sent.
    QTest::newRow("run numbers 0 and below never") << RunQueue{{0, 0}, {-2, 0}, {5, 4}} << 5;
    // Run 1 is at -1 and run 0 is excluded, so only the connection test and the update question go
    // out.
    QTest::newRow("nothing to send") << RunQueue{{1, -1}, {0, 2}} << 0;
    QTest::newRow("empty result file") << RunQueue{} << 0;
}

void TestConnectHandling::statusCycle()
{
    QFETCH(RunQueue, runs);
    QFETCH(int, sent);
    HostLink fx(*m_certificates);
    QVERIFY(fx.valid);
    QVERIFY(fx.store(runs));
    QVERIFY(fx.start());
    LogCapture log;
    // Starting the loop runs one cycle at once. That cycle queues its requests on the client
    // before returning, so pendingCount can be read right after the stop.
    fx.link.startConnectUpdateStatus();
    QVERIFY(fx.link.isStatusLoopRunning());
    // The cycle sends at once; stopped now, no timed cycle adds to it.
    fx.link.stopConnectUpdateStatus();
    QVERIFY(!fx.link.isStatusLoopRunning());
    // Every cycle tests the connection and asks about an update. When there is a run to send it
    // also uploads it, making three requests instead of two.
    const int requests = sent > 0 ? 3 : 2;
    QCOMPARE(fx.link.client()->pendingCount(), requests);
    // Waits until every started exchange has ended, counting the three end signals together.
    QTRY_COMPARE_WITH_TIMEOUT(fx.tested.count() + fx.available.count() + fx.uploaded.count(), requests, kWait);

    QCOMPARE(fx.server.requests().size(), requests);
    QCOMPARE(fx.server.requests(kOnline).size(), 1);
    QCOMPARE(fx.server.requests(kStore).size(), sent > 0 ? 1 : 0);
    if (sent > 0) {
        const QJsonObject body = QJsonDocument::fromJson(fx.server.requests(kStore).at(0).body).object();
        QCOMPARE(body.value(QStringLiteral("RunNo")).toInt(), sent);
        // Picks the sent run's entry from the list, for example "3=-1" from "1=3,2=-1,3=-1,4=5".
        // If no entry matches, value(0) gives an empty string and the comparison fails.
        QCOMPARE(fx.unsentValues().split(',').filter(QStringLiteral("%1=").arg(sent)).value(0),
                 QStringLiteral("%1=-1").arg(sent));
    }
    const QList<KT7Test::HostRequest> asked = fx.server.requests(kAvailable);
    QCOMPARE(asked.size(), 1);
    // The update question carries the ISW id and version that HostLink gave to settings.init.
    QCOMPARE(asked.at(0).query.queryItemValue(QStringLiteral("IswId")), QStringLiteral("XERA16-SF-0002"));
    QCOMPARE(asked.at(0).query.queryItemValue(QStringLiteral("IswVersion")), QStringLiteral("1.2.0.16677"));
    QCOMPARE(fx.tested.at(0).at(0).toBool(), true);
}

// A queued run whose method copy is gone cannot be read: it is reported
// once, the runs behind it are sent, and it stays listed and deletable.
void TestConnectHandling::unreadableQueuedRunIsPassedOver()
{
    HostLink fx(*m_certificates);
    QVERIFY(fx.valid);
    QVERIFY(fx.store({{1, 0}, {2, 1}, {3, 2}}));
    // Deleting the run's method copy leaves its result row in place, but makes singleResultFromDb
    // fail for run 1.
    QVERIFY(KT7Test::exec(fx.results().connection(),
                          "DELETE FROM methodlist WHERE resultid=(SELECT resultid FROM resultlist WHERE runNo=1)"));
    RunInfo unreadable;
    QVERIFY(!fx.results().db().singleResultFromDb(unreadable, 1));
    QVERIFY(fx.start());
    fx.server.setReply(kStore, HostReply::commandResult(100));
    LogCapture log;
    const QString report = QStringLiteral("Queued result of run 1 cannot be read");

    // Each cycle sends one run, run 2 first and then run 3. Run 1, with the lowest value 0, is
    // passed over each time without an upload.
    for (int sent = 2; sent <= 3; ++sent) {
        fx.runStatusCycle();
        QTRY_COMPARE_WITH_TIMEOUT(fx.uploaded.count(), sent - 1, kWait);
        QVERIFY(fx.uploaded.at(sent - 2).at(0).toBool());
        const QJsonObject body = QJsonDocument::fromJson(fx.server.requests(kStore).at(sent - 2).body).object();
        QCOMPARE(body.value(QStringLiteral("RunNo")).toInt(), sent);
    }
    QCOMPARE(fx.unsentValues(), QStringLiteral("1=0,2=-1,3=-1"));
    // Two cycles passed over run 1, but the critical report appears only once.
    QCOMPARE(log.count(QtCriticalMsg, report), 1);

    QList<int> listed;
    // The returned items are heap objects that this loop deletes after reading their run numbers.
    for (Result* item : fx.results().db().getResultListWithResultText(false)) {
        listed << item->getRunNumber();
        delete item;
    }
    QVERIFY(listed.contains(1));
    // Deleting run 1 also removes its entry from the queue values.
    QVERIFY(fx.results().db().deleteSingleResultFromDb(1));
    QCOMPARE(fx.unsentValues(), QStringLiteral("2=-1,3=-1"));
}

void TestConnectHandling::statusLoopStartsOnceAndStopsWhenDisabled()
{
    HostLink fx(*m_certificates);
    QVERIFY(fx.valid);
    QVERIFY(fx.start());
    LogCapture log;
    fx.link.startConnectUpdateStatus();
    // The second start adds nothing: the client holds only the first cycle's two requests.
    fx.link.startConnectUpdateStatus();
    // One cycle without a result file: the test and the update question.
    QCOMPARE(fx.link.client()->pendingCount(), 2);
    QVERIFY(fx.link.isStatusLoopRunning());

    // Switched off on the settings screen: the next timed cycle ends the loop.
    fx.settings.guiSettings()->setConnectDisabled(true);
    // With the setting now disabled, this cycle queues no requests and leaves the loop stopped.
    fx.runStatusCycle();
    QVERIFY(!fx.link.isStatusLoopRunning());
    // New results stay queued.
    fx.link.onNewJsonResult(QJsonDocument(QJsonObject{{QStringLiteral("RunNo"), 1}}));
    QCOMPARE(fx.link.client()->pendingCount(), 2);
    // Only the two exchanges of the first cycle end, and the store path never receives a request.
    QTRY_COMPARE_WITH_TIMEOUT(fx.tested.count() + fx.available.count(), 2, kWait);
    QCOMPARE(fx.server.requests(kStore).size(), 0);
}

// A host that answers slowly but keeps sending: a byte far within the
// silence, and an answer that would take hours.
void TestConnectHandling::slowHostHoldsOneExchangePerKind()
{
    HostLink fx(*m_certificates);
    QVERIFY(fx.valid);
    QVERIFY(fx.store({{1, 0}}));
    // The 100000-byte body goes out one byte every 100 ms, which would take about 10000 s, close
    // to three hours.
    HostReply dripping = HostReply::json(QByteArray(100000, 'd'));
    dripping.pieceBytes = 1;
    dripping.piecePause = 100;
    fx.server.setDefaultReply(dripping);
    QVERIFY(fx.start());
    // Only the deadline ends them: a loaded machine can stretch a pause of
    // the drip into silence, so the silence limit lies beyond it.
    fx.link.client()->setResponseTimout(kLongTimeout);
    // Each exchange gets 2000 ms in total whatever its progress, while the 10000 ms response
    // timeout stays far above the 100 ms pause between bytes.
    fx.link.client()->setExchangeDeadline(2000);
    LogCapture log;
    const QList<QPair<QString, QSignalSpy*>> kinds{
        {kOnline, &fx.tested}, {kStore, &fx.uploaded}, {kAvailable, &fx.available}};
    // True once every kind's spy has recorded at least count endings.
    const auto failedOfEach = [&kinds](int count) {
        return std::all_of(kinds.begin(), kinds.end(), [count](const auto& kind) { return kind.second->count() >= count; });
    };
    // Cycles come far faster than the timed loop's, until each kind has ended as often.
    const auto cycleUntil = [&](int failed) {
        while (!failedOfEach(failed)) {
            fx.runStatusCycle();
            const QStringList pending = fx.link.client()->pendingUrls();
            for (const auto& kind : kinds) {
                // One of a kind at a time: started ones are ended ones, and one more.
                QVERIFY2(pending.filter(kind.first).size() <= 1, qPrintable(kind.first));
                // The host has seen at most one request more than that kind's endings, namely the
                // one still in flight.
                QVERIFY2(fx.server.requests(kind.first).size() <= kind.second->count() + 1, qPrintable(kind.first));
            }
            QVERIFY(pending.size() <= kinds.size());
            QTest::qWait(250); // drives the cycles; the state waited for is the count above
        }
        // The last ones end too, and the host drops their connections.
        QTRY_COMPARE_WITH_TIMEOUT(fx.link.client()->pendingCount(), 0, kWait);
        // The host side's connections must close as well, so no ended exchange still holds a
        // socket.
        QTRY_COMPARE_WITH_TIMEOUT(fx.server.connections(), 0, kWait);
    };
    cycleUntil(1);
    if (QTest::currentTestFailed())
        return;
    // The first exchanges have set up whatever TLS keeps open for good.
    const int descriptors = KT7Test::openDescriptors();
    cycleUntil(2);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(KT7Test::openDescriptors(), descriptors, kWait);
    for (const auto& kind : kinds) {
        for (int i = 0; i < kind.second->count(); ++i) {
            // Every ending of every kind is a failure with error 7.
            QVERIFY(!kind.second->at(i).at(0).toBool());
            QCOMPARE(errorOf(*kind.second, i).number(), 7);
        }
    }
    // Each ran out at its deadline, though the host kept sending.
    QVERIFY(log.count(QtCriticalMsg, QStringLiteral("not done by its deadline")) >= 2 * kinds.size());
}

void TestConnectHandling::withoutClient()
{
    HostLink fx(*m_certificates);
    QVERIFY(fx.valid);
    // Started disabled, init succeeds and leaves no client.
    QVERIFY(fx.start(false));
    QVERIFY(!fx.link.client());
    LogCapture log;
    KT7ErrorInfo error;
    // Without a client the start calls return false. Error 4 says the link is not initialised, and
    // a null record is accepted.
    QVERIFY(!fx.link.startIsServerOnline(&error));
    QCOMPARE(error.number(), 4);
    QCOMPARE(error.text(), QStringLiteral("Connect handling is not initialized"));
    QVERIFY(!fx.link.startIswDownload(nullptr));

    // Enabled in the settings since, but never switched on: the cycle says so.
    fx.settings.guiSettings()->setConnectDisabled(false);
    // Enabling the setting alone makes no client. The end signal is checked without waiting, so it
    // comes before runStatusCycle returns, with error 4, an empty body and no request to the host.
    fx.runStatusCycle();
    QCOMPARE(fx.tested.count(), 1);
    QVERIFY(!fx.tested.at(0).at(0).toBool());
    QCOMPARE(errorOf(fx.tested).number(), 4);
    QVERIFY(fx.tested.at(0).at(2).toByteArray().isEmpty());
    QVERIFY(fx.server.requests().isEmpty());

    // A missing certificate leaves a client that no host trusts.
    QVERIFY(fx.root.writeFile(QStringLiteral("/opt/Device/cfg_factory/ssl/ZuvKt7Connect.pfx"), "damaged"));
    // startTestConnection now makes a client even though the damaged certificate gives error 3,
    // and enable(false) removes that client again.
    QVERIFY(!fx.link.startTestConnection(&error));
    QCOMPARE(error.number(), 3);
    QVERIFY(fx.link.client());
    QVERIFY(fx.link.enable(false));
    QVERIFY(!fx.link.client());
}

void TestConnectHandling::updateAvailable()
{
    HostLink fx(*m_certificates);
    QVERIFY(fx.valid);
    // Command result 306 gives a failure with error 13, and 100 then succeeds on the same link, so
    // a failed question does not block the next one.
    fx.server.setReply(kAvailable, HostReply::commandResult(306));
    QVERIFY(fx.start());
    LogCapture log;
    QVERIFY(fx.link.startIsIswUpdateAvailable(nullptr));
    QTRY_COMPARE_WITH_TIMEOUT(fx.available.count(), 1, kWait);
    QVERIFY(!fx.available.at(0).at(0).toBool());
    QCOMPARE(errorOf(fx.available).number(), 13);

    fx.server.setReply(kAvailable, HostReply::commandResult(100));
    QVERIFY(fx.link.startIsIswUpdateAvailable(nullptr));
    QTRY_COMPARE_WITH_TIMEOUT(fx.available.count(), 2, kWait);
    QVERIFY(fx.available.at(1).at(0).toBool());
}

void TestConnectHandling::refusedUpdateDownload_data()
{
    QTest::addColumn<QJsonValue>("name");
    QTest::addColumn<QJsonValue>("content");
    // Content that stays the same across the name rows, so those rows differ only in the name.
    const QJsonValue valid(QStringLiteral("UEsDBAo="));
    // Names with path parts, empty or missing names, dot names and a backslash are all refused.
    QTest::newRow("../x") << QJsonValue(QStringLiteral("../x")) << valid;
    QTest::newRow("a/b") << QJsonValue(QStringLiteral("a/b")) << valid;
    QTest::newRow("empty name") << QJsonValue(QString()) << valid;
    QTest::newRow(".") << QJsonValue(QStringLiteral(".")) << valid;
    QTest::newRow("..") << QJsonValue(QStringLiteral("..")) << valid;
    QTest::newRow("no name") << QJsonValue(QJsonValue::Undefined) << valid;
    QTest::newRow("backslash") << QJsonValue(QStringLiteral("..\\x")) << valid;
    QTest::newRow("not base64") << QJsonValue(QStringLiteral("update.tar")) << QJsonValue(QStringLiteral("UEs*DBA="));
    QTest::newRow("empty content") << QJsonValue(QStringLiteral("update.tar")) << QJsonValue(QString());
    QTest::newRow("no content") << QJsonValue(QStringLiteral("update.tar")) << QJsonValue(QJsonValue::Undefined);
    // Only an update package's name: "/tmp" holds files that other parts act on.
    QTest::newRow("a library") << QJsonValue(QStringLiteral("libevil.so")) << valid;
    // Taken with the accepted kt7-update.tar.bz2 elsewhere, these rows show that the name must end
    // in .tar.bz2, have something before that suffix, and not start with a dot.
    QTest::newRow("not bzip2") << QJsonValue(QStringLiteral("update.tar")) << valid;
    QTest::newRow("suffix alone") << QJsonValue(QStringLiteral(".tar.bz2")) << valid;
    QTest::newRow("hidden") << QJsonValue(QStringLiteral(".x.tar.bz2")) << valid;
}

void TestConnectHandling::refusedUpdateDownload()
{
    QFETCH(QJsonValue, name);
    QFETCH(QJsonValue, content);
    HostLink fx(*m_certificates);
    QVERIFY(fx.valid);
    // A member is added only when the row's value is defined, so Undefined stands for a missing
    // member.
    QJsonObject reply{{QStringLiteral("CommandResult"), 100}};
    if (!name.isUndefined())
        reply.insert(QStringLiteral("UpdateFileName"), name);
    if (!content.isUndefined())
        reply.insert(QStringLiteral("UpdateFileContent"), content);
    fx.server.setReply(kDownload, HostReply::json(QJsonDocument(reply).toJson()));
    QVERIFY(fx.start());
    // Snapshot of the whole sysroot; a refused download must leave it unchanged and report error
    // 17.
    const auto before = fx.root.tree();

    LogCapture log;
    QVERIFY(fx.link.startIswDownload(nullptr));
    QTRY_COMPARE_WITH_TIMEOUT(fx.downloaded.count(), 1, kWait);
    QVERIFY(!fx.downloaded.at(0).at(0).toBool());
    QCOMPARE(errorOf(fx.downloaded).number(), 17);
    QCOMPARE(fx.root.tree(), before);
}

void TestConnectHandling::updateDownloadStoredAsSent()
{
    HostLink fx(*m_certificates);
    QVERIFY(fx.valid);
    // Any bytes, the signature block at the end included, arrive unchanged,
    // also past the size limit of the host's other answers.
    QByteArray package;
    // Each byte is i * 7 mod 256, a pattern that runs through every byte value.
    for (int i = 0; i < 1500000; ++i)
        package.append(char(i * 7 % 256));
    package += "\n-----BEGIN SIGNATURE-----\nAAECAwQF\n-----END SIGNATURE-----\n";
    fx.server.setReply(kDownload, HostReply::updateFile(QStringLiteral("kt7-update_2.tar.bz2"), package));
    QVERIFY(fx.start());
    LogCapture log;
    QVERIFY(fx.link.startIswDownload(nullptr));
    QTRY_COMPARE_WITH_TIMEOUT(fx.downloaded.count(), 1, kWait);
    QVERIFY(fx.downloaded.at(0).at(0).toBool());
    QCOMPARE(errorOf(fx.downloaded).number(), -1);
    // The stored file equals the package byte for byte, the trailing text block included.
    QCOMPARE(fx.root.readFile(QStringLiteral("/tmp/kt7-update_2.tar.bz2")), package);
    const QList<KT7Test::HostRequest> asked = fx.server.requests(kDownload);
    QCOMPARE(asked.size(), 1);
    // The download request carries the IswId query item and nothing else.
    QCOMPARE(asked.at(0).query.toString(), QStringLiteral("IswId=XERA16-SF-0002"));

    // The host's refusal stores nothing.
    fx.server.setReply(kDownload, HostReply::commandResult(307));
    // An existing file with the package's name survives the refusal unchanged, and command result
    // 307 gives error 14.
    QVERIFY(fx.root.writeFile(QStringLiteral("/tmp/kt7-update_2.tar.bz2"), "old"));
    QVERIFY(fx.link.startIswDownload(nullptr));
    QTRY_COMPARE_WITH_TIMEOUT(fx.downloaded.count(), 2, kWait);
    QVERIFY(!fx.downloaded.at(1).at(0).toBool());
    QCOMPARE(errorOf(fx.downloaded, 1).number(), 14);
    QCOMPARE(fx.root.readFile(QStringLiteral("/tmp/kt7-update_2.tar.bz2")), QByteArray("old"));
}

void TestConnectHandling::updateDownloadForms_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<bool>("announceLength");
    QTest::addColumn<int>("number");
    // The package is 200000 bytes in base64. The escaped copy writes every slash as \/, which JSON
    // allows, and the QVERIFY makes sure there is at least one slash for that row to test.
    const QByteArray content = packageBytes(200000).toBase64();
    const QByteArray escaped = QByteArray(content).replace("/", "\\/");
    QVERIFY(escaped.contains("\\/"));
    const QByteArray nameFirst =
        "{\"CommandResult\": 100, \"UpdateFileName\": \"kt7-update.tar.bz2\", \"UpdateFileContent\": \"" + content
        + "\"}";
    QTest::newRow("name before content") << nameFirst << false << true << -1;
    QTest::newRow("in chunks") << nameFirst << true << false << -1;
    QTest::newRow("length not announced") << nameFirst << false << false << -1;
    QTest::newRow("escapes, nested values and more members")
        << "\n{ \"UpdateFileContent\" : \"" + escaped
               + "\",\n  \"Server\\\"Info\": {\"a\": [1, \"}]\", {\"b\": null}]},\n  \"UpdateFileName\": "
                 "\"kt7\\u002dupdate.tar.bz2\", \"Flag\": true, \"CommandResult\": 1.0e2, \"ServerVersion\": \"9.9\"\n}\n"
        << false << true << -1;
    // No JSON object, so no "CommandResult" of 100: the host's refusal, nothing stored.
    QTest::newRow("cut short") << nameFirst.left(nameFirst.size() - 2) << false << true << 11;
    // Trailing text after the object also makes the answer refused with error 11.
    QTest::newRow("more after the object") << nameFirst + " {}" << false << true << 11;
}

void TestConnectHandling::updateDownloadForms()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, chunked);
    QFETCH(bool, announceLength);
    QFETCH(int, number);
    HostLink fx(*m_certificates);
    QVERIFY(fx.valid);
    HostReply reply = HostReply::json(body);
    // chunked and announceLength choose how the host frames the same body.
    reply.chunked = chunked;
    reply.announceLength = announceLength;
    fx.server.setReply(kDownload, reply);
    QVERIFY(fx.start());
    const auto before = fx.root.tree();
    LogCapture log;
    QVERIFY(fx.link.startIswDownload(nullptr));
    QTRY_COMPARE_WITH_TIMEOUT(fx.downloaded.count(), 1, kWait);
    QCOMPARE(errorOf(fx.downloaded).number(), number);
    // Success is expected exactly when the row's number is -1.
    QCOMPARE(fx.downloaded.at(0).at(0).toBool(), number == -1);
    if (number != -1) {
        QCOMPARE(fx.root.tree(), before);
        return;
    }
    QCOMPARE(fx.root.readFile(QStringLiteral("/tmp/kt7-update.tar.bz2")), packageBytes(200000));
    // Only the package is left in the folder.
    QCOMPARE(QDir(fx.root.path(QStringLiteral("/tmp"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("kt7-update.tar.bz2")});
}

void TestConnectHandling::updateDownloadWrittenAsItArrives()
{
    HostLink fx(*m_certificates);
    QVERIFY(fx.valid);
    const QByteArray package = packageBytes(3000000);
    HostReply reply = HostReply::updateFile(QStringLiteral("kt7-update.tar.bz2"), package);
    // The host sends the first third of the body and holds back the rest until it is released.
    reply.held = true;
    reply.heldAfter = reply.body.size() / 3;
    // The host has a thread of its own: this one runs no event loop below.
    KT7Test::HostTlsServerThread host(*m_certificates, HostCertificates::TrustedServer);
    QVERIFY(host.isListening());
    host.run([&reply](HostTlsServer& server) { server.setReply(kDownload, reply); });
    fx.settings.guiSettings()->setConnectPort(host.port());
    QVERIFY(fx.start());
    // A response timeout of twice kWait, so the held answer is not timed out while each
    // comesWhileBusy waits up to kWait.
    fx.link.client()->setResponseTimout(2 * kWait);
    LogCapture log;
    QVERIFY(fx.link.startIswDownload(nullptr));

    // The first part is in the folder before the rest of the answer comes,
    // and neither waits for this thread.
    const QString folder = fx.root.path(QStringLiteral("/tmp"));
    // Bytes appear in /tmp while this thread only sleeps, so the download writes data as it
    // arrives instead of after the whole answer.
    QVERIFY(comesWhileBusy([&folder]() { return bytesIn(folder) > 0; }));
    // Runs on the host's thread and releases the held rest; exactly one held reply is expected.
    host.run([](HostTlsServer& server) { QCOMPARE(server.releaseHeld(), 1); });
    const QString stored = fx.root.path(QStringLiteral("/tmp/kt7-update.tar.bz2"));
    QVERIFY(comesWhileBusy([&stored, &package]() { return QFileInfo(stored).size() == package.size(); }));

    QTRY_COMPARE_WITH_TIMEOUT(fx.downloaded.count(), 1, kWait);
    QVERIFY(fx.downloaded.at(0).at(0).toBool());
    QCOMPARE(fx.root.readFile(QStringLiteral("/tmp/kt7-update.tar.bz2")), package);
}

void TestConnectHandling::updateDownloadOnAFullDisk_data()
{
    QTest::addColumn<qint64>("room");
    // With room 0 the first write is refused; with 100000 bytes, part of the 300000-byte package
    // is written before a write fails.
    QTest::newRow("full") << qint64(0);
    QTest::newRow("fills up midway") << qint64(100000);
}

void TestConnectHandling::updateDownloadOnAFullDisk()
{
    QFETCH(qint64, room);
    HostLink fx(*m_certificates);
    QVERIFY(fx.valid);
    fx.server.setReply(kDownload, HostReply::updateFile(QStringLiteral("kt7-update.tar.bz2"), packageBytes(300000)));
    QVERIFY(fx.start());
    const auto before = fx.root.tree();
    LogCapture log;
    {
        // While it exists, RefusedWrites caps file writes at room bytes. The scope ends before the
        // checks below, so they run without the cap.
        const KT7Test::RefusedWrites full{rlim_t(room)};
        QVERIFY(full.isValid());
        QVERIFY(fx.link.startIswDownload(nullptr));
        QTRY_COMPARE_WITH_TIMEOUT(fx.downloaded.count(), 1, kWait);
    }
    QVERIFY(!fx.downloaded.at(0).at(0).toBool());
    const KT7ErrorInfo error = errorOf(fx.downloaded);
    QCOMPARE(error.number(), 17);
    // The system's own reason for the refused write.
    QVERIFY2(error.text().endsWith(QLatin1Char(' ') + qt_error_string(EFBIG)), qPrintable(error.text()));
    // A partly written download leaves nothing behind: the tree matches the snapshot.
    QCOMPARE(fx.root.tree(), before);
}

void TestConnectHandling::updateDownloadReplacesWhatHoldsItsName_data()
{
    QTest::addColumn<QString>("holder");
    QTest::newRow("an older package") << "file";
    QTest::newRow("a link to a file elsewhere") << "link";
    QTest::newRow("a dangling link") << "dangling";
    QTest::newRow("an empty folder") << "folder";
    QTest::newRow("a folder with files") << "tree";
}

void TestConnectHandling::updateDownloadReplacesWhatHoldsItsName()
{
    QFETCH(QString, holder);
    HostLink fx(*m_certificates);
    QVERIFY(fx.valid);
    const QString name = QStringLiteral("/tmp/kt7-update.tar.bz2");
    const QString elsewhere = QStringLiteral("/opt/Device/keep.txt");
    QVERIFY(fx.root.writeFile(elsewhere, "keep"));
    // Puts the row's kind of object at the package's path: a file, a link to the kept file, a link
    // to nothing, an empty folder, or a folder with a file inside.
    if (holder == QLatin1String("file"))
        QVERIFY(fx.root.writeFile(name, "old"));
    else if (holder == QLatin1String("link"))
        QVERIFY(QFile::link(fx.root.path(elsewhere), fx.root.path(name)));
    else if (holder == QLatin1String("dangling"))
        QVERIFY(QFile::link(fx.root.path(QStringLiteral("/tmp/gone")), fx.root.path(name)));
    else if (holder == QLatin1String("folder"))
        QVERIFY(fx.root.mkpath(name));
    else
        QVERIFY(fx.root.writeFile(name + QStringLiteral("/inner/file"), "inner"));
    const QByteArray package = packageBytes(100000);
    fx.server.setReply(kDownload, HostReply::updateFile(QStringLiteral("kt7-update.tar.bz2"), package));
    QVERIFY(fx.start());
    LogCapture log;
    QVERIFY(fx.link.startIswDownload(nullptr));
    QTRY_COMPARE_WITH_TIMEOUT(fx.downloaded.count(), 1, kWait);
    QVERIFY2(fx.downloaded.at(0).at(0).toBool(), qPrintable(errorOf(fx.downloaded).text()));
    const QFileInfo stored(fx.root.path(name));
    // The result is a regular file, not a link, and the file the link pointed at keeps its
    // content, so the download did not write through the link.
    QVERIFY(stored.isFile() && !stored.isSymLink());
    QCOMPARE(fx.root.readFile(name), package);
    QCOMPARE(fx.root.readFile(elsewhere), QByteArray("keep"));
}

void TestConnectHandling::leftoverPartFilesRemovedAtStart_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("link on") << true;
    QTest::newRow("link off") << false;
}

void TestConnectHandling::leftoverPartFilesRemovedAtStart()
{
    QFETCH(bool, enabled);
    HostLink fx(*m_certificates);
    QVERIFY(fx.valid);
    // Left by downloads that a kill or a power cut ended.
    QVERIFY(fx.root.writeFile(QStringLiteral("/tmp/.host-download-Ab12Cd"), QByteArray(4096, 'p')));
    QVERIFY(fx.root.writeFile(QStringLiteral("/tmp/.host-download-x9Y8z7"), "p"));
    // Kept are a similar name with a seven-character suffix, the package name and an unrelated
    // file. The name-sorted listing must equal this list, which is already in that order.
    const QStringList kept{QStringLiteral(".host-download-1234567"), QStringLiteral("kt7-update.tar.bz2"),
                           QStringLiteral("other")};
    for (const QString& name : kept)
        QVERIFY(fx.root.writeFile(QStringLiteral("/tmp/") + name, "kept"));
    LogCapture log;
    QVERIFY(fx.start(enabled));
    QCOMPARE(QDir(fx.root.path(QStringLiteral("/tmp"))).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
             kept);
}

void TestConnectHandling::oversizedAnswerRefused()
{
    HostLink fx(*m_certificates);
    QVERIFY(fx.valid);
    // 2 << 20 gives 2097152 bytes of filler in an answer that otherwise reports 100. The link
    // refuses it with error 6.
    fx.server.setReply(QStringLiteral("/Kt7/IsServerOnline"),
                       HostReply::json("{\"CommandResult\": 100, \"x\": \"" + QByteArray(2 << 20, 'x') + "\"}"));
    QVERIFY(fx.start());
    LogCapture log;
    QVERIFY(fx.link.startTestConnection(nullptr));
    QTRY_COMPARE_WITH_TIMEOUT(fx.tested.count(), 1, kWait);
    QVERIFY(!fx.tested.at(0).at(0).toBool());
    QCOMPARE(errorOf(fx.tested).number(), 6);
}

void TestConnectHandling::urlPartsFromSettings_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("url");
    QTest::newRow("IPv4") << "192.168.1.20" << "https://192.168.1.20:55154/Kt7/IsServerOnline";
    // An IPv6 address is put in brackets in the URL.
    QTest::newRow("IPv6") << "fe80::1" << "https://[fe80::1]:55154/Kt7/IsServerOnline";
    QTest::newRow("name") << "lab-host.example" << "https://lab-host.example:55154/Kt7/IsServerOnline";
    // Addresses that carry a path, query or user part must give no usable URL.
    QTest::newRow("path in the address") << "evil.example/Kt7/GetUpdateFile?x=" << "";
    QTest::newRow("user in the address") << "user@evil.example" << "";
}

void TestConnectHandling::urlPartsFromSettings()
{
    QFETCH(QString, host);
    QFETCH(QString, url);
    ConnectHandling link;
    link.setServerConnection(host, 55154);
    const QUrl command = link.createCommand(QStringLiteral("IsServerOnline"));
    // Whatever the address says, it never becomes path, query or user.
    QCOMPARE(command.path(), QStringLiteral("/Kt7/IsServerOnline"));
    QVERIFY(!command.hasQuery());
    QVERIFY(command.userInfo().isEmpty());
    // For these addresses the URL is either invalid or has an empty host.
    if (url.isEmpty())
        QVERIFY(!command.isValid() || command.host().isEmpty());
    else
        QCOMPARE(command.toString(), url);
}

QTEST_GUILESS_MAIN(TestConnectHandling)
#include "tst_connecthandling.moc"
