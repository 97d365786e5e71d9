#ifndef KT7TEST_MEASUREMENTSERVICECOLLECTION_H
#define KT7TEST_MEASUREMENTSERVICECOLLECTION_H

#include <memory>

#include <QString>
#include <QTemporaryDir>

#include "datahandling/database/databaseresult.h"
#include "hardware/ambientsensor.h"
#include "hardware/externaltemperatuesensor.h"
#include "hardware/temperatuesensor.h"
#include "tests/support/fakebusfixture.h"
#include "tests/support/fakehidraw.h"
#include "tests/support/stubservicecollection.h"

namespace KT7Test {

class TestSysroot;

// What a measurement needs of the instrument's services: the settings it is
// given (with their run number), the result database on a temporary file,
// the board and ambient sensors on a fake bus of their own and the
// temperature dongle over the simulated hidraw nodes of the sysroot.
class MeasurementServiceCollection : public StubServiceCollection
{
public:
    static constexpr unsigned short BoardSensorAddress = 0x49;
    static constexpr unsigned short AmbientSensorAddress = 0x40;
    // What the fake sensors answer.
    static constexpr double BoardTemperature = 25.625;
    static constexpr double AmbientTemperature = 19.045;
    static constexpr double Humidity = 64.3125;

    // maxResults: the result database's maximum count (warning one below).
    MeasurementServiceCollection(KT7Settings* settings, TestSysroot& root, int maxResults = 500);
    ~MeasurementServiceCollection() override;

    // False when the bus, a sensor, the dongle thread or the database failed.
    bool isValid() const { return m_valid; }

    const InstrumentRunnumber* runnumber() const override;
    InstrumentRunnumber* runnumber() override;
    const Hardware::TemperatureSensor* temperatureSensor() const override { return &m_board; }
    Hardware::TemperatureSensor* temperatureSensor() override { return &m_board; }
    const Hardware::AmbientSensor* ambientSensor() const override { return &m_ambient; }
    Hardware::AmbientSensor* ambientSensor() override { return &m_ambient; }
    const Hardware::ExternalTemperatureSensor* externalTemperatureSensor() const override { return m_dongle.get(); }
    Hardware::ExternalTemperatureSensor* externalTemperatureSensor() override { return m_dongle.get(); }

    DataBaseResult& results() { return *m_results; }
    QString resultPath() const;
    FakeI2cBus& sensorBus() { return *m_bus.fake; }
    FakeHidraw& hidraw() { return *m_hidraw; }
    // A dongle node appears in the sysroot's /dev, or goes.
    bool plugDongle();
    void unplugDongle();
    // Turns the system settings' external sensor option on or off and
    // opens the result file anew. Not while a run goes on.
    bool setExternalOption(bool on);

private:
    bool openResults();

    TestSysroot& m_root;
    FakeBusFixture m_bus;
    Hardware::TemperatureSensor m_board;
    Hardware::AmbientSensor m_ambient;
    std::shared_ptr<FakeHidraw> m_hidraw;
    std::unique_ptr<Hardware::ExternalTemperatureSensor> m_dongle;
    QTemporaryDir m_dir;
    std::unique_ptr<DataBaseResult> m_results;
    int m_maxResults;
    bool m_valid = false;
};

} // namespace KT7Test

#endif // KT7TEST_MEASUREMENTSERVICECOLLECTION_H
