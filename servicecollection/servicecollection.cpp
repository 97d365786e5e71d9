/*
 * Builds the service collection over a set of device layers and brings it up in init. init loads
 * the settings and passes each data path through dataPath. It then opens the event log, the bus,
 * the LED driver, the two sensors, the dongle, the power button and the three databases in that
 * order, and finally quick-checks the open databases. dataPath keeps a configured path only when
 * it stays in the data folders and clashes with no other instrument file. Each refusal is recorded
 * once: before the event log is open it waits, and recordRefusedPaths later sends it to the event
 * log. The lighting helpers hold the camera lock while they touch the LED driver.
 */
#include "servicecollection/servicecollection.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTimer>

#include "common/cameralock.h"
#include "common/hardwaresettings.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "common/settingsfilepath.h"
#include "common/systemcommand.h"
#include "datahandling/database/databaseintegrity.h"
#include "hardware/blockdevicelisting.h"
#include "servicecollection/lightingprofiles.h"
#include "servicecollection/servicecollectionglobal.h"
#include "servicecollection/systemactions.h"

namespace {

const char kMethodConnection[] = "METHOD";
const char kResultConnection[] = "RESULT";
const char kUserConnection[] = "USER";
const char kDefaultProfile[] = "default";

const unsigned short kTemperatureSensorAddress = 0x49;
const unsigned short kAmbientSensorAddress = 0x40;

// Whether the clean path lies below the clean folder.
bool isInside(const QString& path, const QString& folder)
{
    // An empty path or folder never counts. The prefix tested carries a trailing slash, so path
    // "/data2/x" is not inside folder "/data".
    if (folder.isEmpty() || path.isEmpty())
        return false;
    // The root needs its own case because "/" plus "/" would give "//". Under it, "/a" is inside
    // and "/" itself is not.
    return folder == QLatin1String("/") ? path != folder && path.startsWith(folder)
                                        : path.startsWith(folder + QLatin1Char('/'));
}

void closeConnection(const QString& name)
{
    // An unknown name does nothing, so closing before a connection exists or closing twice passes
    // quietly.
    if (name.isEmpty() || !QSqlDatabase::contains(name))
        return;
    // The connection is fetched with open set to false, so a closed one is not reopened just to be
    // closed.
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

} // namespace

// Delegates with the device layers that DeviceLayers::forPlatform picks.
ServiceCollection::ServiceCollection(QObject* parent, NotificationTableBase* notificationTable,
                                     NotificationTableBase* eventLogMessageTable)
    : ServiceCollection(parent, notificationTable, eventLogMessageTable, Services::DeviceLayers::forPlatform())
{
}

// The last error starts as number 1 of this module with the text Creation; init replaces it with
// EverythingOk.
ServiceCollection::ServiceCollection(QObject* parent, NotificationTableBase* notificationTable,
                                     NotificationTableBase* eventLogMessageTable,
                                     const Services::DeviceLayers& devices)
    : ServiceCollectionBase(parent)
    , m_instrument(devices.instrument)
    , m_bus(devices.bus)
    , m_dongle(devices.dongle, devices.dongleMinimumWaitMs)
    , m_lastError(QString::fromLatin1(ServiceCollectionGlobal::ModuleId()), 1, QStringLiteral("Creation"))
    , m_captor(devices.button)
    , m_notificationHandler(this, notificationTable)
    , m_eventLogMsgHandler(this, eventLogMessageTable)
{
    // Every system notification, including each one emitError sends, becomes the last error
    // through this connection.
    connect(this, &ServiceCollectionBase::showSystemNotification, this, &ServiceCollection::setLastError);
    // Gives the settings dataPath as their path check, so paths the settings resolve get the same
    // folder and clash checks.
    m_settings.setPathCheck(
        [this](const QString& configured, const QString& factory) { return dataPath(configured, factory); });
}

ServiceCollection::~ServiceCollection()
{
    m_bus.closeDevice();
    closeDatabaseConnections();
}

void ServiceCollection::closeDatabaseConnections()
{
    // Before init, no connection was opened by name.
    if (!m_initCalled)
        return;
    closeConnection(QString::fromLatin1(kMethodConnection));
    closeConnection(QString::fromLatin1(kUserConnection));
    closeConnection(m_databaseEventLog.connectionName());
    // The main thread's connection; a worker thread's goes when that thread ends.
    const QString result = m_databaseResult.database().connectionName();
    closeConnection(result);
}

bool ServiceCollection::init(const QString& filePathSettings, const QString& version, const QString& moduleId,
                             const QString& applicationFolder)
{
    // Set first, so the destructor closes connections even when init fails part way.
    m_initCalled = true;
    // A fully successful init leaves the last error at EverythingOk; each failing step below
    // overwrites it.
    m_messages.error(&m_lastError, ServiceCollectionErrorMessageTable::EverythingOk,
                     ServiceCollectionGlobal::ModuleId());

    {
        // dataPath may run on any thread, so the refusal state is reset under its mutex. Until
        // recordRefusedPaths runs, new refusals wait.
        QMutexLocker lock(&m_refusedMutex);
        m_refusedReported.clear();
        m_refusedWaiting.clear();
        m_refusedRecordedAtOnce = false;
    }
    // The settings come first: dataPath reads the file-path settings, and the device settings
    // supply every path below.
    m_settings.init(filePathSettings, version, moduleId, applicationFolder);
    const SettingsDevice* device = m_settings.settingsDevice();
    // A refused path falls back to its factory path.
    const QString eventLogFolder = dataPath(device->getEventLogPath(), device->defaultEventLogPath());
    const QString methodPath = dataPath(device->methodPath(), device->defaultMethodPath());
    const QString resultPath = dataPath(device->resultPath(), device->defaultResultPath());
    const QString userDbPath = dataPath(device->userDbPath(), device->defaultUserDbPath());
    // Read on every use; a refused folder is reported with the others at start.
    device->folderMethod();

    // A folder that cannot be made shows as a failed event log.
    if (!QDir(eventLogFolder).exists())
        QDir().mkpath(eventLogFolder);
    // A failed event log does not stop the other steps; ok only gathers the outcomes.
    bool ok = m_databaseEventLog.init(eventLogFolder, device->getEventLogMaxCount(),
                                      device->getEventLogMaxDisplayCount());
    // UniqueConnection keeps a second init from connecting twice, which would insert each event
    // twice.
    connect(&m_eventLogMsgHandler, &EventLogMsgHandler::newEventLogNotification, &m_databaseEventLog,
            &DatabaseEventLog::insertEvent, Qt::UniqueConnection);
    // Refusals from the settings and from the paths above go to the now open event log. Later
    // refusals are recorded at once.
    recordRefusedPaths();

    // A bus that did not open makes the LED driver fail next.
    m_bus.openDevice(Hardware::I2C_Communication::defaultDevicePath());

    const bool leds = m_lighting.init(&m_bus, Hardware::Lighting::DriverAddress);
    // The step has already run; ok turns false when any step fails, and m_lastError keeps the last
    // failing component's error.
    ok = leds && ok;
    if (!leds)
        m_lastError = m_lighting.getLastError();
    // The default profile is applied only when every step so far succeeded, the event log
    // included.
    if (ok)
        setDefaultProfileToLighting();

    const bool temperatureSensor = m_temperatureSensor.init(&m_bus, kTemperatureSensorAddress);
    ok = temperatureSensor && ok;
    if (!temperatureSensor)
        m_lastError = m_temperatureSensor.lastError();
    // ok now also carries the reading's outcome, which gates the steps below.
    if (ok)
        qInfo() << "temperature " << m_temperatureSensor.temperature(&ok);

    const bool ambientSensor = m_ambientSensor.init(&m_bus, kAmbientSensorAddress);
    ok = ambientSensor && ok;
    if (!ambientSensor)
        m_lastError = m_ambientSensor.lastError();
    if (ok) {
        const double temperature = m_ambientSensor.temperature(&ok);
        const double humidity = m_ambientSensor.relativeHumidity(&ok);
        qInfo() << "ambient temperature" << temperature << "humidity" << humidity;
    }

    const bool dongle = m_dongle.init();
    ok = dongle && ok;
    if (!dongle)
        m_lastError = m_dongle.lastError();
    if (ok) {
        // The measurement's start replaces ok, so init returns false when it does not start.
        ok = m_dongle.startTemperatureMeasurement(1, 1.0, false);
        qInfo() << "external temperature";
    }

    // A failed button start only turns ok false; nothing below depends on it.
    const bool button = m_captor.init(this);
    ok = button && ok;
    if (!button)
        m_lastError = m_captor.lastError();

    // The button's quit request is forwarded; the collection's quit then stops the captor and the
    // dongle.
    connect(&m_captor, &Hardware::InputCaptor::requestToQuit, this, &ServiceCollectionBase::requestToQuit,
            Qt::UniqueConnection);
    connect(this, &ServiceCollectionBase::quit, &m_captor, &Hardware::InputCaptor::quit, Qt::UniqueConnection);
    connect(this, &ServiceCollectionBase::quit, &m_dongle, &Hardware::ExternalTemperatureSensor::quit,
            Qt::UniqueConnection);

    // The databases start after the devices, so when both fail, a database's error is the one left
    // in m_lastError.
    const bool methods = m_databaseMethod.initializeMethod(methodPath, QString::fromLatin1(kMethodConnection),
                                                           device->getMethodMaxCount());
    ok = methods && ok;
    if (!methods)
        m_lastError = *m_databaseMethod.lastError();

    const bool results = m_databaseResult.initializeResult(resultPath, QString::fromLatin1(kResultConnection),
                                                           device->getResultMaxCount(), m_settings.settingsSystem());
    ok = results && ok;
    if (!results)
        m_lastError = *m_databaseResult.lastError();

    const bool users = m_databaseUser.initialize(userDbPath, QString::fromLatin1(kUserConnection),
                                                 device->getUserMaxCount(), device->getDefaultAdminPassword());
    ok = users && ok;
    if (!users)
        m_lastError = *m_databaseUser.lastError();

    // Runs even when steps failed; only the databases that are open get checked.
    checkDatabases();
    return ok;
}

void ServiceCollection::checkDatabases()
{
    // Fetched with open set to false, so a database that failed to open stays closed and is
    // skipped.
    const QList<QSqlDatabase> databases{QSqlDatabase::database(m_databaseEventLog.connectionName(), false),
                                        QSqlDatabase::database(QString::fromLatin1(kMethodConnection), false),
                                        m_databaseResult.database(),
                                        QSqlDatabase::database(QString::fromLatin1(kUserConnection), false)};
    for (const QSqlDatabase& db : databases) {
        if (!db.isOpen())
            continue;
        // An empty text means the quick check found nothing.
        const QString problem = DataHandling::DatabaseIntegrity::quickCheck(db);
        if (problem.isEmpty())
            continue;
        // Each damaged file gets a record of its own, built apart from m_lastError.
        KT7ErrorInfo error;
        m_messages.error(&error, ServiceCollectionErrorMessageTable::DatabaseDamaged, db.databaseName(), problem);
        // The event log gets the record at once.
        m_eventLogMsgHandler.kt7ErrortoEventLog(QVariant::fromValue(error));
        // A zero timer delays the screen notification until the event loop runs. Going through
        // emitError, it also becomes the last error.
        QTimer::singleShot(0, this, [this, error]() {
            emitError(Global::ERRORTYPE, 0, error.moduleId(), error.number(), error.text());
        });
    }
}

QVector<SettingsFilePath::File> ServiceCollection::instrumentFiles() const
{
    const SettingsFilePath* paths = m_settings.settingsFilePath();
    // Without file-path settings the list starts empty.
    QVector<SettingsFilePath::File> files = paths ? paths->files() : QVector<SettingsFilePath::File>();
    if (const SettingsDevice* device = m_settings.settingsDevice()) {
        // The event log is configured as a folder, so its file name is joined to both the
        // configured and the factory folder.
        const QString eventLog = DatabaseEventLog::fileName();
        files << SettingsFilePath::File{device->methodPath(), device->defaultMethodPath()}
              << SettingsFilePath::File{device->resultPath(), device->defaultResultPath()}
              << SettingsFilePath::File{device->userDbPath(), device->defaultUserDbPath()}
              << SettingsFilePath::File{QDir(device->getEventLogPath()).filePath(eventLog),
                                        QDir(device->defaultEventLogPath()).filePath(eventLog)};
    }
    if (const SettingsSystem* system = m_settings.settingsSystem())
        files << system->files();
    return files;
}

bool ServiceCollection::namesAnotherFile(const QString& configured, const QString& factory) const
{
    // Both sides are cleaned, so "/data/x/" and "/data//x" both compare as "/data/x".
    const QString path = QDir::cleanPath(configured);
    const QString own = QDir::cleanPath(factory);
    // Another file configured onto the factory path is refused in its own check.
    if (path == own)
        return false;
    // canonicalFilePath is empty for a path that does not exist, so the link-resolved tests apply
    // only to existing files; the textual tests always run.
    const QString real = QFileInfo(configured).canonicalFilePath();
    // A database's journal and write-ahead log hold part of it; a folder
    // holds what lies below it.
    auto names = [&path, &real](const QString& file) {
        const QString clean = QDir::cleanPath(file);
        // For example, configured "/d/r.db-wal" names the file "/d/r.db".
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            if (path == clean + QLatin1String(suffix))
                return true;
        }
        // A configured folder "/d" holds "/d/r.db".
        if (isInside(clean, path))
            return true;
        const QString realFile = QFileInfo(file).canonicalFilePath();
        // Catches another spelling of the same file, or of a folder above it, reached through
        // links.
        return !real.isEmpty() && (real == realFile || isInside(realFile, real));
    };
    for (const SettingsFilePath::File& file : instrumentFiles()) {
        // What the factory folder holds itself is no other file.
        const QString factoryOfFile = QDir::cleanPath(file.factory);
        // An entry whose factory path equals the checked factory path, or lies below it, belongs
        // to the checked entry itself (such as the event log file below its folder) and is
        // skipped.
        if (factoryOfFile != own && !isInside(factoryOfFile, own) && (names(file.path) || names(file.factory)))
            return true;
    }
    return false;
}

QString ServiceCollection::dataPath(const QString& configured, const QString& factory)
{
    // A path from an old or hand-edited file could truncate any file the
    // program may write: a data file stays in the data folders, and no file
    // takes the place of another of the instrument.
    const SettingsFilePath* paths = m_settings.settingsFilePath();
    // This reason stands when the folder test fails or there are no file-path settings; then every
    // configured path is refused.
    ServiceCollectionErrorMessageTable::MsgNo refused = ServiceCollectionErrorMessageTable::PathOutsideDataFolders;
    // A configured path outside the data folders is still accepted when its factory path lies
    // outside them too; it must also pass the clash check.
    if (paths && (paths->isInDataFolders(configured) || !paths->isInDataFolders(factory))) {
        if (!namesAnotherFile(configured, factory))
            return configured;
        refused = ServiceCollectionErrorMessageTable::PathOfAnotherFile;
    }
    QMutexLocker lock(&m_refusedMutex);
    // The method folder is checked on every use: one record per refused path,
    // and no message built for one already recorded.
    const QString refusal = configured + QLatin1Char('\n') + factory;
    if (m_refusedReported.contains(refusal))
        return factory;
    m_refusedReported.insert(refusal);
    KT7ErrorInfo error;
    m_messages.error(&error, refused, configured, factory);
    // Logged the first time only, whether or not the event log is open.
    qCritical().noquote() << error.text();
    // Before the event log is open, the record waits for recordRefusedPaths.
    if (!m_refusedRecordedAtOnce) {
        m_refusedWaiting << error;
        return factory;
    }
    // The mutex is released first, so recording never runs while it is held.
    lock.unlock();
    // invokeMethod runs the recording in the object's thread: directly when called there, queued
    // from another thread.
    QMetaObject::invokeMethod(this, [this, error]() { recordRefusedPath(error); });
    return factory;
}

void ServiceCollection::recordRefusedPaths()
{
    // The waiting list is swapped out and the flag set in one locked step, so every refusal lands
    // either in this batch or on the direct path. Recording runs outside the lock.
    QVector<KT7ErrorInfo> waiting;
    {
        QMutexLocker lock(&m_refusedMutex);
        waiting.swap(m_refusedWaiting);
        m_refusedRecordedAtOnce = true;
    }
    for (const KT7ErrorInfo& error : qAsConst(waiting))
        recordRefusedPath(error);
}

void ServiceCollection::recordRefusedPath(const KT7ErrorInfo& error)
{
    // With several refusals, the last one recorded stays as the last error until a later step
    // overwrites it.
    m_lastError = error;
    m_eventLogMsgHandler.kt7ErrortoEventLog(QVariant::fromValue(error));
}

SettingsLighting* ServiceCollection::lightingSettings()
{
    HardwareSettings* hardware = m_settings.hardwareSettings();
    // Null without hardware settings.
    return hardware ? hardware->settingsLighting() : nullptr;
}

bool ServiceCollection::storeLightingAsProfile(const QString& profile)
{
    // The camera lock is held for the whole store.
    Kt7Util::CameraLock lock;
    SettingsLighting* settings = lightingSettings();
    // Missing settings also count as a failed store and are logged.
    if (settings && Services::LightingProfiles::store(m_lighting, *settings, profile))
        return true;
    qCritical() << "Lighting profile" << profile << "not completely stored";
    return false;
}

bool ServiceCollection::setProfileToLighting(const QString& profile)
{
    Kt7Util::CameraLock lock;
    const SettingsLighting* settings = lightingSettings();
    // False without settings, and nothing is logged.
    return settings && Services::LightingProfiles::apply(m_lighting, *settings, profile);
}

bool ServiceCollection::storeLightingAsDefaultProfile()
{
    return storeLightingAsProfile(QString::fromLatin1(kDefaultProfile));
}

bool ServiceCollection::setDefaultProfileToLighting()
{
    return setProfileToLighting(QString::fromLatin1(kDefaultProfile));
}

void ServiceCollection::switchLightsOn(const std::vector<Global::Color>& colors, const QString& profile)
{
    Kt7Util::CameraLock lock;
    // Does nothing without settings.
    if (const SettingsLighting* settings = lightingSettings())
        Services::LightingProfiles::switchOn(m_lighting, *settings, colors, profile);
}

void ServiceCollection::rebootSystem()
{
    Services::SystemActions::reboot();
}

void ServiceCollection::shutdownSystem()
{
    Services::SystemActions::powerOff();
}

void ServiceCollection::sshServiceDisabled()
{
    Services::SystemActions::stopSsh();
}

void ServiceCollection::listDetectedUsb(QStringList& devices)
{
    // A line of 43 dashes separates each listing in the debug output.
    qDebug().noquote() << QString(43, QLatin1Char('-'));
    // blkid runs without arguments and under BlkidTimeoutMs.
    const Kt7Util::SystemCommand::Result blkid =
        Kt7Util::SystemCommand::run(QStringLiteral("blkid"), {}, BlkidTimeoutMs);
    if (!blkid.ok) {
        qCritical() << "blkid failed:" << blkid.errorText;
        return;
    }
    qCritical() << "out: " << blkid.output;
    // Only the first device under "/dev/sd" is appended. From "/dev/mmcblk0p1", "/dev/sda1" and
    // "/dev/sdb1", only "/dev/sda1" is added; entries the caller passed in are kept.
    for (const QString& device : Hardware::BlockDeviceListing::blkidDevices(blkid.output)) {
        if (device.startsWith(QLatin1String("/dev/sd"))) {
            devices << device;
            break;
        }
    }
    qCritical() << "usb path: " << devices;
}

void ServiceCollection::emitError(Global::NotificationType type, int id, const QString& moduleId, int errorNo,
                                  const QString& text)
{
    // Through the constructor's connection, this also sets the last error.
    emit showSystemNotification(type, id, moduleId, errorNo, text);
}

void ServiceCollection::setLastError(Global::NotificationType, int, QString moduleId, int errorNo, QString text)
{
    // Type and id are not kept.
    m_lastError = KT7ErrorInfo(moduleId, errorNo, text);
}
