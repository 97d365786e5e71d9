/*
 * Registers SCPI commands that read and write the board temperature sensor, the ambient sensor and
 * the USB temperature dongle, each as a plain function under a numeric command id. The sensor is
 * looked up through the service collection at every call, so a command returns false while the
 * services or the sensor are missing. Generic read and write templates bind a member function
 * pointer at compile time, so one body serves every reading and every register write.
 */
#include "scpicom/scpisensorcommands.h"

#include "common/servicecollectionbase.h"
#include "hardware/ambientsensor.h"
#include "hardware/externaltemperatuesensor.h"
#include "hardware/temperatuesensor.h"
#include "scpicom/scpicontextparts.h"

namespace {

using Form = ScpiCom::AnswerForm;
using Parts = ScpiContextParts;

// These ids lie between the settings commands' 28 and 29 and the screen command's 39, which are
// registered on the same dispatcher by the other groups.
enum : unsigned {
    BoardTemperature = 30,
    BoardConfigurationQuery = 31,
    BoardConfiguration = 32,
    AmbientTemperature = 33,
    AmbientHumidity = 34,
    AmbientUserRegisterQuery = 35,
    AmbientUserRegister = 36,
    DongleStart = 37,
    DongleTemperature = 38
};

// Only declared; the three specialisations below are the only sensors that can be reached, so any
// other type fails to link.
template<typename Sensor>
Sensor* sensor(ScpiCom& scpi);

template<>
Hardware::TemperatureSensor* sensor(ScpiCom& scpi)
{
    ServiceCollectionBase* services = Parts::services(scpi);
    return services ? services->temperatureSensor() : nullptr;
}

template<>
Hardware::AmbientSensor* sensor(ScpiCom& scpi)
{
    ServiceCollectionBase* services = Parts::services(scpi);
    return services ? services->ambientSensor() : nullptr;
}

template<>
Hardware::ExternalTemperatureSensor* sensor(ScpiCom& scpi)
{
    ServiceCollectionBase* services = Parts::services(scpi);
    return services ? services->externalTemperatureSensor() : nullptr;
}

// Six significant digits: 23.456789 answers as 23.4568.
QString reading(double value)
{
    return QString::number(value, 'g', 6);
}

QString reading(int value)
{
    return QString::number(value);
}

// The reading is answered also when it failed: it then carries the
// sensor's failure value (-300 for a temperature, -1 for the humidity).
template<typename Sensor, typename Value, Value (Sensor::*Read)(bool*)>
bool read(ScpiCom& scpi, const ScpiCommand&, QString& text)
{
    // With no services or no sensor, false is returned and the text is left as it was.
    Sensor* device = sensor<Sensor>(scpi);
    if (!device)
        return false;
    bool ok = false;
    // The text is set before ok decides the result, so a failed reading still answers with its
    // failure value.
    text = reading((device->*Read)(&ok));
    return ok;
}

template<typename Sensor, bool (Sensor::*Write)(int)>
bool write(ScpiCom& scpi, const ScpiCommand& command, QString&)
{
    Sensor* device = sensor<Sensor>(scpi);
    // The first parameter, converted by Parts::integer, is the value written; the result is false
    // when the sensor is missing or the setter refuses.
    return device && (device->*Write)(Parts::integer(command, 0));
}

// One reading a second unless the request says otherwise; the dongle's
// thread takes the series, the answer does not wait for it.
bool dongleStart(ScpiCom& scpi, const ScpiCommand& command, QString&)
{
    auto* dongle = sensor<Hardware::ExternalTemperatureSensor>(scpi);
    if (!dongle)
        return false;
    const int count = command.parameters.size() > 0 ? Parts::integer(command, 0) : 1;
    const double interval = command.parameters.size() > 1 ? command.parameters.at(1).toDouble() : 1.0;
    dongle->startTemperatureMeasurement(count, interval, false);
    return true;
}

bool dongleTemperature(ScpiCom& scpi, const ScpiCommand&, QString& text)
{
    auto* dongle = sensor<Hardware::ExternalTemperatureSensor>(scpi);
    if (!dongle)
        return false;
    // The value starts at 0.0, so a call that leaves it untouched answers 0 with the unit.
    double value = 0.0;
    QString unit;
    const bool valid = dongle->getLastMeasuredTemperature(value, unit);
    // With 21.5 and the unit °C the text reads "21.5 °C"; it is set even when the reading is not
    // valid, and the result then is false.
    text = QStringLiteral("%1 %2").arg(value, 0, 'g', 6).arg(unit);
    return valid;
}

} // namespace

void ScpiSensorCommands::registerOn(ScpiCom& scpi)
{
    using Hardware::AmbientSensor;
    using Hardware::TemperatureSensor;
    // Every sensor command uses the prefixed answer form.
    Parts::add(scpi, BoardTemperature, Form::Prefixed,
               read<TemperatureSensor, double, &TemperatureSensor::temperature>);
    Parts::add(scpi, BoardConfigurationQuery, Form::Prefixed,
               read<TemperatureSensor, int, &TemperatureSensor::configuration>);
    Parts::add(scpi, BoardConfiguration, Form::Prefixed,
               write<TemperatureSensor, &TemperatureSensor::setConfiguration>);
    Parts::add(scpi, AmbientTemperature, Form::Prefixed, read<AmbientSensor, double, &AmbientSensor::temperature>);
    Parts::add(scpi, AmbientHumidity, Form::Prefixed, read<AmbientSensor, double, &AmbientSensor::relativeHumidity>);
    Parts::add(scpi, AmbientUserRegisterQuery, Form::Prefixed, read<AmbientSensor, int, &AmbientSensor::userRegister>);
    Parts::add(scpi, AmbientUserRegister, Form::Prefixed, write<AmbientSensor, &AmbientSensor::setUserRegister>);
    Parts::add(scpi, DongleStart, Form::Prefixed, dongleStart);
    Parts::add(scpi, DongleTemperature, Form::Prefixed, dongleTemperature);
}
