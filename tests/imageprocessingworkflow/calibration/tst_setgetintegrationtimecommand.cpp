/*
 * Tests the integration time command on the simulated instrument. A set (CommandType 18) with a
 * time in milliseconds must reach the sensor as an exposure in microseconds, and every refused
 * request must leave the sensor and its register ioctl untouched. The request helper omits keys
 * given as undefined, so it can build incomplete requests. The last test makes the video device's
 * control ioctls fail and checks that the command answers with its own error code.
 */
#include <cerrno>

#include <QtTest>

#include "camera/hardwarecamerainterface.h"
#include "common/settings_camera.h"
#include "imageprocessingworkflow/calibration/setgetintegrationtimecommand.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using KT7Test::CommandAnswer;
using KT7Test::InstrumentBench;

namespace {

QJsonObject request(const QJsonValue& commandType, const QJsonValue& milliseconds)
{
    QJsonObject object{{QStringLiteral("V"), QStringLiteral("1.0.0")}};
    if (!commandType.isUndefined())
        object.insert(QStringLiteral("CommandType"), commandType);
    if (!milliseconds.isUndefined())
        object.insert(QStringLiteral("IntegrationTimeMilliseconds"), milliseconds);
    return object;
}

} // namespace

class TestSetGetIntegrationTimeCommand : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void setsTheSensorExposure();
    void refusedRequestsLeaveTheSensor_data();
    void refusedRequestsLeaveTheSensor();
    void failingSensorAnswersItsError();

private:
    std::unique_ptr<InstrumentBench> m_bench;
};

void TestSetGetIntegrationTimeCommand::init()
{
    m_bench = std::make_unique<InstrumentBench>();
    QVERIFY(m_bench->isValid());
}

void TestSetGetIntegrationTimeCommand::cleanup()
{
    m_bench.reset();
}

void TestSetGetIntegrationTimeCommand::setsTheSensorExposure()
{
    // Remembered to show that the set leaves the per-colour time for green as it was.
    const unsigned greenTime = m_bench->camera().integrationTimeByColor(Global::Green);
    const CommandAnswer answer = KT7Test::exchange(SetGetIntegrationTime, request(18, 30));
    QCOMPARE(answer.type, 0);
    QCOMPARE(answer.tag, 20);
    QCOMPARE(answer.reply, QJsonObject({{QStringLiteral("V"), 1}}));
    // 30 ms must show as 30000 µs, within 10 µs.
    QVERIFY(qAbs(m_bench->sensor().exposureUs() - 30000.0) <= 10.0);
    // The colours keep their own integration times; no light was switched.
    QCOMPARE(m_bench->camera().integrationTimeByColor(Global::Green), greenTime);
    QVERIFY(m_bench->bus().messages(0x69).isEmpty());
}

void TestSetGetIntegrationTimeCommand::refusedRequestsLeaveTheSensor_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("errorCode");
    // Parse failures get the parse-error frame; a readable request of another type the error reply 50.
    QTest::newRow("get is not implemented") << request(19, 30) << 21 << 50;
    // A type that is not a number still parses, like get, and is answered with error 50.
    QTest::newRow("type that does not convert") << request(QStringLiteral("x"), 30) << 21 << 50;
    // Parse refusals carry no error code, so 0 is expected.
    QTest::newRow("type missing") << request(QJsonValue::Undefined, 30) << 20 << 0;
    QTest::newRow("time missing") << request(18, QJsonValue::Undefined) << 20 << 0;
    QTest::newRow("negative time") << request(18, -1) << 20 << 0;
    QTest::newRow("time as a word") << request(18, QStringLiteral("thirty")) << 20 << 0;
    // 4294968 ms is 4294968000 µs, just past 4294967295, the largest unsigned 32-bit value.
    QTest::newRow("microseconds past 32 bits") << request(18, 4294968) << 20 << 0;
    QJsonObject otherVersion = request(18, 30);
    otherVersion.insert(QStringLiteral("V"), QStringLiteral("1.0.1"));
    QTest::newRow("other version") << otherVersion << 20 << 0;
}

void TestSetGetIntegrationTimeCommand::refusedRequestsLeaveTheSensor()
{
    QFETCH(QJsonObject, json);
    QFETCH(int, type);
    QFETCH(int, errorCode);
    const double before = m_bench->sensor().exposureUs();
    const CommandAnswer answer = KT7Test::exchange(SetGetIntegrationTime, json);
    QCOMPARE(answer.type, type);
    QCOMPARE(answer.errorCode(), errorCode);
    if (type == 21)
        QCOMPARE(answer.reply.value(QStringLiteral("ErrorMessage")).toString(),
                 QStringLiteral("JsonCommand could not be parsed"));
    QCOMPARE(m_bench->sensor().exposureUs(), before);
    // No register write reached the video device either.
    QVERIFY(!m_bench->video().names().contains(QStringLiteral("VIDIOC_DBG_S_REGISTER")));
}

void TestSetGetIntegrationTimeCommand::failingSensorAnswersItsError()
{
    // Each of the three control ioctls is set to fail with EIO; the command must then answer error
    // 12 with a message instead of reporting success.
    m_bench->video().failAt(QStringLiteral("VIDIOC_DBG_S_REGISTER"), 1, EIO, 1000);
    m_bench->video().failAt(QStringLiteral("VIDIOC_S_CTRL"), 1, EIO, 1000);
    m_bench->video().failAt(QStringLiteral("VIDIOC_S_EXT_CTRLS"), 1, EIO, 1000);
    const CommandAnswer answer = KT7Test::exchange(SetGetIntegrationTime, request(18, 30));
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.tag, 14);
    QCOMPARE(answer.errorCode(), 12);
    QVERIFY(!answer.reply.value(QStringLiteral("ErrorMessage")).toString().isEmpty());
}

QTEST_GUILESS_MAIN(TestSetGetIntegrationTimeCommand)
#include "tst_setgetintegrationtimecommand.moc"
