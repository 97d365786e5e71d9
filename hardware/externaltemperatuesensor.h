#ifndef HARDWARE_EXTERNALTEMPERATUESENSOR_H
#define HARDWARE_EXTERNALTEMPERATUESENSOR_H

#include <memory>

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include "common/kt7errorinfo.h"
#include "hardware/hidrawdevice.h"

class QThread;

namespace Hardware {

class StoppableWait;

// The USB temperature dongle as the rest of the program sees it: forwards
// start and stop requests to the worker thread that does the I/O, and keeps
// the last reading and whether the dongle is plugged in. Lives on the main
// thread; the last reading may be read from any thread.
class ExternalTemperatureSensor : public QObject
{
    Q_OBJECT
public:
    explicit ExternalTemperatureSensor(QObject* parent = nullptr);
    // Runs on the given device layer, with the given least pause between two
    // readings of a series.
    ExternalTemperatureSensor(std::shared_ptr<HidrawDevice> device, unsigned long minimumWaitMs,
                              QObject* parent = nullptr);
    // Stops a running series and joins the thread.
    ~ExternalTemperatureSensor() override;

    // Starts the worker thread; false when it runs already.
    bool init();
    bool startTemperatureMeasurement(int count, double interval, bool reset);
    // Ends a running series at its next pause; returns false.
    bool stopTemperatureMeasurement();

    bool getLastMeasuredTemperature(double& value, QString& unit);
    bool getTemp(double& value, QString& unit) const;
    void setTemp(double value, const QString& unit, bool valid);
    void resetTemp();
    bool getDongleConnected() const;
    KT7ErrorInfo lastError() const;

signals:
    void startTempMeasureProcess(int count = 1, double interval = 0.5);
    void temperature(double temperature, QString unit, bool ok);
    void dongleConnected(bool connected);
    void quit();

public slots:
    void onTemperatureMeasure(double temperature, QString unit, bool ok);
    void onDongleConnected(bool connected);

private:
    void stopThread();

    KT7ErrorInfo m_lastError;
    // Outlives the worker, so a stop can never reach a deleted object.
    std::shared_ptr<StoppableWait> m_wait;
    QPointer<QThread> m_thread;
    double m_lastValue = -300.0;
    QString m_lastUnit;
    bool m_lastValid = false;
    bool m_dongleConnected = false;
    // Guards the last reading, the connected flag and the error record.
    mutable QMutex m_mutex;
    std::shared_ptr<HidrawDevice> m_device;
    unsigned long m_minimumWaitMs;
};

} // namespace Hardware

#endif // HARDWARE_EXTERNALTEMPERATUESENSOR_H
