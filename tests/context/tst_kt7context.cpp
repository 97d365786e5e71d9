/*
 * Tests KT7Context, the application context, built and started through ContextBench. It covers the
 * state after construction, a start on this machine without the board's devices, and a start on
 * the simulated instrument with the hardware camera when KT7_PLATFORM is desktop. Other tests send
 * framed JSON and SCPI messages over the studio link and check which record lastError shows when
 * the host link, event log or camera fails. They also cover when the studio server listens, the
 * remote-control notices, the SCPI METH command on a Method variant, and posting a finished run's
 * JSON result to a TLS test host. cleanup clears KT7_PLATFORM after every test.
 */
#include <memory>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>

#include "camera/camerainterfacecontroller.h"
#include "camera/dummycamerainterface.h"
#include "camera/hardwarecamerainterface.h"
#include "common/global.h"
#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/notification.h"
#include "common/notificationhandler.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "context/kt7context.h"
#include "datahandling/model/method.h"
#include "imageprocessingworkflow/framework/commandtypes.h"
#include "network/commandhandlerfactory.h"
#include "network/messagetype.h"
#include "simulation/instrumentmodel.h"
#include "tests/support/contextbench/contextbench.h"
#include "tests/support/hosttls/hostcertificates.h"
#include "tests/support/hosttls/hosttlsserver.h"
#include "tests/support/network/framedclient.h"
#include "tests/support/network/switchedonlinestate.h"
#include "tests/support/statewait.h"
#include "tests/support/workflow/envelope.h"
#include "tests/support/workflow/framedexchange.h"

using namespace KT7Test;

namespace {

// Timeout in milliseconds for every asynchronous wait below.
const int kWait = KT7Test::kStateWaitMs;

// KT7_PLATFORM while the object lives.
class DesktopPlatform
{
public:
    // Set in the constructor and removed in the destructor, so the variable holds only for the
    // object's scope; copying is deleted so it is never unset twice.
    DesktopPlatform() { qputenv("KT7_PLATFORM", "desktop"); }
    ~DesktopPlatform() { qunsetenv("KT7_PLATFORM"); }
    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;
};

// A context on the simulated instrument, as scripts/run starts it.
std::unique_ptr<KT7Context> desktopContext(ContextBench& bench)
{
    // The platform is desktop only while create builds the context; it is unset again on return.
    const DesktopPlatform platform;
    return bench.create();
}

QByteArray listMethodsDocument()
{
    // One ListImageProcessingMethods command with version 1.0.0, wrapped in the framed link's
    // envelope.
    return envelope({serializedCommand(KT7ImgProcWorkflow::ListImageProcessingMethods,
                                       QJsonObject{{"V", "1.0.0"}})});
}

// Green light, as the studio's capture of a cassette.
QByteArray captureDocument()
{
    // The colour goes as the integer value of Global::Green inside a one-element array.
    return envelope({serializedCommand(
        KT7ImgProcWorkflow::CaptureImage,
        QJsonObject{{"V", "2.0.0"}, {"NAI", 1}, {"C", QJsonArray{int(Global::Green)}}, {"FC", false}})});
}

// One SCPI line over a connection of its own; the answer's payload.
QString askOverLink(quint16 port, const QByteArray& line)
{
    // A fresh client per call, so each line gets its own connection. Failures return marker
    // strings that no expected answer matches.
    FramedClient client(port);
    if (!client.waitForConnected())
        return QStringLiteral("<no connection>");
    client.send(studioFrame(KT7Connectivity::ScpiMessage, line));
    if (!client.waitForAnswers(1, kWait))
        return QStringLiteral("<no answer>");
    return QString::fromUtf8(client.answers().at(0).payload);
}

Method namedMethod(const QString& name)
{
    // A default Method with only its name set, so tests can see whether a command replaced it.
    Method method;
    method.methodInfo().setMethodName(name);
    return method;
}

KT7ErrorInfo noticeOf(const QVariant& value)
{
    // Reads the KT7ErrorInfo carried by a notification signal's argument.
    return value.value<KT7ErrorInfo>();
}

} // namespace

// The application context as main builds it, over the whole back end.
class TestKT7Context : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void constructed();
    void initOnThisMachine();
    void initOnTheDesktop();
    void error_data();
    void error();
    void studioSwitch_data();
    void studioSwitch();
    void remoteControlNotices_data();
    void remoteControlNotices();
    void remoteControlNoticesOfARealClient();
    void scpiMethodCommand();
    void finishedRunPostedToTheHost();

};

void TestKT7Context::cleanup()
{
    // Leaves no desktop platform behind for the next test, also when a test fails midway.
    qunsetenv("KT7_PLATFORM");
}

void TestKT7Context::constructed()
{
    ContextBench bench;
    QVERIFY(bench.isValid());
    std::unique_ptr<KT7Context> context = bench.create();
    QCOMPARE(context->metaObject()->className(), "KT7Context");
    QCOMPARE(context->lastError()->moduleId(), QStringLiteral("XERA10-SF-0006"));
    QCOMPARE(context->lastError()->number(), 1);
    QCOMPARE(context->lastError()->text(), QStringLiteral("Creation"));
    QVERIFY(!context->error());
    // Shutdown is on by default, and the setter turns it off.
    QVERIFY(context->doShutdownSystem());
    context->setDoShutdownSystem(false);
    QVERIFY(!context->doShutdownSystem());
    QCOMPARE(context->services(), context->businessLogic()->services());
    // A test connect server exists after construction but has no client before init.
    QVERIFY(context->testConnectServer() && !context->testConnectServer()->client());
    // Port 0 means the studio server is not listening: construction alone starts nothing.
    QCOMPARE(context->studioServer().serverPort(), quint16(0));
    QVERIFY(!context->businessLogicCollection().camera());
    // The process-wide handler factories stay empty until init installs them.
    QVERIFY(!KT7Connectivity::CommandHandlerFactory::instance().jsonCommandHandlerFactory());
    QVERIFY(!KT7Connectivity::CommandHandlerFactory::instance().scpiHandlerFactory());
}

void TestKT7Context::initOnThisMachine()
{
    ContextBench bench;
    QVERIFY(bench.isValid());
    std::unique_ptr<KT7Context> context = bench.create();
    QVERIFY(!bench.init(*context));

    // No device of the board here: the power button is the last that
    // failed, and its listener, finding no button, gives its empty record.
    const KT7ErrorInfo services = *context->services()->lastError();
    // The test expects -1 as the number of that empty record, and the context must copy the
    // services' record whole.
    QCOMPARE(services.number(), -1);
    QVERIFY(services.moduleId() != QLatin1String("XERA10-SF-0006"));
    QCOMPARE(context->lastError()->moduleId(), services.moduleId());
    QCOMPARE(context->lastError()->number(), services.number());
    QCOMPARE(context->lastError()->text(), services.text());
    QVERIFY(context->error());

    auto* camera = dynamic_cast<KT7ImgProcWorkflow::DummyCameraInterface*>(
        KT7ImgProcWorkflow::CameraInterfaceController::instance()->getCameraInterface());
    QVERIFY(camera);
    QCOMPARE(camera, context->businessLogicCollection().camera());
    QCOMPARE(camera->dummyImageFolder(), bench.replayFolder());
    const KT7Connectivity::CommandHandlerFactory& factories = KT7Connectivity::CommandHandlerFactory::instance();
    QCOMPARE(factories.jsonCommandHandlerFactory(), context->businessLogic()->jsonComandHandlerFactory());
    QVERIFY(factories.scpiHandlerFactory());

    const quint16 port = context->studioServer().serverPort();
    QVERIFY(port != 0);
    // A JSON command over the studio port is answered with type 0 and the command's tag.
    const CommandAnswer answer = exchangeOverLink(port, listMethodsDocument());
    QCOMPARE(answer.type, 0);
    QCOMPARE(answer.tag, int(KT7ImgProcWorkflow::ListImageProcessingMethods));
    // An empty SCPI line is answered "Err:10", and a status query with a reply starting "Ok:".
    QCOMPARE(askOverLink(port, QByteArray()), QStringLiteral("Err:10"));
    QCOMPARE(askOverLink(port, "SYS:STA?").left(3), QStringLiteral("Ok:"));

    // The older exporter is made once, on first use.
    Exporter* exporter = context->exporter();
    QVERIFY(exporter);
    QCOMPARE(context->exporter(), exporter);
    QCOMPARE(exporter->parent(), context.get());
}

void TestKT7Context::initOnTheDesktop()
{
    ContextBench bench(ContextBench::Camera::Hardware);
    QVERIFY(bench.isValid());
    std::unique_ptr<KT7Context> context = desktopContext(bench);
    QVERIFY2(bench.init(*context), qPrintable(context->lastError()->errorMessage()));
    QVERIFY(!context->error());
    QCOMPARE(context->lastError()->moduleId(), QStringLiteral("XERA10-SF-0006"));

    auto* camera = dynamic_cast<KT7ImgProcWorkflow::HardwareCameraInterface*>(
        KT7ImgProcWorkflow::CameraInterfaceController::instance()->getCameraInterface());
    QVERIFY(camera);
    QCOMPARE(camera, context->businessLogicCollection().camera());

    // The studio's capture: a frame of the simulated sensor.
    const CommandAnswer answer = exchangeOverLink(context->studioServer().serverPort(), captureDocument(), 120000);
    QCOMPARE(answer.type, 0);
    QCOMPARE(answer.tag, int(KT7ImgProcWorkflow::CaptureImage));
    // The reply carries a base64 PNG. Decoding unchanged keeps the image's depth, and its size
    // must equal the instrument model's.
    const QByteArray png = QByteArray::fromBase64(answer.reply.value(QStringLiteral("PngImageBase64")).toString().toLatin1());
    const cv::Mat frame = cv::imdecode(std::vector<uchar>(png.cbegin(), png.cend()), cv::IMREAD_UNCHANGED);
    QVERIFY(!frame.empty());
    QCOMPARE(frame.cols, Simulation::InstrumentModel().size().width);
    QCOMPARE(frame.rows, Simulation::InstrumentModel().size().height);
    double low = 0;
    double high = 0;
    cv::minMaxLoc(frame, &low, &high);
    QVERIFY2(high > low, "a flat frame");
}

void TestKT7Context::error_data()
{
    QTest::addColumn<bool>("hostLinkFails");
    QTest::addColumn<bool>("eventLogBlocked");
    QTest::addColumn<bool>("cameraFails");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("moduleId");
    QTest::addColumn<bool>("otherNumber"); // a number other than 1
    QTest::addColumn<bool>("error");

    // The host link without its certificate writes the context's own module.
    QTest::newRow("own module") << true << false << false << true << "XERA10-SF-0006" << true << false;
    // The services fail on the event log with their record number 1.
    QTest::newRow("other module, number 1") << false << true << false << false << "XERA10-SF-0007" << false << false;
    // A failing camera brings the business logic's record 2; error() is true only in the rows
    // where the camera fails.
    QTest::newRow("other module, number 2") << false << false << true << false << "XERA10-SF-0008" << true << true;
    // The host link's record does not hide a failed back end.
    QTest::newRow("back end and host link failed") << true << false << true << false << "XERA10-SF-0008" << true
                                                   << true;
}

void TestKT7Context::error()
{
    QFETCH(bool, hostLinkFails);
    QFETCH(bool, eventLogBlocked);
    QFETCH(bool, cameraFails);
    QFETCH(bool, started);
    QFETCH(QString, moduleId);
    QFETCH(bool, otherNumber);
    QFETCH(bool, error);

    ContextBench bench(ContextBench::Camera::Hardware);
    QVERIFY(bench.isValid());
    if (hostLinkFails) {
        // Switched on, with no client certificate anywhere.
        QVERIFY(bench.editSettings([](KT7Settings& settings) {
            settings.guiSettings()->setConnectDisabled(false);
            settings.guiSettings()->setConnectIp(QStringLiteral("127.0.0.1"));
        }));
    }
    if (eventLogBlocked) {
        // A plain file stands where a folder of the event-log path must go, so the event log
        // cannot be placed under it.
        QVERIFY(bench.root().writeFile(QStringLiteral("/media/sdcard/kt/blocked"), "x"));
        QVERIFY(bench.editSettings([](KT7Settings& settings) {
            settings.settingsDevice()->setEventLogPath(QStringLiteral("/media/sdcard/kt/blocked/event_log/"));
        }));
    }
    // Off the desktop the hardware camera finds no sensor.
    std::unique_ptr<KT7Context> context = cameraFails ? bench.create() : desktopContext(bench);
    // init succeeds only in the row where the host link alone fails.
    QCOMPARE(bench.init(*context), started);
    QCOMPARE(context->lastError()->moduleId(), moduleId);
    // Only whether the number differs from 1 is checked; in the event-log row it is exactly 1.
    QCOMPARE(context->lastError()->number() != 1, otherNumber);
    QCOMPARE(context->error(), error);
}

void TestKT7Context::studioSwitch_data()
{
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<QString>("serialNo");
    QTest::addColumn<bool>("listens");

    // The server stays off only when disabled and a serial number is set; a blank serial number
    // makes it listen despite the switch.
    QTest::newRow("disabled, serial number set") << true << "KT7-0042" << false;
    QTest::newRow("disabled, new instrument") << true << "" << true;
    QTest::newRow("enabled") << false << "KT7-0042" << true;
}

void TestKT7Context::studioSwitch()
{
    QFETCH(bool, disabled);
    QFETCH(QString, serialNo);
    QFETCH(bool, listens);

    ContextBench bench;
    QVERIFY(bench.isValid());
    QVERIFY(bench.editSettings([disabled, serialNo](KT7Settings& settings) {
        settings.guiSettings()->setStudioCommunicationDisabled(disabled);
        settings.settingsDevice()->setSerialNo(serialNo);
    }));
    std::unique_ptr<KT7Context> context = bench.create();
    bench.init(*context);
    QCOMPARE(context->studioServer().serverPort() != 0, listens);
    // Nor does it start later when the network comes.
    bench.online()->setOnline(true);
    QCOMPARE(context->studioServer().serverPort() != 0, listens);
    // Both handler factories are there either way.
    QVERIFY(KT7Connectivity::CommandHandlerFactory::instance().jsonCommandHandlerFactory());
    QVERIFY(KT7Connectivity::CommandHandlerFactory::instance().scpiHandlerFactory());
}

void TestKT7Context::remoteControlNotices_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");

    // Zero and negative counts give record 3, stopped; any positive count gives record 2, started.
    QTest::newRow("0") << 0 << 3 << "Remote control stopped";
    QTest::newRow("-1") << -1 << 3 << "Remote control stopped";
    QTest::newRow("1") << 1 << 2 << "Remote control started";
    QTest::newRow("3") << 3 << 2 << "Remote control started";
}

void TestKT7Context::remoteControlNotices()
{
    QFETCH(int, count);
    QFETCH(int, number);
    QFETCH(QString, text);

    ContextBench bench;
    QVERIFY(bench.isValid());
    std::unique_ptr<KT7Context> context = bench.create();
    QSignalSpy notices(context.get(), &ContextBase::showNotification);
    // Also when the count did not change.
    for (int call = 1; call <= 2; ++call) {
        // Each call emits exactly one notice, even when the count repeats.
        context->onRemoteControlChanged(count);
        QCOMPARE(notices.count(), call);
        const KT7ErrorInfo notice = noticeOf(notices.last().at(0));
        QCOMPARE(notice.moduleId(), QStringLiteral("XERA10-SF-0006"));
        QCOMPARE(notice.number(), number);
        QCOMPARE(notice.text(), text);
    }
}

void TestKT7Context::remoteControlNoticesOfARealClient()
{
    ContextBench bench;
    QVERIFY(bench.isValid());
    std::unique_ptr<KT7Context> context = bench.create();
    bench.init(*context);
    QSignalSpy shown(context->services()->notificationHandler(), &NotificationHandler::showNotification);

    // A real client connecting and leaving is expected to make the notification handler show one
    // notice on connect and a second on disconnect.
    auto client = std::make_unique<FramedClient>(context->studioServer().serverPort());
    QVERIFY(client->waitForConnected());
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, kWait);
    client.reset();
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, kWait);
    QCOMPARE(shown.at(0).at(0).value<Notification>().number(), 2035);
    QCOMPARE(shown.at(1).at(0).value<Notification>().number(), 2036);
}

void TestKT7Context::scpiMethodCommand()
{
    ContextBench bench;
    QVERIFY(bench.isValid());
    std::unique_ptr<KT7Context> context = bench.create();
    bench.init(*context);
    const QString setInfo = QStringLiteral("METH:INFO 'Name;Lot;Product'");

    // No variant: nothing runs, the flag stays.
    bool success = true;
    // A null variant makes the call return false without touching the success flag.
    QVERIFY(!context->handleScpiCommandMethod(setInfo, nullptr, &success));
    QVERIFY(success);

    // No flag: the command runs all the same and its method is written back.
    QVariant method = QVariant::fromValue(namedMethod(QStringLiteral("Old")));
    QVERIFY(context->handleScpiCommandMethod(setInfo, &method, nullptr));
    QCOMPARE(method.value<Method>().methodInfo().methodName(), QStringLiteral("Name"));
    QCOMPARE(method.value<Method>().methodInfo().productId(), QStringLiteral("Product"));

    // A failing edit leaves the variant as it was.
    method = QVariant::fromValue(namedMethod(QStringLiteral("Kept")));
    success = true;
    // Two fields instead of the three of setInfo: the edit fails, the flag turns false and the
    // variant keeps its old Method.
    QVERIFY(!context->handleScpiCommandMethod(QStringLiteral("METH:INFO 'N;L'"), &method, &success));
    QVERIFY(!success);
    QCOMPARE(method.userType(), qMetaTypeId<Method>());
    QCOMPARE(method.value<Method>().methodInfo().methodName(), QStringLiteral("Kept"));

    // A variant of another type: the command edits an empty method.
    method = QVariant(QStringLiteral("no method"));
    // A variant holding a string is treated as an empty Method, and it holds a Method after the
    // edit.
    QVERIFY(context->handleScpiCommandMethod(setInfo, &method, &success));
    QVERIFY(success);
    QCOMPARE(method.value<Method>().methodInfo().methodName(), QStringLiteral("Name"));

    // The data model's edits run through it, synchronously.
    method = QVariant::fromValue(Method());
    success = false;
    // The data model's signal runs the command before emit returns, so method and success are
    // already set on the next line.
    emit context->businessLogic()->datahandling()->doScpiCommand(QStringLiteral("METH:INFO 'A;B;C'"), &method,
                                                                 &success);
    QVERIFY(success);
    QCOMPARE(method.value<Method>().methodInfo().lotId(), QStringLiteral("B"));
}

void TestKT7Context::finishedRunPostedToTheHost()
{
    const HostCertificates certificates;
    QVERIFY2(certificates.isValid(), qPrintable(certificates.error()));
    HostTlsServer host(certificates, HostCertificates::TrustedServer);
    QVERIFY(host.start());
    // Every request the test host receives gets a command result of 100 as its reply.
    host.setDefaultReply(HostReply::commandResult(100));

    ContextBench bench;
    QVERIFY(bench.isValid());
    // The bench points the settings at the test host and gives them the certificates.
    QVERIFY(bench.linkHost(certificates, host.port()));
    std::unique_ptr<KT7Context> context = bench.create();
    bench.init(*context);
    // After init the context's test connect server must have a client for that host.
    QVERIFY(context->testConnectServer()->client());

    const QJsonDocument result(QJsonObject{{"RunNo", 7}, {"TestName", "CRP"}});
    emit context->businessLogicCollection().workflow().newJsonResult(result);
    // The result reaches the host asynchronously, once, at the StoreResultData path with the
    // document's JSON as its body.
    QTRY_COMPARE_WITH_TIMEOUT(host.requests(QStringLiteral("/Kt7/StoreResultData")).size(), 1, kWait);
    QCOMPARE(host.requests(QStringLiteral("/Kt7/StoreResultData")).at(0).body, result.toJson());
}

QTEST_MAIN(TestKT7Context)
#include "tst_kt7context.moc"
