/*
 * Tests SensorInterface against a SensorFixture. The fixture combines a fake video device with a
 * simulated sensor chip inside a temporary sysfs root. The fake device logs every kernel call and
 * can fail the nth occurrence of a named call with a chosen errno. The chip holds register values
 * and logs each write. The tests cover init with its links, crop, format, stream, applied settings
 * and error codes, and gain encoding and register operations. They also cover exposure with its 10
 * us tolerance and dropped frames, single and burst capture, black level, flips and test patterns.
 * SensorInterface keeps static state (isInited, isReady, settings), and a fresh fixture per test
 * resets the device. startSensor initialises the sensor and then clears the logs, so a test sees
 * only its own traffic.
 */
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <QtTest>

#include <opencv2/core.hpp>

#include "camera/sensorinterface.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/videodevice/sensorfixture.h"

using Camera::Channel;
using Camera::SensorInterface;
using KT7Test::FakeVideoDevice;
using KT7Test::ProgramLogCapture;
using KT7Test::SensorFixture;

namespace {

// The entity name as a QString, for the fake device's pad, link and control queries.
const QString sensorEntity = QString::fromLatin1(FakeVideoDevice::sensorEntity);
// generateStamp returns this before any init; its crop and 70710 exposure match what init applies.
const char defaultStamp[] = "_Crop(_ofst(16,54)_win(1944X2592))_exp(70710)_BWG(32)_ColG(32,32,32,32,)_Flip(0,0)"
                            "_BLC(1,10)_pfmt(0)_ID(MT9P031)_pfmts(Y8)";

// The exception text of a call, or "" when it returned.
template <typename Call>
QString failure(Call call)
{
    // Only exceptions derived from std::exception are caught; any other type propagates out of the
    // test.
    try {
        call();
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
    return QString();
}

template <typename Call>
bool throwsInvalidArgument(Call call)
{
    // Any exception other than std::invalid_argument is swallowed and counts as false.
    try {
        call();
    } catch (const std::invalid_argument&) {
        return true;
    } catch (...) {
    }
    return false;
}

double mean(const Camera::pixelData_t& pixels)
{
    // The pixel buffer is wrapped as 1944 rows of 2592 bytes without copying, so it must hold at
    // least that many bytes.
    const cv::Mat image(1944, 2592, CV_8UC1, pixels.data);
    return cv::mean(image)[0];
}

} // namespace

class TestSensorInterface : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void initLinksFormatsAndApplies();
    void noSensorInSysfs();
    void identifierRefused_data();
    void identifierRefused();
    void scanKeepsDriverOrder();
    void initFailures_data();
    void initFailures();
    void secondInitIsBusy();
    void disconnectAfterFailedSetUpReleasesStream();

    void gains_data();
    void gains();
    void gainsRefused_data();
    void gainsRefused();
    void globalGainReadsRed();
    void registerOperations();
    void writeRegisterChecksReadBack();

    void exposureOnSensor();
    void exposureRefusedAndClamped();
    void firstShutterWidth_data();
    void firstShutterWidth();
    void exposureTolerance_data();
    void exposureTolerance();
    void exactExposureResetsDelay();

    void captureBeforeInit();
    void defaultStamp();
    void captureFollowsExposureAndGain();
    void captureFailure();
    void burst();
    void burstFailureLeavesNothing();
    void blackLevelFlipsAndTestPattern();

private:
    std::unique_ptr<SensorFixture> m_fixture;
    std::unique_ptr<SensorInterface> m_sensor;

    // These accessors reach into the fixture, so they are valid only between init and cleanup.
    FakeVideoDevice& fake() { return m_fixture->v4l2.fake; }
    KT7Test::SimulatedMt9p031& chip() { return m_fixture->sensor; }
    void startSensor();
};

void TestSensorInterface::init()
{
    m_fixture = std::make_unique<SensorFixture>();
    QVERIFY(m_fixture->isValid());
    m_sensor = std::make_unique<SensorInterface>();
}

void TestSensorInterface::cleanup()
{
    // The sensor goes first, so its teardown still finds the fixture's device.
    m_sensor.reset();
    m_fixture.reset();
}

void TestSensorInterface::startSensor()
{
    // A failing QCOMPARE here returns only from this helper; the calling test is marked failed but
    // goes on.
    QCOMPARE(m_sensor->init(), 0);
    fake().clearCalls();
    chip().clearWrites();
}

void TestSensorInterface::initLinksFormatsAndApplies()
{
    ProgramLogCapture log;
    QCOMPARE(m_sensor->init(), 0);
    QVERIFY(SensorInterface::isInited());
    QVERIFY(SensorInterface::isReady());
    QVERIFY(fake().isStreaming());
    // Sensor pad 0 must be linked to mux pad 4 with the link enabled.
    QVERIFY(fake().linkFlags(sensorEntity, 0, QString::fromLatin1(FakeVideoDevice::muxEntity), 4) & MEDIA_LNK_FL_ENABLED);
    // The crop offset 16, 54 and the 2592 by 1944 format are what the stamp reports as
    // _ofst(16,54)_win(1944X2592).
    QCOMPARE(fake().padCrop(sensorEntity, 0).left, 16);
    QCOMPARE(fake().padCrop(sensorEntity, 0).top, 54);
    QCOMPARE(fake().padFormat(sensorEntity, 0).width, 2592u);
    QCOMPARE(fake().padFormat(sensorEntity, 0).height, 1944u);
    QVERIFY(log.lines("trace").contains(QStringLiteral("CSI [init] Ready!")));
    QVERIFY(log.errors().isEmpty());
    // Applied settings: the global gain, auto black level at its target, the default exposure.
    QCOMPARE(chip().value(0x2B), 32u);
    QCOMPARE(fake().control(sensorEntity, 0x00981902), 1);
    QCOMPARE(fake().control(sensorEntity, 0x00981903), 10);
    // Both the chip and the stored settings are within 10 us of the requested 70710.
    QVERIFY(qAbs(chip().exposureUs() - 70710.0) <= 10.0);
    QVERIFY(qAbs(int(SensorInterface::settings().exposureUs) - 70710) <= 10);
    // Register 0x00 is the chip version row in initFailures; the fake device reports 0x1801 for
    // it.
    QCOMPARE(fake().registers().value(0x00), 0x1801u);
}

void TestSensorInterface::noSensorInSysfs()
{
    // Without the driver folder, no sensor is found and init fails before any kernel call.
    QVERIFY(QDir(m_fixture->v4l2.sysroot.path(QStringLiteral("/sys/bus/i2c/drivers/mt9p031"))).removeRecursively());
    fake().clearCalls();
    QVERIFY(m_sensor->init() != 0);
    QVERIFY(fake().calls().isEmpty());
    QVERIFY(!SensorInterface::isInited());
}

void TestSensorInterface::identifierRefused_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    // "2-48" lacks the four-digit address. Each message text is matched exactly as the code emits
    // it, spelling included.
    QTest::newRow("no bus-address part") << "mt9p031 2-48" << "" << "CSI [checkCam] nonvalid cammera ID";
    QTest::newRow("not in sysfs") << "mt9p031 3-0048" << ""
                                  << "no camera found: /sys/bus/i2c/drivers/mt9p031/3-0048";
    QTest::newRow("zero address") << "mt9p031 2-0000" << "/sys/bus/i2c/drivers/mt9p031/2-0000"
                                  << "CSI [check cam] connot parse the driver ID\tNo such device or address";
}

void TestSensorInterface::identifierRefused()
{
    QFETCH(QString, id);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    // Only rows with a folder create it, so those identifiers pass the sysfs check and fail later.
    if (!folder.isEmpty())
        QVERIFY(m_fixture->v4l2.sysroot.mkpath(folder));
    fake().clearCalls();
    ProgramLogCapture log;
    // init throws this message, logs it once as an error, and makes no kernel call.
    QCOMPARE(failure([&] { m_sensor->init(id.toStdString()); }), message);
    QCOMPARE(log.errors(), QStringList{message});
    QVERIFY(fake().calls().isEmpty());
}

void TestSensorInterface::scanKeepsDriverOrder()
{
    KT7Test::TestSysroot& root = m_fixture->v4l2.sysroot;
    // The "module" folder and the "bind" file are not listed. mt9p031 comes before mt9p006 even
    // though it sorts after it.
    QVERIFY(root.mkpath(QStringLiteral("/sys/bus/i2c/drivers/mt9p006/1-005d")));
    QVERIFY(root.mkpath(QStringLiteral("/sys/bus/i2c/drivers/mt9p031/module")));
    QVERIFY(root.writeFile(QStringLiteral("/sys/bus/i2c/drivers/mt9p031/bind"), QByteArray()));
    const std::vector<std::string> expected{"mt9p031 2-0048", "mt9p006 1-005d"};
    QVERIFY(m_sensor->scanSensors() == expected);
}

void TestSensorInterface::initFailures_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("inited");
    // Failures up to the link setup give 303 and leave the sensor uninitialised. Failures from the
    // crop on give 304 with isInited still true. isReady is false in every case.
    QTest::newRow("media device") << "open" << 1 << 303 << false;
    QTest::newRow("capture node") << "open" << 2 << 303 << false;
    QTest::newRow("links") << "MEDIA_IOC_SETUP_LINK" << 1 << 303 << false;
    QTest::newRow("crop") << "VIDIOC_SUBDEV_S_SELECTION" << 1 << 304 << true;
    QTest::newRow("stream") << "VIDIOC_REQBUFS" << 1 << 304 << true;
    QTest::newRow("chip version") << "VIDIOC_DBG_G_REGISTER" << 1 << 304 << true;
    QTest::newRow("exposure") << "VIDIOC_S_CTRL" << 1 << 304 << true;
}

void TestSensorInterface::initFailures()
{
    QFETCH(QString, call);
    QFETCH(int, occurrence);
    QFETCH(int, code);
    QFETCH(bool, inited);
    fake().failAt(call, occurrence, EIO);
    QCOMPARE(m_sensor->init(), code);
    QCOMPARE(SensorInterface::isInited(), inited);
    QVERIFY(!SensorInterface::isReady());
}

void TestSensorInterface::secondInitIsBusy()
{
    QCOMPARE(m_sensor->init(), 0);
    // A second init while running returns 303 and drops readiness. disconnect closes every
    // descriptor and unmaps every buffer, after which init works again.
    QCOMPARE(m_sensor->init(), 303);
    QVERIFY(!SensorInterface::isReady());
    m_sensor->disconnect();
    QCOMPARE(fake().openDescriptors(), 0);
    QCOMPARE(fake().mappedBuffers(), 0);
    QCOMPARE(m_sensor->init(), 0);
}

void TestSensorInterface::disconnectAfterFailedSetUpReleasesStream()
{
    // The exposure control fails after the stream was set up.
    fake().failAt(QStringLiteral("VIDIOC_S_CTRL"), 1, EIO);
    QCOMPARE(m_sensor->init(), 304);
    // The capture buffers stay mapped after the failed init until disconnect releases them.
    QVERIFY(fake().mappedBuffers() > 0);
    m_sensor->disconnect();
    QCOMPARE(fake().mappedBuffers(), 0);
    QCOMPARE(fake().openDescriptors(), 0);
    QCOMPARE(m_sensor->init(), 0);
}

void TestSensorInterface::gains_data()
{
    QTest::addColumn<int>("gain");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("value");
    // Channel indexes 0 to 4 are global, red, green1, blue and green2, matching the settings array
    // in gains. Gains up to 32 are written unchanged. Above that the encoding changes: 64 and 65
    // both give 0x60, 72 gives 0x160, and 1024 gives 0x7860.
    QTest::newRow("8 global") << 8 << 0 << 0x35 << 8;
    QTest::newRow("32 red") << 32 << 1 << 0x2D << 32;
    QTest::newRow("33 green1") << 33 << 2 << 0x2B << 0x50;
    QTest::newRow("64 blue") << 64 << 3 << 0x2C << 0x60;
    QTest::newRow("65 green2") << 65 << 4 << 0x2E << 0x60;
    QTest::newRow("72 red") << 72 << 1 << 0x2D << 0x160;
    QTest::newRow("1024 green1") << 1024 << 2 << 0x2B << 0x7860;
}

void TestSensorInterface::gains()
{
    QFETCH(int, gain);
    QFETCH(int, channel);
    QFETCH(int, reg);
    QFETCH(int, value);
    startSensor();
    m_sensor->setChannelGain(static_cast<unsigned short>(gain), static_cast<Channel>(channel));
    // The chip logs writes as lowercase, unpadded hex, such as "0x2d = 0x20".
    const QString written = QStringLiteral("0x%1 = 0x%2").arg(reg, 0, 16).arg(value, 0, 16);
    QCOMPARE(chip().writes(), QStringList{written});
    QCOMPARE(int(chip().value(static_cast<uint64_t>(reg))), value);
    const Camera::frameSettings settings = SensorInterface::settings();
    const uint16_t fields[] = {settings.gainGlobal, settings.gainRed, settings.gainGreen1, settings.gainBlue,
                               settings.gainGreen2};
    QCOMPARE(int(fields[channel]), value);
}

void TestSensorInterface::gainsRefused_data()
{
    QTest::addColumn<int>("gain");
    // 7 and 1025 lie just outside the accepted range of 8 to 1024.
    QTest::newRow("7") << 7;
    QTest::newRow("1025") << 1025;
}

void TestSensorInterface::gainsRefused()
{
    QFETCH(int, gain);
    startSensor();
    QVERIFY(throwsInvalidArgument([&] { m_sensor->setChannelGain(static_cast<unsigned short>(gain), Camera::red); }));
    QCOMPARE(failure([&] { m_sensor->setChannelGain(static_cast<unsigned short>(gain), Camera::red); }),
             QStringLiteral("CSI [set_gain] Gain value is out of range"));
    // A refused gain makes no kernel call.
    QVERIFY(fake().calls().isEmpty());
}

void TestSensorInterface::globalGainReadsRed()
{
    startSensor();
    chip().setValue(0x2D, 0x160);
    // The global gain is read through one 2-byte register read of red 0x2D at bus address 0x48,
    // and the value is cached in settings.gainGlobal.
    QCOMPARE(int(m_sensor->readChannelGain(Camera::global)), 0x160);
    QCOMPARE(fake().lines(QStringLiteral("VIDIOC_DBG_G_REGISTER")), QStringList{"VIDIOC_DBG_G_REGISTER 0x48 reg 0x2d size 2"});
    QCOMPARE(int(SensorInterface::settings().gainGlobal), 0x160);
    // An unknown channel reads as 0.
    QCOMPARE(int(m_sensor->readChannelGain(static_cast<Channel>(5))), 0);
}

void TestSensorInterface::registerOperations()
{
    startSensor();
    Camera::camReg global{0x35, 0x20};
    // Op 0 on the global gain register 0x35 throws. Op 2 on it sets the value to 0 without any
    // kernel call.
    QVERIFY(throwsInvalidArgument([&] { SensorInterface::syncSensorReg(global, 0); }));
    QCOMPARE(failure([&] { SensorInterface::syncSensorReg(global, 0); }),
             QStringLiteral("CSI [SyncReg] Global Gain is write Only"));
    SensorInterface::syncSensorReg(global, 2);
    QCOMPARE(int(global.value), 0);
    QVERIFY(fake().calls().isEmpty());

    chip().setValue(0xA1, 0x0F0F);
    Camera::camReg reg{0xA1, 0x00FF};
    // Ops 2, 3 and 4 combine the chip value with the given one and write nothing back: 0x0F0F &
    // 0x00FF = 0x000F, 0x0F0F | 0x00F0 = 0x0FFF, 0x0F0F ^ 0x0FFF = 0x00F0.
    SensorInterface::syncSensorReg(reg, 2);
    QCOMPARE(int(reg.value), 0x000F);
    reg.value = 0x00F0;
    SensorInterface::syncSensorReg(reg, 3);
    QCOMPARE(int(reg.value), 0x0FFF);
    SensorInterface::syncSensorReg(reg, 4);
    QCOMPARE(int(reg.value), 0x00F0);
    QVERIFY(chip().writes().isEmpty());
    QCOMPARE(chip().value(0xA1), 0x0F0Fu);
    QCOMPARE(failure([&] { SensorInterface::syncSensorReg(reg, 5); }),
             QStringLiteral("CSI [SyncReg] not valid op on cam_reg"));
}

void TestSensorInterface::writeRegisterChecksReadBack()
{
    startSensor();
    m_sensor->writeSensorRegister(Camera::camReg{0xA4, 7});
    QCOMPARE(chip().value(0xA4), 7u);
    // After its first write, resetSensor sets 0x0D to 1 and then back to 0.
    QCOMPARE(failure([&] { m_sensor->resetSensor(); }), QString());
    QCOMPARE(chip().writes().mid(1), (QStringList{"0xd = 0x1", "0xd = 0x0"}));
    // The chip version does not take writes.
    QVERIFY(failure([&] { m_sensor->writeSensorRegister(Camera::camReg{0x00, 7}); })
                .startsWith(QStringLiteral("CSI [SyncReg] reg write error\t")));
    fake().clearCalls();
    fake().failAt(QStringLiteral("VIDIOC_DBG_S_REGISTER"), 1, EIO);
    QCOMPARE(failure([&] { m_sensor->resetSensor(); }),
             QStringLiteral("sensor frame resetCSI [SyncReg] reg write error\tInput/output error"));
}

void TestSensorInterface::exposureOnSensor()
{
    startSensor();
    // 30000 us sets delay register 0x0C to 0x5e0 and sends two exposure controls, the last with a
    // shutter width of 465 rows.
    m_sensor->setExposureTime(30000);
    QVERIFY(chip().writes().contains(QStringLiteral("0xc = 0x5e0")));
    const QStringList controls = fake().lines(QStringLiteral("VIDIOC_S_CTRL"));
    QCOMPARE(controls.size(), 2);
    QCOMPARE(controls.last(), QStringLiteral("VIDIOC_S_CTRL 0x980911 = 465"));
    QCOMPARE(chip().shutterWidth(), 465u);
    QVERIFY(qAbs(chip().exposureUs() - 30000.0) <= 10.0);
    const unsigned applied = SensorInterface::settings().exposureUs;
    QVERIFY(applied >= 29990 && applied <= 30010);
    // getExposureTime returns the applied value in settings, not the request.
    QCOMPARE(m_sensor->getExposureTime(), applied);
    // The frames in flight with the old time are dropped.
    const QStringList names = fake().names();
    const int lastControl = names.lastIndexOf(QStringLiteral("VIDIOC_S_CTRL"));
    // Three frames are dequeued after the last exposure control.
    QCOMPARE(names.mid(lastControl).count(QStringLiteral("VIDIOC_DQBUF")), 3);
}

void TestSensorInterface::exposureRefusedAndClamped()
{
    startSensor();
    // 31 and 10000001 are one step outside 32 to 10000000.
    for (unsigned us : {31u, 10000001u}) {
        QVERIFY(throwsInvalidArgument([&] { m_sensor->setExposureTime(us); }));
        QCOMPARE(failure([&] { m_sensor->setExposureTime(us); }), QStringLiteral("Exposure time out o range"));
    }
    QVERIFY(fake().lines(QStringLiteral("VIDIOC_S_CTRL")).isEmpty());
    unsigned low = 31;
    // Unlike setExposureTime, this call clamps the request in place: 31 becomes 32 and 10000001
    // becomes 10000000.
    m_sensor->syncExposureTime(low, true);
    QCOMPARE(low, 32u);
    unsigned high = 10000001;
    m_sensor->syncExposureTime(high, true);
    QCOMPARE(high, 10000000u);
}

void TestSensorInterface::firstShutterWidth_data()
{
    QTest::addColumn<unsigned>("us");
    QTest::addColumn<int>("width");
    // The row name gives the computed width; a computed 0 still sends a width of 1.
    QTest::newRow("computed 0") << 32u << 1;
    QTest::newRow("computed 1") << 100u << 1;
    QTest::newRow("computed 2") << 140u << 2;
}

void TestSensorInterface::firstShutterWidth()
{
    QFETCH(unsigned, us);
    QFETCH(int, width);
    startSensor();
    unsigned request = us;
    m_sensor->syncExposureTime(request, true);
    const QStringList controls = fake().lines(QStringLiteral("VIDIOC_S_CTRL"));
    QCOMPARE(controls.first(), QStringLiteral("VIDIOC_S_CTRL 0x980911 = %1").arg(width));
    // The fine tuning takes one row more, with the shorter delay limit at two rows.
    QCOMPARE(controls.last(), QStringLiteral("VIDIOC_S_CTRL 0x980911 = %1").arg(width + 1));
    if (width + 1 == 2)
        QVERIFY(chip().value(0x0C) <= 1232u);
}

void TestSensorInterface::exposureTolerance_data()
{
    QTest::addColumn<unsigned>("us");
    QTest::addColumn<unsigned>("applied");
    // A wide row (horizontal blanking 1000) leaves the fine tuning short of some requests.
    QTest::newRow("10 us off") << 40081u << 40091u;
    QTest::newRow("11 us off") << 40080u << 40091u;
}

void TestSensorInterface::exposureTolerance()
{
    QFETCH(unsigned, us);
    QFETCH(unsigned, applied);
    startSensor();
    // Register 0x05 holds the horizontal blanking of 1000 from the comment above.
    chip().setValue(0x05, 1000);
    const unsigned before = SensorInterface::settings().exposureUs;
    const QString message = failure([&] { m_sensor->setExposureTime(us); });
    // applied is never below us here, so this unsigned difference is 10 (accepted) or 11
    // (refused).
    if (applied - us <= 10) {
        QCOMPARE(message, QString());
        QCOMPARE(SensorInterface::settings().exposureUs, applied);
    } else {
        QCOMPARE(message, QStringLiteral("CSI [set_exp] Tolorance is violated val: %1 ns\tapplied val: %2 ns"
                                         "\tTolorance:10 ns")
                              .arg(us)
                              .arg(applied));
        // A refused request leaves settings at the previous exposure.
        QCOMPARE(SensorInterface::settings().exposureUs, before);
    }
    // The chip keeps the applied exposure even when the request is refused.
    QVERIFY(qAbs(chip().exposureUs() - applied) < 1.0);
}

void TestSensorInterface::exactExposureResetsDelay()
{
    startSensor();
    // With this blanking a width of 10 rows gives exactly 641 us at the shortest delay.
    chip().setValue(0x05, 455);
    m_sensor->setExposureTime(30000);
    // 30000 us leaves a non-zero delay; the exact 641 us then returns the delay to 0 with a width
    // of 10.
    QVERIFY(chip().value(0x0C) > 0);
    m_sensor->setExposureTime(641);
    QCOMPARE(chip().value(0x0C), 0u);
    QCOMPARE(chip().shutterWidth(), 10u);
    QCOMPARE(SensorInterface::settings().exposureUs, 641u);
}

void TestSensorInterface::captureBeforeInit()
{
    QCOMPARE(failure([&] { m_sensor->capture(); }), QStringLiteral("CSI [capture] camera is not inited!"));
    Camera::pixelData_t* frames = nullptr;
    QCOMPARE(failure([&] { m_sensor->capture(&frames, 2); }),
             QStringLiteral("CSI [capture]  camera device is nopt inited yet!"));
    // The failed burst leaves the output pointer null.
    QVERIFY(!frames);
    QCOMPARE(failure([&] { m_sensor->dropFrames(1); }), QStringLiteral("CSI [drop] device is not inited"));
}

void TestSensorInterface::defaultStamp()
{
    // The :: selects the global stamp array, not the slot of the same name.
    QCOMPARE(QString::fromStdString(m_sensor->generateStamp()), QString::fromLatin1(::defaultStamp));
}

void TestSensorInterface::captureFollowsExposureAndGain()
{
    startSensor();
    m_sensor->setExposureTime(30000);
    Camera::Frame frame = m_sensor->capture();
    // At 8 bits per pixel, the length in bytes equals the pixel count.
    QCOMPARE(frame.pixels->length, size_t(2592 * 1944));
    QCOMPARE(frame.pixels->pixelCount, size_t(2592 * 1944));
    QCOMPARE(frame.error, 0);
    QVERIFY(QString::fromStdString(frame.stamp).startsWith(QStringLiteral("_Crop(_ofst(16,54)_win(1944X2592))_exp(300")));
    // Brightness scales linearly: 30000 us gives a mean of about 100, and halving the time gives
    // 50. Doubling the gain from 32 to 64 restores 100, and 90000 us at gain 64 clips at 255.
    QVERIFY(qAbs(mean(*frame.pixels) - 100.0) < 1.0);

    m_sensor->setExposureTime(15000);
    frame = m_sensor->capture();
    QVERIFY(qAbs(mean(*frame.pixels) - 50.0) < 1.0);

    m_sensor->setChannelGain(64, Camera::global);
    frame = m_sensor->capture();
    QVERIFY(qAbs(mean(*frame.pixels) - 100.0) < 1.0);
    // Saturated, not wrapped.
    m_sensor->setExposureTime(90000);
    frame = m_sensor->capture();
    QCOMPARE(mean(*frame.pixels), 255.0);
}

void TestSensorInterface::captureFailure()
{
    startSensor();
    // Failing the third dequeue aborts the capture, and the message is logged exactly once.
    fake().failAt(QStringLiteral("VIDIOC_DQBUF"), 3, EPERM);
    ProgramLogCapture log;
    const QString message = QStringLiteral("CSI [capture]  failed to capture \t error code:Operation not permitted");
    QCOMPARE(failure([&] { m_sensor->capture(); }), message);
    QCOMPARE(log.errors(), QStringList{message});
}

void TestSensorInterface::burst()
{
    startSensor();
    Camera::pixelData_t* frames = nullptr;
    // The burst returns 2 frames; the caller owns both the array and each data buffer and releases
    // them with std::free.
    QCOMPARE(m_sensor->capture(&frames, 5, 2), 2u);
    QVERIFY(frames);
    // At most dropFrameCount frames go before the burst.
    QCOMPARE(fake().names().count(QStringLiteral("VIDIOC_DQBUF")), 3 + 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(frames[i].pixelCount, size_t(2592 * 1944));
        QCOMPARE(frames[i].length, size_t(2592 * 1944));
        std::free(frames[i].data);
    }
    std::free(frames);
}

void TestSensorInterface::burstFailureLeavesNothing()
{
    startSensor();
    // The fifth dequeue is the second of the three burst frames. None of the frames are handed
    // out.
    fake().failAt(QStringLiteral("VIDIOC_DQBUF"), 5, EPERM);
    Camera::pixelData_t* frames = nullptr;
    QCOMPARE(failure([&] { m_sensor->capture(&frames, 3); }), QStringLiteral("capture error\tOperation not permitted"));
    QVERIFY(!frames);
}

void TestSensorInterface::blackLevelFlipsAndTestPattern()
{
    startSensor();
    // The manual black level of 12 sets 0x60 to 32, 0x4B to 12 and bit 0x40 of 0x20. The stamp's
    // _BLC changes from the default (1,10) to (0,12).
    m_sensor->setManualBLC(12);
    QCOMPARE(chip().value(0x60), 32u);
    QCOMPARE(chip().value(0x4B), 12u);
    QCOMPARE(chip().value(0x20) & 0x40, 0x40u);
    QVERIFY(QString::fromStdString(m_sensor->generateStamp()).contains(QStringLiteral("_BLC(0,12)")));
    m_sensor->setHFlip(true);
    m_sensor->setVFlip(true);
    // Each flip sets one of the top two bits of 0x20.
    QCOMPARE(chip().value(0x20) & 0xC000, 0xC000u);
    QVERIFY(QString::fromStdString(m_sensor->generateStamp()).contains(QStringLiteral("_Flip(1,1)")));

    chip().clearWrites();
    m_sensor->setTestPattern(3, Camera::testPatternLevels{1, 2, 3, 4});
    // The mode goes to 0xA0 first; the levels follow in the order 0xA3, 0xA2, 0xA1, 0xA4.
    QCOMPARE(chip().writes(), (QStringList{"0xa0 = 0x3", "0xa3 = 0x3", "0xa2 = 0x2", "0xa1 = 0x1", "0xa4 = 0x4"}));
    m_sensor->disableTestPattern();
    QCOMPARE(fake().control(sensorEntity, V4L2_CID_TEST_PATTERN), 0);
    // Re-applied settings keep the manual black level and the flips.
    QCOMPARE(fake().control(sensorEntity, V4L2_CID_HFLIP), 1);
    // The black level control holds the manual level 12.
    QCOMPARE(fake().control(sensorEntity, 0x00981905), 12);

    Camera::colorRegs offsets;
    m_sensor->getOffsetsBLC(offsets);
    // Offset entry 2 reads register 0x63, whose value is 32.
    QCOMPARE(int(offsets.regs[2].address), 0x63);
    QCOMPARE(int(offsets.regs[2].value), 32);
}

QTEST_GUILESS_MAIN(TestSensorInterface)
#include "tst_sensorinterface.moc"
