/*
 * Drives a ServiceCollection built on a ServiceBench with fake instrument devices and fake
 * command-line tools. It checks storing and restoring lighting profiles, switching profile
 * brightness onto chosen colours, turning blkid output into a USB device list, the detached
 * reboot, power-off and ssh-stop actions, and error notifications. Each test function gets a fresh
 * bench, devices and collection from init(), with bus messages and recorded tool calls cleared, so
 * every check sees only what the test itself caused; cleanup() destroys the collection first.
 */
#include <memory>

#include <QtTest>

#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/settings_lighting.h"
#include "servicecollection/servicecollection.h"
#include "servicecollection/systemactions.h"
#include "tests/support/logcapture.h"
#include "tests/support/servicebench/fakeinstrumentdevices.h"
#include "tests/support/servicebench/servicebench.h"
#include "tests/support/statewait.h"

using KT7Test::FakeInstrumentDevices;
using KT7Test::ServiceBench;

// Lets the switchLightsOn data table carry a std::vector of colours as a column through
// QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(std::vector<Global::Color>)

namespace {

// The three LED colours every loop walks; adding int(color) to a group's base value gives each
// colour of a group its own brightness, so a swapped colour would show.
const Global::Color colors[] = {Global::Red, Global::Green, Global::Blue};

// Turns a group number, 1 to 4 in these tests, straight into Hardware::Lighting::Group and asks
// the collection's lighting for that group.
Hardware::Lighting::LEDGroup* group(ServiceCollection& services, int number)
{
    return services.lighting()->getGroup(Hardware::Lighting::Group(number));
}

// Follows settings, hardware settings and lighting settings without checks, so it is only usable
// once init() has built the collection.
SettingsLighting& lightingSettings(ServiceCollection& services)
{
    return *services.settings()->hardwareSettings()->settingsLighting();
}

} // namespace

// The lighting profiles, system actions, USB listing and notifications of
// a collection started on working devices.
class TestServiceCollectionActions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void profileRoundTrip();
    void switchLightsOn_data();
    void switchLightsOn();
    void listDetectedUsb_data();
    void listDetectedUsb();
    void systemActions_data();
    void systemActions();
    void toolThatCannotStart();
    void emitErrorBecomesLastError();

private:
    // Made in this order by init(): the bench owns the test root and fake tools, the devices are
    // placed under that root, and the collection is built from the devices' layers.
    std::unique_ptr<ServiceBench> m_bench;
    std::unique_ptr<FakeInstrumentDevices> m_devices;
    std::unique_ptr<ServiceCollection> m_services;
};

void TestServiceCollectionActions::initTestCase()
{
    // Registered so that QSignalSpy can hold the NotificationType argument of
    // showSystemNotification in a QVariant, which emitErrorBecomesLastError reads back with
    // value<>().
    qRegisterMetaType<Global::NotificationType>();
}

void TestServiceCollectionActions::init()
{
    m_bench.reset(new ServiceBench());
    QVERIFY(m_bench->isValid());
    m_devices.reset(new FakeInstrumentDevices(m_bench->root()));
    QVERIFY(m_devices->isValid());
    m_services = m_bench->create(m_devices->layers());
    QVERIFY(m_bench->init(*m_services));
    // Emptied after start-up so the checks below see only bus messages and tool calls that the
    // test caused, not those of init.
    m_devices->bus().clearMessages();
    m_bench->tools().clearCalls();
}

void TestServiceCollectionActions::cleanup()
{
    // Released in reverse of creation: the collection goes before the devices and the bench it was
    // built on.
    m_services.reset();
    m_devices.reset();
    m_bench.reset();
}

void TestServiceCollectionActions::profileRoundTrip()
{
    ServiceCollection& services = *m_services;
    // Group n, colour c gets 50 * n + int(c), so group 2 holds 100 plus each colour's value and no
    // two groups share a number.
    for (int number = 1; number <= 4; ++number) {
        for (Global::Color color : colors)
            QVERIFY(group(services, number)->setOnValue(color, 50 * number + int(color)));
    }
    // The profile must hold what is live now; the loop below checks each stored brightness, then
    // zeroes the live value so the restore has something to undo.
    services.storeLightingAsProfile(QStringLiteral("service"));
    for (int number = 1; number <= 4; ++number) {
        for (Global::Color color : colors) {
            QCOMPARE(lightingSettings(services).brightness(color, number, QStringLiteral("service")),
                     50 * number + int(color));
            QVERIFY(group(services, number)->setOnValue(color, 0));
        }
    }

    // Restoring from the profile must bring every zeroed on-value back to 50 * n + int(c).
    services.setProfileToLighting(QStringLiteral("service"));
    for (int number = 1; number <= 4; ++number) {
        for (Global::Color color : colors)
            QCOMPARE(group(services, number)->getOnValue(color), 50 * number + int(color));
    }

    // The default profile goes the same way.
    QVERIFY(group(services, 2)->setOnValue(Global::Blue, 77));
    // Blue of group 2 is stored as 77, zeroed, and must come back as 77 from the default profile.
    services.storeLightingAsDefaultProfile();
    QVERIFY(group(services, 2)->setOnValue(Global::Blue, 0));
    services.setDefaultProfileToLighting();
    QCOMPARE(group(services, 2)->getOnValue(Global::Blue), 77);

    // On-values only: the LED driver hears nothing until the lights go on.
    QVERIFY(m_devices->bus().messages().isEmpty());
}

void TestServiceCollectionActions::switchLightsOn_data()
{
    QTest::addColumn<std::vector<Global::Color>>("switched");
    QTest::newRow("none") << std::vector<Global::Color>{};
    QTest::newRow("green") << std::vector<Global::Color>{Global::Green};
    QTest::newRow("blue and red") << std::vector<Global::Color>{Global::Blue, Global::Red};
    // Not an LED colour: no brightness of its own, nothing changes.
    QTest::newRow("sensor green") << std::vector<Global::Color>{Global::Green2};
}

void TestServiceCollectionActions::switchLightsOn()
{
    QFETCH(std::vector<Global::Color>, switched);
    ServiceCollection& services = *m_services;
    for (int number = 1; number <= 4; ++number) {
        for (Global::Color color : colors) {
            // Each row sets the bright profile to 100 + 10 * n + int(c), e.g. 120 plus the
            // colour's value for group 2, and every live on-value to 5; after switchLightsOn only
            // the row's colours take the profile value, the rest stay at 5, and the empty row
            // changes nothing.
            QVERIFY(lightingSettings(services).setBrightness(color, number, 100 + 10 * number + int(color),
                                                              QStringLiteral("bright")));
            QVERIFY(group(services, number)->setOnValue(color, 5));
        }
    }

    services.switchLightsOn(switched, QStringLiteral("bright"));
    for (int number = 1; number <= 4; ++number) {
        for (Global::Color color : colors) {
            const bool isSwitched = std::find(switched.begin(), switched.end(), color) != switched.end();
            QCOMPARE(group(services, number)->getOnValue(color), isSwitched ? 100 + 10 * number + int(color) : 5);
        }
    }
    // No row may send a bus message: switching here changes on-values only.
    QVERIFY(m_devices->bus().messages().isEmpty());
}

void TestServiceCollectionActions::listDetectedUsb_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("hangs");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");

    // The memory card's line comes first in several rows and is never in the expected lists.
    const QByteArray card = "/dev/mmcblk0p1: UUID=\"4A1B-22C0\" TYPE=\"vfat\"\n";
    // Only the first stick is taken: sdb1 is appended and sdc1 is left out.
    QTest::newRow("first of two sticks") << QByteArray(card + "/dev/sdb1: UUID=\"1\" TYPE=\"vfat\"\n"
                                                              "/dev/sdc1: UUID=\"2\" TYPE=\"vfat\"\n")
                                         << 0 << false << QStringList() << QStringList{"/dev/sdb1"};
    // A partition number of two digits is kept whole, not cut to one.
    QTest::newRow("two-digit partition") << QByteArray("/dev/sda10: UUID=\"1\" TYPE=\"ext4\"\n") << 0 << false
                                         << QStringList() << QStringList{"/dev/sda10"};
    // A whole disk without a partition number is listed as it stands.
    QTest::newRow("whole disk") << QByteArray(card + "/dev/sdb: UUID=\"1\" TYPE=\"vfat\"\n") << 0 << false
                                << QStringList() << QStringList{"/dev/sdb"};
    // With nothing but the card, the list the caller passes in comes back unchanged.
    QTest::newRow("only the card") << card << 0 << false << QStringList{"kept"} << QStringList{"kept"};
    // A found device is appended after the existing entries, not put in their place.
    QTest::newRow("appended") << QByteArray("/dev/sdb1: UUID=\"1\"\n") << 0 << false << QStringList{"kept"}
                              << QStringList{"kept", "/dev/sdb1"};
    // A nonzero exit code means nothing is added, even though the output names a device.
    QTest::newRow("blkid fails") << QByteArray("/dev/sdb1: UUID=\"1\"\n") << 2 << false << QStringList()
                                 << QStringList();
    QTest::newRow("blkid too slow") << QByteArray("/dev/sdb1: UUID=\"1\"\n") << 0 << true << QStringList{"kept"}
                                    << QStringList{"kept"};
}

void TestServiceCollectionActions::listDetectedUsb()
{
    QFETCH(QByteArray, listing);
    QFETCH(int, exitCode);
    QFETCH(bool, hangs);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    m_bench->tools().setOutput(QStringLiteral("blkid"), listing);
    m_bench->tools().setExitCode(QStringLiteral("blkid"), exitCode);
    // A blkid that never answers by itself: it ends only at its release.
    if (hangs)
        m_bench->tools().hold(QStringLiteral("blkid"));

    QStringList devices = before;
    m_services->listDetectedUsb(devices);
    QCOMPARE(devices, after);
    // In every row, a failing or held blkid included, blkid is run exactly once and with no
    // arguments.
    QCOMPARE(m_bench->tools().calls(QStringLiteral("blkid")), QList<QStringList>{QStringList()});
    // A slow blkid is given up on (killed), not waited for.
    if (hangs)
        QCOMPARE(m_bench->tools().callsPastHold(QStringLiteral("blkid")), 0);
}

void TestServiceCollectionActions::systemActions_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("toolsFail");
    QTest::addColumn<QStringList>("calls");

    // Expected command lines in call order: reboot and power-off sync first, and the ssh stop is
    // one systemctl call with the pattern as written.
    const QStringList reboot{"sync", "shutdown -r now"};
    const QStringList powerOff{"sync", "shutdown -h now"};
    const QStringList ssh{"systemctl stop sshd*"};
    // The int picks the branch of the switch in systemActions: 0 reboot, 1 power off, anything
    // else ssh stop.
    QTest::newRow("reboot") << 0 << false << reboot;
    QTest::newRow("power off") << 1 << false << powerOff;
    QTest::newRow("stop ssh") << 2 << false << ssh;
    // With every tool exiting 1 the same calls are expected, so a failed sync does not keep
    // shutdown from running.
    QTest::newRow("reboot, tools fail") << 0 << true << reboot;
    QTest::newRow("power off, tools fail") << 1 << true << powerOff;
    QTest::newRow("stop ssh, tool fails") << 2 << true << ssh;
}

void TestServiceCollectionActions::systemActions()
{
    QFETCH(int, action);
    QFETCH(bool, toolsFail);
    QFETCH(QStringList, calls);
    if (toolsFail) {
        for (const char* tool : {"sync", "shutdown", "systemctl"})
            m_bench->tools().setExitCode(QString::fromLatin1(tool), 1);
    }

    switch (action) {
    case 0:
        m_services->rebootSystem();
        break;
    case 1:
        m_services->shutdownSystem();
        break;
    default:
        m_services->sshServiceDisabled();
        break;
    }
    // The power and service actions start detached: their record comes when they run.
    QTRY_COMPARE_WITH_TIMEOUT(m_bench->tools().callOrder(), calls, KT7Test::kStateWaitMs);
    // Still here, still working.
    m_services->emitError(Global::INFOTYPE, 1, QStringLiteral("XERA10-SF-0007"), 1, QStringLiteral("alive"));
    // After the action the collection still turns an error into its last error.
    QCOMPARE(m_services->lastError()->text(), QStringLiteral("alive"));
}

void TestServiceCollectionActions::toolThatCannotStart()
{
    KT7Test::LogCapture log;
    // startDetached returns false for a program that cannot be started and logs exactly one
    // critical message naming it.
    QVERIFY(!Services::SystemActions::startDetached(QStringLiteral("kt7-no-such-tool"), {QStringLiteral("now")}));
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("kt7-no-such-tool")), 1);
}

void TestServiceCollectionActions::emitErrorBecomesLastError()
{
    // Spies on the base class signal; the collection is expected to raise it once per emitError.
    QSignalSpy notifications(m_services.get(), &ServiceCollectionBase::showSystemNotification);
    m_services->emitError(Global::ERRORTYPE, 2031, QStringLiteral("XERA10-SF-0041"), 5,
                          QStringLiteral("Method not found"));

    // The five signal arguments arrive in the order emitError took them, and the last error keeps
    // the module id, number and text.
    QCOMPARE(notifications.size(), 1);
    const QList<QVariant> arguments = notifications.first();
    QCOMPARE(arguments.at(0).value<Global::NotificationType>(), Global::ERRORTYPE);
    QCOMPARE(arguments.at(1).toInt(), 2031);
    QCOMPARE(arguments.at(2).toString(), QStringLiteral("XERA10-SF-0041"));
    QCOMPARE(arguments.at(3).toInt(), 5);
    QCOMPARE(arguments.at(4).toString(), QStringLiteral("Method not found"));
    QCOMPARE(m_services->lastError()->moduleId(), QStringLiteral("XERA10-SF-0041"));
    QCOMPARE(m_services->lastError()->number(), 5);
    QCOMPARE(m_services->lastError()->text(), QStringLiteral("Method not found"));
}

QTEST_GUILESS_MAIN(TestServiceCollectionActions)
#include "tst_servicecollectionactions.moc"
