/*
 * Declares the abstract interface through which the program reaches the instrument's settings,
 * status, last error, run number, databases, notification and event-log handlers, and its lighting
 * and sensors. Each service has a const and a non-const accessor that return pointers. A subclass
 * must implement every pure virtual, and init receives the settings file path, version, module id
 * and application folder and reports by its bool result. Only emitError has a base body, and it
 * does nothing. The signals carry system notifications, quit requests and snapshot requests to
 * whoever connects.
 */
#ifndef SERVICECOLLECTIONBASE_H
#define SERVICECOLLECTIONBASE_H

#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "common/global.h"

// Forward declarations are enough here because the interface only hands out pointers to these
// types.
class KT7Settings;
class InstrumentStatus;
class KT7ErrorInfo;
class InstrumentRunnumber;
class DataBaseMethod;
class DataBaseResult;
class DataBaseUser;
class NotificationHandler;
class EventLogMsgHandler;
class DatabaseEventLog;
namespace Hardware {
class Lighting;
class TemperatureSensor;
class AmbientSensor;
class ExternalTemperatureSensor;
}

// Settings, databases, handlers and hardware objects of the instrument.
class ServiceCollectionBase : public QObject
{
    Q_OBJECT
public:
    // Only passes the parent to QObject; the base class holds no state of its own.
    explicit ServiceCollectionBase(QObject* parent = nullptr);

    virtual bool init(const QString& filePathSettings, const QString& version,
                      const QString& moduleId, const QString& applicationFolder) = 0;
    virtual const KT7Settings* settings() const = 0;
    virtual KT7Settings* settings() = 0;
    virtual const InstrumentStatus* iswStatus() const = 0;
    virtual InstrumentStatus* iswStatus() = 0;
    virtual const KT7ErrorInfo* lastError() const = 0;
    virtual KT7ErrorInfo* lastError() = 0;
    virtual const InstrumentRunnumber* runnumber() const = 0;
    virtual InstrumentRunnumber* runnumber() = 0;
    virtual const DataBaseMethod* databaseMethod() const = 0;
    virtual DataBaseMethod* databaseMethod() = 0;
    virtual const DataBaseResult* databaseResult() const = 0;
    virtual DataBaseResult* databaseResult() = 0;
    virtual const DataBaseUser* databaseUser() const = 0;
    virtual DataBaseUser* databaseUser() = 0;
    virtual const NotificationHandler* notificationHandler() const = 0;
    virtual NotificationHandler* notificationHandler() = 0;
    virtual const EventLogMsgHandler* eventLogMsgHandler() const = 0;
    virtual EventLogMsgHandler* eventLogMsgHandler() = 0;
    virtual const DatabaseEventLog* databaseEventLog() const = 0;
    virtual DatabaseEventLog* databaseEventLog() = 0;
    virtual const Hardware::Lighting* lighting() const = 0;
    virtual Hardware::Lighting* lighting() = 0;
    virtual const Hardware::TemperatureSensor* temperatureSensor() const = 0;
    virtual Hardware::TemperatureSensor* temperatureSensor() = 0;
    virtual const Hardware::AmbientSensor* ambientSensor() const = 0;
    virtual Hardware::AmbientSensor* ambientSensor() = 0;
    virtual const Hardware::ExternalTemperatureSensor* externalTemperatureSensor() const = 0;
    virtual Hardware::ExternalTemperatureSensor* externalTemperatureSensor() = 0;
    // The profile operations report whether every on-value was stored or set.
    virtual bool storeLightingAsProfile(const QString& profile) = 0;
    virtual bool setProfileToLighting(const QString& profile) = 0;
    virtual bool storeLightingAsDefaultProfile() = 0;
    virtual bool setDefaultProfileToLighting() = 0;
    // Takes the colours by const reference together with a profile name; what gets lit is left to
    // the subclass.
    virtual void switchLightsOn(const std::vector<Global::Color>& colors,
                                const QString& profile) = 0;
    virtual void rebootSystem() = 0;
    virtual void shutdownSystem() = 0;
    virtual void sshServiceDisabled() = 0;
    // Fills the list the caller passes in rather than returning a new one.
    virtual void listDetectedUsb(QStringList& devices) = 0;
    // The base does nothing; the service collection emits showSystemNotification.
    virtual void emitError(Global::NotificationType type, int id, const QString& modulid,
                           int errorcode, const QString& description);

signals:
    void showSystemNotification(Global::NotificationType type, int id, QString modulid,
                                int errorcode, QString description);
    void requestToQuit();
    void quit();
    void snapShot(QString fileName = "");
};

#endif // SERVICECOLLECTIONBASE_H
