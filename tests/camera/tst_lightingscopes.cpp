/*
 * Tests the scoped lighting helpers LightingControl and LightingSwitch against a simulated camera
 * whose bench records every LED driver register on a fake I2C bus. init installs the simulated
 * camera in the CameraInterfaceController singleton. It then stores a "capture" profile of red 10,
 * green 20 and blue 30 times the group number for groups 1 to 4. Each test opens a scope and reads
 * the driver registers back while the scope lives. After the scope closes, it checks which colours
 * went back to 0. The anonymous-namespace helpers read registers straight from the bus rather than
 * through the lighting API under test.
 */
#include <QtTest>

#include "camera/camerainterfacecontroller.h"
#include "camera/lightingcontrol.h"
#include "camera/lightingswitch.h"
#include "common/settings_lighting.h"
#include "hardware/lighting.h"
#include "tests/support/fakei2cbus.h"
#include "tests/support/logcapture.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/simcamera/lightingservicecollection.h"
#include "tests/support/simcamera/simulatedcamera.h"

using namespace KT7ImgProcWorkflow;
using Hardware::Lighting;

namespace {

// The driver's register of a colour of a group: green, red, blue from 2 on.
unsigned char driverValue(KT7Test::CameraBench& bench, int group, Global::Color color)
{
    // Each group owns three consecutive registers from 2 on; for example group 3 gives green 2 + 3
    // * 2 = 8, red 9 and blue 10.
    const int green = 2 + 3 * (group - 1);
    // Any colour that is neither Green nor Red falls through to the blue register.
    const int reg = color == Global::Green ? green : color == Global::Red ? green + 1 : green + 2;
    return bench.bus().registerValue(Lighting::DriverAddress, static_cast<unsigned char>(reg));
}

// Every group's driver value of the colour, or -1 when they differ.
int allGroups(KT7Test::CameraBench& bench, Global::Color color)
{
    // Group 1 is the reference value, and groups 2 to 4 must equal it.
    const int value = driverValue(bench, 1, color);
    for (int group = 2; group <= 4; ++group) {
        if (driverValue(bench, group, color) != value)
            return -1;
    }
    // Since driverValue returns an unsigned char of 0 to 255, the -1 for mismatching groups can
    // never be mistaken for a reading.
    return value;
}

} // namespace

class TestLightingScopes : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void controlSwitchesOffWithoutSwitchingOn();
    void controlWithBrightnesses();
    void controlWithProfileColours();
    void switchLightsWholeProfileForEmptyList();
    void switchLightsOnlyListedColours();
    void scopesWithoutCameraDoNothing();
    void colorTexts();

private:
    // The camera is wired to the bench's services and LEDs, so the bench must outlive it.
    std::unique_ptr<KT7Test::CameraBench> m_bench;
    std::unique_ptr<KT7Test::SimulatedCamera> m_camera;
};

void TestLightingScopes::init()
{
    m_bench = std::make_unique<KT7Test::CameraBench>();
    QVERIFY(m_bench->isValid());
    m_camera = std::make_unique<KT7Test::SimulatedCamera>();
    m_camera->setServiceCollectionBase(&m_bench->services());
    m_camera->setLightingControl(&m_bench->leds());
    // The scope classes take no camera argument, so they reach the camera only through this
    // singleton; scopesWithoutCameraDoNothing clears it to cut them off.
    CameraInterfaceController::instance()->setCameraInterface(m_camera.get());
    for (int group = 1; group <= 4; ++group) {
        // With these profile values, group 4 gets red 40, green 80 and blue 120, so every group
        // has a distinct value for each colour.
        QVERIFY(m_bench->lighting().setBrightness(Global::Red, group, 10 * group, QStringLiteral("capture")));
        QVERIFY(m_bench->lighting().setBrightness(Global::Green, group, 20 * group, QStringLiteral("capture")));
        QVERIFY(m_bench->lighting().setBrightness(Global::Blue, group, 30 * group, QStringLiteral("capture")));
    }
}

void TestLightingScopes::cleanup()
{
    // The camera is released before the bench because it holds pointers into the bench.
    m_camera.reset();
    m_bench.reset();
}

void TestLightingScopes::controlSwitchesOffWithoutSwitchingOn()
{
    QVERIFY(m_camera->switchLightsOn({{Global::Green, 80}, {Global::Red, 40}}));
    QCOMPARE(allGroups(*m_bench, Global::Green), 80);
    {
        // The scope is only constructed and destroyed, and switchLightOn is never called. Green
        // still drops to 0 on destruction, while the unlisted red stays at 40.
        LightingControl control(std::vector<Global::Color> {Global::Green});
    }
    QCOMPARE(allGroups(*m_bench, Global::Green), 0);
    QCOMPARE(allGroups(*m_bench, Global::Red), 40);
}

void TestLightingScopes::controlWithBrightnesses()
{
    {
        // Construction does not light anything. switchLightOn then applies the given brightnesses,
        // ignoring the profile.
        LightingControl control(std::vector<std::tuple<Global::Color, int>> {{Global::Green, 80}, {Global::Blue, 120}});
        QCOMPARE(allGroups(*m_bench, Global::Green), 0);
        QVERIFY(control.switchLightOn());
        QCOMPARE(allGroups(*m_bench, Global::Green), 80);
        QCOMPARE(allGroups(*m_bench, Global::Blue), 120);
        QCOMPARE(allGroups(*m_bench, Global::Red), 0);
    }
    QCOMPARE(allGroups(*m_bench, Global::Green), 0);
    QCOMPARE(allGroups(*m_bench, Global::Blue), 0);
}

void TestLightingScopes::controlWithProfileColours()
{
    {
        // A colour-only list takes its brightness from the stored profile, so blue follows 30 *
        // group rather than one shared value.
        LightingControl control(std::vector<Global::Color> {Global::Blue});
        QVERIFY(control.switchLightOn());
        for (int group = 1; group <= 4; ++group)
            QCOMPARE(int(driverValue(*m_bench, group, Global::Blue)), 30 * group);
        // Red is in the profile but not in the list, so it stays dark.
        QCOMPARE(allGroups(*m_bench, Global::Red), 0);
    }
    QCOMPARE(allGroups(*m_bench, Global::Blue), 0);
}

void TestLightingScopes::switchLightsWholeProfileForEmptyList()
{
    KT7Test::LogCapture log;
    {
        // Unlike LightingControl, an empty list lights every profile colour as soon as the switch
        // is constructed.
        LightingSwitch lights(QStringLiteral("capture"), {});
        for (int group = 1; group <= 4; ++group) {
            QCOMPARE(int(driverValue(*m_bench, group, Global::Red)), 10 * group);
            QCOMPARE(int(driverValue(*m_bench, group, Global::Green)), 20 * group);
            QCOMPARE(int(driverValue(*m_bench, group, Global::Blue)), 30 * group);
        }
    }
    for (Global::Color color : {Global::Red, Global::Green, Global::Blue}) {
        QCOMPARE(allGroups(*m_bench, color), 0);
        // Both the driver registers and the LED model's stored on-value are cleared; Group3 is
        // checked as a sample.
        QCOMPARE(m_bench->leds().getGroup(Lighting::Group3)->getOnValue(color), 0);
    }
    // One switch scope logs exactly one on and one off message.
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("lighting is switched on")), 1);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("lighting is switched off")), 1);
}

void TestLightingScopes::switchLightsOnlyListedColours()
{
    // Blue was lit before; the listed red joins it.
    QVERIFY(m_camera->switchLightsOn({{Global::Blue, 7}}));
    {
        // Only the listed red comes from the profile. Blue keeps the 7 set by switchLightsOn, and
        // green stays off.
        LightingSwitch lights(QStringLiteral("capture"), {Global::Red});
        for (int group = 1; group <= 4; ++group)
            QCOMPARE(int(driverValue(*m_bench, group, Global::Red)), 10 * group);
        QCOMPARE(allGroups(*m_bench, Global::Green), 0);
        QCOMPARE(allGroups(*m_bench, Global::Blue), 7);
    }
    // Blue, which was lit before the scope and not listed, is also off once the switch closes.
    QCOMPARE(allGroups(*m_bench, Global::Red), 0);
    QCOMPARE(allGroups(*m_bench, Global::Blue), 0);
}

void TestLightingScopes::scopesWithoutCameraDoNothing()
{
    CameraInterfaceController::instance()->setCameraInterface(nullptr);
    // Clearing the bus log makes any driver traffic caused by the scopes below visible.
    m_bench->bus().clearMessages();
    {
        LightingSwitch lights(QStringLiteral("capture"), {});
        LightingControl control(std::vector<Global::Color> {Global::Red});
        QVERIFY(!control.switchLightOn());
    }
    // Neither the constructors nor the destructors of the two scopes put a message on the bus.
    QVERIFY(m_bench->bus().messages().isEmpty());
}

void TestLightingScopes::colorTexts()
{
    // The names are joined with ", " in list order, and the brightness values are ignored.
    QCOMPARE(colorsToString({{Global::Green, 80}, {Global::Blue, 120}}), QStringLiteral("Green, Blue"));
    // An empty list gives a null QString, not just an empty one.
    QCOMPARE(colorsToString({}), QString());
    QCOMPARE(colorToString(Global::Red), QStringLiteral("Red"));
    // The cast value 7 still converts to "Blue".
    QCOMPARE(colorToString(Global::Color(7)), QStringLiteral("Blue"));
}

QTEST_GUILESS_MAIN(TestLightingScopes)
#include "tst_lightingscopes.moc"
