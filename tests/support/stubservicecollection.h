/*
 * Each handed-out object is a plain pointer that the setters replace at any time and that the
 * collection never deletes, so the test must keep it alive while code asks for it. The instrument
 * status is a member built with the collection, so its accessors return the same address for the
 * collection's whole life.
 */
#ifndef KT7TEST_STUBSERVICECOLLECTION_H
#define KT7TEST_STUBSERVICECOLLECTION_H

#include "common/instrumentstatus.h"
#include "common/servicecollectionbase.h"

namespace KT7Test {

// A service collection that hands out only the settings root, the databases
// and the notification handler it is given and the real, process-wide
// instrument status; every other accessor returns null and every operation
// does nothing.
class StubServiceCollection : public ServiceCollectionBase
{
public:
    // Without an argument the settings root is null until setSettings.
    explicit StubServiceCollection(KT7Settings* settings = nullptr);

    // Passing null takes a service away again; the next accessor call returns null.
    void setSettings(KT7Settings* settings) { m_settings = settings; }
    void setDatabaseResult(DataBaseResult* results) { m_results = results; }
    void setDatabaseMethod(DataBaseMethod* methods) { m_methods = methods; }
    void setNotificationHandler(NotificationHandler* handler) { m_handler = handler; }

    // Reports success without reading its arguments or building anything.
    bool init(const QString&, const QString&, const QString&, const QString&) override { return true; }
    const KT7Settings* settings() const override { return m_settings; }
    KT7Settings* settings() override { return m_settings; }
    // The address of the member status, valid as long as this collection lives.
    const InstrumentStatus* iswStatus() const override { return &m_status; }
    InstrumentStatus* iswStatus() override { return &m_status; }
    const KT7ErrorInfo* lastError() const override { return nullptr; }
    KT7ErrorInfo* lastError() override { return nullptr; }
    const InstrumentRunnumber* runnumber() const override { return nullptr; }
    InstrumentRunnumber* runnumber() override { return nullptr; }
    const DataBaseMethod* databaseMethod() const override { return m_methods; }
    DataBaseMethod* databaseMethod() override { return m_methods; }
    const DataBaseResult* databaseResult() const override { return m_results; }
    DataBaseResult* databaseResult() override { return m_results; }
    const DataBaseUser* databaseUser() const override { return nullptr; }
    DataBaseUser* databaseUser() override { return nullptr; }
    const NotificationHandler* notificationHandler() const override { return m_handler; }
    NotificationHandler* notificationHandler() override { return m_handler; }
    const EventLogMsgHandler* eventLogMsgHandler() const override { return nullptr; }
    EventLogMsgHandler* eventLogMsgHandler() override { return nullptr; }
    const DatabaseEventLog* databaseEventLog() const override { return nullptr; }
    DatabaseEventLog* databaseEventLog() override { return nullptr; }
    const Hardware::Lighting* lighting() const override { return nullptr; }
    Hardware::Lighting* lighting() override { return nullptr; }
    const Hardware::TemperatureSensor* temperatureSensor() const override { return nullptr; }
    Hardware::TemperatureSensor* temperatureSensor() override { return nullptr; }
    const Hardware::AmbientSensor* ambientSensor() const override { return nullptr; }
    Hardware::AmbientSensor* ambientSensor() override { return nullptr; }
    const Hardware::ExternalTemperatureSensor* externalTemperatureSensor() const override { return nullptr; }
    Hardware::ExternalTemperatureSensor* externalTemperatureSensor() override { return nullptr; }
    // The lighting profile operations all report failure, since there is no lighting to store or
    // set.
    bool storeLightingAsProfile(const QString&) override { return false; }
    bool setProfileToLighting(const QString&) override { return false; }
    bool storeLightingAsDefaultProfile() override { return false; }
    bool setDefaultProfileToLighting() override { return false; }
    // The lighting, reboot, shutdown and SSH calls return without any effect.
    void switchLightsOn(const std::vector<Global::Color>&, const QString&) override {}
    void rebootSystem() override {}
    void shutdownSystem() override {}
    void sshServiceDisabled() override {}
    // The list passed in comes back unchanged, neither cleared nor filled.
    void listDetectedUsb(QStringList&) override {}

private:
    KT7Settings* m_settings;
    DataBaseResult* m_results = nullptr;
    DataBaseMethod* m_methods = nullptr;
    NotificationHandler* m_handler = nullptr;
    // A full member, not a pointer, which is why instrumentstatus.h is included rather than
    // declared.
    InstrumentStatus m_status;
};

} // namespace KT7Test

#endif // KT7TEST_STUBSERVICECOLLECTION_H
