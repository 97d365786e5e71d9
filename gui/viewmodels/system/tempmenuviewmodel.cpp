#include "gui/viewmodels/system/tempmenuviewmodel.h"

#include <QDebug>

#include "common/servicecollectionbase.h"
#include "gui/shell/contextaccess.h"
#include "hardware/externaltemperatuesensor.h"

namespace {

// The sensor keeps its own least pause (30 s) between readings.
const double intervalSeconds = 2.0;

} // namespace

TempMenuViewModel::TempMenuViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void TempMenuViewModel::doInit()
{
    qDebug().noquote() << "doInit - TempMenuViewModel";
    initialize();
}

void TempMenuViewModel::initialize()
{
    m_connected = false;
    Hardware::ExternalTemperatureSensor* dongle = sensor();
    if (!dongle)
        return;
    connect(dongle, &Hardware::ExternalTemperatureSensor::temperature, this,
            &TempMenuViewModel::onTemperatureReceived);
    connect(dongle, &Hardware::ExternalTemperatureSensor::dongleConnected, this,
            &TempMenuViewModel::setTempDonlgeConnected);
    dongle->startTemperatureMeasurement(-1, intervalSeconds, false);
    // What the sensor last saw, so that a missing dongle shows from the first frame.
    m_connected = dongle->getDongleConnected();
}

void TempMenuViewModel::deinit()
{
    qDebug().noquote() << "deinit - TempMenuViewModel";
    Hardware::ExternalTemperatureSensor* dongle = sensor();
    if (!dongle)
        return;
    disconnect(dongle, nullptr, this, nullptr);
    dongle->stopTemperatureMeasurement();
}

void TempMenuViewModel::setTempDonlgeConnected(bool isTempDongleConnected)
{
    Hardware::ExternalTemperatureSensor* dongle = sensor();
    // A dongle missing at entry is reported again by the series' first look:
    // that series must end too, though the flag does not change.
    if (!isTempDongleConnected && dongle)
        dongle->stopTemperatureMeasurement();
    if (m_connected == isTempDongleConnected)
        return;
    m_connected = isTempDongleConnected;
    if (dongle && isTempDongleConnected)
        dongle->startTemperatureMeasurement(1, intervalSeconds, false);
    emit tempDongleConnectedChanged(m_connected);
}

void TempMenuViewModel::setTemperature(QString temperature)
{
    if (m_temperature == temperature)
        return;
    m_temperature = temperature;
    emit temperatureChanged(m_temperature);
}

void TempMenuViewModel::onTemperatureReceived(double temperature, QString unit, bool ok)
{
    if (!ok)
        return;
    setTemperature(QStringLiteral("%1 %2").arg(QString::number(temperature, 'f', 2), unit));
}

Hardware::ExternalTemperatureSensor* TempMenuViewModel::sensor() const
{
    ServiceCollectionBase* services = ContextAccess::services(m_context);
    return services ? services->externalTemperatureSensor() : nullptr;
}
