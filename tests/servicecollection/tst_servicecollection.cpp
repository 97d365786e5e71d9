/*
 * Tests that a ServiceCollection starts, reports and stops the instrument's services, each test on
 * a fresh ServiceBench that init() builds and cleanup() tears down. A test edits the bench's
 * settings files through the setValueIn helpers, optionally makes FakeInstrumentDevices, then
 * creates the collection from the bench (with the devices' layers), calls the bench's init and
 * checks the result. The checks use the collection's accessors, signal spies, captured log lines
 * and direct SQLite queries on the files it leaves. The kDataFiles and Target tables map each data
 * file to the key that names it and the path the settings report, so the refusal tests can plant a
 * bad path and compare with the factory one. Data rows and sharded functions go through TestShard,
 * so the suite can be split into parts.
 */
#include <algorithm>
#include <iterator>
#include <memory>

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include "common/guisettings.h"
#include "common/hardwaresettings.h"
#include "common/instrumentrunnumber.h"
#include "common/kt7settings.h"
#include "common/settings_camera.h"
#include "common/settings_lighting.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "common/settingsfilepath.h"
#include "common/systempath.h"
#include "hardware/inputcaptor.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/logcapture.h"
#include "tests/support/servicebench/fakeinstrumentdevices.h"
#include "tests/support/servicebench/servicebench.h"
#include "tests/support/statewait.h"
#include "tests/support/testshard.h"
#include "tests/support/updatepackage/updatepackagebuilder.h"

using KT7Test::FakeInstrumentDevices;
using KT7Test::ServiceBench;

namespace {

// A reading takes about a second (two exchanges with the dongle and its settle time).
const int readingTimeoutMs = KT7Test::kStateWaitMs;

// Paths outside the data folders, each in its own way.
const struct {
    // Row label and raw path text. "/media/sdcard/kt/../../../tmp/80" starts inside the data
    // folder, but its ".." steps lead out to /tmp/80. "/media/sdcard/ktx/80" shares the text
    // "/media/sdcard/kt" with the data folder yet is a different folder, so it separates a folder
    // check from a plain text-prefix check.
    const char* name;
    const char* path;
} kOutsidePaths[] = {
    {"elsewhere", "/tmp/80"},
    {"relative", "80"},
    {"escaping", "/media/sdcard/kt/../../../tmp/80"},
    {"beside the data folder", "/media/sdcard/ktx/80"},
};

// The colour order shared by writeDefaultProfile, onValues and defaultProfile, so the two 12-entry
// vectors line up entry by entry for QCOMPARE.
const Global::Color colors[] = {Global::Red, Global::Green, Global::Blue};

// Distinct for every group and colour.
int profileValue(int group, Global::Color color)
{
    // Groups differ by 10, so the values stay distinct as long as int(color) + 1 stays below 10.
    // For example, group 2 with a colour whose value is 0 gives 21.
    return 10 * group + int(color) + 1;
}

// Given to ServiceBench as the pass that lays out the data folders. It stores profileValue for
// groups 1 to 4 and every colour under the profile "default", which the tests then expect on the
// lights after a successful start.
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
    // Reads the groups in the same group-then-colour order as defaultProfile, giving 12 values. An
    // all-zero vector means no profile reached the lights.
    QVector<int> values;
    for (int group = 1; group <= 4; ++group) {
        for (Global::Color color : colors)
            values << services.lighting()->getGroup(Hardware::Lighting::Group(group))->getOnValue(color);
    }
    return values;
}

// What onValues must return after a start that applied the "default" profile written by
// writeDefaultProfile.
QVector<int> defaultProfile()
{
    QVector<int> values;
    for (int group = 1; group <= 4; ++group) {
        for (Global::Color color : colors)
            values << profileValue(group, color);
    }
    return values;
}

// Looks the table up in sqlite_master over its own connection. The existence test comes first and
// && stops there, so a missing file gives false and the check never creates an empty database by
// opening it.
bool hasTable(const QString& file, const QString& table)
{
    bool found = false;
    {
        // The database and query live in this inner block so they are destroyed before
        // removeDatabase; Qt warns when a connection that is still in use is removed.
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

// Adds a table of some pages to the database file and breaks the first
// page of that table, as a torn write would; the file still opens.
bool damageFile(const QString& file)
{
    // Appends 20 rows of 3000 random bytes, which spreads the filler table over several pages,
    // then reads its root page number and the page size. Pages count from 1, so root page 3 with
    // 4096-byte pages starts at offset (3 - 1) * 4096 = 8192, where 16 bytes are overwritten.
    int page = 0;
    int pageSize = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
        db.setDatabaseName(file);
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("CREATE TABLE filler (b BLOB)"))
            && query.exec(QStringLiteral("INSERT INTO filler SELECT randomblob(3000) FROM (WITH RECURSIVE n(x) AS "
                                         "(SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 20) SELECT x FROM n)"))
            && query.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='filler'")) && query.next()) {
            page = query.value(0).toInt();
            if (query.exec(QStringLiteral("PRAGMA page_size")) && query.next())
                pageSize = query.value(0).toInt();
        }
    }
    // The connection is removed before the raw write, so no SQLite handle from this helper is open
    // while the bytes change.
    QSqlDatabase::removeDatabase(QStringLiteral("damage"));
    QFile bytes(file);
    // page > 1 keeps page 1, which holds the file header and the schema, untouched, so the file
    // still opens. The result is false if any query, the seek or the full 16-byte write failed.
    return page > 1 && pageSize > 0 && bytes.open(QIODevice::ReadWrite) && bytes.seek(qint64(page - 1) * pageSize)
           && bytes.write(QByteArray(16, '\xff')) == 16;
}

// Lists the event-log entries whose info reports a damaged database. The list is empty when the
// file cannot be opened or the query fails.
QStringList damageEntries(const QString& eventLogFile)
{
    QStringList entries;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("events"));
        db.setDatabaseName(eventLogFile);
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("SELECT info FROM eventlog WHERE info LIKE '%is damaged%'"))) {
            while (query.next())
                entries << query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("events"));
    return entries;
}

// The lines the collection writes for the readings of its start.
QStringList readingLines(const KT7Test::LogCapture& log)
{
    // Keeps fields 0 and 1 of each matching info line, so measured values drop out: "ambient
    // temperature 21.5" becomes "ambient temperature". A line starting "temperature " with an
    // empty second field gives "temperature ", as initWithEveryDevice expects.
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
    // Scans the fake bus's messages to address 0x40 for a write whose data begins with 0xE5,
    // skipping reads. initWithEveryDevice expects one; eventLogThatCannotOpen expects none.
    for (const KT7Test::FakeI2cBus::Message& message : bus.messages(0x40)) {
        if (!message.read && message.data.startsWith(char(0xE5)))
            return true;
    }
    return false;
}

// A key of the settings file the function names, written before the start.
bool setValueIn(ServiceBench& bench, QString (*fileOf)(KT7Settings&), const QString& key, const QVariant& value)
{
    // The lambdas of the three wrappers below capture nothing, so they convert to the plain
    // function pointer fileOf. QSettings writes straight into the INI file that the settings
    // object names, and sync() flushes it before the lambda ends. The result is editSettings' own
    // success.
    return bench.editSettings([fileOf, &key, &value](KT7Settings& settings) {
        QSettings file(fileOf(settings), QSettings::IniFormat);
        file.setValue(key, value);
        file.sync();
    });
}

// A key of the device settings file, written before the start.
bool setDeviceValue(ServiceBench& bench, const QString& key, const QVariant& value)
{
    return setValueIn(bench, [](KT7Settings& settings) { return settings.settingsDevice()->filePath(); }, key, value);
}

// A key of the file-path settings file, written before the start.
bool setFilePathValue(ServiceBench& bench, const QString& key, const QString& value)
{
    return setValueIn(bench, [](KT7Settings& settings) { return settings.settingsFilePath()->filePath(); }, key,
                      value);
}

// A key of the system settings file, written before the start.
bool setSystemValue(ServiceBench& bench, const QString& key, const QString& value)
{
    return setValueIn(bench, [](KT7Settings& settings) { return settings.settingsSystem()->filePath(); }, key,
                      value);
}

// How many event-log entries end with the text.
int eventsEndingWith(const QString& eventLogFile, const QString& text)
{
    // Counts, over the whole eventlog table, the entries whose info ends with the text; 0 when the
    // file cannot be opened. It shares the connection name "inspect" with hasTable; each adds and
    // removes it within one call, so the two never hold it at once.
    int count = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(eventLogFile);
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("SELECT info FROM eventlog"))) {
            while (query.next())
                count += query.value(0).toString().endsWith(text) ? 1 : 0;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    return count;
}

// The data files named in the file-path settings, the method and language
// folders, and the files and folders named in the system settings.
enum class DataFile {
    // Each of these 17 values has exactly one row in kDataFiles; named() depends on that.
    Runnumber, Hardware, Calibration, Gui, MethodFolder, DeviceSettings, SystemSettings, Backlight, StaticNetwork,
    DhcpNetwork, LogFolder, SslFolder, ClientCertificate, UpdateKey, CalibrationFolder, TempFolder, LanguageFolder
};

// The settings file that names a data file.
enum class NamedIn { FilePaths, Device, System };

// A data file as the rows name it, the key of the path to it and the file of that key.
struct NamedDataFile
{
    // Row label, used in data-row names such as "backlight onto the event log".
    const char* name;
    DataFile file;
    // The settings key that holds the path, written by setPathOf into the file chosen by in.
    const char* key;
    NamedIn in;
    // Folders get a directory with a file inside instead of file content, and writeThrough writes
    // nothing for them.
    bool folder;
};

// pathNamingAnotherFile_data walks this table in order, so reordering the rows changes which rows
// each shard takes.
const NamedDataFile kDataFiles[] = {
    {"run number", DataFile::Runnumber, "Runnumber.cfg", NamedIn::FilePaths, false},
    {"hardware", DataFile::Hardware, "filePathHardware", NamedIn::FilePaths, false},
    {"calibration", DataFile::Calibration, "filePathCalibration", NamedIn::FilePaths, false},
    {"GUI settings", DataFile::Gui, "filePathGuiSettings", NamedIn::FilePaths, false},
    {"method folder", DataFile::MethodFolder, "methodFolder", NamedIn::Device, true},
    {"device settings", DataFile::DeviceSettings, "filePathDevice", NamedIn::FilePaths, false},
    {"system settings", DataFile::SystemSettings, "filePathSystem", NamedIn::FilePaths, false},
    {"backlight", DataFile::Backlight, "brightnessFilePath", NamedIn::System, false},
    {"static network", DataFile::StaticNetwork, "staticIpFilePath", NamedIn::System, false},
    {"DHCP network", DataFile::DhcpNetwork, "dhcpFilePath", NamedIn::System, false},
    {"log folder", DataFile::LogFolder, "logDir", NamedIn::System, true},
    {"SSL folder", DataFile::SslFolder, "sslDir", NamedIn::System, true},
    {"client certificate", DataFile::ClientCertificate, "connectSSLCertificate", NamedIn::System, false},
    {"update key", DataFile::UpdateKey, "updatePublicKey", NamedIn::System, false},
    {"calibration folder", DataFile::CalibrationFolder, "Calibration/CalibrationFolder", NamedIn::FilePaths, true},
    {"temporary folder", DataFile::TempFolder, "sdCardTempFolder", NamedIn::FilePaths, true},
    {"language folder", DataFile::LanguageFolder, "languagePath", NamedIn::Device, true},
};

// The path of a data file, written into the file that names it before the start.
bool setPathOf(ServiceBench& bench, const NamedDataFile& file, const QString& path)
{
    // FilePaths breaks out of the switch, so every path through the function ends in a return.
    // Device and System keys go through their own wrappers.
    switch (file.in) {
    case NamedIn::Device: return setDeviceValue(bench, QString::fromLatin1(file.key), path);
    case NamedIn::System: return setSystemValue(bench, QString::fromLatin1(file.key), path);
    case NamedIn::FilePaths: break;
    }
    return setFilePathValue(bench, QString::fromLatin1(file.key), path);
}

// A linear search whose hit is returned as a reference. Every DataFile value has exactly one row,
// so the search always ends on a row.
const NamedDataFile& named(DataFile file)
{
    return *std::find_if(std::begin(kDataFiles), std::end(kDataFiles),
                         [file](const NamedDataFile& entry) { return entry.file == file; });
}

// Files of the instrument a path setting could name, and folders holding some.
enum class Target { ResultDatabase, ResultJournal, MethodDatabase, UserDatabase, EventLog, DeviceFile,
                    FilePathFile, CalibrationFile, RunnumberFile, UpdateKey, ClientCertificate, ResultFolder,
                    OperationDataFolder };

// The paths the refusal tests point a setting at. ResultJournal adds "-wal", the name SQLite gives
// the write-ahead journal of the result database. EventLog joins the event-log folder with
// logevent.db. The two folder targets are the parent folders of the result database and of the
// run-number file.
QString targetPath(const KT7Settings& settings, Target target)
{
    const SettingsDevice* device = settings.settingsDevice();
    const SettingsFilePath* paths = settings.settingsFilePath();
    switch (target) {
    case Target::ResultDatabase: return device->defaultResultPath();
    case Target::ResultJournal: return device->defaultResultPath() + QStringLiteral("-wal");
    case Target::MethodDatabase: return device->defaultMethodPath();
    case Target::UserDatabase: return device->defaultUserDbPath();
    case Target::EventLog: return QDir(device->defaultEventLogPath()).filePath(QStringLiteral("logevent.db"));
    case Target::DeviceFile: return device->filePath();
    case Target::FilePathFile: return paths->filePath();
    case Target::CalibrationFile: return paths->filePathCalibration();
    case Target::RunnumberFile: return paths->filePathRunnumber();
    case Target::UpdateKey: return settings.settingsSystem()->updatePublicKeyPath();
    case Target::ClientCertificate: return settings.settingsSystem()->getConnectSSLCertifcatePath();
    case Target::ResultFolder: return QFileInfo(device->defaultResultPath()).path();
    case Target::OperationDataFolder: return QFileInfo(paths->filePathRunnumber()).path();
    }
    // Reached only for a value outside the enum, since every case returns.
    return QString();
}

// Returns the whole file, or "(missing)" when it cannot be opened. A before/after comparison
// therefore also catches a file that appears or vanishes.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The path the settings object reports now, so a call after the start shows the path actually in
// use. MethodFolder breaks to the final return, as in setPathOf.
QString dataFilePath(const KT7Settings& settings, DataFile file)
{
    const SettingsFilePath* paths = settings.settingsFilePath();
    switch (file) {
    case DataFile::Runnumber: return paths->filePathRunnumber();
    case DataFile::Hardware: return paths->filePathHardware();
    case DataFile::Calibration: return paths->filePathCalibration();
    case DataFile::Gui: return paths->filePathGui();
    case DataFile::DeviceSettings: return paths->filePathDevice();
    case DataFile::SystemSettings: return paths->filePathSystem();
    case DataFile::Backlight: return settings.settingsSystem()->brightnessFilePath();
    case DataFile::StaticNetwork: return settings.settingsSystem()->getStaticIpFilePath();
    case DataFile::DhcpNetwork: return settings.settingsSystem()->getDhcpFilePath();
    case DataFile::LogFolder: return settings.settingsSystem()->logDir();
    case DataFile::SslFolder: return settings.settingsSystem()->sslDir();
    case DataFile::ClientCertificate: return settings.settingsSystem()->getConnectSSLCertifcatePath();
    case DataFile::UpdateKey: return settings.settingsSystem()->updatePublicKeyPath();
    case DataFile::CalibrationFolder: return paths->calibrationFolder();
    case DataFile::TempFolder: return paths->sdCardTempFolder();
    case DataFile::LanguageFolder: return settings.settingsDevice()->getLanguagePath();
    case DataFile::MethodFolder: break;
    }
    return settings.settingsDevice()->folderMethod();
}

// Writes a value through the settings object of the file; the text it leaves
// there. Nothing for a folder and a file the program only reads.
QByteArray writeThrough(ServiceCollection& services, DataFile file)
{
    // Each case writes a distinctive value through the collection's own settings objects and
    // returns bytes that must then appear in the factory file. A failed setter returns a marker
    // instead, so the later contains check fails. The empty default is contained in every file, so
    // folders, the update key and the client certificate pass that check without a write.
    KT7Settings* settings = services.settings();
    switch (file) {
    case DataFile::Runnumber:
        // The tests create the factory run-number file at 7 beforehand, and 8 is the value
        // expected from it; the outside file in dataFileOutsideTheDataFolders carries
        // RunNumber=500.
        return services.runnumber()->nextRunnumber() == 8 ? QByteArray("RunNumber=8") : QByteArray("(not 8)");
    case DataFile::Hardware:
        return settings->hardwareSettings()->settingsCamera()->setThresholdMaxDarkPixelValue(17) ? QByteArray("=17")
                                                                                               : QByteArray("(failed)");
    case DataFile::Calibration:
        return settings->hardwareSettings()->settingsLighting()->setBrightness(Global::Red, 1, 33,
                                                                                QStringLiteral("default"))
                   ? QByteArray("=33")
                   : QByteArray("(failed)");
    // These setters return nothing, so the file content is the only check.
    case DataFile::Gui: settings->guiSettings()->setDateFormat(QStringLiteral("yy/MM/dd")); return "yy/MM/dd";
    case DataFile::DeviceSettings:
        settings->settingsDevice()->setDeviceName(QStringLiteral("Bench 173"));
        return "Bench 173";
    case DataFile::SystemSettings:
        return settings->settingsSystem()->setConnectSSLCertificatePassphrase(QStringLiteral("pass173"))
                   ? QByteArray("pass173")
                   : QByteArray("(failed)");
    case DataFile::Backlight:
        return settings->settingsSystem()->setBrightnessTarget(173) ? QByteArray("173") : QByteArray("(failed)");
    case DataFile::StaticNetwork:
    case DataFile::DhcpNetwork:
        // Both network files are rewritten by one reset, so a single case serves either, and the
        // factory file must then hold "DHCP=".
        return settings->settingsSystem()->ResetNetworkSettings() ? QByteArray("DHCP=") : QByteArray("(failed)");
    default: break;
    }
    return QByteArray();
}

// Compares module id, number and text, with one QCOMPARE each so that a failure names the field
// that differs.
void compareErrors(const KT7ErrorInfo& actual, const KT7ErrorInfo& expected)
{
    QCOMPARE(actual.moduleId(), expected.moduleId());
    QCOMPARE(actual.number(), expected.number());
    QCOMPARE(actual.text(), expected.text());
}

} // namespace

// Registered so the enums can be data-table columns and be read back with QFETCH.
Q_DECLARE_METATYPE(DataFile)
Q_DECLARE_METATYPE(Target)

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
    void damagedDatabaseIsReported_data();
    void damagedDatabaseIsReported();
    void databasePathOutsideTheDataFolders_data();
    void databasePathOutsideTheDataFolders();
    void dataFileOutsideTheDataFolders_data();
    void dataFileOutsideTheDataFolders();
    void pathNamingAnotherFile_data();
    void pathNamingAnotherFile();
    void powerButtonHeldRequestsQuit();
    void quitEndsBothThreads();
    void destroyedWhileThreadsWait();
    void createInitDestroyCycles();

private:
    // A collection started on every device, its power button listener waiting.
    ServiceCollection* startWithEveryDevice();

    // Rebuilt in every init(), so no test sees another test's files or settings.
    std::unique_ptr<ServiceBench> m_bench;
    // Set only by startWithEveryDevice; the other tests keep their devices on the stack.
    std::unique_ptr<FakeInstrumentDevices> m_devices;
    // Filled only by startWithEveryDevice. destroyedWhileThreadsWait resets it itself, to observe
    // the destructor's effect.
    std::unique_ptr<ServiceCollection> m_services;
};

// Runs before every test function.
void TestServiceCollection::init()
{
    // A platform value left by an earlier test or by the environment would change what create()
    // builds.
    qunsetenv("KT7_PLATFORM");
    // The default profile is written in the pass that lays out the data folders.
    m_bench.reset(new ServiceBench(writeDefaultProfile));
    // If this check fails, QtTest skips the test body.
    QVERIFY(m_bench->isValid());
}

void TestServiceCollection::cleanup()
{
    // Reverse of the build order: the collection works on the fake devices' layers and both live
    // under the bench's root, so the collection goes first and the bench last.
    m_services.reset();
    m_devices.reset();
    m_bench.reset();
}

ServiceCollection* TestServiceCollection::startWithEveryDevice()
{
    // Each failed step returns nullptr, which callers reject with QVERIFY. m_services may already
    // hold a collection at that point, and cleanup() destroys it.
    m_devices.reset(new FakeInstrumentDevices(m_bench->root()));
    if (!m_devices->isValid())
        return nullptr;
    m_services = m_bench->create(m_devices->layers());
    if (!m_bench->init(*m_services))
        return nullptr;
    // The listener opens its device on its own thread.
    if (!QTest::qWaitFor([this] { return m_devices->input().openDescriptors() == 1; }, KT7Test::kStateWaitMs))
        return nullptr;
    // Handed back only once the power-button device shows one open descriptor, so tests that press
    // the button or count descriptors start from a settled state.
    return m_services.get();
}

void TestServiceCollection::constructed()
{
    KT7_SHARDED_FUNCTION(0);
    // Created but not initialised, so no settings file has been loaded yet.
    auto services = m_bench->create();
    QCOMPARE(services->metaObject()->className(), "ServiceCollection");
    compareErrors(*services->lastError(), KT7ErrorInfo(QStringLiteral("XERA10-SF-0007"), 1, QStringLiteral("Creation")));
    QVERIFY(!services->settings()->settingsDevice());
    QCOMPARE(services->runnumber(), nullptr);
    // Nothing loaded yet: the lighting operations must not reach missing settings.
    services->setDefaultProfileToLighting();
    services->storeLightingAsDefaultProfile();
    services->switchLightsOn({Global::Green}, QStringLiteral("default"));
    // The "default" profile in the settings files has not been loaded, so all 12 on-values stay 0.
    QCOMPARE(onValues(*services), QVector<int>(12, 0));
}

void TestServiceCollection::initOnThisMachine_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("platform");
    const KT7Test::TestShard shard = KT7Test::TestShard::current();
    int index = 0;
    // index advances for every row, taken or not, so each row keeps the same index in every shard.
    auto row = [&shard, &index](const char* name, bool set, const QByteArray& platform) {
        if (shard.takes(index++))
            QTest::newRow(name) << set << platform;
    };
    // None of these is exactly "desktop": unset, empty, different capitals, a trailing space and
    // another name must all leave init looking for real devices.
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
    // init() unsets the variable as well, so a failed check above still leaves the next test
    // clean.
    qunsetenv("KT7_PLATFORM");
    // A missing device is never replaced by a simulated one.
    QVERIFY(!QFileInfo::exists(m_bench->root().path(QStringLiteral("/dev/hidraw0"))));
    QVERIFY(!QFileInfo::exists(m_bench->root().path(QStringLiteral("/dev/input/event0"))));

    const SettingsDevice* device = services->settings()->settingsDevice();
    // Although init returned false, the databases and the event log were made, so the failure came
    // at a later step.
    QVERIFY(hasTable(device->methodPath(), QStringLiteral("methodlist")));
    QVERIFY(hasTable(device->resultPath(), QStringLiteral("resultlist")));
    QVERIFY(hasTable(device->userDbPath(), QStringLiteral("userlist")));
    QVERIFY(QFileInfo::exists(device->getEventLogPath() + QStringLiteral("logevent.db")));

    // A captor with no device fails in the same way, and the collection's last error must equal
    // that failure: the power button listener is what stopped the start.
    Hardware::InputCaptor captor;
    QVERIFY(!captor.init(nullptr));
    compareErrors(*services->lastError(), captor.lastError());
    // Nor was the profile applied.
    QCOMPARE(onValues(*services), QVector<int>(12, 0));
}

void TestServiceCollection::initWithEveryDevice()
{
    KT7_SHARDED_FUNCTION(1);
    // Declared before services, so it is destroyed after the collection that uses its layers.
    FakeInstrumentDevices devices(m_bench->root());
    QVERIFY(devices.isValid());
    auto services = m_bench->create(devices.layers());
    // The spies are made before init, so they catch the signals that init itself emits.
    QSignalSpy requests(services->externalTemperatureSensor(),
                        &Hardware::ExternalTemperatureSensor::startTempMeasureProcess);
    QSignalSpy temperatures(services->externalTemperatureSensor(),
                            &Hardware::ExternalTemperatureSensor::temperature);

    {
        // The capture ends with this block, before the later wait, so only the log lines of the
        // start are compared.
        KT7Test::LogCapture log;
        QVERIFY(m_bench->init(*services));
        QCOMPARE(readingLines(log), QStringList({"temperature ", "ambient temperature", "external temperature"}));
    }
    compareErrors(*services->lastError(), KT7ErrorInfo(QStringLiteral("XERA10-SF-0007"), 1,
                                                       QStringLiteral("Everything OK XERA10-SF-0007")));
    QCOMPARE(onValues(*services), defaultProfile());
    QVERIFY(humidityRead(devices.bus()));
    // The start asks for one measurement, with 1 as its first argument; the value itself arrives
    // later, hence the wait below.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().at(0).toInt(), 1);

    QVERIFY(temperatures.wait(readingTimeoutMs));
    QCOMPARE(temperatures.first().at(2).toBool(), true);
    // One exchange with the fake dongle: the start's single request produced exactly one reading.
    QCOMPARE(devices.dongleReadings(), 1);
}

void TestServiceCollection::initOnTheDesktop()
{
    KT7_SHARDED_FUNCTION(2);
    // The simulated instrument, with no fake anywhere.
    qputenv("KT7_PLATFORM", "desktop");
    auto services = m_bench->create();
    // Unset right after create(), before init: the choice of platform is fixed when the collection
    // is built.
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
    // The reading comes from the simulation: 25.0, with no fake device behind it.
    QCOMPARE(temperatures.first().at(0).toDouble(), 25.0);
    QCOMPARE(temperatures.first().at(2).toBool(), true);
    // The simulated power button sent no quit request during the start.
    QCOMPARE(quitRequests.size(), 0);

    // The nodes it made go with it.
    const QString dongleNode = m_bench->root().path(QStringLiteral("/dev/hidraw0"));
    QVERIFY(QFileInfo::exists(dongleNode));
    services.reset();
    // Destroying the collection removes the dongle node the desktop start made under the root.
    QVERIFY(!QFileInfo::exists(dongleNode));
}

void TestServiceCollection::eventLogThatCannotOpen()
{
    KT7_SHARDED_FUNCTION(3);
    // A file where the event log's folder would be.
    QVERIFY(m_bench->root().writeFile(QStringLiteral("/media/sdcard/kt/blocked"), "x"));
    QVERIFY(m_bench->editSettings([](KT7Settings& settings) {
        settings.settingsDevice()->setEventLogPath(QStringLiteral("/media/sdcard/kt/blocked/event_log/"));
    }));
    FakeInstrumentDevices devices(m_bench->root());
    QVERIFY(devices.isValid());
    auto services = m_bench->create(devices.layers());
    QSignalSpy requests(services->externalTemperatureSensor(),
                        &Hardware::ExternalTemperatureSensor::startTempMeasureProcess);

    KT7Test::LogCapture log;
    // The start fails, yet the last error stays the success entry, so the event-log failure does
    // not show in lastError.
    QVERIFY(!m_bench->init(*services));
    compareErrors(*services->lastError(), KT7ErrorInfo(QStringLiteral("XERA10-SF-0007"), 1,
                                                       QStringLiteral("Everything OK XERA10-SF-0007")));
    // The start stopped before the lighting and the sensors: no profile on the lights, no reading
    // lines, no ambient query and no measurement request.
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
    // The same blocked file, this time on the user database's path in the device settings.
    QVERIFY(setDeviceValue(*m_bench, QStringLiteral("userDbPath"), QStringLiteral("/media/sdcard/kt/blocked/user.db")));
    FakeInstrumentDevices devices(m_bench->root());
    QVERIFY(devices.isValid());
    auto services = m_bench->create(devices.layers());

    QVERIFY(!m_bench->init(*services));
    // The collection hands on the user database's own error, whose module id is not the
    // collection's.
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
    // The result is ignored: with no devices init returns false, but by then the user database
    // exists, as initOnThisMachine shows.
    m_bench->init(*services);

    QString role;
    QVERIFY(services->databaseUser()->checkLogin(QStringLiteral("ADMIN"), QStringLiteral("4711"), role));
    QCOMPARE(role, QStringLiteral("Administrator"));
    // The default 9517, which databasePathOutsideTheDataFolders accepts, is refused once the
    // settings name another password.
    QVERIFY(!services->databaseUser()->checkLogin(QStringLiteral("ADMIN"), QStringLiteral("9517"), role));
}

void TestServiceCollection::damagedDatabaseIsReported_data()
{
    QTest::addColumn<QString>("file");
    const KT7Test::TestShard shard = KT7Test::TestShard::current();
    int index = 0;
    auto row = [&shard, &index](const char* name, const QString& file) {
        if (shard.takes(index++))
            QTest::newRow(name) << file;
    };
    // The empty name is the control row: nothing is damaged, and no report may appear.
    row("none", QString());
    row("results", QStringLiteral("resultPath"));
    row("methods", QStringLiteral("methodPath"));
    row("users", QStringLiteral("userDbPath"));
    row("event log", QStringLiteral("eventLog"));
}

// A file that opens but is damaged inside is reported at the start, in the
// event log and on the screen, and the instrument starts all the same.
void TestServiceCollection::damagedDatabaseIsReported()
{
    QFETCH(QString, file);
    QString path;
    QString eventLog;
    {
        // The first start lays out the databases and gives their paths. It is destroyed at the end
        // of the block, so it holds no connection while damageFile rewrites the file.
        auto first = m_bench->create();
        m_bench->init(*first);
        const SettingsDevice* device = first->settings()->settingsDevice();
        eventLog = device->getEventLogPath() + QStringLiteral("logevent.db");
        // The three database rows name Qt properties of SettingsDevice, read by name; the
        // event-log path is built from its folder and file name instead.
        path = file == QLatin1String("eventLog") ? eventLog : device->property(qPrintable(file)).toString();
    }
    if (!file.isEmpty())
        QVERIFY(damageFile(path));

    auto services = m_bench->create();
    // Registered so QSignalSpy can store the notification type argument.
    qRegisterMetaType<Global::NotificationType>();
    QSignalSpy notifications(services.get(), &ServiceCollectionBase::showSystemNotification);
    m_bench->init(*services);
    // After the start the user database is readable in every row, including the row that damaged
    // it.
    QVERIFY(hasTable(services->settings()->settingsDevice()->userDbPath(), QStringLiteral("userlist")));
    if (file.isEmpty()) {
        QTest::qWait(200); // short: nothing may come
        for (const QList<QVariant>& notification : notifications)
            QVERIFY(!notification.at(4).toString().contains(QLatin1String(" is damaged: ")));
        QCOMPARE(damageEntries(eventLog), QStringList());
        return;
    }
    const QString damaged = QStringLiteral("Database %1 is damaged: ").arg(path);
    const auto damageNotifications = [&]() {
        QList<QList<QVariant>> found;
        for (const QList<QVariant>& notification : notifications) {
            if (notification.at(4).toString().contains(QLatin1String(" is damaged: ")))
                found << notification;
        }
        return found;
    };
    // A report may come well after init returns, so the spy is polled for up to 60 seconds until
    // exactly one damage notification is present.
    QTRY_COMPARE_WITH_TIMEOUT(damageNotifications().size(), 1, 60000);
    const QList<QVariant> shown = damageNotifications().first();
    // The notification arguments are: 0 the type, 2 the module id, 3 the number (4 for a damaged
    // database) and 4 the text, which must begin with "Database <path> is damaged: ".
    QCOMPARE(shown.at(0).value<Global::NotificationType>(), Global::ERRORTYPE);
    QCOMPARE(shown.at(2).toString(), QStringLiteral("XERA10-SF-0007"));
    QCOMPARE(shown.at(3).toInt(), 4);
    QVERIFY2(shown.at(4).toString().startsWith(damaged), qPrintable(shown.at(4).toString()));
    const QStringList entries = damageEntries(eventLog);
    // Exactly one event-log entry, even in the row where the event log itself was damaged.
    QCOMPARE(entries.size(), 1);
    QVERIFY2(entries.first().contains(path), qPrintable(entries.first()));
}

void TestServiceCollection::databasePathOutsideTheDataFolders_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("table");
    const struct {
        const char* name;
        const char* key;
        // The connection name the collection opens this database under. It is empty for the event
        // log, which is checked through databaseEventLog() instead.
        const char* connection;
        const char* table;
        bool folder;
    } databases[] = {
        {"method", "methodPath", "METHOD", "methodlist", false},
        {"result", "resultPath", "RESULT", "resultlist", false},
        {"user", "userDbPath", "USER", "userlist", false},
        {"event log", "EventLog/path", "", "eventlog", true},
    };
    const KT7Test::TestShard shard = KT7Test::TestShard::current();
    int index = 0;
    for (const auto& database : databases) {
        for (const auto& path : kOutsidePaths) {
            if (!shard.takes(index++))
                continue;
            // 4 databases times 4 paths give 16 rows. The event-log key names a folder, so its
            // path gets a trailing slash: "/tmp/80" becomes "/tmp/80/".
            const QString value = QLatin1String(path.path) + QLatin1String(database.folder ? "/" : "");
            QTest::addRow("%s, %s", database.name, path.name)
                << QString::fromLatin1(database.key) << value << QString::fromLatin1(database.connection)
                << QString::fromLatin1(database.table);
        }
    }
}

void TestServiceCollection::databasePathOutsideTheDataFolders()
{
    QFETCH(QString, key);
    QFETCH(QString, path);
    QFETCH(QString, connection);
    QFETCH(QString, table);
    // A relative name would land in the working folder.
    QTemporaryDir workingFolder;
    QVERIFY(workingFolder.isValid());
    // The working folder is switched to a temporary one, so the relative "80" would land inside
    // it. The scope guard restores the previous folder however the test ends.
    const QString previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingFolder.path()));
    auto restoreFolder = qScopeGuard([&previousFolder] { QDir::setCurrent(previousFolder); });
    // As the settings give it back.
    const QString named = Kt7Util::SystemPath::resolve(path);
    // For an absolute name absoluteFilePath returns it unchanged; for "80" it gives <working
    // folder>/80. A file there would mean the refused path was used.
    const QString refused = QDir::current().absoluteFilePath(named);
    // The bench root gets a /tmp folder, so the "elsewhere" and "escaping" paths have an existing
    // parent there.
    QVERIFY(QDir().mkpath(m_bench->root().path(QStringLiteral("/tmp"))));
    QVERIFY(setDeviceValue(*m_bench, key, path));

    ServiceCollection* services = startWithEveryDevice();
    QVERIFY(services);
    QVERIFY(!QFileInfo::exists(refused));

    const SettingsDevice* device = services->settings()->settingsDevice();
    // The default path of the same database. For the event log this is a folder, to which the file
    // name is added below.
    const QString factory = connection.isEmpty()                     ? device->defaultEventLogPath()
                            : key == QLatin1String("methodPath") ? device->defaultMethodPath()
                            : key == QLatin1String("resultPath") ? device->defaultResultPath()
                                                                 : device->defaultUserDbPath();
    const QString expected = connection.isEmpty() ? factory + QStringLiteral("logevent.db") : factory;
    QVERIFY(hasTable(expected, table));
    if (connection.isEmpty()) {
        QCOMPARE(services->databaseEventLog()->absoluteFileName(), expected);
    } else {
        // The result database's connection is one per thread.
        QSqlDatabase db = connection == QLatin1String("RESULT") ? services->databaseResult()->database()
                                                                : QSqlDatabase::database(connection, false);
        // The connection opened the default file, and the count query shows the table works
        // through it.
        QCOMPARE(db.databaseName(), expected);
        QSqlQuery query(db);
        QVERIFY2(query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table)), qPrintable(query.lastError().text()));
    }
    QString role;
    // The default administrator password still logs in, so the user database was set up as usual.
    QVERIFY(services->databaseUser()->checkLogin(QStringLiteral("ADMIN"), QStringLiteral("9517"), role));

    // Recorded as the last error and in the event log, which stores and reads it back.
    QCOMPARE(services->lastError()->moduleId(), QStringLiteral("XERA10-SF-0007"));
    // Number 5 marks a path outside the data folders. The text names the path as resolved and the
    // default used in its place, and the event log must hold it exactly once.
    QCOMPARE(services->lastError()->number(), 5);
    const QString message = QStringLiteral("Path outside the data folders: %1, %2 used instead").arg(named, factory);
    QCOMPARE(services->lastError()->text(), message);
    QCOMPARE(eventsEndingWith(services->databaseEventLog()->absoluteFileName(), message), 1);
}

void TestServiceCollection::dataFileOutsideTheDataFolders_data()
{
    QTest::addColumn<DataFile>("file");
    QTest::addColumn<QString>("path");
    const KT7Test::TestShard shard = KT7Test::TestShard::current();
    int index = 0;
    for (DataFile kind :
         {DataFile::Runnumber, DataFile::Hardware, DataFile::Calibration, DataFile::Gui, DataFile::MethodFolder}) {
        const NamedDataFile& file = named(kind);
        for (const auto& path : kOutsidePaths) {
            // 5 kinds times 4 paths give indexes 0 to 19; the two log-folder rows below take 20
            // and 21.
            if (shard.takes(index++))
                QTest::addRow("%s, %s", file.name, path.name) << file.file << QString::fromLatin1(path.path);
        }
    }
    // The log folder goes through the same check: two of the ways suffice.
    for (const auto& path : {kOutsidePaths[0], kOutsidePaths[2]}) {
        if (shard.takes(index++))
            QTest::addRow("log folder, %s", path.name) << DataFile::LogFolder << QString::fromLatin1(path.path);
    }
}

// A path that an old version, a hand or a link once wrote into the files:
// the factory file is read and written instead, the other one is left as
// it was, and the refusal is recorded once.
void TestServiceCollection::dataFileOutsideTheDataFolders()
{
    QFETCH(DataFile, file);
    QFETCH(QString, path);
    QTemporaryDir workingFolder;
    QVERIFY(workingFolder.isValid());
    const QString previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingFolder.path()));
    auto restoreFolder = qScopeGuard([&previousFolder] { QDir::setCurrent(previousFolder); });

    QString factory;
    // Records the factory path before any path is changed, and creates the run-number file at 7,
    // which writeThrough's run-number case depends on.
    QVERIFY(m_bench->editSettings([&factory, file](KT7Settings& settings) {
        factory = dataFilePath(settings, file);
        InstrumentRunnumber().create(7);
    }));
    const QString named = Kt7Util::SystemPath::resolve(path);
    const QString outside = QDir::current().absoluteFilePath(named);
    const bool folder = ::named(file).folder;
    // This text goes into the outside file, or into a.ipm in the outside folder. It must be byte
    // for byte the same after the start, so any write there fails the test.
    const QByteArray before = "[General]\nRunNumber=500\nDateFormat=outside\n";
    QVERIFY(QDir().mkpath(QFileInfo(outside).path()));
    // For a folder the path itself is made, and then a file is put inside it.
    QVERIFY(folder ? QDir().mkpath(outside) : KT7Test::writeBytes(outside, before));
    if (folder)
        QVERIFY(KT7Test::writeBytes(outside + QStringLiteral("/a.ipm"), before));
    QVERIFY(setPathOf(*m_bench, ::named(file), path));

    ServiceCollection* services = startWithEveryDevice();
    QVERIFY(services);
    // The settings report the factory path although the settings file names the outside one.
    QCOMPARE(dataFilePath(*services->settings(), file), factory);
    if (!folder) {
        // A write through the settings must land in the factory file.
        const QByteArray written = writeThrough(*services, file);
        QFile used(factory);
        QVERIFY(used.open(QIODevice::ReadOnly));
        QVERIFY2(used.readAll().contains(written), written.constData());
    }
    QCOMPARE(contentOf(folder ? outside + QStringLiteral("/a.ipm") : outside), before);

    const QString message = QStringLiteral("Path outside the data folders: %1, %2 used instead").arg(named, factory);
    QCOMPARE(services->lastError()->text(), message);
    QCOMPARE(services->lastError()->number(), 5);
    // Read again on every use, recorded once.
    QCOMPARE(dataFilePath(*services->settings(), file), factory);
    const QString eventLog = services->databaseEventLog()->absoluteFileName();
    // The event-log entry may be written after the start returns, so it is polled for up to
    // kStateWaitMs, and it must stay at 1 after the path was read twice.
    QTRY_COMPARE_WITH_TIMEOUT(eventsEndingWith(eventLog, message), 1, KT7Test::kStateWaitMs);
}

void TestServiceCollection::pathNamingAnotherFile_data()
{
    QTest::addColumn<DataFile>("file");
    QTest::addColumn<Target>("target");
    const struct {
        const char* name;
        Target target;
    } targets[] = {
        {"result journal", Target::ResultJournal}, {"method database", Target::MethodDatabase},
        {"user database", Target::UserDatabase},   {"event log", Target::EventLog},
        {"device settings", Target::DeviceFile},   {"file-path settings", Target::FilePathFile},
        {"calibration", Target::CalibrationFile},  {"run number", Target::RunnumberFile},
    };
    const KT7Test::TestShard shard = KT7Test::TestShard::current();
    int index = 0;
    auto row = [&](const NamedDataFile& file, const char* targetName, Target target) {
        if (shard.takes(index++))
            QTest::addRow("%s onto the %s", file.name, targetName) << file.file << target;
    };
    // Every file onto the result database; every other file under the
    // backlight, and those in the data folders under the run number.
    for (const NamedDataFile& file : kDataFiles) {
        if (!file.folder)
            row(file, "result database", Target::ResultDatabase);
    }
    for (const auto& target : targets) {
        row(named(DataFile::Backlight), target.name, target.target);
        if (target.target != Target::RunnumberFile && target.target != Target::DeviceFile
            && target.target != Target::FilePathFile)
            row(named(DataFile::Runnumber), target.name, target.target);
    }
    // The files only read, under a file written; folders onto folders holding files.
    row(named(DataFile::SystemSettings), "update key", Target::UpdateKey);
    row(named(DataFile::Backlight), "client certificate", Target::ClientCertificate);
    row(named(DataFile::LogFolder), "result folder", Target::ResultFolder);
    row(named(DataFile::CalibrationFolder), "result folder", Target::ResultFolder);
    for (DataFile folder : {DataFile::SslFolder, DataFile::TempFolder, DataFile::LanguageFolder})
        row(named(folder), "operation data folder", Target::OperationDataFolder);
}

// A path in the files that names another file of the instrument (inside
// the data folders or not): the factory file is used instead, the other
// file keeps its kind, and the refusal is recorded.
void TestServiceCollection::pathNamingAnotherFile()
{
    QFETCH(DataFile, file);
    QFETCH(Target, target);
    QString factory;
    QString named;
    // One edit records both the file's factory path and the target's path, and creates the
    // run-number file at 7.
    QVERIFY(m_bench->editSettings([&](KT7Settings& settings) {
        factory = dataFilePath(settings, file);
        named = targetPath(settings, target);
        InstrumentRunnumber().create(7);
    }));
    // The factory file's folder must exist so writeThrough can make the file there.
    QVERIFY(QDir().mkpath(QFileInfo(factory).path()));
    // A target counts as a database when its path ends in .db; the journal is excluded by name as
    // well.
    const bool database = target != Target::ResultJournal && named.endsWith(QLatin1String(".db"));
    if (database) {
        // The database there, so that it is not made anew at the start below.
        std::unique_ptr<ServiceCollection> first = m_bench->create();
        // The result is ignored: the databases are made before the steps that fail without
        // devices.
        m_bench->init(*first);
    }
    QVERIFY(setPathOf(*m_bench, ::named(file), named));
    // A snapshot of the target, "(missing)" if it does not exist yet, compared after the start.
    const QByteArray before = contentOf(named);

    ServiceCollection* services = startWithEveryDevice();
    QVERIFY(services);
    QCOMPARE(dataFilePath(*services->settings(), file), factory);
    const QByteArray written = writeThrough(*services, file);
    QVERIFY2(contentOf(factory).contains(written), written.constData());
    // A database target must still begin with the 16-byte SQLite header. The journal may change as
    // SQLite works, so only the written value must be absent from it. Any other target must be
    // unchanged byte for byte.
    if (database)
        QVERIFY(contentOf(named).startsWith(QByteArray("SQLite format 3\0", 16)));
    else if (target == Target::ResultJournal)
        QVERIFY(!contentOf(named).contains(written));
    else
        QCOMPARE(contentOf(named), before);

    const QString message = QStringLiteral("Path of another file of the instrument: %1, %2 used instead").arg(named, factory);
    QCOMPARE(services->lastError()->text(), message);
    // Number 6 marks a path that names another file of the instrument, apart from 5 for a path
    // outside the data folders.
    QCOMPARE(services->lastError()->number(), 6);
    const QString eventLog = services->databaseEventLog()->absoluteFileName();
    QTRY_COMPARE_WITH_TIMEOUT(eventsEndingWith(eventLog, message), 1, KT7Test::kStateWaitMs);
}

void TestServiceCollection::powerButtonHeldRequestsQuit()
{
    KT7_SHARDED_FUNCTION(6);
    ServiceCollection* services = startWithEveryDevice();
    QVERIFY(services);
    QSignalSpy requests(services, &ServiceCollectionBase::requestToQuit);

    // Holding the button sends one quit request. The extra 200 ms checks that no second request
    // follows.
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
    // Before quit the listener holds one descriptor, and the dongle owns one thread object.
    QCOMPARE(m_devices->input().openDescriptors(), 1);
    Hardware::ExternalTemperatureSensor* dongle = services->externalTemperatureSensor();
    QCOMPARE(dongle->findChildren<QThread*>().size(), 1);

    emit services->quit();
    // The listener gives its device back once its thread ends; a thread that
    // has finished deletes itself.
    QTRY_COMPARE_WITH_TIMEOUT(m_devices->input().openDescriptors(), 0, KT7Test::kStateWaitMs);
    // Both are polled, because the threads end after quit() has returned.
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
    // The first reading shows the worker is running before the series begins.
    QVERIFY(temperatures.wait(readingTimeoutMs));
    // An endless series: after its first reading the worker waits an hour for
    // the next, so the end below returns only if it wakes the worker.
    dongle->startTemperatureMeasurement(-1, 3600.0, false);
    // The first reading of the series; the worker is now in its hour-long wait.
    QVERIFY(temperatures.wait(readingTimeoutMs));

    // Without quit(), as when clean mode ends the program.
    m_services.reset();
    // Checked at once, with no waiting: the destructor must have ended the listener's thread and
    // closed its device before returning.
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
        // A new set of fake devices each cycle, destroyed at the end of the iteration after the
        // collection that used them.
        FakeInstrumentDevices devices(m_bench->root());
        QVERIFY(devices.isValid());
        auto services = m_bench->create(devices.layers());
        QVERIFY2(m_bench->init(*services), qPrintable(services->lastError()->errorMessage()));
        services.reset();
        // Each destruction must give the input device back at once, cycle after cycle.
        QCOMPARE(devices.input().openDescriptors(), 0);
    }
}

// Runs the tests under a QCoreApplication; nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestServiceCollection)
#include "tst_servicecollection.moc"
