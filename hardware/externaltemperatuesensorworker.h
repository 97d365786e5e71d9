#ifndef HARDWARE_EXTERNALTEMPERATUESENSORWORKER_H
#define HARDWARE_EXTERNALTEMPERATUESENSORWORKER_H

#include <memory>

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include "common/kt7errorinfo.h"
#include "hardware/ft260i2c.h"
#include "hardware/hardwareerror.h"
#include "hardware/hidrawdevice.h"
#include "hardware/stoppablewait.h"

class QWaitCondition;

namespace Hardware {

// Runs all I/O of the USB temperature dongle on its own thread: watches the
// device folder for the dongle coming and going, and reads it in series with
// a pause of at least the minimum wait between two readings.
class ExternalTemperatureSensorWorker : public QObject
{
    Q_OBJECT
public:
    // Keeps the dongle and the USB traffic quiet whatever interval is asked.
    static constexpr unsigned long DefaultMinimumWaitMs = 30000;

    // The sensor settles this long after the scan has configured the bridge.
    static constexpr unsigned long DefaultSettleMs = 500;

    // Every pause, also those inside a reading, ends early at the shutdown of
    // sleepControl().
    explicit ExternalTemperatureSensorWorker(
        std::shared_ptr<HidrawDevice> device = nullptr,
        unsigned long minimumWaitMs = DefaultMinimumWaitMs, unsigned long settleMs = DefaultSettleMs,
        unsigned long exchangePauseMs = FT260I2C::DefaultExchangePauseMs);
    ~ExternalTemperatureSensorWorker() override;

    // Watches the device folder and scans it once; true.
    bool init();
    QWaitCondition* getSleepWorkCondition();
    // What ends a series from another thread, also after this object is gone.
    std::shared_ptr<StoppableWait> sleepControl() const { return m_wait; }
    QString deviceFolder() const { return m_deviceFolder; }

    // The scan: the first hidraw node that is a working dongle goes to path.
    bool isTempSensorPluggedIn(QString& path);
    bool processTemperatureMeasurement(double& value, QString& unit);

signals:
    void temperature(double temperature, QString unit, bool ok);
    void sensorConnected(bool isConnected);

public slots:
    // count 1 (or 0) is one reading, a negative count an endless series;
    // interval in seconds.
    void startTemperatureMeasurement(int count = 1, double interval = 0.5);
    void stopTemperatureMeasurement();

private slots:
    void onDeviceFolderChanged(const QString& path);

private:
    unsigned long waitMilliseconds(double interval) const;

    KT7ErrorInfo m_error;
    HardwareError m_errorTable;
    std::shared_ptr<StoppableWait> m_wait;
    // A child, so that it moves with the worker and is served by its thread.
    QFileSystemWatcher m_watcher;
    QString m_deviceFolder;
    FT260I2C m_bridge;
    unsigned long m_minimumWaitMs;
    unsigned long m_settleMs;
};

} // namespace Hardware

#endif // HARDWARE_EXTERNALTEMPERATUESENSORWORKER_H
