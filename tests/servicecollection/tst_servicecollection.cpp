#include <memory>

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/settings_lighting.h"
#include "common/settingsdevice.h"
#include "hardware/inputcaptor.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/logcapture.h"
#include "tests/support/servicebench/fakeinstrumentdevices.h"
#include "tests/support/servicebench/servicebench.h"
#include "tests/support/statewait.h"
#include "tests/support/testshard.h"

using KT7Test::FakeInstrumentDevices;
using KT7Test::ServiceBench;

namespace {

// A reading takes about a second (two exchanges with the dongle and its settle time).
const int readingTimeoutMs = KT7Test::kStateWaitMs;

const Global::Color colors[] = {Global::Red, Global::Green, Global::Blue};

// Distinct for every group and colour.
int profileValue(int group, Global::Color color)
{
    return 10 * group + int(color) + 1;
}

void writeDefaultProfile(KT7Settings& settings)
{
    SettingsLighting* lighting = settings.hardwareSettings()->settingsLighting();
    for (int group = 1; group <= 4; ++group) {
        for (Global::Color color : colors)
            lighting->setBrightness(color, group, profileValue(group, color), QStringLiteral("default"));
    }
}

// The on-values of every group and colour, group by group.
QVector<int> onValues(ServiceCollection& services)
{
    QVector<int> values;
    for (int group = 1; group <= 4; ++group) {
        for (Global::Color color : colors)
            values << services.lighting()->getGroup(Hardware::Lighting::Group(group))->getOnValue(color);
    }
    return values;
}

QVector<int> defaultProfile()
{
    QVector<int> values;
    for (int group = 1; group <= 4; ++group) {
        for (Global::Color color : colors)
            values << profileValue(group, color);
    }
    return values;
}

bool hasTable(const QString& file, const QString& table)
{
    bool found = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(file);
        if (QFileInfo::exists(file) && db.open()) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"));
            query.addBindValue(table);
            found = query.exec() && query.next();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    return found;
}

// The lines the collection writes for the readings of its start.
QStringList readingLines(const KT7Test::LogCapture& log)
{
    QStringList lines;
    for (const QString& line : log.messages(QtInfoMsg)) {
        if (line.startsWith(QLatin1String("temperature ")) || line.startsWith(QLatin1String("ambient temperature"))
            || line == QLatin1String("external temperature"))
            lines << line.section(QLatin1Char(' '), 0, 1);
    }
    return lines;
}

// Whether the ambient sensor was asked for the humidity, which only the start's log line reads.
bool humidityRead(KT7Test::FakeI2cBus& bus)
{
    for (const KT7Test::FakeI2cBus::Message& message : bus.messages(0x40)) {
        if (!message.read && message.data.startsWith(char(0xE5)))
            return true;
    }
    return false;
}

// A key of the device settings file, written before the start.
bool setDeviceValue(ServiceBench& bench, const QString& key, const QVariant& value)
{
    return bench.editSettings([&key, &value](KT7Settings& settings) {
        QSettings file(settings.settingsDevice()->filePath(), QSettings::IniFormat);
        file.setValue(key, value);
        file.sync();
    });
}

void compareErrors(const KT7ErrorInfo& actual, const KT7ErrorInfo& expected)
{
    QCOMPARE(actual.moduleId(), expected.moduleId());
    QCOMPARE(actual.number(), expected.number());
    QCOMPARE(actual.text(), expected.text());
}

} // namespace

class TestServiceCollection : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void constructed();
    void initOnThisMachine_data();
    void initOnThisMachine();
    void initWithEveryDevice();
    void initOnTheDesktop();
    void eventLogThatCannotOpen();
    void userDatabaseThatCannotOpen();
    void administratorPasswordFromTheSettings();
    void powerButtonHeldRequestsQuit();
    void quitEndsBothThreads();
    void destroyedWhileThreadsWait();
    void createInitDestroyCycles();

private:
    // A collection started on every device, its power button listener waiting.
    ServiceCollection* startWithEveryDevice();

    std::unique_ptr<ServiceBench> m_bench;
    std::unique_ptr<FakeInstrumentDevices> m_devices;
    std::unique_ptr<ServiceCollection> m_services;
};

void TestServiceCollection::init()
{
    qunsetenv("KT7_PLATFORM");
    m_bench.reset(new ServiceBench());
    QVERIFY(m_bench->isValid());
    QVERIFY(m_bench->editSettings(writeDefaultProfile));
}

void TestServiceCollection::cleanup()
{
    m_services.reset();
    m_devices.reset();
    m_bench.reset();
}

ServiceCollection* TestServiceCollection::startWithEveryDevice()
{
    m_devices.reset(new FakeInstrumentDevices(m_bench->root()));
    if (!m_devices->isValid())
        return nullptr;
    m_services = m_bench->create(m_devices->layers());
    if (!m_bench->init(*m_services))
        return nullptr;
    // The listener opens its device on its own thread.
    if (!QTest::qWaitFor([this] { return m_devices->input().openDescriptors() == 1; }, KT7Test::kStateWaitMs))
        return nullptr;
    return m_services.get();
}

void TestServiceCollection::constructed()
{
    KT7_SHARDED_FUNCTION(0);
    auto services = m_bench->create();
    QCOMPARE(services->metaObject()->className(), "ServiceCollection");
    compareErrors(*services->lastError(), KT7ErrorInfo(QStringLiteral("XERA10-SF-0007"), 1, QStringLiteral("Creation")));
    QVERIFY(!services->settings()->settingsDevice());
    QCOMPARE(services->runnumber(), nullptr);
    // Nothing loaded yet: the lighting operations must not reach missing settings.
    services->setDefaultProfileToLighting();
    services->storeLightingAsDefaultProfile();
    services->switchLightsOn({Global::Green}, QStringLiteral("default"));
    QCOMPARE(onValues(*services), QVector<int>(12, 0));
}

void TestServiceCollection::initOnThisMachine_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("platform");
    const KT7Test::TestShard shard = KT7Test::TestShard::current();
    int index = 0;
    auto row = [&shard, &index](const char* name, bool set, const QByteArray& platform) {
        if (shard.takes(index++))
            QTest::newRow(name) << set << platform;
    };
    row("unset", false, QByteArray());
    row("empty", true, QByteArray());
    row("capitals", true, QByteArray("Desktop"));
    row("trailing space", true, QByteArray("desktop "));
    row("other platform", true, QByteArray("board"));
}

void TestServiceCollection::initOnThisMachine()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, platform);
    if (set)
        qputenv("KT7_PLATFORM", platform);
    // No bus, no dongle and no power button under the sysroot.
    auto services = m_bench->create();
    QVERIFY(!m_bench->init(*services));
    qunsetenv("KT7_PLATFORM");
    // A missing device is never replaced by a simulated one.
    QVERIFY(!QFileInfo::exists(m_bench->root().path(QStringLiteral("/dev/hidraw0"))));
    QVERIFY(!QFileInfo::exists(m_bench->root().path(QStringLiteral("/dev/input/event0"))));

    const SettingsDevice* device = services->settings()->settingsDevice();
    QVERIFY(hasTable(device->methodPath(), QStringLiteral("methodlist")));
    QVERIFY(hasTable(device->resultPath(), QStringLiteral("resultlist")));
    QVERIFY(hasTable(device->userDbPath(), QStringLiteral("userlist")));
    QVERIFY(QFileInfo::exists(device->getEventLogPath() + QStringLiteral("logevent.db")));

    Hardware::InputCaptor captor;
    QVERIFY(!captor.init(nullptr));
    compareErrors(*services->lastError(), captor.lastError());
    QCOMPARE(onValues(*services), QVector<int>(12, 0));
}

void TestServiceCollection::initWithEveryDevice()
{
    KT7_SHARDED_FUNCTION(1);
    FakeInstrumentDevices devices(m_bench->root());
    QVERIFY(devices.isValid());
    auto services = m_bench->create(devices.layers());
    QSignalSpy requests(services->externalTemperatureSensor(),
                        &Hardware::ExternalTemperatureSensor::startTempMeasureProcess);
    QSignalSpy temperatures(services->externalTemperatureSensor(),
                            &Hardware::ExternalTemperatureSensor::temperature);

    {
        KT7Test::LogCapture log;
        QVERIFY(m_bench->init(*services));
        QCOMPARE(readingLines(log), QStringList({"temperature ", "ambient temperature", "external temperature"}));
    }
    compareErrors(*services->lastError(), KT7ErrorInfo(QStringLiteral("XERA10-SF-0007"), 1,
                                                       QStringLiteral("Everything OK XERA10-SF-0007")));
    QCOMPARE(onValues(*services), defaultProfile());
    QVERIFY(humidityRead(devices.bus()));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().at(0).toInt(), 1);

    QVERIFY(temperatures.wait(readingTimeoutMs));
    QCOMPARE(temperatures.first().at(2).toBool(), true);
    QCOMPARE(devices.dongleReadings(), 1);
}

void TestServiceCollection::initOnTheDesktop()
{
    KT7_SHARDED_FUNCTION(2);
    // The simulated instrument, with no fake anywhere.
    qputenv("KT7_PLATFORM", "desktop");
    auto services = m_bench->create();
    qunsetenv("KT7_PLATFORM");
    QSignalSpy requests(services->externalTemperatureSensor(),
                        &Hardware::ExternalTemperatureSensor::startTempMeasureProcess);
    QSignalSpy temperatures(services->externalTemperatureSensor(),
                            &Hardware::ExternalTemperatureSensor::temperature);
    QSignalSpy quitRequests(services.get(), &ServiceCollectionBase::requestToQuit);

    QVERIFY2(m_bench->init(*services), qPrintable(services->lastError()->errorMessage()));
    compareErrors(*services->lastError(), KT7ErrorInfo(QStringLiteral("XERA10-SF-0007"), 1,
                                                       QStringLiteral("Everything OK XERA10-SF-0007")));
    QCOMPARE(onValues(*services), defaultProfile());
    QCOMPARE(requests.size(), 1);

    QVERIFY(temperatures.wait(readingTimeoutMs));
    QCOMPARE(temperatures.size(), 1);
    QCOMPARE(temperatures.first().at(0).toDouble(), 25.0);
    QCOMPARE(temperatures.first().at(2).toBool(), true);
    QCOMPARE(quitRequests.size(), 0);

    // The nodes it made go with it.
    const QString dongleNode = m_bench->root().path(QStringLiteral("/dev/hidraw0"));
    QVERIFY(QFileInfo::exists(dongleNode));
    services.reset();
    QVERIFY(!QFileInfo::exists(dongleNode));
}

void TestServiceCollection::eventLogThatCannotOpen()
{
    KT7_SHARDED_FUNCTION(3);
    // A file where the event log's folder would be.
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/media/sdcard/kt/blocked"), "x"));
    QVERIFY(m_bench->editSettings([this](KT7Settings& settings) {
        settings.settingsDevice()->setEventLogPath(QStringLiteral("/media/sdcard/kt/blocked/event_log/"));
    }));
    FakeInstrumentDevices devices(m_bench->root());
    QVERIFY(devices.isValid());
    auto services = m_bench->create(devices.layers());
    QSignalSpy requests(services->externalTemperatureSensor(),
                        &Hardware::ExternalTemperatureSensor::startTempMeasureProcess);

    KT7Test::LogCapture log;
    QVERIFY(!m_bench->init(*services));
    compareErrors(*services->lastError(), KT7ErrorInfo(QStringLiteral("XERA10-SF-0007"), 1,
                                                       QStringLiteral("Everything OK XERA10-SF-0007")));
    QCOMPARE(onValues(*services), QVector<int>(12, 0));
    QCOMPARE(readingLines(log), QStringList());
    QVERIFY(!humidityRead(devices.bus()));
    QCOMPARE(requests.size(), 0);
    // The other components started all the same.
    QVERIFY(hasTable(services->settings()->settingsDevice()->userDbPath(), QStringLiteral("userlist")));
}

void TestServiceCollection::userDatabaseThatCannotOpen()
{
    KT7_SHARDED_FUNCTION(4);
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/media/sdcard/kt/blocked"), "x"));
    QVERIFY(setDeviceValue(*m_bench, QStringLiteral("userDbPath"), QStringLiteral("/media/sdcard/kt/blocked/user.db")));
    FakeInstrumentDevices devices(m_bench->root());
    QVERIFY(devices.isValid());
    auto services = m_bench->create(devices.layers());

    QVERIFY(!m_bench->init(*services));
    compareErrors(*services->lastError(), *services->databaseUser()->lastError());
    QVERIFY(services->lastError()->moduleId() != QLatin1String("XERA10-SF-0007"));
    // Up to the databases everything went well.
    QCOMPARE(onValues(*services), defaultProfile());
}

void TestServiceCollection::administratorPasswordFromTheSettings()
{
    KT7_SHARDED_FUNCTION(5);
    QVERIFY(setDeviceValue(*m_bench, QStringLiteral("User/defaultAdminPassword"), QStringLiteral("4711")));
    auto services = m_bench->create();
    m_bench->init(*services);

    QString role;
    QVERIFY(services->databaseUser()->checkLogin(QStringLiteral("ADMIN"), QStringLiteral("4711"), role));
    QCOMPARE(role, QStringLiteral("Administrator"));
    QVERIFY(!services->databaseUser()->checkLogin(QStringLiteral("ADMIN"), QStringLiteral("9517"), role));
}

void TestServiceCollection::powerButtonHeldRequestsQuit()
{
    KT7_SHARDED_FUNCTION(6);
    ServiceCollection* services = startWithEveryDevice();
    QVERIFY(services);
    QSignalSpy requests(services, &ServiceCollectionBase::requestToQuit);

    QVERIFY(m_devices->holdPowerButton());
    QVERIFY(requests.wait(KT7Test::kStateWaitMs));
    QTest::qWait(200); // short: nothing may come
    QCOMPARE(requests.size(), 1);
}

void TestServiceCollection::quitEndsBothThreads()
{
    KT7_SHARDED_FUNCTION(7);
    ServiceCollection* services = startWithEveryDevice();
    QVERIFY(services);
    QCOMPARE(m_devices->input().openDescriptors(), 1);
    Hardware::ExternalTemperatureSensor* dongle = services->externalTemperatureSensor();
    QCOMPARE(dongle->findChildren<QThread*>().size(), 1);

    emit services->quit();
    // The listener gives its device back once its thread ends; a thread that
    // has finished deletes itself.
    QTRY_COMPARE_WITH_TIMEOUT(m_devices->input().openDescriptors(), 0, KT7Test::kStateWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(dongle->findChildren<QThread*>().isEmpty(), KT7Test::kStateWaitMs);
}

void TestServiceCollection::destroyedWhileThreadsWait()
{
    KT7_SHARDED_FUNCTION(8);
    ServiceCollection* services = startWithEveryDevice();
    QVERIFY(services);
    QCOMPARE(m_devices->input().openDescriptors(), 1);
    Hardware::ExternalTemperatureSensor* dongle = services->externalTemperatureSensor();
    QSignalSpy temperatures(dongle, &Hardware::ExternalTemperatureSensor::temperature);
    QVERIFY(temperatures.wait(readingTimeoutMs));
    // An endless series: after its first reading the worker waits an hour for
    // the next, so the end below returns only if it wakes the worker.
    dongle->startTemperatureMeasurement(-1, 3600.0, false);
    QVERIFY(temperatures.wait(readingTimeoutMs));

    // Without quit(), as when clean mode ends the program.
    m_services.reset();
    QCOMPARE(m_devices->input().openDescriptors(), 0);
}

void TestServiceCollection::createInitDestroyCycles()
{
    // Each end waits for the dongle reading the start began: the fifty
    // cycles are dealt out to the suite's parts, each on a bench of its own.
    const KT7Test::TestShard shard = KT7Test::TestShard::current();
    for (int cycle = 0; cycle < 50; ++cycle) {
        if (!shard.takes(cycle))
            continue;
        FakeInstrumentDevices devices(m_bench->root());
        QVERIFY(devices.isValid());
        auto services = m_bench->create(devices.layers());
        QVERIFY2(m_bench->init(*services), qPrintable(services->lastError()->errorMessage()));
        services.reset();
        QCOMPARE(devices.input().openDescriptors(), 0);
    }
}

QTEST_GUILESS_MAIN(TestServiceCollection)
#include "tst_servicecollection.moc"
