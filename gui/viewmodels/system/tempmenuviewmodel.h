/*
 * Declares the external temperature screen's model, which exposes two QML properties: whether the
 * dongle is connected, and the last valid reading as text. Their setters are private slots that
 * emit only on a real change, so QML writes and the sensor's signals pass the same equality check.
 */
#ifndef TEMPMENUVIEWMODEL_H
#define TEMPMENUVIEWMODEL_H

#include <QObject>
#include <QString>

#include "gui/shell/abstractviewmodel.h"

namespace Hardware {
class ExternalTemperatureSensor;
}

// The external temperature screen: keeps a series of readings running on
// the USB dongle while it is shown and shows the last valid one.
class TempMenuViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(bool isTempDongleConnected READ getTempDonlgeConnected WRITE setTempDonlgeConnected NOTIFY
                   tempDongleConnectedChanged)
    Q_PROPERTY(QString temperature READ getTemperature WRITE setTemperature NOTIFY temperatureChanged)
public:
    explicit TempMenuViewModel(QObject* parent = nullptr);

    void doInit() override;
    void deinit() override;

    bool getTempDonlgeConnected() const { return m_connected; }
    QString getTemperature() const { return m_temperature; }

signals:
    void back();
    void home();
    void tempDongleConnectedChanged(bool isTempDongleConnected);
    void temperatureChanged(QString temperature);

public slots:
    void onTemperatureReceived(double temperature, QString unit, bool ok);

private slots:
    void setTempDonlgeConnected(bool isTempDongleConnected);
    void setTemperature(QString temperature);

private:
    void initialize();
    Hardware::ExternalTemperatureSensor* sensor() const;

    bool m_connected = false;
    // The value with two decimals, a space and the unit, e.g. 21.456 and "C" give "21.46 C". It
    // stays empty until the first valid reading.
    QString m_temperature;
};

#endif // TEMPMENUVIEWMODEL_H
