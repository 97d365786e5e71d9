/*
 * Tests the step that gathers a sample's raw data during a measurement run: board and ambient
 * climate readings, the external temperature dongle, and the filling of the run's scans. Most
 * cases drive a whole run through MeasurementFixture, then inspect the recorder's signals and the
 * run it stored. The scan case instead builds a RawDataRetrieval on the main thread, with shared
 * data and an image-processing wrapper of its own, and calls retrieve directly. The dongle cases
 * replace the worker's pause with a lambda, so the polls can be counted and a reading injected
 * between them without real waiting.
 */
#include <QtTest>

#include <cerrno>
#include <memory>
#include <vector>

#include <QMutex>
#include <QMutexLocker>

#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "hardware/hardwareerror.h"
#include "measurementworkflow/imageprocessingwrapper.h"
#include "measurementworkflow/rawdataretrieval.h"
#include "tests/measurementworkflow/workerchecks.h"
#include "tests/support/fakei2cbus.h"
#include "tests/support/measurement/measurementfixture.h"
#include "tests/support/simcamera/camerabench.h"

using namespace KT7Test;

namespace {

// The unit given with the injected dongle reading; the stored sample must hand back this same
// string.
const QString kUnit = QStringLiteral("°C");

// A method that needs a math-extension plug-in.
Method pluginMethod()
{
    // The fixture's method with no incubation, so the run reaches the raw-data step without a
    // wait.
    Method method = MeasurementFixture::method(0);
    AdditionalDataItem item;
    item.number = 1;
    item.name = QStringLiteral("kt7mathtest");
    item.type = QStringLiteral("MATHEXT");
    // One additional-data row of type MATHEXT. dongleUnplugged shows that, with this row, a
    // missing dongle fails the run before the image.
    method.additionalData().additionalData().setAdditionalDataRow(item);
    return method;
}

MethodScanList scanOf(int scanNo, int sampleNo)
{
    // Copies the first scan of the fixture's method and renumbers it, so every scan built here
    // keeps the same other settings and differs only in scan and sample number.
    MethodScanList scan = MeasurementFixture::method(0).scanList().at(0);
    scan.setScanNo(scanNo);
    scan.setSampleNo(sampleNo);
    return scan;
}

} // namespace

// The raw data of a sample: climate readings, the dongle, image and curves.
class TestMeasurementWorkerRawData : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void withoutSensors();
    void failedHumidityReading();
    void dongleAnswersAtTheThirdPoll();
    void dongleUnplugged_data();
    void dongleUnplugged();
    void scansOfTheSample_data();
    void scansOfTheSample();
};

void TestMeasurementWorkerRawData::initTestCase()
{
    quietSearches();
}

void TestMeasurementWorkerRawData::withoutSensors()
{
    MeasurementFixture fixture;
    QVERIFY(fixture.isValid());
    // With both sensor pointers cleared the run must still succeed. The stored sample then carries
    // the fixed values checked below, and lastError keeps number 0.
    fixture.shared().setTemperaturSensor(nullptr);
    fixture.shared().setAmbientSensor(nullptr);
    QVERIFY(fixture.run(MeasurementFixture::method(0)));
    QCOMPARE(fixture.recorder().names(), successSignals());
    RunInfo stored;
    QVERIFY(fixture.storedRun(stored));
    const RawDataSample sample = stored.rawData()->samples().value(0);
    QCOMPARE(sample.temperature(), -303.0);
    QCOMPARE(sample.temperatureAmbient(), -303.0);
    QCOMPARE(sample.relativeHumidityAmbient(), -3.0);
    QCOMPARE(fixture.worker().lastError().number(), 0);
}

void TestMeasurementWorkerRawData::failedHumidityReading()
{
    MeasurementFixture fixture;
    QVERIFY(fixture.isValid());
    // Only the I2C transfer to the ambient sensor's address with 0xE5 fails, with EREMOTEIO, so
    // the board temperature is still read.
    fixture.services().sensorBus().failCall(FakeI2cBus::Transfer, EREMOTEIO,
                                            MeasurementServiceCollection::AmbientSensorAddress, 0xE5);
    QVERIFY(fixture.run(MeasurementFixture::method(0)));

    // The image was still taken; the next poll of the flag ended the run.
    const KT7ErrorInfo sensorError = fixture.services().ambientSensor()->lastError();
    QVERIFY(sensorError.number() != 0);
    // The worker reports the error the sensor recorded as a single StatusError with the same
    // module and number. The run still ends as failed, yet it is stored with its one sample.
    const QList<QPair<int, KT7ErrorInfo>> statuses = fixture.recorder().statuses();
    QCOMPARE(statuses.size(), 1);
    QCOMPARE(statuses.at(0).first, int(MeasurementWorker::StatusError));
    QCOMPARE(statuses.at(0).second.moduleId(), sensorError.moduleId());
    QCOMPARE(statuses.at(0).second.number(), sensorError.number());
    QCOMPARE(fixture.recorder().events().last().first.toBool(), false);
    QCOMPARE(fixture.storedRuns(), 1);
    RunInfo stored;
    QVERIFY(fixture.storedRun(stored));
    QCOMPARE(stored.rawData()->samples().size(), 1);
    QCOMPARE(stored.rawData()->samples().at(0).temperature(), MeasurementServiceCollection::BoardTemperature);
}

void TestMeasurementWorkerRawData::dongleAnswersAtTheThirdPoll()
{
    MeasurementFixture fixture;
    QVERIFY(fixture.isValid());
    // The external option is switched on before the dongle is plugged in, so the raw-data step
    // consults the dongle.
    QVERIFY(fixture.services().setExternalOption(true));
    Hardware::ExternalTemperatureSensor& dongle = *fixture.services().externalTemperatureSensor();
    QVERIFY(fixture.services().plugDongle());
    // One reading, so that the dongle is known to be plugged in.
    QSignalSpy readings(&dongle, &Hardware::ExternalTemperatureSensor::temperature);
    // One real reading before the run, waited for up to 20 s, so that getDongleConnected already
    // reports the dongle as plugged in.
    QVERIFY(dongle.startTemperatureMeasurement(1, 0.5, true));
    QVERIFY(readings.wait(20000));
    QVERIFY(dongle.getDongleConnected());

    // The reading of the sample arrives during the second pause.
    auto pauses = std::make_shared<std::vector<int>>();
    // Each pause records its length, and the second one sets the reading. The worker therefore
    // finds the reading after two pauses of 250 ms each, on its third poll.
    fixture.worker().setDonglePause([pauses, &dongle](int milliseconds) {
        pauses->push_back(milliseconds);
        if (pauses->size() == 2)
            dongle.setTemp(31.5, kUnit, true);
    });
    QVERIFY(fixture.run(MeasurementFixture::method(0)));
    QCOMPARE(fixture.recorder().names(), successSignals());
    QCOMPARE(*pauses, (std::vector<int> {250, 250}));

    RunInfo stored;
    QVERIFY(fixture.storedRun(stored));
    QString unit;
    // The value and its unit reach both the stored sample and the first SampleItems entry of the
    // JSON result.
    QCOMPARE(stored.rawData()->samples().value(0).temperatureExternal(&unit), 31.5);
    QCOMPARE(unit, kUnit);
    const QJsonObject sample = fixture.recorder().json().object().value("SampleItems").toArray().at(0).toObject();
    QCOMPARE(sample.value("TemperatureExtTempSens").toDouble(), 31.5);
}

void TestMeasurementWorkerRawData::dongleUnplugged_data()
{
    QTest::addColumn<bool>("plugin");

    QTest::newRow("method with a plug-in") << true;
    QTest::newRow("method without") << false;
}

void TestMeasurementWorkerRawData::dongleUnplugged()
{
    QFETCH(bool, plugin);

    MeasurementFixture fixture;
    QVERIFY(fixture.isValid());
    QVERIFY(fixture.services().setExternalOption(true));
    // Counts the pauses. With no dongle plugged in, the worker never pauses to poll, whether or
    // not the method has the plug-in.
    auto pauses = std::make_shared<int>(0);
    fixture.worker().setDonglePause([pauses](int) { ++*pauses; });
    QVERIFY(fixture.run(plugin ? pluginMethod() : MeasurementFixture::method(0)));
    QCOMPARE(*pauses, 0);
    QCOMPARE(fixture.storedRuns(), 1);
    RunInfo stored;
    QVERIFY(fixture.storedRun(stored));
    if (plugin) {
        // Failed before the image: the run is kept without the sample.
        QCOMPARE(fixture.recorder().events().last().first.toBool(), false);
        const QList<QPair<int, KT7ErrorInfo>> statuses = fixture.recorder().statuses();
        QCOMPARE(statuses.size(), 1);
        QCOMPARE(statuses.at(0).second.moduleId(), QStringLiteral("XERA10-SF-0009"));
        QCOMPARE(statuses.at(0).second.number(), int(Hardware::HardwareError::ExternalSensorNotConnected));
        QVERIFY(stored.rawData()->samples().isEmpty());
        return;
    }
    QCOMPARE(fixture.recorder().names(), successSignals());
    // Preset to a non-empty text, so the check below proves that temperatureExternal overwrites
    // the unit even when there is none.
    QString unit = QStringLiteral("unchanged");
    // Without the plug-in a missing dongle is not an error: the sample is stored with -300.0 as
    // its external temperature and a null unit.
    QCOMPARE(stored.rawData()->samples().value(0).temperatureExternal(&unit), -300.0);
    QCOMPARE(unit, QString());
}

void TestMeasurementWorkerRawData::scansOfTheSample_data()
{
    QTest::addColumn<QList<int>>("scanNumbers");
    QTest::addColumn<bool>("result");
    // -1: none filled.
    QTest::addColumn<int>("filled");

    // The scan given sample number 2 is the one filled. A scan number of 7, past the three scans,
    // or of 0 makes retrieve fail, and then no scan is filled.
    QTest::newRow("the second of three") << QList<int> {1, 2, 3} << true << 1;
    QTest::newRow("numbered past the scans") << QList<int> {1, 7, 3} << false << -1;
    QTest::newRow("numbered 0") << QList<int> {1, 0, 3} << false << -1;
}

void TestMeasurementWorkerRawData::scansOfTheSample()
{
    QFETCH(QList<int>, scanNumbers);
    QFETCH(bool, result);
    QFETCH(int, filled);

    MeasurementFixture fixture;
    QVERIFY(fixture.isValid());
    // The step alone, on the main thread, with a wrapper of its own.
    MeasurementSharedData shared;
    ImageProcessingWrapper wrapper;
    wrapper.setSettings(fixture.bench().settings().hardwareSettings()->settingsImageProcessing());
    shared.setIpwStopper(wrapper.getIpwStopper());
    shared.setServices(&fixture.services());
    RawDataRetrieval step(shared, wrapper);

    Method method = MeasurementFixture::method(0);
    // Three scans for sample numbers 1 to 3, numbered from the test row.
    method.scanList() = {scanOf(scanNumbers.at(0), 1), scanOf(scanNumbers.at(1), 2), scanOf(scanNumbers.at(2), 3)};
    MethodSampleList sample = method.sampleList().at(0);
    // Sample 2, named S2, with the fixture's IPM text for that name, so the step works on the scan
    // whose sample number is 2.
    sample.setSampleNo(2);
    sample.setSampleName(QStringLiteral("S2"));
    sample.setIpmText(QString::fromUtf8(MeasurementFixture::ipm(QStringLiteral("S2"))));
    RunInfo run;
    run.reset();
    run.setMethod(&method);
    KT7ErrorInfo error;
    int callbacks = 0;
    int warnings = 0;
    // The stop check reads the shared stop flag. The other two lambdas only count their calls: a
    // failure calls the first once, and no case calls the second.
    QCOMPARE(step.retrieve(run, method.scanList(), sample, error, [&shared] { return shared.getStopMeasurement(); },
                           [&callbacks] { ++callbacks; }, [&warnings] { ++warnings; }),
             result);

    const QVector<Scan>& scans = run.rawData()->scans();
    QCOMPARE(scans.size(), 3);
    // All three scans end up in the run with their numbers kept, but only the one at index filled
    // carries data; with filled at -1, none does.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(scans.at(i).scanNo(), scanNumbers.at(i));
        QCOMPARE(scans.at(i).scanData().isEmpty(), i != filled);
    }
    // The sample record is added to the run even when retrieve fails.
    QCOMPARE(run.rawData()->samples().size(), 1);
    QCOMPARE(run.rawData()->samples().at(0).sampleNo(), 2);
    QCOMPARE(warnings, 0);
    QCOMPARE(callbacks, result ? 0 : 1);
    if (!result) {
        // The failure text names the second scan's number together with the sample's name and
        // number.
        QCOMPARE(error.number(), 15);
        QCOMPARE(error.text(), QStringLiteral("Raw data for scan R1 - %1 of sample S2 - 2 is not in peak list")
                                   .arg(scanNumbers.at(1)));
    }
}

QTEST_GUILESS_MAIN(TestMeasurementWorkerRawData)
#include "tst_measurementworkerrawdata.moc"
