/*
 * Tests BusinessLogicCollection, built over a ContextBench. It checks the state after
 * construction, a start on fake devices with the dummy camera, and starts where the hardware
 * camera finds no sensor, throws, or where the board's devices are absent. After init it checks
 * what the collection put into the process-wide camera and settings controllers, and that
 * destroying the collection clears both. Errors are read from lastError in module XERA10-SF-0008.
 * In these tests, number 1 with empty text means no failure and 2 means the camera start failed.
 */
#include <memory>
#include <stdexcept>
#include <string>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include "camera/camerainterfacecontroller.h"
#include "camera/dummycamerainterface.h"
#include "camera/settingscontroller.h"
#include "common/instrumentstatus.h"
#include "context/businesslogiccollection.h"
#include "measurementworkflow/measurementworker.h"
#include "tests/support/contextbench/contextbench.h"
#include "tests/support/servicebench/fakeinstrumentdevices.h"
#include "tests/support/statewait.h"

using namespace KT7Test;

namespace {

// The camera the process-wide controller holds; tests compare it with the collection's own to see
// what was registered.
KT7ImgProcWorkflow::ICameraInterface* activeCamera()
{
    return KT7ImgProcWorkflow::CameraInterfaceController::instance()->getCameraInterface();
}

// Every collection gets the bench's notification and event-log sinks. A default ContextSetup is
// used unless a test sets devices or a camera factory.
std::unique_ptr<BusinessLogicCollection> collection(ContextBench& bench, const ContextSetup& setup = ContextSetup())
{
    return std::make_unique<BusinessLogicCollection>(nullptr, bench.bench().notifications(),
                                                     bench.bench().eventLogMessages(), setup);
}

// The rows the event log shows.
int eventLogRows(ServiceCollection& services)
{
    // Queries through the event log's own named connection. A failed select gives -1, which the
    // caller rejects before comparing counts.
    QSqlQuery query(QSqlDatabase::database(services.databaseEventLog()->connectionName()));
    if (!query.exec(services.databaseEventLog()->select()))
        return -1;
    int rows = 0;
    while (query.next())
        ++rows;
    return rows;
}

} // namespace

// The business objects below the context: their start, its failures and
// what it registers.
class TestBusinessLogicCollection : public QObject
{
    Q_OBJECT
private slots:
    void constructed();
    void startedOnEveryDevice();
    void hardwareCameraWithoutSensor();
    void exceptionDuringStart_data();
    void exceptionDuringStart();
    void failedServicesStillStartTheWorkflow();
};

void TestBusinessLogicCollection::constructed()
{
    ContextBench bench;
    QVERIFY(bench.isValid());
    auto logic = collection(bench);
    const KT7ErrorInfo error = logic->lastError();
    // A fresh collection already holds record 1 with an empty text; later tests treat this as the
    // state with no failure.
    QCOMPARE(error.moduleId(), QStringLiteral("XERA10-SF-0008"));
    QCOMPARE(error.number(), 1);
    QCOMPARE(error.text(), QString());
    QVERIFY(!logic->camera());
    QVERIFY(!logic->workflow().worker());
    // The paired accessors must return the same objects, so callers may use either name.
    QCOMPARE(logic->measurementwf(), &logic->workflow());
    QCOMPARE(logic->services(), &logic->serviceCollection());
    QCOMPARE(logic->datahandling(), &logic->dataModel());
    QCOMPARE(logic->jsonComandHandlerFactory(), &logic->jsonFactory());
    // The service collection is a QObject child of the collection and is destroyed with it.
    QCOMPARE(logic->serviceCollection().parent(), logic.get());
}

void TestBusinessLogicCollection::startedOnEveryDevice()
{
    ContextBench bench;
    QVERIFY(bench.isValid());
    FakeInstrumentDevices devices(bench.root());
    QVERIFY(devices.isValid());
    ContextSetup setup;
    setup.devices = devices.layers();
    auto logic = collection(bench, setup);
    QVERIFY2(bench.bench().init(*logic), qPrintable(logic->lastError().errorMessage()));
    QCOMPARE(logic->lastError().moduleId(), QStringLiteral("XERA10-SF-0008"));
    QCOMPARE(logic->lastError().number(), 1);
    QCOMPARE(logic->lastError().text(), QString());

    auto* camera = dynamic_cast<KT7ImgProcWorkflow::DummyCameraInterface*>(activeCamera());
    QVERIFY(camera);
    QCOMPARE(camera, logic->camera());
    // The dummy camera must replay images from the bench's folder.
    QCOMPARE(camera->dummyImageFolder(), bench.replayFolder());
    QCOMPARE(KT7ImgProcWorkflow::SettingsController::instance()->serviceCollectionBase(), logic->services());
    QVERIFY(logic->workflow().worker());

    // Nothing of it stays registered.
    logic.reset();
    // Destroying the collection must clear both singletons, so neither keeps a pointer to a dead
    // object.
    QVERIFY(!activeCamera());
    QVERIFY(!KT7ImgProcWorkflow::SettingsController::instance()->serviceCollectionBase());
}

void TestBusinessLogicCollection::hardwareCameraWithoutSensor()
{
    ContextBench bench(ContextBench::Camera::Hardware);
    QVERIFY(bench.isValid());
    auto logic = collection(bench);
    // With no sensor init fails, and the controller must not be left holding the camera.
    QVERIFY(!bench.bench().init(*logic));
    QVERIFY(!activeCamera());
    // The camera that did not start stays the collection's until it goes.
    QVERIFY(logic->camera());

    const KT7ErrorInfo error = logic->lastError();
    QCOMPARE(error.moduleId(), QStringLiteral("XERA10-SF-0008"));
    // Record 2 is the failed camera start. Its text starts with the table's "Initialize" template
    // and keeps the unfilled " %2" at the end.
    QCOMPARE(error.number(), 2);
    const QString prefix = QStringLiteral("Initialize Could not initialize camera. Error code: ");
    QVERIFY2(error.text().startsWith(prefix) && error.text().endsWith(QLatin1String(" %2")), qPrintable(error.text()));
    // The workflow started all the same.
    QVERIFY(logic->workflow().worker());
}

void TestBusinessLogicCollection::exceptionDuringStart_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("standard exception") << 0 << "Initialize sensor gone %2";
    QTest::newRow("character pointer") << 1 << "Initialize bus lost %2";
    QTest::newRow("string") << 2 << "Initialize no frames %2";
    // The text for an unknown thrown type is compared verbatim, spelling included.
    QTest::newRow("anything else") << 3 << "Initialize unknown exection %2";
}

void TestBusinessLogicCollection::exceptionDuringStart()
{
    QFETCH(int, kind);
    QFETCH(QString, text);

    ContextBench bench(ContextBench::Camera::Hardware);
    QVERIFY(bench.isValid());
    ContextSetup setup;
    // The factory stands in for creating the hardware camera and throws one of four kinds: a
    // std::exception, a C string, a std::string or an int. Each must be caught and turned into
    // record 2 with its message.
    setup.hardwareCamera = [kind]() -> std::unique_ptr<KT7ImgProcWorkflow::ICameraInterface> {
        switch (kind) {
        case 0:
            throw std::runtime_error("sensor gone");
        case 1:
            throw "bus lost";
        case 2:
            throw std::string("no frames");
        default:
            throw 7;
        }
    };
    auto logic = collection(bench, setup);
    QVERIFY(!bench.bench().init(*logic));
    QCOMPARE(logic->lastError().moduleId(), QStringLiteral("XERA10-SF-0008"));
    QCOMPARE(logic->lastError().number(), 2);
    QCOMPARE(logic->lastError().text(), text);
    // A throwing factory leaves no camera at all, unlike the no-sensor case, where the collection
    // keeps the one that failed.
    QVERIFY(!logic->camera());
    QVERIFY(!activeCamera());
}

void TestBusinessLogicCollection::failedServicesStillStartTheWorkflow()
{
    // This machine has none of the board's devices.
    ContextBench bench;
    QVERIFY(bench.isValid());
    auto logic = collection(bench);
    QVERIFY(!bench.bench().init(*logic));
    // The failed service start's record becomes the collection's own, yet the workflow still
    // starts.
    QCOMPARE(logic->lastError().number(), logic->serviceCollection().lastError()->number());
    QCOMPARE(logic->lastError().moduleId(), logic->serviceCollection().lastError()->moduleId());
    QVERIFY(logic->workflow().worker());
    // The worker's thread starts asynchronously, so the check retries up to the shared wait.
    QTRY_VERIFY_WITH_TIMEOUT(logic->workflow().worker()->thread()->isRunning(), KT7Test::kStateWaitMs);
    // The camera is registered even though the services failed.
    QCOMPARE(activeCamera(), logic->camera());

    // A refused start is shown and, through the wiring, written to the event log once.
    const int rows = eventLogRows(logic->serviceCollection());
    QVERIFY(rows >= 0);
    // A start with a null argument and 0 is refused. Through the collection's connections the
    // refusal adds exactly one event-log row.
    QVERIFY(!logic->workflow().startMeasurement(nullptr, 0));
    QCOMPARE(eventLogRows(logic->serviceCollection()), rows + 1);
}

QTEST_MAIN(TestBusinessLogicCollection)
#include "tst_businesslogiccollection.moc"
