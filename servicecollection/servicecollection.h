#ifndef SERVICECOLLECTION_H
#define SERVICECOLLECTION_H

#include <QMutex>
#include <QSet>
#include <QVector>

#include "common/eventlogmsghandler.h"
#include "common/instrumentstatus.h"
#include "common/kt7errorinfo.h"
#include "common/kt7settings.h"
#include "common/notificationhandler.h"
#include "common/servicecollectionbase.h"
#include "datahandling/database/databaseeventlog.h"
#include "datahandling/database/databasemethod.h"
#include "datahandling/database/databaseresult.h"
#include "datahandling/database/databaseuser.h"
#include "hardware/ambientsensor.h"
#include "hardware/externaltemperatuesensor.h"
#include "hardware/i2c_communication.h"
#include "hardware/inputcaptor.h"
#include "hardware/lighting.h"
#include "hardware/temperatuesensor.h"
#include "servicecollection/devicelayers.h"
#include "servicecollection/servicecollectionerrormessagetable.h"

class NotificationTableBase;
class SettingsLighting;

// The one owner of the settings, the databases, the notification handlers
// and the devices, started once by init. The member order is the start
// order; destruction runs backwards, so the dongle's and the power button's
// threads are stopped and joined before the bus, the databases and the
// settings go, whether or not quit() was emitted.
class ServiceCollection : public ServiceCollectionBase
{
    Q_OBJECT
public:
    // The tables are not owned. Runs on the platform's devices.
    ServiceCollection(QObject* parent, NotificationTableBase* notificationTable,
                      NotificationTableBase* eventLogMessageTable);
    // Runs on the given device layers.
    ServiceCollection(QObject* parent, NotificationTableBase* notificationTable,
                      NotificationTableBase* eventLogMessageTable, const Services::DeviceLayers& devices);
    ~ServiceCollection() override;

    // Every step runs whatever failed before; false when any did. The last
    // error is then the record of the last component whose own start failed.
    bool init(const QString& filePathSettings, const QString& version, const QString& moduleId,
              const QString& applicationFolder) override;

    const KT7Settings* settings() const override { return &m_settings; }
    KT7Settings* settings() override { return &m_settings; }
    const InstrumentStatus* iswStatus() const override { return &m_status; }
    InstrumentStatus* iswStatus() override { return &m_status; }
    const KT7ErrorInfo* lastError() const override { return &m_lastError; }
    KT7ErrorInfo* lastError() override { return &m_lastError; }
    const InstrumentRunnumber* runnumber() const override { return m_settings.runnumber(); }
    InstrumentRunnumber* runnumber() override { return m_settings.runnumber(); }
    const DataBaseMethod* databaseMethod() const override { return &m_databaseMethod; }
    DataBaseMethod* databaseMethod() override { return &m_databaseMethod; }
    const DataBaseResult* databaseResult() const override { return &m_databaseResult; }
    DataBaseResult* databaseResult() override { return &m_databaseResult; }
    const DataBaseUser* databaseUser() const override { return &m_databaseUser; }
    DataBaseUser* databaseUser() override { return &m_databaseUser; }
    const NotificationHandler* notificationHandler() const override { return &m_notificationHandler; }
    NotificationHandler* notificationHandler() override { return &m_notificationHandler; }
    const EventLogMsgHandler* eventLogMsgHandler() const override { return &m_eventLogMsgHandler; }
    EventLogMsgHandler* eventLogMsgHandler() override { return &m_eventLogMsgHandler; }
    const DatabaseEventLog* databaseEventLog() const override { return &m_databaseEventLog; }
    DatabaseEventLog* databaseEventLog() override { return &m_databaseEventLog; }
    const Hardware::Lighting* lighting() const override { return &m_lighting; }
    Hardware::Lighting* lighting() override { return &m_lighting; }
    const Hardware::TemperatureSensor* temperatureSensor() const override { return &m_temperatureSensor; }
    Hardware::TemperatureSensor* temperatureSensor() override { return &m_temperatureSensor; }
    const Hardware::AmbientSensor* ambientSensor() const override { return &m_ambientSensor; }
    Hardware::AmbientSensor* ambientSensor() override { return &m_ambientSensor; }
    const Hardware::ExternalTemperatureSensor* externalTemperatureSensor() const override { return &m_dongle; }
    Hardware::ExternalTemperatureSensor* externalTemperatureSensor() override { return &m_dongle; }

    // The lighting operations change the LED groups' on-values only; nothing
    // happens before init has loaded the settings.
    bool storeLightingAsProfile(const QString& profile) override;
    bool setProfileToLighting(const QString& profile) override;
    bool storeLightingAsDefaultProfile() override;
    bool setDefaultProfileToLighting() override;
    void switchLightsOn(const std::vector<Global::Color>& colors, const QString& profile) override;

    void rebootSystem() override;
    void shutdownSystem() override;
    void sshServiceDisabled() override;
    // Appends the first USB storage device that blkid lists; nothing when
    // there is none or blkid fails or takes longer than 2000 ms.
    void listDetectedUsb(QStringList& devices) override;

    void emitError(Global::NotificationType type, int id, const QString& moduleId, int errorNo,
                   const QString& text) override;
    // Every system notification becomes the last error; type and id are not kept.
    void setLastError(Global::NotificationType type, int id, QString moduleId, int errorNo, QString text);

    // blkid's time limit in listDetectedUsb.
    static constexpr int BlkidTimeoutMs = 2000;

private:
    // Lighting settings, or null before init.
    SettingsLighting* lightingSettings();
    // The connections the databases opened by name; a later collection opens its own.
    void closeDatabaseConnections();
    // Reports each damaged database file in the event log at once and on
    // the screen once the event loop runs, when the screens listen.
    void checkDatabases();
    // configured when it lies in the data folders (or its factory path lies
    // outside them) and names or holds no other file of the instrument, else
    // factory with the error recorded once (kept until the event log is
    // open); any thread. Files and folders alike.
    QString dataPath(const QString& configured, const QString& factory);
    // The settings files, the run-number file, the databases, the client
    // certificate and the update key, each where it is used and where it
    // lies from the factory.
    QVector<SettingsFilePath::File> instrumentFiles() const;
    // Whether configured names a file of the list, or is a folder holding one,
    // other than the one whose factory path is given and what that holds.
    bool namesAnotherFile(const QString& configured, const QString& factory) const;
    // The refusals kept so far go to the event log and the last error, and
    // later ones go there at once.
    void recordRefusedPaths();
    void recordRefusedPath(const KT7ErrorInfo& error);

    // The simulated instrument under the devices on a desktop; goes last.
    std::shared_ptr<Simulation::DesktopInstrument> m_instrument;
    KT7Settings m_settings;
    Hardware::I2C_Communication m_bus;
    Hardware::Lighting m_lighting;
    Hardware::AmbientSensor m_ambientSensor;
    Hardware::TemperatureSensor m_temperatureSensor;
    Hardware::ExternalTemperatureSensor m_dongle;
    InstrumentStatus m_status;
    KT7ErrorInfo m_lastError;
    DataBaseMethod m_databaseMethod;
    DataBaseResult m_databaseResult;
    ServiceCollectionErrorMessageTable m_messages;
    Hardware::InputCaptor m_captor;
    NotificationHandler m_notificationHandler;
    DatabaseEventLog m_databaseEventLog;
    EventLogMsgHandler m_eventLogMsgHandler;
    DataBaseUser m_databaseUser;
    bool m_initCalled = false;
    // Refused paths: those reported, and those waiting for the event log.
    QMutex m_refusedMutex;
    QSet<QString> m_refusedReported;
    QVector<KT7ErrorInfo> m_refusedWaiting;
    bool m_refusedRecordedAtOnce = false;
};

#endif // SERVICECOLLECTION_H
