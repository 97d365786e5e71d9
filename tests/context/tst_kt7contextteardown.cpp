/*
 * Checks that destroying a KT7Context stops and unregisters everything it started, even while that
 * work is still busy. Each test builds a context on a ContextBench, often through startRun with a
 * remote measurement already running. It then resets the unique_ptr and checks three things: the
 * watched camera record shows the camera ended after its last use, nothingRegistered holds, and in
 * the busiest case the reset took under 3000 ms. m_frames holds the frames that the replaying
 * camera reads; initTestCase renders them once, and every test shares them.
 */
#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "camera/camerainterfacecontroller.h"
#include "common/instrumentrunnumber.h"
#include "common/instrumentstatus.h"
#include "common/kt7settings.h"
#include "common/settingsdevice.h"
#include "context/kt7context.h"
#include "datahandling/model/method.h"
#include "network/commandhandlerfactory.h"
#include "scpicom/scpihandler.h"
#include "tests/support/contextbench/contextbench.h"
#include "tests/support/contextbench/watchedcamera.h"
#include "tests/support/hosttls/hostcertificates.h"
#include "tests/support/hosttls/hosttlsserver.h"
#include "tests/support/simulatedclock.h"
#include "tests/support/network/framedclient.h"
#include "tests/support/simcamera/scripteddrawercheck.h"
#include "tests/support/statewait.h"

using namespace KT7Test;

namespace {

const int kWait = KT7Test::kStateWaitMs;
// Path of the host request that carries stored results; the host is told to stay silent on it, so
// the request is still open when the context is destroyed.
const QString kStore = QStringLiteral("/Kt7/StoreResultData");

// One sample measured in one scan, its incubation in the method.
Method incubatingMethod(int seconds)
{
    Method method;
    method.methodInfo().setMethodName(QStringLiteral("CRP"));
    method.methodInfo().setSampleCount(1);
    method.methodInfo().setScanCount(1);
    MethodSampleList sample;
    sample.setSampleNo(1);
    sample.setSampleName(QStringLiteral("Serum"));
    // With 60 s on a held clock the run never gets past incubation; with 0 it goes straight on to
    // capturing.
    sample.setIncuTime(seconds);
    method.sampleList() << sample;
    MethodScanList scan;
    scan.setScanNo(1);
    scan.setSampleNo(1);
    scan.setRoiId(QStringLiteral("R1"));
    method.scanList() << scan;
    return method;
}

// True only when none of the four registrations remains: JSON and SCPI handler factories, the SCPI
// parser and the camera interface of the controller singleton.
bool nothingRegistered()
{
    const KT7Connectivity::CommandHandlerFactory& factories = KT7Connectivity::CommandHandlerFactory::instance();
    return !factories.jsonCommandHandlerFactory() && !factories.scpiHandlerFactory() && !ScpiHandler::scpiParser()
        && !KT7ImgProcWorkflow::CameraInterfaceController::instance()->getCameraInterface();
}

} // namespace

// Taking the context down while everything it started is busy.
class TestKT7ContextTeardown : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void deletedWhileEverythingRuns();
    void deletedWhileTheCameraCaptures();
    void createInitDeleteCycles();

private:
    // A context over the watched camera, which replays the rendered frames,
    // with a remote run of the method started; false when it did not start.
    // The run counts its time on the clock given, else on the steady one.
    bool startRun(ContextBench& bench, std::unique_ptr<KT7Context>& context, const Method& method,
                  const std::shared_ptr<WatchedCamera::Record>& camera, int captureDelayMs,
                  MeasurementClock* clock = nullptr);

    QTemporaryDir m_frames;
};

void TestKT7ContextTeardown::initTestCase()
{
    QVERIFY(m_frames.isValid());
    // Rendered once for all tests; the watched camera replays them from this folder.
    QVERIFY(ContextBench::renderFrames(m_frames.path()));
}

void TestKT7ContextTeardown::init()
{
    // The instrument state is shared across tests, so a DeviceReady left by startRun in an earlier
    // test is cleared here.
    InstrumentStatus().setState(InstrumentStatus::DeviceNotSet);
}

bool TestKT7ContextTeardown::startRun(ContextBench& bench, std::unique_ptr<KT7Context>& context,
                                      const Method& method, const std::shared_ptr<WatchedCamera::Record>& camera,
                                      int captureDelayMs, MeasurementClock* clock)
{
    // Run number 20 is created before the context exists, matching the RunNo 20 result posted
    // later; if the edit fails, no context is built and the caller's pointer stays empty.
    if (!bench.editSettings([](KT7Settings& settings) { settings.runnumber()->create(20); }))
        return false;
    ContextSetup setup;
    setup.hardwareCamera = WatchedCamera::factory(camera, bench.replayFolder(), captureDelayMs);
    context = bench.create(setup);
    // Set before bench.init so the workflow counts time on the given clock from the start; nullptr
    // leaves it on the steady one.
    context->businessLogicCollection().workflow().setClock(clock);
    bench.init(*context);
    InstrumentStatus().setState(InstrumentStatus::DeviceReady);
    // The method goes in by address, so each caller keeps its Method alive until after
    // context.reset.
    return context->businessLogic()->measurementwf()->startMeasurement(&method, 0);
}

void TestKT7ContextTeardown::deletedWhileEverythingRuns()
{
    const HostCertificates certificates;
    QVERIFY2(certificates.isValid(), qPrintable(certificates.error()));
    HostTlsServer host(certificates, HostCertificates::TrustedServer);
    QVERIFY(host.start());
    // No reply ever comes, so the store request stays open during teardown.
    host.setReply(kStore, HostReply::silence());

    ContextBench bench(ContextBench::Camera::Hardware, m_frames.path());
    QVERIFY(bench.isValid());
    QVERIFY(bench.linkHost(certificates, host.port()));
    // A stick to export to, and a tar that writes part of its archive and hangs.
    QVERIFY(bench.root().mkpath(QStringLiteral("/media")));
    // The fake tar writes "partial" into the file named after -f and then sleeps 60 s, so the
    // export hangs with half an archive on the stick.
    bench.tools().keepMountTable(bench.root().path(QStringLiteral("/proc/mounts")));
    QVERIFY(bench.tools().addTool(QStringLiteral("tar")));
    bench.tools().setOutput(QStringLiteral("tar"), "partial");
    bench.tools().setOutputFileOption(QStringLiteral("tar"), QStringLiteral("-f"));
    bench.tools().setDelaySeconds(QStringLiteral("tar"), 60);
    QVERIFY(bench.editSettings([](KT7Settings& settings) { settings.settingsDevice()->setEncryptionActive(false); }));

    const ScriptedDrawerCheck drawer({}, 0, QString());
    const Method method = incubatingMethod(60);
    auto camera = std::make_shared<WatchedCamera::Record>();
    // The run's incubation never ends on its own: the only result the host
    // is sent is the one posted below.
    SimulatedClock held(SimulatedClock::Held);
    std::unique_ptr<KT7Context> context;
    // A zero capture delay: here the run is meant to sit in incubation, not inside a capture.
    QVERIFY(startRun(bench, context, method, camera, 0, &held));
    // The drawer was checked; the run waits out its incubation.
    QVERIFY(held.waitForWaiter(-1, kWait));
    // Teardown must start with the drawer checked and no capture in flight, so the busy parts are
    // the host, client and export.
    QTRY_VERIFY_WITH_TIMEOUT(drawer.calls() >= 1 && camera->inFlight == 0, kWait);

    FramedClient client(context->studioServer().serverPort());
    QVERIFY(client.waitForConnected());
    QTRY_COMPARE_WITH_TIMEOUT(context->studioServer().clientCount(), 1, kWait);

    // Emitted directly, as the workflow would on a finished run, so exactly one store request
    // reaches the host.
    emit context->businessLogicCollection().workflow().newJsonResult(QJsonDocument(QJsonObject{{"RunNo", 20}}));
    QTRY_COMPARE_WITH_TIMEOUT(host.requests(kStore).size(), 1, kWait);

    ExportHandling* exporting = context->exportHandling();
    // Reports 2^40 bytes free on any path, so the export never stops for lack of space.
    exporting->setFreeSpace([](const QString&) { return qint64(1) << 40; });
    QVERIFY(exporting->mountUsb(QStringLiteral("/dev/sda1")));
    const QString stick = exporting->mountPoint();
    QVERIFY(exporting->exportRawData());
    // The single file on the stick is tar's partial archive.
    QTRY_COMPARE_WITH_TIMEOUT(QDir(stick).entryList(QDir::Files).size(), 1, kWait);

    QElapsedTimer clock;
    clock.start();
    // Destroyed with the host request open, a studio client connected and tar still sleeping; the
    // 3000 ms bound is far below tar's 60 s delay, so teardown cannot be waiting for tar to
    // finish.
    context.reset();
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));

    // Without at least one use, endedAfterItsLastUse would prove nothing.
    QVERIFY(camera->uses > 0);
    QVERIFY(camera->endedAfterItsLastUse());
    QVERIFY(nothingRegistered());
    // The partial archive went with the export, the connection with the server.
    QCOMPARE(QDir(stick).entryList(QDir::Files), QStringList());
    QVERIFY(client.waitForClose(kWait));
}

void TestKT7ContextTeardown::deletedWhileTheCameraCaptures()
{
    ContextBench bench(ContextBench::Camera::Hardware, m_frames.path());
    QVERIFY(bench.isValid());
    const ScriptedDrawerCheck drawer({}, 0, QString());
    const Method method = incubatingMethod(0);
    auto camera = std::make_shared<WatchedCamera::Record>();
    std::unique_ptr<KT7Context> context;
    // Each capture takes a while: the worker is inside one when the context goes.
    QVERIFY(startRun(bench, context, method, camera, 1500));
    QTRY_VERIFY_WITH_TIMEOUT(camera->inFlight > 0, kWait);
    // Reset as soon as a capture is in flight, so the camera must be ended only after that capture
    // returns.
    context.reset();
    QVERIFY(camera->endedAfterItsLastUse());
    QVERIFY(nothingRegistered());
}

void TestKT7ContextTeardown::createInitDeleteCycles()
{
    ContextBench bench;
    QVERIFY(bench.isValid());
    // Twenty cycles catch registrations that leak or fail only on a repeated create; the failing
    // cycle number is printed.
    for (int cycle = 1; cycle <= 20; ++cycle) {
        std::unique_ptr<KT7Context> context = bench.create();
        QVERIFY(!bench.init(*context));
        QVERIFY(context->studioServer().serverPort() != 0);
        // Present while the context lives, so the check after reset shows the context removed it.
        QVERIFY(KT7ImgProcWorkflow::CameraInterfaceController::instance()->getCameraInterface());
        context.reset();
        QVERIFY2(nothingRegistered(), qPrintable(QString::number(cycle)));
    }
}

QTEST_MAIN(TestKT7ContextTeardown)
#include "tst_kt7contextteardown.moc"
