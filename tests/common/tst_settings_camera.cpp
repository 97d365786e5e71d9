/*
 * Checks how SettingsCamera loads the [Camera] section of an ini file, what its getters return and
 * what it writes back. Each test writes a TempIniFile, builds a SettingsCamera on its path, then
 * compares getters, file keys and the debug and error lines seen by ProgramLogCapture. Integration
 * times have two layers: temporary tmpTime keys hold the value in use, and IntegrationTime keys
 * hold the permanent value that finalize writes; a colour is dirty while the two differ.
 * TestSysroot checks that the dummy folder is resolved under a sysroot, and RefusedWrites makes
 * file writes fail. The last test goes through HardwareSettings to see how a number that does not
 * parse becomes a load error.
 */
#include <stdexcept>

#include <QtTest>

#include "common/hardwaresettings.h"
#include "common/settings_camera.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/refusedwrites.h"
#include "tests/support/tempinifile.h"
#include "tests/support/testsysroot.h"

namespace {

// A colour that the by-colour accessors do not handle, used to reach their unknown-colour branch;
// the error lines show it as the number 3.
const Global::Color kNoPlainColor = Global::Green2;

// The three permanent time keys; 28 bytes fit the longest, "Camera/IntegrationTimeGreen" (27
// characters), plus its terminator. Tests loop over them to check that none or all were written.
const char kTimeKeys[3][28] = {"Camera/IntegrationTimeRed", "Camera/IntegrationTimeGreen",
                               "Camera/IntegrationTimeBlue"};

} // namespace

// QtTest runs the private slots in declaration order, and each slot ending in _data supplies the
// rows for the slot of the same name.
class TestSettingsCamera : public QObject
{
    Q_OBJECT
private slots:
    void defaultsWithoutCameraSection();
    void firstFinalizeWritesMiddleOfWindow();
    void conversions_data();
    void conversions();
    void middleOfPreferredWindow_data();
    void middleOfPreferredWindow();
    void storedTimeAtMiddleIsClean();
    void allowedWindowEdges_data();
    void allowedWindowEdges();
    void permanentAndTemporaryTimes();
    void byColor();
    void unknownColor();
    void finalizeOutsideAllowedWindow();
    void dummyFolderUnderSysroot();
    void writtenSettings();
    void pixelClockStaysInMemory();
    void failedWritesAreReported();
    void windowTypoTakesDefault_data();
    void windowTypoTakesDefault();
};

// With a sysroot active and no [Camera] section, every value comes from its default, and the
// default dummy folder is expected under the sysroot path.
void TestSettingsCamera::defaultsWithoutCameraSection()
{
    const KT7Test::TestSysroot root;
    QVERIFY(root.isValid());
    const KT7Test::TempIniFile file(QStringLiteral("kt7_hardware.ini"));
    QVERIFY(file.write("[Other]\nkey=1\n"));
    const SettingsCamera camera(file.path());

    QCOMPARE(camera.minAllowedIntegrationTime(), 32u);
    QCOMPARE(camera.maxAllowedIntegrationTime(), 100000u);
    QCOMPARE(camera.preferredLowerIntegrationTime(), 20000u);
    QCOMPARE(camera.preferredUpperIntegrationTime(), 40000u);
    // 30000 is the middle of the default preferred window, (20000 + 40000) / 2.
    QCOMPARE(camera.integrationTimeRed(), 30000u);
    QCOMPARE(camera.integrationTimeGreen(), 30000u);
    QCOMPARE(camera.integrationTimeBlue(), 30000u);
    // Stored times are 45000, so every colour starts dirty.
    QVERIFY(camera.isDirtyRed());
    QVERIFY(camera.isDirtyGreen());
    QVERIFY(camera.isDirtyBlue());
    QVERIFY(camera.isDirty());
    QCOMPARE(int(camera.imageDepth()), 8);
    QCOMPARE(camera.thresholdMaxDarkPixelValue(), 9);
    QCOMPARE(camera.pixelClock(), static_cast<unsigned short>(54));
    QVERIFY(!camera.debugEnabled());
    QVERIFY(!camera.dummyCameraInterfaceEnabled());
    QCOMPARE(camera.dummyImageFolder(), root.path(QStringLiteral("/media/sdcard/kt/dummy_image_folder")));
    QCOMPARE(camera.imageWidth(), 2592);
    QCOMPARE(camera.imageHeight(), 1944);

    // Loading alone writes the tmpTime keys but none of the permanent keys, and the other section
    // survives, so the write does not replace the whole file.
    QCOMPARE(file.value("Camera/tmpTimeRed").toUInt(), 30000u);
    QCOMPARE(file.value("Camera/tmpTimeGreen").toUInt(), 30000u);
    QCOMPARE(file.value("Camera/tmpTimeBlue").toUInt(), 30000u);
    for (const char* key : kTimeKeys)
        QVERIFY(!file.contains(key));
    QCOMPARE(file.value("Other/key").toInt(), 1);
}

// On an empty file, finalize copies the middle, 30000, into every permanent key, and then no
// colour differs from what is stored.
void TestSettingsCamera::firstFinalizeWritesMiddleOfWindow()
{
    const KT7Test::TempIniFile file;
    SettingsCamera camera(file.path());
    QVERIFY(camera.finalize());
    for (const char* key : kTimeKeys)
        QCOMPARE(file.value(key).toUInt(), 30000u);
    QVERIFY(!camera.isDirty());
}

// Rows give the file content and the expected values; 8, 9 and 54 are the defaults for depth,
// threshold and pixel clock, and an empty folder means the folder is not compared.
void TestSettingsCamera::conversions_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("imageDepth");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<uint>("pixelClock");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<bool>("dummy");
    QTest::addColumn<QString>("folder");

    QTest::newRow("plain values")
        << QByteArray("[Camera]\nImageDepth=12\nThresholdMaxDarkPixelValue=15\nPixelClock=96\n"
                      "DebugEnabled=true\nDummyCameraInterfaceEnabled=1\nDummyImageFolder=/data/images\n")
        << 12 << 15 << 96u << true << true << "/data/images";
    // Image depth keeps the low 8 bits as a signed value, the pixel clock the low 16 bits.
    QTest::newRow("truncated")
        << QByteArray("[Camera]\nImageDepth=264\nPixelClock=65590\n") << 8 << 9 << 54u << false << false
        << "";
    // Worked numbers: 264 keeps 264 - 256 = 8 and 65590 keeps 65590 - 65536 = 54, so the truncated
    // row equals the defaults; 200 read as a signed 8-bit value is 200 - 256 = -56.
    QTest::newRow("depth wraps negative") << QByteArray("[Camera]\nImageDepth=200\n") << -56 << 9 << 54u
                                          << false << false << "";
    // Loaded as the owner does after the load error (see windowTypoTakesDefault).
    QTest::newRow("text is no number: defaults")
        << QByteArray("[Camera]\nImageDepth=deep\nThresholdMaxDarkPixelValue=x\nPixelClock=fast\n"
                      "DebugEnabled=false\nDummyCameraInterfaceEnabled=0\n")
        << 8 << 9 << 54u << false << false << "";
    // "yes" counts as on, while "FALSE" counts as off just as "false" and "0" do in the row above.
    QTest::newRow("any other switch text is on")
        << QByteArray("[Camera]\nDebugEnabled=yes\nDummyCameraInterfaceEnabled=FALSE\n") << 8 << 9 << 54u
        << true << false << "";
}

// UseDefault makes a value that does not parse fall back to its default instead of throwing, which
// the "text is no number" row relies on.
void TestSettingsCamera::conversions()
{
    QFETCH(QByteArray, content);
    QFETCH(int, imageDepth);
    QFETCH(int, threshold);
    QFETCH(uint, pixelClock);
    QFETCH(bool, debug);
    QFETCH(bool, dummy);
    QFETCH(QString, folder);

    const KT7Test::TempIniFile file;
    QVERIFY(file.write(content));
    const SettingsCamera camera(file.path(), SettingsCamera::OnBadValue::UseDefault);
    QCOMPARE(int(camera.imageDepth()), imageDepth);
    QCOMPARE(camera.thresholdMaxDarkPixelValue(), threshold);
    QCOMPARE(uint(camera.pixelClock()), pixelClock);
    QCOMPARE(camera.debugEnabled(), debug);
    QCOMPARE(camera.dummyCameraInterfaceEnabled(), dummy);
    // Rows without a folder leave it at its default, which this test does not pin down.
    if (!folder.isEmpty())
        QCOMPARE(camera.dummyImageFolder(), folder);
}

// The middle is the integer half of lower plus upper: 60001 / 2 = 30000, 3 / 2 = 1. In the last
// row the sum exceeds 4294967295, the largest 32-bit unsigned value, yet the expected middle is
// 4000000001, so the computation must not overflow.
void TestSettingsCamera::middleOfPreferredWindow_data()
{
    QTest::addColumn<uint>("lower");
    QTest::addColumn<uint>("upper");
    QTest::addColumn<uint>("middle");

    QTest::newRow("defaults") << 20000u << 40000u << 30000u;
    QTest::newRow("rounded down") << 20001u << 40000u << 30000u;
    QTest::newRow("odd sum") << 1u << 2u << 1u;
    // The order of the limits is not checked.
    QTest::newRow("swapped") << 40000u << 20000u << 30000u;
    QTest::newRow("large limits do not wrap") << 4000000000u << 4000000002u << 4000000001u;
}

void TestSettingsCamera::middleOfPreferredWindow()
{
    QFETCH(uint, lower);
    QFETCH(uint, upper);
    QFETCH(uint, middle);

    const KT7Test::TempIniFile file;
    QVERIFY(file.write(QStringLiteral("[Camera]\nPreferredLowerIntegrationTime=%1\n"
                                      "PreferredUpperIntegrationTime=%2\n")
                           .arg(lower)
                           .arg(upper)
                           .toLatin1()));
    // The capture starts before construction, so it sees exactly the two debug lines that loading
    // emits: the window first, then the three temporary times.
    const KT7Test::ProgramLogCapture log;
    const SettingsCamera camera(file.path());
    QCOMPARE(camera.preferredLowerIntegrationTime(), lower);
    QCOMPARE(camera.preferredUpperIntegrationTime(), upper);
    QCOMPARE(camera.integrationTimeRed(), middle);
    QCOMPARE(camera.integrationTimeGreen(), middle);
    QCOMPARE(camera.integrationTimeBlue(), middle);
    QCOMPARE(file.value("Camera/tmpTimeGreen").toUInt(), middle);

    const QStringList debug = log.lines("debug");
    QCOMPARE(debug.size(), 2);
    QCOMPARE(debug.at(0), QStringLiteral("SettingsCamera::reloadParameters  m_preferredLowerIntegrationTime=%1"
                                         " m_preferredUpperIntegrationTime=%2")
                              .arg(lower)
                              .arg(upper));
    QCOMPARE(debug.at(1), QStringLiteral("SettingsCamera::reloadParameters  m_tmpTimeRed=%1 m_tmpTimeGreen=%1"
                                         " m_tmpTimeBlue=%1")
                              .arg(middle));
}

// Red is stored at the middle, so it is clean; green is stored at 12345 and blue is missing, so
// both differ from 30000 and are dirty.
void TestSettingsCamera::storedTimeAtMiddleIsClean()
{
    const KT7Test::TempIniFile file;
    QVERIFY(file.write("[Camera]\nIntegrationTimeRed=30000\nIntegrationTimeGreen=12345\n"));
    SettingsCamera camera(file.path());
    QVERIFY(!camera.isDirtyRed());
    QVERIFY(camera.isDirtyGreen());
    QVERIFY(camera.finalize());
    // Red was not written again; green and blue got the middle.
    QCOMPARE(file.value("Camera/IntegrationTimeGreen").toUInt(), 30000u);
    QCOMPARE(file.value("Camera/IntegrationTimeBlue").toUInt(), 30000u);
    QVERIFY(file.content().contains("IntegrationTimeRed=30000"));
}

// Both edges of the allowed window, 32 and 100000, are inclusive; one step outside and zero are
// refused.
void TestSettingsCamera::allowedWindowEdges_data()
{
    QTest::addColumn<uint>("time");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("below minimum") << 31u << false;
    QTest::newRow("minimum") << 32u << true;
    QTest::newRow("maximum") << 100000u << true;
    QTest::newRow("above maximum") << 100001u << false;
    QTest::newRow("zero") << 0u << false;
}

// The capture starts after construction, so only the setter's error is counted. A refused time
// leaves both the value in use and its tmp key at the middle, 30000.
void TestSettingsCamera::allowedWindowEdges()
{
    QFETCH(uint, time);
    QFETCH(bool, accepted);

    const KT7Test::TempIniFile file;
    SettingsCamera camera(file.path());
    const KT7Test::ProgramLogCapture log;
    QCOMPARE(camera.setIntegrationTimeGreen(time, false), accepted);
    QCOMPARE(camera.integrationTimeGreen(), accepted ? time : 30000u);
    QCOMPARE(file.value("Camera/tmpTimeGreen").toUInt(), accepted ? time : 30000u);
    const QStringList expected =
        accepted ? QStringList()
                 : QStringList{QStringLiteral("setIntegrationTimeGreen: Integration time %1 not within the range 32 - 100000!")
                                   .arg(time)};
    QCOMPARE(log.errors(), expected);

    // The permanent form applies the same window.
    QCOMPARE(camera.setIntegrationTimeBlue(time, true), accepted);
    QCOMPARE(file.contains("Camera/IntegrationTimeBlue"), accepted);
}

// A permanent set writes only the IntegrationTime key; the time in use stays 30000, so red is
// dirty until a temporary set of the same 25000 makes the two equal. Each colour is finalized on
// its own, which is why green has no permanent key until finalizeGreen.
void TestSettingsCamera::permanentAndTemporaryTimes()
{
    const KT7Test::TempIniFile file;
    SettingsCamera camera(file.path());

    QVERIFY(camera.setIntegrationTimeRed(25000, true));
    QCOMPARE(file.value("Camera/IntegrationTimeRed").toUInt(), 25000u);
    QCOMPARE(camera.integrationTimeRed(), 30000u);
    QVERIFY(camera.isDirtyRed());

    QVERIFY(camera.setIntegrationTimeRed(25000, false));
    QVERIFY(!camera.isDirtyRed());
    QCOMPARE(file.value("Camera/tmpTimeRed").toUInt(), 25000u);

    QVERIFY(camera.setIntegrationTimeRed(26000, false));
    QVERIFY(camera.finalizeRed());
    QCOMPARE(file.value("Camera/IntegrationTimeRed").toUInt(), 26000u);
    QVERIFY(!file.contains("Camera/IntegrationTimeGreen"));
    QVERIFY(camera.finalizeGreen());
    QVERIFY(camera.finalizeBlue());
    QCOMPARE(file.value("Camera/IntegrationTimeGreen").toUInt(), 30000u);
    QVERIFY(!camera.isDirty());
}

// Setting by colour takes the temporary form: the tmp key is written and the permanent key is not.
// The refusal is logged under the per-colour setter's name, so the by-colour call reaches that
// setter.
void TestSettingsCamera::byColor()
{
    const KT7Test::TempIniFile file;
    SettingsCamera camera(file.path());

    QVERIFY(camera.setIntegrationTimeByColor(5000, Global::Blue));
    QCOMPARE(camera.integrationTimeByColor(Global::Blue), 5000u);
    QCOMPARE(camera.integrationTimeBlue(), 5000u);
    QCOMPARE(file.value("Camera/tmpTimeBlue").toUInt(), 5000u);
    QVERIFY(!file.contains("Camera/IntegrationTimeBlue"));
    QCOMPARE(camera.integrationTimeByColor(Global::Red), 30000u);

    const KT7Test::ProgramLogCapture log;
    QVERIFY(!camera.setIntegrationTimeByColor(20, Global::Red));
    QCOMPARE(log.errors(),
             QStringList{QStringLiteral("setIntegrationTimeRed: Integration time 20 not within the range 32 - 100000!")});
}

// The capture is not const because it is cleared between the setter and getter checks.
void TestSettingsCamera::unknownColor()
{
    const KT7Test::TempIniFile file;
    SettingsCamera camera(file.path());
    KT7Test::ProgramLogCapture log;

    QVERIFY(!camera.setIntegrationTimeByColor(5000, kNoPlainColor));
    QCOMPARE(log.errors(), QStringList{QStringLiteral("setIntegrationTimeByColor: Unknown color 3!")});

    log.clear();
    QString thrown;
    try {
        // The getter has no value to return for this colour, so it logs an error and throws
        // std::runtime_error instead.
        camera.integrationTimeByColor(kNoPlainColor);
    } catch (const std::runtime_error& error) {
        thrown = QString::fromStdString(error.what());
    }
    QCOMPARE(thrown, QStringLiteral("getIntegrationTimeByColor: Unknown color!"));
    QCOMPARE(log.errors(), QStringList{QStringLiteral("integrationTimeByColor: Unknown color 3!")});
}

// MaxAllowedIntegrationTime lowers the top of the allowed window while the preferred window keeps
// its defaults.
void TestSettingsCamera::finalizeOutsideAllowedWindow()
{
    const KT7Test::TempIniFile file;
    // The middle, 30000, lies above the allowed maximum.
    QVERIFY(file.write("[Camera]\nMaxAllowedIntegrationTime=25000\n"));
    SettingsCamera camera(file.path());
    const KT7Test::ProgramLogCapture log;

    // Refused and logged per colour; the caller learns that nothing was made permanent.
    QVERIFY(!camera.finalize());
    // One error per colour, in the order red, green, blue; the first and third are checked by
    // their setter names.
    QCOMPARE(log.errors().size(), 3);
    QCOMPARE(log.errors().at(0),
             QStringLiteral("setIntegrationTimeRed: Integration time 30000 not within the range 32 - 25000!"));
    QVERIFY(log.errors().at(2).startsWith(QStringLiteral("setIntegrationTimeBlue:")));
    for (const char* key : kTimeKeys)
        QVERIFY(!file.contains(key));
    QVERIFY(camera.isDirty());
    QVERIFY(!camera.finalizeGreen());

    // A time inside the window is still made permanent by the same call.
    QVERIFY(camera.setIntegrationTimeRed(20000, false));
    // finalize still returns false because green and blue are refused, even though red's 20000 is
    // written and red becomes clean.
    QVERIFY(!camera.finalize());
    QCOMPARE(file.value("Camera/IntegrationTimeRed").toUInt(), 20000u);
    QVERIFY(!camera.isDirtyRed());
    QVERIFY(camera.isDirtyGreen());
}

// A folder read from the file is placed under the sysroot, while one set through the setter is
// returned exactly as given.
void TestSettingsCamera::dummyFolderUnderSysroot()
{
    const KT7Test::TestSysroot root;
    QVERIFY(root.isValid());
    const KT7Test::TempIniFile file;
    QVERIFY(file.write("[Camera]\nDummyImageFolder=/media/sdcard/replay\n"));
    SettingsCamera camera(file.path());
    QCOMPARE(camera.dummyImageFolder(), root.path(QStringLiteral("/media/sdcard/replay")));

    // The file keeps the path as given; a relative folder stays relative.
    QVERIFY(camera.setDummyImageFolder(QStringLiteral("images")));
    QCOMPARE(camera.dummyImageFolder(), QStringLiteral("images"));
    QCOMPARE(file.value("Camera/DummyImageFolder").toString(), QStringLiteral("images"));
}

// Each of these setters writes its key at once, so a second object on the same file reads the new
// values.
void TestSettingsCamera::writtenSettings()
{
    const KT7Test::TempIniFile file;
    SettingsCamera camera(file.path());

    QVERIFY(camera.setThresholdMaxDarkPixelValue(17));
    QVERIFY(camera.setDummyCameraInterfaceEnabled(true));
    QVERIFY(camera.setDummyImageFolder(QStringLiteral("/tmp/replay")));
    QCOMPARE(camera.thresholdMaxDarkPixelValue(), 17);
    QVERIFY(camera.dummyCameraInterfaceEnabled());
    QCOMPARE(camera.dummyImageFolder(), QStringLiteral("/tmp/replay"));

    // Written at once, as a new object reads them.
    QCOMPARE(file.value("Camera/ThresholdMaxDarkPixelValue").toInt(), 17);
    // A fresh object rereads the file, which shows the values were stored and not only held in
    // memory.
    const SettingsCamera reread(file.path());
    QCOMPARE(reread.thresholdMaxDarkPixelValue(), 17);
    QVERIFY(reread.dummyCameraInterfaceEnabled());
    QCOMPARE(reread.dummyImageFolder(), QStringLiteral("/tmp/replay"));
}

// setPixelClock returns nothing and writes no key, so the value lasts only as long as this object.
void TestSettingsCamera::pixelClockStaysInMemory()
{
    const KT7Test::TempIniFile file;
    SettingsCamera camera(file.path());
    camera.setPixelClock(96);
    QCOMPARE(camera.pixelClock(), static_cast<unsigned short>(96));
    QVERIFY(!file.contains("Camera/PixelClock"));
}

// RefusedWrites is set up after construction, so loading's own tmp writes still succeed and only
// later writes fail.
void TestSettingsCamera::failedWritesAreReported()
{
    const KT7Test::TempIniFile file;
    SettingsCamera camera(file.path());
    const KT7Test::RefusedWrites refused;
    QVERIFY(refused.isValid());
    const KT7Test::ProgramLogCapture log;

    // All three finalize writes fail, every colour stays dirty, and each failure logs one error.
    QVERIFY(!camera.finalize());
    QVERIFY(camera.isDirtyRed());
    QVERIFY(camera.isDirtyGreen());
    QVERIFY(camera.isDirtyBlue());
    QCOMPARE(log.errors().size(), 3);
    // A stored setting in use stays what the file holds.
    QVERIFY(!camera.setThresholdMaxDarkPixelValue(3));
    QCOMPARE(camera.thresholdMaxDarkPixelValue(), 9);
    QVERIFY(!camera.setDummyCameraInterfaceEnabled(true));
    QVERIFY(!camera.dummyCameraInterfaceEnabled());
    const QString folder = camera.dummyImageFolder();
    QVERIFY(!camera.setDummyImageFolder(QStringLiteral("/tmp/replay")));
    QCOMPARE(camera.dummyImageFolder(), folder);
    // The temporary time is in use even when its record cannot be written.
    QVERIFY(camera.setIntegrationTimeByColor(7000, Global::Green));
    QCOMPARE(camera.integrationTimeGreen(), 7000u);
}

// Each row spoils one window key: a letter O in place of a zero, a word, and a negative number for
// an unsigned value.
void TestSettingsCamera::windowTypoTakesDefault_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::newRow("upper window") << QByteArray("[Camera]\nPreferredUpperIntegrationTime=4O000\n")
                                  << "Camera/PreferredUpperIntegrationTime";
    QTest::newRow("allowed maximum") << QByteArray("[Camera]\nMaxAllowedIntegrationTime=lots\n")
                                     << "Camera/MaxAllowedIntegrationTime";
    QTest::newRow("negative unsigned") << QByteArray("[Camera]\nMinAllowedIntegrationTime=-5\n")
                                       << "Camera/MinAllowedIntegrationTime";
}

// A number that does not parse takes its key's default and is a load error;
// it must not become 0 and refuse every exposure.
void TestSettingsCamera::windowTypoTakesDefault()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    // The file is given the same name as in defaultsWithoutCameraSection, and the test passes its
    // path on to HardwareSettings.
    const KT7Test::TempIniFile file(QStringLiteral("kt7_hardware.ini"));
    QVERIFY(file.write(content));
    const KT7Test::ProgramLogCapture log;

    // Thrown with Throw, so that the owner records it.
    QVERIFY_EXCEPTION_THROWN(SettingsCamera camera(file.path()), std::runtime_error);

    HardwareSettings settings;
    const QDir folder = QFileInfo(file.path()).dir();
    // The system and calibration files are paths in the same temporary folder that this test never
    // writes.
    settings.init(file.path(), folder.filePath(QStringLiteral("kt7_system.ini")),
                  folder.filePath(QStringLiteral("kt7_calibration.ini")));
    // HardwareSettings catches the camera's throw and records exactly one load error, which names
    // the camera section and the bad key.
    QCOMPARE(settings.loadErrors().size(), 1);
    QVERIFY(settings.loadErrors().first().contains(QStringLiteral("camera")));
    QVERIFY(settings.loadErrors().first().contains(key));

    // After the error HardwareSettings still provides a camera, and every window value, including
    // the key that failed, is back at its default.
    const SettingsCamera* camera = settings.settingsCamera();
    QCOMPARE(camera->minAllowedIntegrationTime(), 32u);
    QCOMPARE(camera->maxAllowedIntegrationTime(), 100000u);
    QCOMPARE(camera->preferredLowerIntegrationTime(), 20000u);
    QCOMPARE(camera->preferredUpperIntegrationTime(), 40000u);
    QCOMPARE(camera->integrationTimeRed(), 30000u);
}

// QTEST_GUILESS_MAIN builds a main that runs the tests without a GUI application; the moc include
// is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestSettingsCamera)
#include "tst_settings_camera.moc"
