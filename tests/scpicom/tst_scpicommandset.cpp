/*
 * Checks the instrument's SYStem and RESult text commands end to end: each row sends one command
 * line to a ScpiBench, compares the answer and then checks what the command changed. commands_data
 * lists rows as a command line, an expected answer, a precondition key and an effect key, and
 * commands() looks both keys up in the maps built by preconditions() and effects(). A
 * precondition's beforeStart is passed to the ScpiBench constructor, and its before runs on the
 * started bench and must return true. Every check an effect makes goes through an Observed bundle
 * of spies, counts and the log, all captured just before the command is sent. g_heldCamera is
 * shared by the camera preconditions, the effects that release it early, commands() and cleanup(),
 * and remoteRun follows one run from start to its curve on a single bench.
 */
#include <cerrno>
#include <functional>
#include <memory>

#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include "common/guisettings.h"
#include "common/hardwaresettings.h"
#include "common/instrumentstatus.h"
#include "common/kt7settings.h"
#include "common/settings_lighting.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "datahandling/database/databasemethod.h"
#include "datahandling/database/databaseresult.h"
#include "datahandling/model/rawdata.h"
#include "gui/shell/notificationtable.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/cameraholder.h"
#include "tests/support/logcapture.h"
#include "tests/support/network/framedclient.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/scpibench/scpibench.h"
#include "tests/support/testshard.h"

using KT7Test::CameraHolder;
using KT7Test::FakeHidraw;
using KT7Test::FakeI2cBus;
using KT7Test::ScpiBench;

namespace {

// Bus addresses on the fake I2C bus, passed to failDevice to make one device fail and to
// bus().messages to count the messages sent to it.
const unsigned short kLedDriver = 0x69;
const unsigned short kAmbientSensor = 0x40;
const unsigned short kTemperatureSensor = 0x49;
// Run number that the "last run" and "run going on" preconditions finish, and whose fixture curve
// curvePoints writes out.
const int kLastRun = 21;

// The curve of the fixture's scan 1 from point first to point last - 1, as
// the instrument writes it.
QString curvePoints(int first, int last)
{
    // The table pairs command ranges with point ranges: "RES:MEADATA1? 2,3" expects
    // curvePoints(50, 75), the 25 points 50 to 74.
    return ScpiBench::curvePoints(KT7Test::fixtureRun(kLastRun), first, last);
}

QString zeros(int count)
{
    // Every value ends in a semicolon, the last one too: zeros(3) gives "0;0;0;". Rows use
    // zeros(25) where a range yields no curve points.
    return QStringLiteral("0;").repeated(count);
}

// The fixture run, its first parameter result no longer reported: of three
// results only the second is.
RunInfo storedRun(int runNo)
{
    // The method is copied out of the fixture run, so clearing the report flag below edits the
    // copy before the run is pointed at it.
    RunInfo run = KT7Test::fixtureRun(runNo);
    Method method = *run.methodData();
    method.parameterList()[0].setReport(false);
    run.setMethod(&method);
    return run;
}

bool storeMethod(ScpiBench& bench, const QString& name, const QString& lot, const QString& product)
{
    // Starts from fixture run 1's method and changes its name, lot and product; the list answer
    // "n1:l1:p1;n2:l2:p2" shows them in that order. Returns whether methodToDb stored it.
    Method method = *KT7Test::fixtureRun(1).methodData();
    method.methodInfo().setMethodName(name);
    method.methodInfo().setLotId(lot);
    method.methodInfo().setProductId(product);
    method.methodInfo().setExpiryDate(QStringLiteral("2099-12-31"));
    return bench.services().databaseMethod()->methodToDb(method, false, false);
}

void failDevice(FakeI2cBus& bus, unsigned short address)
{
    // Both Transfer and Write fail with EIO at the one address, so neither the read path nor the
    // write path reaches that device.
    for (FakeI2cBus::Call call : {FakeI2cBus::Transfer, FakeI2cBus::Write})
        bus.failCall(call, EIO, address);
}

// The camera lock held on another thread for the rest of the row.
std::unique_ptr<CameraHolder> g_heldCamera;

// Assigning a new holder destroys any earlier one. A false return from hold() makes the
// precondition, and so the row, fail.
bool holdCamera(CameraHolder::As as)
{
    g_heldCamera = std::make_unique<CameraHolder>(as);
    return g_heldCamera->hold();
}

QString storedProfiles(ScpiBench& bench)
{
    // Reads the lighting file from disk as INI and joins its top-level groups with commas, so
    // profile checks see what was written to the file.
    const QSettings file(bench.services().settings()->hardwareSettings()->settingsLighting()->filePath(),
                         QSettings::IniFormat);
    return file.childGroups().join(QLatin1Char(','));
}

// What holds before the command: some before the collection starts, the rest
// on the running bench.
struct Precondition {
    // Runs before the bench's services start, which lets device faults be in place when the
    // services first reach the devices.
    std::function<void(ScpiBench&)> beforeStart;
    // Runs on the started bench; commands() fails the row with the key as its message when it
    // returns false.
    std::function<bool(ScpiBench&)> before;
};

QMap<QString, Precondition> preconditions()
{
    QMap<QString, Precondition> all;
    // Both functions are empty, so commands() passes nothing to the bench and runs nothing on it
    // afterwards.
    all["none"] = {};
    all["no LED driver"].beforeStart = [](ScpiBench& b) { failDevice(b.devices().bus(), kLedDriver); };
    all["no sensors"].beforeStart = [](ScpiBench& b) {
        failDevice(b.devices().bus(), kAmbientSensor);
        failDevice(b.devices().bus(), kTemperatureSensor);
    };
    all["dongle absent"].beforeStart = [](ScpiBench& b) { b.devices().dongle().failCall(FakeHidraw::Open, ENOENT); };
    all["dongle reading"].before = [](ScpiBench& b) {
        // Polls until the temperature query answers "Ok:", so at least one dongle reading exists
        // before the row's command is sent.
        return KT7Test::waitUntil([&b] { return b.ask("SYS:HARD:TS:MEAS:TEMP?").startsWith("Ok:"); });
    };
    // Starts a remote measurement in mode 0; the row "3 state measuring" then expects SYS:STA? to
    // answer Ok:3.
    all["measuring"].before = [](ScpiBench& b) { return b.ask("SYS:MEAS:STA 0") == "Ok:"; };
    all["stored state 7"].before = [](ScpiBench&) {
        // Writes the state through InstrumentStatus directly, not by a command; the row "3 unknown
        // stored state" expects SYS:STA? to still answer Ok:2.
        InstrumentStatus().setState(InstrumentStatus::DeviceStatus(7));
        return true;
    };
    all["identity set"].before = [](ScpiBench& b) {
        // Written to the live settings only. The read rows answer these values, and "type
        // unchanged" compares against the 4 set here.
        SettingsDevice* device = b.services().settings()->settingsDevice();
        device->setSerialNo("SN-7");
        device->setDeviceName("Bench 7");
        device->setDeviceId("ID-7");
        device->setDeviceType(4);
        return true;
    };
    all["two methods"].before = [](ScpiBench& b) {
        // With &&, the second method is not stored if the first fails.
        return storeMethod(b, "n1", "l1", "p1") && storeMethod(b, "n2", "l2", "p2");
    };
    all["on-value 255"].before = [](ScpiBench& b) { return b.ask("SYS:HARD:LIG:BRI 1,0,255") == "Ok:"; };
    all["lights on"].before = [](ScpiBench& b) { return b.ask("SYS:HARD:LIG:SO ON") == "Ok:"; };
    all["camera held by a measurement"].before = [](ScpiBench&) {
        return holdCamera(CameraHolder::As::Instrument);
    };
    all["camera held by a studio message"].before = [](ScpiBench&) {
        return holdCamera(CameraHolder::As::StudioMessage);
    };
    all["32 profiles"].before = [](ScpiBench& b) {
        bool ok = true;
        for (int profile = 1; profile <= 32; ++profile)
            ok = b.ask(QStringLiteral("SYS:CONF:LIG:STOPRO \"p%1\"").arg(profile)) == "Ok:" && ok;
        return ok;
    };
    // Leaves parser error 70 as the last error, which the row "27 last error after a parse error"
    // reads back.
    all["parse error"].before = [](ScpiBench& b) { return b.ask("SYS:NOTHING?") == "Err:70"; };
    all["runs 12 13 15"].before = [](ScpiBench& b) {
        bool ok = true;
        // Stores runs 12, 13 and 15 but not 14, which the row "42 not stored" asks for; as above,
        // every store is tried.
        for (int run : {12, 13, 15})
            ok = b.services().databaseResult()->resultToDb(storedRun(run)) && ok;
        return ok;
    };
    all["results unreadable"].before = [](ScpiBench& b) {
        // With the view dropped, result queries fail inside the database, so its error is what the
        // command must raise.
        return KT7Test::exec(b.services().databaseResult()->database(), "DROP VIEW view_singleResult");
    };
    all["last run"].before = [](ScpiBench& b) {
        if (b.ask("SYS:MEAS:STA 1") != "Ok:")
            return false;
        // The run is started by command and then finished by the workflow with the stored fixture
        // run, so a finished last run exists and no run is active.
        b.workflow().finishRun(storedRun(kLastRun));
        return true;
    };
    all["run going on"].before = [](ScpiBench& b) {
        if (b.ask("SYS:MEAS:STA 1") != "Ok:")
            return false;
        b.workflow().finishRun(storedRun(kLastRun));
        // The second start happens after a finished run, so result queries see a run in progress
        // even though an earlier result exists.
        return b.ask("SYS:MEAS:STA 1") == "Ok:";
    };
    return all;
}

// What the command must have done besides its answer.
struct Observed {
    // Holds references to commands()' locals, so an Observed is valid only while its row runs.
    ScpiBench& bench;
    QSignalSpy& snapshots;
    QSignalSpy& notices;
    QSignalSpy& systemNotifications;
    KT7Test::LogCapture& log;
    // Counts taken after the precondition and before the command, so effects compare only what the
    // command itself added.
    int driverMessagesBefore;
    int dongleReadingsBefore;
};

using Effect = std::function<void(Observed&)>;

KT7Settings* freshSettings(ScpiBench& bench, KT7Settings& settings)
{
    // Loads the bench's settings files into a settings object the caller owns and returns null
    // when that fails, so effects check what was persisted rather than the live objects.
    return bench.bench().initSettings(settings) ? &settings : nullptr;
}

// The member pointer chooses which SettingsDevice getter is compared, e.g.
// &SettingsDevice::serialNo against "X".
void deviceFileHolds(Observed& o, QString (SettingsDevice::*read)() const, const QString& value)
{
    KT7Settings settings;
    QVERIFY(freshSettings(o.bench, settings));
    QCOMPARE((settings.settingsDevice()->*read)(), value);
}

void raisedOnce(Observed& o, const QString& moduleId, int number)
{
    // Exactly one system notification: argument 0 is its type, argument 2 the module id and
    // argument 3 the number; argument 1 is not checked.
    QCOMPARE(o.systemNotifications.count(), 1);
    const QList<QVariant> raised = o.systemNotifications.first();
    QCOMPARE(raised.at(0).value<Global::NotificationType>(), Global::ERRORTYPE);
    QCOMPARE(raised.at(2).toString(), moduleId);
    QCOMPARE(raised.at(3).toInt(), number);
}

QMap<QString, Effect> effects()
{
    QMap<QString, Effect> all;
    all["none"] = [](Observed&) {};
    all["serial X stored"] = [](Observed& o) { deviceFileHolds(o, &SettingsDevice::serialNo, "X"); };
    all["name stored"] = [](Observed& o) { deviceFileHolds(o, &SettingsDevice::deviceName, "Lab 3"); };
    all["id stored"] = [](Observed& o) { deviceFileHolds(o, &SettingsDevice::deviceId, "ID-9"); };
    all["type 3 stored"] = [](Observed& o) {
        KT7Settings settings;
        QVERIFY(freshSettings(o.bench, settings));
        QCOMPARE(settings.settingsDevice()->deviceType(), 3);
    };
    all["type unchanged"] = [](Observed& o) {
        QCOMPARE(o.bench.services().settings()->settingsDevice()->deviceType(), 4);
    };
    all["workflow untouched"] = [](Observed& o) {
        // No workflow start and no notification to the user: a start without a mode is refused
        // before it reaches the workflow.
        QCOMPARE(o.bench.workflow().starts(), 0);
        QCOMPARE(o.notices.count(), 0);
    };
    all["remote run started"] = [](Observed& o) {
        QCOMPARE(o.bench.workflow().starts(), 1);
        QCOMPARE(o.bench.workflow().lastMode(), 0);
        // The workflow must get the very method object the SCPI side edits; the comparison is of
        // pointers, not contents.
        QCOMPARE(o.bench.workflow().lastMethod(), &o.bench.scpi().methodUnderEdit());
        QCOMPARE(o.notices.count(), 1);
        const KT7ErrorInfo notice = o.notices.first().at(0).value<KT7ErrorInfo>();
        NotificationTable screens;
        QCOMPARE(screens.getMsgNo(notice.moduleId(), notice.number(), notice.mode(), -1), 2035);
        // A fresh InstrumentStatus reports measuring, so the run's state is visible outside the
        // workflow.
        QCOMPARE(InstrumentStatus().convertStates(), InstrumentStatus::DeviceMeasuring);
    };
    all["second start refused"] = [](Observed& o) {
        QCOMPARE(o.bench.workflow().starts(), 1);
        QCOMPARE(o.notices.count(), 0);
    };
    all["one stop"] = [](Observed& o) { QCOMPARE(o.bench.workflow().stops(), 1); };
    all["no methods"] = [](Observed& o) {
        QList<QStringList> infos;
        QVERIFY(o.bench.services().databaseMethod()->listOfMethodInfos(infos));
        QVERIFY(infos.isEmpty());
    };
    all["clock untouched"] = [](Observed& o) {
        // tools().calls lists the recorded calls of each external tool; both lists empty shows a
        // time in the wrong format reached neither date nor hwclock.
        QVERIFY(o.bench.bench().tools().calls("date").isEmpty());
        QVERIFY(o.bench.bench().tools().calls("hwclock").isEmpty());
    };
    all["clock set"] = [](Observed& o) {
        // Exactly one call each: date with --set and the time rewritten from day.month.year into
        // year-month-day order, then hwclock --systohc.
        QCOMPARE(o.bench.bench().tools().calls("date"), QList<QStringList>({{"--set", "2026-12-13 01:02:03"}}));
        QCOMPARE(o.bench.bench().tools().calls("hwclock"), QList<QStringList>({{"--systohc"}}));
    };
    all["driver not written"] = [](Observed& o) {
        // Storing an on-value while the lights are off sends nothing to the driver, and SO? must
        // still answer Ok:0.
        QCOMPARE(o.bench.devices().bus().messages(kLedDriver).size(), o.driverMessagesBefore);
        QCOMPARE(o.bench.ask("SYS:HARD:LIG:SO?"), QString("Ok:0"));
    };
    all["driver written"] = [](Observed& o) {
        // Switching on must send at least one more message to the driver than were counted before
        // the command.
        QVERIFY(o.bench.devices().bus().messages(kLedDriver).size() > o.driverMessagesBefore);
        QCOMPARE(o.bench.ask("SYS:HARD:LIG:SO?"), QString("Ok:1"));
    };
    all["on-value unchanged"] = [](Observed& o) {
        QCOMPARE(o.bench.devices().bus().messages(kLedDriver).size(), o.driverMessagesBefore);
        // The camera is released before the read-back, so the BRI? query that follows runs with
        // the camera free.
        g_heldCamera.reset();
        const QString value = o.bench.ask("SYS:HARD:LIG:BRI? 1,0");
        // Any stored value passes except 200, the value the refused command tried to set.
        QVERIFY2(value.startsWith("Ok:") && value != "Ok:200", qPrintable(value));
    };
    all["driver untouched"] = [](Observed& o) {
        QCOMPARE(o.bench.devices().bus().messages(kLedDriver).size(), o.driverMessagesBefore);
    };
    all["no profile stored"] = [](Observed& o) {
        g_heldCamera.reset();
        // Released before the file is read; the profile "service" that the refused command named
        // must not be in the file.
        QVERIFY2(!storedProfiles(o.bench).contains("service"), qPrintable(storedProfiles(o.bench)));
    };
    all["p33 not stored"] = [](Observed& o) {
        const QString stored = storedProfiles(o.bench);
        // The limit refuses p33 while p32, from the precondition, stays stored.
        QVERIFY2(!stored.contains("p33") && stored.contains("p32"), qPrintable(stored));
    };
    all["one snapshot named"] = [](Observed& o) {
        QCOMPARE(o.snapshots.count(), 1);
        QCOMPARE(o.snapshots.first().at(0).toString(), QString("shot.png"));
    };
    all["one snapshot"] = [](Observed& o) {
        QCOMPARE(o.snapshots.count(), 1);
        // An unnamed snapshot signals an empty QString, not a default name.
        QCOMPARE(o.snapshots.first().at(0).toString(), QString());
    };
    all["port stored"] = [](Observed& o) {
        KT7Settings settings;
        QVERIFY(freshSettings(o.bench, settings));
        QCOMPARE(settings.guiSettings()->connectPort(), 4711);
    };
    all["order mode fast track"] = [](Observed& o) {
        // Value 1 given as text selects FASTTRACK, so the setting takes enum values by number.
        QCOMPARE(o.bench.services().settings()->guiSettings()->workflowOrderMode(), Global::FASTTRACK);
    };
    all["order mode unchanged"] = [](Observed& o) {
        QCOMPARE(o.bench.services().settings()->guiSettings()->workflowOrderMode(), Global::FAILSAFE);
    };
    all["secrets kept"] = [](Observed& o) {
        const KT7Settings* settings = o.bench.services().settings();
        // The value "leaked" written by the refused commands must be neither in the live settings
        // nor in any captured log at the four levels.
        QVERIFY(settings->settingsDevice()->getDefaultAdminPassword() != "leaked");
        QVERIFY(settings->settingsSystem()->connectSSLCertificatePassphrase() != "leaked");
        QVERIFY(settings->settingsSystem()->updatePublicKeyPath() != "leaked");
        for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
            QCOMPARE(o.log.count(type, "leaked"), 0);
    };
    all["data not available raised"] = [](Observed& o) {
        raisedOnce(o, "XERA10-SF-0041", 8);
        // The SCPI side keeps the raised error as its last error, with this text.
        QCOMPARE(o.bench.scpi().lastError().text(), QString("Data is not available"));
    };
    all["database error raised"] = [](Observed& o) {
        QCOMPARE(o.systemNotifications.count(), 1);
        // The SCPI side takes the database's module id as its own last error, and the notification
        // carries the same number.
        QCOMPARE(o.bench.scpi().lastError().moduleId(),
                 o.bench.services().databaseResult()->lastError()->moduleId());
        QCOMPARE(o.systemNotifications.first().at(3).toInt(), o.bench.scpi().lastError().number());
    };
    all["nothing raised"] = [](Observed& o) { QCOMPARE(o.systemNotifications.count(), 0); };
    all["sensor configuration written"] = [](Observed& o) {
        bool found = false;
        for (const FakeI2cBus::Message& message : o.bench.devices().bus().messages(kTemperatureSensor))
            found = found || (!message.read && message.data == KT7Test::bytes({1, 96}));
        QVERIFY(found);
    };
    all["dongle reads again"] = [](Observed& o) {
        // waitUntil polls because dongle readings arrive after the command has answered.
        QVERIFY(KT7Test::waitUntil([&o] { return o.bench.devices().dongleReadings() > o.dongleReadingsBefore; }));
    };
    all["whole curve at most"] = [](Observed& o) {
        // The largest range must not grow the run's first scan beyond Scan::AxisPoints points.
        QCOMPARE(o.bench.workflow().runInfo()->rawData()->scans().at(0).scanData().size(), int(Scan::AxisPoints));
    };
    return all;
}

} // namespace

// The SYStem and RESult commands over the studio link, against a service
// collection on fake devices, the stand-in workflow and real databases.
class TestScpiCommandSet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QVERIFY returns from commands() before its own reset, so the camera is released here too
    // when a row fails early.
    void cleanup() { g_heldCamera.reset(); }
    void commands_data();
    void commands();
    void remoteRun();
};

void TestScpiCommandSet::initTestCase()
{
    // QSignalSpy can record a Global::NotificationType argument of showSystemNotification only
    // once that type is registered.
    qRegisterMetaType<Global::NotificationType>("Global::NotificationType");
}

void TestScpiCommandSet::commands_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected"); // exact, or a pattern when it starts with "^"
    QTest::addColumn<QString>("precondition");
    QTest::addColumn<QString>("effect");

    // Each row starts a bench of its own: the rows are dealt out to the suite's parts.
    const KT7Test::TestShard shard = KT7Test::TestShard::current();
    // index counts every row, taken or not, so each row keeps the same index however the rows are
    // dealt out.
    int index = 0;
    auto row = [&shard, &index](const char* name, const QString& line, const QString& expected,
                                const char* precondition = "none", const char* effect = "none") {
        if (shard.takes(index++))
            QTest::newRow(name) << line << expected << QString(precondition) << QString(effect);
    };

    // Identity, type, resolution and clock.
    row("0 version", "SYS:VER?", "Ok:1.2.0.16677");
    row("1 serial", "SYS:SER?", "Ok:SN-7", "identity set");
    row("2 set serial", "SYS:SER \"X\"", "Ok:", "none", "serial X stored");
    row("9 name", "SYS:NAM?", "Ok:Bench 7", "identity set");
    row("10 set name", "SYS:NAM \"Lab 3\"", "Ok:", "none", "name stored");
    row("11 id", "SYS:ID?", "Ok:ID-7", "identity set");
    row("12 set id", "SYS:ID \"ID-9\"", "Ok:", "none", "id stored");
    row("13 linux version", "SYS:LIN:VER?", "^Ok:.*$");
    row("14 type", "SYS:TYPE?", "Ok:4", "identity set");
    row("15 set type", "SYS:TYPE 3", "Ok:", "identity set", "type 3 stored");
    // A fractional type is refused, and the type set by the precondition stays 4.
    row("15 fractional type", "SYS:TYPE 1.5", "Err:", "identity set", "type unchanged");
    row("16 resolution", "SYS:RESO?", "Ok:25");
    row("17 time", "SYS:TIME?", "^Ok:\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$");
    row("18 time in another format", "SYS:TIME \"2026-12-13 01:02:03\"", "Err:", "none", "clock untouched");
    // Only the day.month.year form is taken; the other order is refused and nothing is called.
    row("18 time", "SYS:TIME \"13.12.2026 01:02:03\"", "Ok:", "none", "clock set");

    // State, run counter, remote measurement, methods, last error, screen.
    row("3 state ready", "SYS:STA?", "Ok:2");
    row("3 state measuring", "SYS:STA?", "Ok:3", "measuring");
    row("3 unknown stored state", "SYS:STA?", "Ok:2", "stored state 7");
    row("4 runs", "SYS:RUNS?", "^Ok:\\d+$");
    row("5 start without mode", "SYS:MEAS:STA", "Err:", "none", "workflow untouched");
    row("5 start", "SYS:MEAS:STA 0", "Ok:", "none", "remote run started");
    row("5 start while measuring", "SYS:MEAS:STA 1", "Err:", "measuring", "second start refused");
    row("6 cancel", "SYS:MEAS:CAN", "Ok:", "none", "one stop");
    row("7 method list", "SYS:METH:LIS?", "Ok:n1:l1:p1;n2:l2:p2", "two methods");
    row("7 no methods", "SYS:METH:LIS?", "Ok:");
    row("8 delete all methods", "SYS:METH:DELALL", "Ok:", "two methods", "no methods");
    row("27 last error after a parse error", "SYS:LASERR?", "Ok:XERA10-SF-0041 4 SCPI parser error 70",
        "parse error");
    row("39 screen named", "SYS:SCR \"shot.png\"", "Ok:", "none", "one snapshot named");
    row("39 screen", "SYS:SCR", "Ok:", "none", "one snapshot");

    // Lighting.
    row("19 group 5", "SYS:HARD:LIG:BRI 5,0,10", "Err:");
    row("19 colour 3", "SYS:HARD:LIG:BRI 1,3,10", "Err:");
    // 255 is the largest value taken; 256 is refused.
    row("19 value 256", "SYS:HARD:LIG:BRI 1,0,256", "Err:");
    row("19 value 255", "SYS:HARD:LIG:BRI 1,0,255", "Ok:", "none", "driver not written");
    row("20 stored value", "SYS:HARD:LIG:BRI? 1,0", "Ok:255", "on-value 255", "driver not written");
    row("20 group 0", "SYS:HARD:LIG:BRI? 0,0", "Err:");
    row("21 switch on", "SYS:HARD:LIG:SO ON", "Ok:", "on-value 255", "driver written");
    // With the driver failing on the bus, switching on answers Err: with no detail.
    row("21 switch on without driver", "SYS:HARD:LIG:SO ON", "Err:", "no LED driver");
    row("22 switched on", "SYS:HARD:LIG:SO?", "Ok:1", "lights on");
    row("23 default profile", "SYS:CONF:LIG:DEFPRO", "Ok:");
    row("24 store default profile", "SYS:CONF:LIG:STODEFPRO", "Ok:");
    row("25 profile", "SYS:CONF:LIG:PRO \"default\"", "Ok:");
    row("26 store profile", "SYS:CONF:LIG:STOPRO \"service\"", "Ok:");
    // The camera held elsewhere: busy at once, nothing changed.
    row("19 camera held by a studio message", "SYS:HARD:LIG:BRI 1,0,200",
        "Err: camera busy: a studio message runs, try again later.", "camera held by a studio message",
        "on-value unchanged");
    row("21 camera held by a measurement", "SYS:HARD:LIG:SO ON",
        "Err: camera busy: a measurement runs, try again later.", "camera held by a measurement", "driver untouched");
    row("26 camera held by a studio message", "SYS:CONF:LIG:STOPRO \"service\"",
        "Err: camera busy: a studio message runs, try again later.", "camera held by a studio message",
        "no profile stored");
    // A count limit on the profiles; those stored and the instrument's own stay writable.
    row("26 profile past the limit", "SYS:CONF:LIG:STOPRO \"p33\"",
        "Err: too many lighting profiles: at most 32 are stored.", "32 profiles", "p33 not stored");
    row("26 stored profile at the limit", "SYS:CONF:LIG:STOPRO \"p7\"", "Ok:", "32 profiles");
    row("24 default profile at the limit", "SYS:CONF:LIG:STODEFPRO", "Ok:", "32 profiles");

    // Settings by property name; secrets have no property.
    row("28 device serial", "SYS:SETT? \"device\",\"any\",\"serialNo\"", "Ok:SN-7", "identity set");
    row("28 object names are case-sensitive", "SYS:SETT? \"Device\",\"any\",\"serialNo\"", "Err:");
    row("28 unknown property", "SYS:SETT? \"gui\",\"\",\"NoSuchThing\"", "Ok:");
    row("28 administrator password", "SYS:SETT? \"device\",\"\",\"defaultAdminPassword\"", "Ok:");
    row("28 pass phrase", "SYS:SETT? \"system\",\"\",\"connectSSLCertificatePassphrase\"", "Ok:");
    row("29 port", "SYS:SETT \"gui\",\"\",\"ConnectPort\",\"4711\"", "Ok:", "none", "port stored");
    row("29 enum by value", "SYS:SETT \"gui\",\"\",\"WorkflowOrderMode\",\"1\"", "Ok:", "none",
        "order mode fast track");
    row("29 enum out of range", "SYS:SETT \"gui\",\"\",\"WorkflowOrderMode\",\"7\"", "Err:", "none",
        "order mode unchanged");
    row("29 unknown property", "SYS:SETT \"gui\",\"\",\"NoSuchThing\",\"1\"", "Err:");
    row("29 unknown object", "SYS:SETT \"camera\",\"\",\"filePath\",\"x\"", "Err:");
    row("29 administrator password", "SYS:SETT \"device\",\"\",\"defaultAdminPassword\",\"leaked\"", "Err:",
        "none", "secrets kept");
    row("29 pass phrase", "SYS:SETT \"system\",\"\",\"connectSSLCertificatePassphrase\",\"leaked\"", "Err:",
        "none", "secrets kept");
    row("29 update key path", "SYS:SETT \"system\",\"\",\"updatePublicKeyPath\",\"leaked\"", "Err:", "none",
        "secrets kept");

    // Sensors and the dongle.
    row("30 board temperature", "SYS:HARD:TS:T?", "^Ok:-?\\d+(\\.\\d+)?$");
    // Exact answers: the failing board sensor answers Err:-300, the failing humidity read below
    // answers Err:-1.
    row("30 no board sensor", "SYS:HARD:TS:T?", "Err:-300", "no sensors");
    row("31 board configuration", "SYS:HARD:TS:C?", "^Ok:\\d+$");
    row("31 no board sensor", "SYS:HARD:TS:C?", "^Err:-?\\d+$", "no sensors");
    row("32 set board configuration", "SYS:HARD:TS:C 96", "Ok:", "none", "sensor configuration written");
    row("32 no board sensor", "SYS:HARD:TS:C 96", "Err:", "no sensors");
    row("33 ambient temperature", "SYS:HARD:AS:T?", "^Ok:-?\\d+(\\.\\d+)?$");
    row("33 no ambient sensor", "SYS:HARD:AS:T?", "Err:-300", "no sensors");
    row("34 humidity", "SYS:HARD:AS:H?", "^Ok:\\d+(\\.\\d+)?$");
    row("34 no ambient sensor", "SYS:HARD:AS:H?", "Err:-1", "no sensors");
    row("35 user register", "SYS:HARD:AS:UR?", "^Ok:\\d+$");
    row("35 no ambient sensor", "SYS:HARD:AS:UR?", "^Err:-?\\d+$", "no sensors");
    row("36 set user register", "SYS:HARD:AS:UR 58", "Ok:");
    row("36 no ambient sensor", "SYS:HARD:AS:UR 58", "Err:", "no sensors");
    row("37 dongle start", "SYS:HARD:TS:MEAS:STA", "Ok:", "dongle reading", "dongle reads again");
    row("37 dongle series", "SYS:HARD:TS:MEAS:STA 2,1.5", "Ok:");
    // The expected answer ends in a space after -300.
    row("38 dongle absent", "SYS:HARD:TS:MEAS:TEMP?", "Err:-300 ", "dongle absent");
    row("38 dongle reading", "SYS:HARD:TS:MEAS:TEMP?", "^Ok:-?\\d+(\\.\\d+)? \\S+$", "dongle reading");

    // Results.
    row("40 curve points 50 to 74", "RES:MEADATA1? 2,3", "Ok:" + curvePoints(50, 75), "last run");
    row("40 empty range", "RES:MEADATA1? 3,3", "Ok:" + zeros(25), "last run");
    // A negative start yields 25 zeros, as the empty range does, not an error.
    row("40 range before the curve", "RES:MEADATA1? -2,3", "Ok:" + zeros(25), "last run");
    // An end at the int maximum does not overflow: the answer is the whole curve, and the effect
    // checks the scan was not grown.
    row("40 largest range", "RES:MEADATA1? 0,2147483647", "Ok:" + curvePoints(0, Scan::AxisPoints), "last run",
        "whole curve at most");
    row("40 suffix absent is scan 1", "RES:MEADATA? 2,3", "Ok:" + curvePoints(50, 75), "last run");
    // A scan number the run lacks answers Ok: with no values; so does asking with no last run or
    // while a run is going on.
    row("40 scan not in the run", "RES:MEADATA7? 2,3", "Ok:", "last run");
    row("40 no last run", "RES:MEADATA1? 2,3", "Ok:");
    row("40 during a run", "RES:MEADATA1? 2,3", "Ok:", "run going on");
    // Each run number ends in a semicolon, the last one too.
    row("41 run list", "RES:LIS?", "Ok:12;13;15;", "runs 12 13 15");
    row("41 no results", "RES:LIS?", "Ok:");
    row("41 unreadable", "RES:LIS?", "Err:", "results unreadable", "database error raised");
    row("42 complete", "RES:COMP? 13",
        "Ok:admin;13;2026-12-12 10:11:12;CRP quantitative;P-100;L2024.2;2030-06-30;PAT-13;positive;bin 2",
        "runs 12 13 15");
    // Run 21 and then eight more fields, ten in all, the last one not empty.
    row("42 last run", "RES:COMP? 0", "^Ok:admin;21;([^;]*;){7}[^;]+$", "last run");
    row("42 before the first run", "RES:COMP? 0", "Err:", "none", "data not available raised");
    row("42 during a run", "RES:COMP? 0", "Err:", "run going on", "data not available raised");
    row("42 not stored", "RES:COMP? 14", "Err:", "runs 12 13 15", "database error raised");
    // A fractional run number is refused while parsing, so no system notification is raised.
    row("42 fractional run number", "RES:COMP? 2.5", "Err:", "last run", "nothing raised");
    row("43 count", "RES:P:COUN? 13", "Ok:3", "runs 12 13 15");
    row("44 peak data", "RES:P:PEADAT? 13,3", "^Ok:([^;]*;){7}[^;]*$", "runs 12 13 15");
    // With 3 peaks stored for run 13, positions 1 to 3 are valid; 0 and 4 are refused without a
    // notification.
    row("44 position 0", "RES:P:PEADAT? 13,0", "Err:", "runs 12 13 15", "nothing raised");
    row("44 position 4", "RES:P:PEADAT? 13,4", "Err:", "runs 12 13 15", "nothing raised");
    // Eighteen fields, any of them empty.
    row("45 result data", "RES:P:RESDAT? 13,2", "^Ok:([^;]*;){16}[^;]*$", "runs 12 13 15");
    row("45 fractional position", "RES:P:RESDAT? 13,1.5", "Err:", "runs 12 13 15");
}

void TestScpiCommandSet::commands()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QFETCH(QString, precondition);
    QFETCH(QString, effect);

    const QMap<QString, Precondition> allPreconditions = preconditions();
    const QMap<QString, Effect> allEffects = effects();
    // A key missing from the maps fails the row with the key as its message, instead of running an
    // empty function.
    QVERIFY2(allPreconditions.contains(precondition), qPrintable(precondition));
    QVERIFY2(allEffects.contains(effect), qPrintable(effect));
    const Precondition& given = allPreconditions[precondition];

    KT7Test::LogCapture log;
    // beforeStart goes into the constructor so it acts before the collection starts.
    ScpiBench bench(given.beforeStart);
    QVERIFY(bench.isValid());
    if (given.before)
        QVERIFY2(given.before(bench), qPrintable(precondition));

    // The spies are created after the precondition, so signals the precondition caused are not
    // counted.
    QSignalSpy snapshots(&bench.services(), &ServiceCollectionBase::snapShot);
    QSignalSpy notices(&bench.context(), &ContextBase::showNotification);
    QSignalSpy systemNotifications(&bench.services(), &ServiceCollectionBase::showSystemNotification);
    // The LED driver message count and the dongle readings are taken now, just before the command.
    Observed observed{bench, snapshots, notices, systemNotifications, log,
                      bench.devices().bus().messages(kLedDriver).size(), bench.devices().dongleReadings()};

    const QString answer = bench.ask(line);
    // A leading '^' marks the expected text as a regular expression; only the first 300 characters
    // of a mismatch are printed.
    if (expected.startsWith(QLatin1Char('^')))
        QVERIFY2(QRegularExpression(expected).match(answer).hasMatch(), qPrintable(answer.left(300)));
    else
        QCOMPARE(answer, expected);
    allEffects[effect](observed);
    // Releases a camera the effect did not release, before the bench is destroyed.
    g_heldCamera.reset();
}

// A remote run from its start to its curve, as the studio follows it.
void TestScpiCommandSet::remoteRun()
{
    KT7_SHARDED_FUNCTION(1);
    ScpiBench bench;
    QVERIFY(bench.isValid());
    // While the run is active, COMP? 0 answers Err: and MEADATA1? answers Ok: with no values.
    QCOMPARE(bench.ask("SYS:MEAS:STA 1"), QString("Ok:"));
    QCOMPARE(bench.ask("SYS:STA?"), QString("Ok:3"));
    QCOMPARE(bench.ask("RES:COMP? 0"), QString("Err:"));
    QCOMPARE(bench.ask("RES:MEADATA1? 2,3"), QString("Ok:"));

    // Finishes the workflow's own current run number, so COMP? 0 must then report that number.
    bench.workflow().finishRun(storedRun(bench.workflow().runNumber()));
    QCOMPARE(bench.ask("SYS:STA?"), QString("Ok:2"));
    const QString complete = bench.ask("RES:COMP? 0");
    QVERIFY2(complete.startsWith(QStringLiteral("Ok:admin;%1;").arg(bench.workflow().runNumber())),
             qPrintable(complete));
    QCOMPARE(complete.split(';').size(), 10);
    QCOMPARE(bench.ask("RES:MEADATA1? 2,3"), "Ok:" + curvePoints(50, 75));
    QCOMPARE(bench.ask("RES:MEADATA1? 3,3"), "Ok:" + zeros(25));
    // One semicolon per point, so the largest range yields exactly Scan::AxisPoints values.
    QCOMPARE(bench.ask("RES:MEADATA1? 0,2147483647").count(';'), int(Scan::AxisPoints));
}

QTEST_GUILESS_MAIN(TestScpiCommandSet)
#include "tst_scpicommandset.moc"
