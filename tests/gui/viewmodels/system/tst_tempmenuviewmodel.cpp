/*
 * Tests the temperature menu screen against a SystemRig with a fake hidraw dongle and plug. The
 * rig's external temperature sensor looks for the dongle and reads it in a series separated by a
 * pause. The model copies the sensor's connected flag on init, shows each valid reading with two
 * decimals and the unit, and keeps the last valid text across failed readings and across leaving
 * and entering again. The cases check that a series ends when no dongle is found, when it is
 * unplugged or when the screen is left, and that a dongle plugged in afterwards is read once.
 */
#include <cerrno>

#include <QSignalSpy>
#include <QtTest>

#include "gui/viewmodels/system/tempmenuviewmodel.h"
#include "hardware/externaltemperatuesensor.h"
#include "tests/gui/viewmodels/system/systemrig.h"
#include "tests/support/statewait.h"

using KT7Test::FakeHidraw;
using KT7Test::SystemRig;

namespace {

// 0x6424 on the sensor's scale: 23.456 °C.
const QByteArray reading23456 = FakeHidraw::sensorReply(0x64, 0x24);
// Long enough for a second reading of a series with the short pause below to come.
const int quietMs = 2500;
// Pause between readings of a series in the cases that pass it; it is short, so a series still
// running would show a second reading within quietMs.
const unsigned long shortPauseMs = 300;

} // namespace

class TestTempMenuViewModel : public QObject
{
    Q_OBJECT

private slots:
    // Each case gets a new rig and model, so no series or dongle state carries over.
    void init();
    void cleanup();

    void dongleAtEntryShowsItsReading();
    void noDongleAtEntryShowsDisconnectedAndReadsNothing();
    void plugInWhileShownTakesOneReading();
    void unplugWhileShownStopsTheSeries();
    void invalidReadingKeepsTheText();
    void leavingStopsTheSeriesAndReentryShowsTheLastText();
    void withoutSensorShowsDisconnected();

private:
    bool start(bool withDongle, unsigned long pauseMs = 0);
    int readings() const { return m_rig->devices->dongleReadings(); }

    std::unique_ptr<SystemRig> m_rig;
    std::unique_ptr<TempMenuViewModel> m_model;
};

void TestTempMenuViewModel::init()
{
    m_rig = std::make_unique<SystemRig>();
    m_model = std::make_unique<TempMenuViewModel>();
}

void TestTempMenuViewModel::cleanup()
{
    // The model goes first, so it never outlives the rig context it was initialised with.
    m_model.reset();
    m_rig.reset();
}

bool TestTempMenuViewModel::start(bool withDongle, unsigned long pauseMs)
{
    // Fails when the rig cannot start; the dongle's reply is set only after that.
    if (!m_rig->start(withDongle, pauseMs))
        return false;
    m_rig->devices->dongle().setMeasurementReply(reading23456);
    // The sensor has looked for the dongle once, as in a program that runs.
    Hardware::ExternalTemperatureSensor* sensor = m_rig->services->externalTemperatureSensor();
    // Waits until the sensor's flag matches the plug state, so that init sees a settled value.
    return QTest::qWaitFor([sensor, withDongle] { return sensor->getDongleConnected() == withDongle; },
                           KT7Test::kStateWaitMs);
}

void TestTempMenuViewModel::dongleAtEntryShowsItsReading()
{
    QVERIFY(start(true));
    QSignalSpy texts(m_model.get(), &TempMenuViewModel::temperatureChanged);
    QSignalSpy flags(m_model.get(), &TempMenuViewModel::tempDongleConnectedChanged);
    m_model->init(m_rig->context.get());
    // Connected right after init, before any reading has arrived.
    QVERIFY(m_model->getTempDonlgeConnected());
    QVERIFY(texts.wait(KT7Test::kStateWaitMs));
    // 23.456 is shown with two decimals as 23.46 °C, both through the getter and through the QML
    // property.
    QCOMPARE(m_model->getTemperature(), QStringLiteral("23.46 °C"));
    QCOMPARE(m_model->property("temperature").toString(), QStringLiteral("23.46 °C"));
    QVERIFY(m_model->property("isTempDongleConnected").toBool());
    // The flag was already true at init, so no change is signalled.
    QCOMPARE(flags.count(), 0);
    m_model->deinit();
}

void TestTempMenuViewModel::noDongleAtEntryShowsDisconnectedAndReadsNothing()
{
    QVERIFY(start(false, shortPauseMs));
    Hardware::ExternalTemperatureSensor* sensor = m_rig->services->externalTemperatureSensor();
    QSignalSpy looks(sensor, &Hardware::ExternalTemperatureSensor::dongleConnected);
    QSignalSpy flags(m_model.get(), &TempMenuViewModel::tempDongleConnectedChanged);
    m_model->init(m_rig->context.get());
    // From the first frame, not only after the sensor has looked.
    QVERIFY(!m_model->getTempDonlgeConnected());
    QVERIFY(looks.wait(KT7Test::kStateWaitMs));
    QTest::qWait(quietMs); // short: nothing may come
    QVERIFY(!m_model->getTempDonlgeConnected());
    QCOMPARE(flags.count(), 0);
    // Without a dongle, not a single reading is taken.
    QCOMPARE(readings(), 0);
    // The series ended: a dongle that comes now is read once, not every pause.
    m_rig->devices->dongle().clearRecords();
    QSignalSpy texts(m_model.get(), &TempMenuViewModel::temperatureChanged);
    QVERIFY(m_rig->plug->plugIn());
    QVERIFY(texts.wait(KT7Test::kStateWaitMs));
    QTest::qWait(quietMs); // short: nothing may come
    // Exactly one reading: plugging in triggers a single reading, not a new series.
    QCOMPARE(readings(), 1);
    m_model->deinit();
}

void TestTempMenuViewModel::plugInWhileShownTakesOneReading()
{
    QVERIFY(start(false, shortPauseMs));
    QSignalSpy looks(m_rig->services->externalTemperatureSensor(), &Hardware::ExternalTemperatureSensor::dongleConnected);
    m_model->init(m_rig->context.get());
    // The series' first look finds nothing and ends it.
    QVERIFY(looks.wait(KT7Test::kStateWaitMs));
    QTest::qWait(quietMs);
    QSignalSpy flags(m_model.get(), &TempMenuViewModel::tempDongleConnectedChanged);
    QSignalSpy texts(m_model.get(), &TempMenuViewModel::temperatureChanged);
    QVERIFY(m_rig->plug->plugIn());
    QVERIFY(flags.wait(KT7Test::kStateWaitMs));
    // The signal carries the new state as its first argument.
    QCOMPARE(flags.first().first().toBool(), true);
    QVERIFY(m_model->getTempDonlgeConnected());
    QTRY_COMPARE_WITH_TIMEOUT(texts.count(), 1, KT7Test::kStateWaitMs);
    QCOMPARE(m_model->getTemperature(), QStringLiteral("23.46 °C"));
    QTest::qWait(quietMs); // short: nothing may come
    QCOMPARE(readings(), 1);
    m_model->deinit();
}

void TestTempMenuViewModel::unplugWhileShownStopsTheSeries()
{
    QVERIFY(start(true, shortPauseMs));
    QSignalSpy texts(m_model.get(), &TempMenuViewModel::temperatureChanged);
    m_model->init(m_rig->context.get());
    QVERIFY(texts.wait(KT7Test::kStateWaitMs));
    QSignalSpy flags(m_model.get(), &TempMenuViewModel::tempDongleConnectedChanged);
    m_rig->plug->unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!m_model->getTempDonlgeConnected(), KT7Test::kStateWaitMs);
    // Exactly one change, and it is to false.
    QCOMPARE(flags.count(), 1);
    QCOMPARE(flags.first().first().toBool(), false);
    // The series is over: plugged in again, the dongle is read once, not every pause.
    QTest::qWait(quietMs);
    const int before = readings();
    QVERIFY(m_rig->plug->plugIn());
    QTRY_VERIFY_WITH_TIMEOUT(m_model->getTempDonlgeConnected(), KT7Test::kStateWaitMs);
    // before + 1: plugging in again gives one reading and no more.
    QTRY_COMPARE_WITH_TIMEOUT(readings(), before + 1, KT7Test::kStateWaitMs);
    QTest::qWait(quietMs); // short: nothing may come
    QCOMPARE(readings(), before + 1);
    // The last valid text stays.
    QCOMPARE(m_model->getTemperature(), QStringLiteral("23.46 °C"));
    m_model->deinit();
}

void TestTempMenuViewModel::invalidReadingKeepsTheText()
{
    QVERIFY(start(true, shortPauseMs));
    QSignalSpy texts(m_model.get(), &TempMenuViewModel::temperatureChanged);
    m_model->init(m_rig->context.get());
    QVERIFY(texts.wait(KT7Test::kStateWaitMs));
    QSignalSpy failures(m_rig->services->externalTemperatureSensor(), &Hardware::ExternalTemperatureSensor::temperature);
    // The next read from the dongle fails with EIO.
    m_rig->devices->dongle().failCall(FakeHidraw::Read, EIO);
    QVERIFY(failures.wait(KT7Test::kStateWaitMs));
    // The third argument of the sensor's temperature signal marks the reading as valid; here it is
    // false.
    QCOMPARE(failures.last().at(2).toBool(), false);
    QCOMPARE(m_model->getTemperature(), QStringLiteral("23.46 °C"));
    // The failed reading sent no text change, so the old text stays.
    QCOMPARE(texts.count(), 1);
    m_model->deinit();
}

void TestTempMenuViewModel::leavingStopsTheSeriesAndReentryShowsTheLastText()
{
    QVERIFY(start(true, shortPauseMs));
    QSignalSpy texts(m_model.get(), &TempMenuViewModel::temperatureChanged);
    m_model->init(m_rig->context.get());
    QVERIFY(texts.wait(KT7Test::kStateWaitMs));
    m_model->deinit();
    QTest::qWait(quietMs);
    // The wait lets a reading already under way finish before the count is taken.
    const int afterLeaving = readings();
    QTest::qWait(quietMs); // short: nothing may come
    QCOMPARE(readings(), afterLeaving);

    // Shown again with the text of the last visit, before any new reading.
    m_rig->devices->dongle().setMeasurementReply(FakeHidraw::sensorReply(0x70, 0x00));
    m_model->init(m_rig->context.get());
    // Before the new reading arrives, init shows the text from the previous visit.
    QCOMPARE(m_model->getTemperature(), QStringLiteral("23.46 °C"));
    QVERIFY(texts.wait(KT7Test::kStateWaitMs));
    QVERIFY(m_model->getTemperature() != QStringLiteral("23.46 °C"));
    QVERIFY(m_model->getTemperature().endsWith(QStringLiteral(" °C")));
    m_model->deinit();
}

void TestTempMenuViewModel::withoutSensorShowsDisconnected()
{
    // A context without services has no sensor to ask, so the connected flag stays false.
    KT7Test::StubContext noServices;
    m_model->init(&noServices);
    QVERIFY(!m_model->getTempDonlgeConnected());
    // An invalid reading leaves the text empty; a valid one is shown with two decimals.
    m_model->onTemperatureReceived(23.456, QStringLiteral("°C"), false);
    QCOMPARE(m_model->getTemperature(), QString());
    m_model->onTemperatureReceived(7.5, QStringLiteral("°C"), true);
    QCOMPARE(m_model->getTemperature(), QStringLiteral("7.50 °C"));
    m_model->deinit();
}

QTEST_MAIN(TestTempMenuViewModel)
#include "tst_tempmenuviewmodel.moc"
