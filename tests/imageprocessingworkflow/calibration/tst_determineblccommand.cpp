/*
 * Tests the DetermineBLC command. The first test checks only how fromJson reads the request. The
 * others run full exchanges on a simulated dark sensor, where the command searches a black-level
 * range for the lowest value that gives signal. On success it reports that value with frame
 * statistics and a PNG, and stores it in the calibration object, the INI file and the sensor. On
 * failure it must answer error 23, take one capture per value tried and leave the previous black
 * level in place. The last test installs its own all-zero camera on the CameraInterfaceController
 * singleton and removes it again straight after the exchange.
 */
#include <QtTest>

#include <opencv2/imgcodecs.hpp>

#include "camera/camerainterfacecontroller.h"
#include "common/settings_calibration.h"
#include "imageprocessingworkflow/calibration/determineblccommand.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/simcamera/simulatedcamera.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

// LEDs off, read noise only.
Simulation::InstrumentOptics darkSensor()
{
    // With shot noise at zero, frame spread comes only from the read noise of 1.5, which is why
    // the success test expects a standard deviation near 1.53.
    Simulation::InstrumentOptics optics;
    optics.readNoise = 1.5;
    optics.shotNoise = 0.0;
    return optics;
}

QJsonObject request(const QJsonValue& lower, const QJsonValue& upper)
{
    // The bounds are QJsonValue so that rows can pass numbers outside the 16-bit range, or a
    // negative one, unchanged. The integration time is fixed at 10 ms.
    return {{"V", "1.0.0"}, {"IntegrationTimeMilliseconds", 10}, {"LowerBLC", lower}, {"UpperBLC", upper}};
}

int captures(InstrumentBench& bench)
{
    // Counts every dequeued frame in the bench's video log. The count is cumulative over the
    // bench's life, so callers subtract a count taken before the exchange.
    return bench.video().names().count("VIDIOC_DQBUF");
}

} // namespace

class TestDetermineBLCCommand : public QObject
{
    Q_OBJECT
private slots:
    void readsTheRequest_data();
    void readsTheRequest();
    void findsTheLowestValueWithSignal();
    void noValueInTheRangeRestoresThePrevious_data();
    void noValueInTheRangeRestoresThePrevious();
    void searchToTheTopOfTheRangeEnds();
};

void TestDetermineBLCCommand::readsTheRequest_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<bool>("accepted");
    // 65535 is the largest accepted bound. Both 65536 and 65546 lie past 16 bits and must be
    // refused, as a lower bound or as an upper one.
    QTest::newRow("whole range") << request(0, 65535) << true;
    QTest::newRow("lower past 16 bits") << request(65546, 65546) << false;
    QTest::newRow("upper past 16 bits") << request(0, 65536) << false;
    QTest::newRow("negative") << request(-1, 40) << false;
    QTest::newRow("upper missing") << QJsonObject{{"V", "1.0.0"}, {"IntegrationTimeMilliseconds", 10}, {"LowerBLC", 0}}
                                   << false;
    // 4294968 ms is 4 294 968 000 µs, just above the 4 294 967 295 that 32 bits hold, so the time
    // is refused once it is converted.
    QTest::newRow("microseconds past 32 bits")
        << QJsonObject{{"V", "1.0.0"}, {"IntegrationTimeMilliseconds", 4294968}, {"LowerBLC", 0}, {"UpperBLC", 4}}
        << false;
}

void TestDetermineBLCCommand::readsTheRequest()
{
    QFETCH(QJsonObject, json);
    QFETCH(bool, accepted);
    DetermineBLCCommand command;
    QCOMPARE(command.fromJson(json), accepted);
}

void TestDetermineBLCCommand::findsTheLowestValueWithSignal()
{
    InstrumentBench bench(Simulation::CassetteScene::instrument(), darkSensor());
    QVERIFY(bench.isValid());
    const CommandAnswer answer = exchange(DetermineBLC, request(0, 40));
    QCOMPARE(answer.tag, int(DetermineBLC));
    QCOMPARE(answer.reply.value("Success").toBool(), true);
    QCOMPARE(answer.reply.value("ErrorMessage").toString(), QString("Could not execute command!"));
    // 13 is the first black level at which the dark sensor gives signal, as the "too low" row of
    // the failure test confirms by finding nothing from 0 to 12.
    QCOMPARE(answer.reply.value("ValidBLC").toInt(), 13);
    const double mean = answer.reply.value("ImageMean").toDouble();
    const double stdDev = answer.reply.value("ImageStdDev").toDouble();
    QVERIFY2(qAbs(mean - 5.0) <= 0.1, qPrintable(QString::number(mean)));
    QVERIFY2(qAbs(stdDev - 1.53) <= 0.05, qPrintable(QString::number(stdDev)));
    const QByteArray png = QByteArray::fromBase64(answer.reply.value("PngImageBase64").toString().toLatin1());
    // IMREAD_UNCHANGED keeps the encoded depth and channel count, so the statistics below are
    // computed on exactly what was sent.
    const cv::Mat frame = cv::imdecode(std::vector<uchar>(png.begin(), png.end()), cv::IMREAD_UNCHANGED);
    QCOMPARE(frame.size(), cv::Size(2592, 1944));
    cv::Scalar frameMean, frameStdDev;
    cv::meanStdDev(frame, frameMean, frameStdDev);
    // The exact comparisons require ImageMean and ImageStdDev to come from the same frame that was
    // PNG-encoded, with no loss in the encoding.
    QCOMPARE(frameMean[0], mean);
    QCOMPARE(frameStdDev[0], stdDev);
    // The chosen value must reach all three places: the in-memory calibration, the Camera/BLC key
    // in the INI file and the simulated sensor register.
    QCOMPARE(bench.calibration().blackLevelCorrection(), 13);
    QSettings file(bench.calibration().filePath(), QSettings::IniFormat);
    QCOMPARE(file.value("Camera/BLC").toInt(), 13);
    QCOMPARE(bench.sensor().state().blackLevel, 13);
}

void TestDetermineBLCCommand::noValueInTheRangeRestoresThePrevious_data()
{
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<int>("expectedCaptures");
    // "too low" tries the 13 values 0 to 12, one capture each. "empty range" has lower above
    // upper, so nothing is captured. "one value" captures once.
    QTest::newRow("too low") << 0 << 12 << 13;
    QTest::newRow("empty range") << 10 << 5 << 0;
    QTest::newRow("one value") << 12 << 12 << 1;
}

void TestDetermineBLCCommand::noValueInTheRangeRestoresThePrevious()
{
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(int, expectedCaptures);
    InstrumentBench bench(Simulation::CassetteScene::instrument(), darkSensor());
    QVERIFY(bench.isValid());
    // Read before the exchange, so the test can show that a failed search writes this value back
    // to the file and the sensor.
    const int previous = bench.calibration().blackLevelCorrection();
    const int before = captures(bench);
    const CommandAnswer answer = exchange(DetermineBLC, request(lower, upper));
    QCOMPARE(answer.errorCode(), 23);
    QCOMPARE(answer.reply.value("ErrorMessage").toString(),
             QString("BLC adjustment failed! No valid BLC value found between the lower BLC '%1' and the upper BLC '%2'")
                 .arg(lower)
                 .arg(upper));
    // The sensor hands out six frames per capture, and six after the exposure is set.
    QCOMPARE(captures(bench) - before, 6 * (expectedCaptures + 1));
    QSettings file(bench.calibration().filePath(), QSettings::IniFormat);
    QCOMPARE(file.value("Camera/BLC").toInt(), previous);
    QCOMPARE(bench.sensor().state().blackLevel, previous);
}

void TestDetermineBLCCommand::searchToTheTopOfTheRangeEnds()
{
    // Uses a CameraBench with a SimulatedCamera in place of the instrument's sensor, so the
    // camera's own capture counter can be read.
    CameraBench bench;
    QVERIFY(bench.isValid());
    // Frames of zeros whatever the black level.
    SimulatedCamera camera;
    camera.setExposureModel({0.0, 0.0});
    // The camera lives on the stack, so it is removed before any comparison that could return
    // early, and the singleton never keeps a pointer to it.
    CameraInterfaceController::instance()->setCameraInterface(&camera);
    const CommandAnswer answer = exchange(DetermineBLC, request(65530, 65535));
    CameraInterfaceController::instance()->removeCameraInterface(&camera);
    QCOMPARE(answer.errorCode(), 23);
    QCOMPARE(answer.reply.value("ErrorMessage").toString(),
             QString("BLC adjustment failed! No valid BLC value found between the lower BLC '65530' and the upper "
                     "BLC '65535'"));
    // The range 65530 to 65535 holds six values and gives six captures, so the search stops once
    // it has tried 65535.
    QCOMPARE(camera.captureCount(), 6u);
}

// Builds a QCoreApplication main with no GUI for this test object.
QTEST_GUILESS_MAIN(TestDetermineBLCCommand)
#include "tst_determineblccommand.moc"
