/*
 * Fronts the USB temperature dongle on the main thread. init creates a worker on a new thread.
 * Requests travel to it as signals, and readings and connection changes come back as signals that
 * update the mutex-guarded last reading, connected flag and error record. A shared StoppableWait,
 * taken from the worker before it moves, is called directly from this thread, so a stop does not
 * wait in the worker's event queue behind a running series. Destruction or the quit signal ends
 * the series and the thread.
 */
#include "hardware/externaltemperatuesensor.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>

#include "hardware/externaltemperatuesensorworker.h"
#include "hardware/hardwareerror.h"
#include "hardware/stoppablewait.h"

namespace Hardware {

// Delegates with no device layer and the worker's default minimum wait.
ExternalTemperatureSensor::ExternalTemperatureSensor(QObject* parent)
    : ExternalTemperatureSensor(nullptr, ExternalTemperatureSensorWorker::DefaultMinimumWaitMs,
                                parent)
{
}

ExternalTemperatureSensor::ExternalTemperatureSensor(std::shared_ptr<HidrawDevice> device,
                                                     unsigned long minimumWaitMs, QObject* parent)
    : QObject(parent)
    , m_device(std::move(device))
    , m_minimumWaitMs(minimumWaitMs)
{
}

ExternalTemperatureSensor::~ExternalTemperatureSensor()
{
    // Joins the thread before QObject deletes its child thread along with the rest of this object.
    stopThread();
}

void ExternalTemperatureSensor::stopThread()
{
    // Shutdown is requested first so that a series paused in the worker wakes. Otherwise quit()
    // would only take effect after the series slot returned, and wait() could block for the whole
    // pause.
    if (m_wait)
        m_wait->requestShutdown();
    // The QPointer is null once the thread has deleted itself through deleteLater, so a thread
    // that has already finished is skipped.
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
}

bool ExternalTemperatureSensor::init()
{
    // m_wait is set only by an earlier init, so a second call is refused.
    if (m_wait)
        return false;

    QThread* thread = new QThread(this);
    auto* worker = new ExternalTemperatureSensorWorker(m_device, m_minimumWaitMs);
    m_thread = thread;
    m_wait = worker->sleepControl();
    // The worker's init runs here on the calling thread, before the move and before the
    // connections below. The result of its first scan therefore reaches the caller only as the
    // return value.
    const bool result = worker->init();

    worker->moveToThread(thread);
    // Worker and thread both delete themselves once the thread's event loop has ended.
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A series in progress would keep the thread from ending.
    const std::shared_ptr<StoppableWait> wait = m_wait;
    // The lambda holds its own copy of the shared wait, so it stays valid however long the
    // connection lives.
    connect(this, &ExternalTemperatureSensor::quit, this, [wait] { wait->requestShutdown(); });
    connect(this, &ExternalTemperatureSensor::quit, thread, &QThread::quit);
    connect(this, &ExternalTemperatureSensor::startTempMeasureProcess, worker,
            &ExternalTemperatureSensorWorker::startTemperatureMeasurement);
    connect(worker, &ExternalTemperatureSensorWorker::temperature, this,
            &ExternalTemperatureSensor::onTemperatureMeasure);
    connect(worker, &ExternalTemperatureSensorWorker::sensorConnected, this,
            &ExternalTemperatureSensor::onDongleConnected);
    thread->start(QThread::InheritPriority);
    return result;
}

bool ExternalTemperatureSensor::startTemperatureMeasurement(int count, double interval, bool reset)
{
    qCritical() << __FILE__ << __LINE__ << " start temp messurement" << count << interval;
    if (reset)
        resetTemp();
    // Numbered before it is queued, so that a stop sent after it ends it.
    if (m_wait)
        m_wait->announceSeries();
    emit startTempMeasureProcess(count, interval);
    return true;
}

bool ExternalTemperatureSensor::stopTemperatureMeasurement()
{
    qCritical() << __FILE__ << __LINE__ << "stop temp measurement ";
    if (m_wait)
        m_wait->requestStop();
    return false;
}

bool ExternalTemperatureSensor::getLastMeasuredTemperature(double& value, QString& unit)
{
    return getTemp(value, unit);
}

bool ExternalTemperatureSensor::getTemp(double& value, QString& unit) const
{
    QMutexLocker lock(&m_mutex);
    value = m_lastValue;
    unit = m_lastUnit;
    return m_lastValid;
}

void ExternalTemperatureSensor::setTemp(double value, const QString& unit, bool valid)
{
    QMutexLocker lock(&m_mutex);
    m_lastValue = value;
    m_lastUnit = unit;
    m_lastValid = valid;
}

void ExternalTemperatureSensor::resetTemp()
{
    // -300.0 with an empty unit and validity false is the same no-reading state the members start
    // in.
    setTemp(-300.0, QString(), false);
}

bool ExternalTemperatureSensor::getDongleConnected() const
{
    QMutexLocker lock(&m_mutex);
    return m_dongleConnected;
}

KT7ErrorInfo ExternalTemperatureSensor::lastError() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastError;
}

void ExternalTemperatureSensor::onTemperatureMeasure(double temperature, QString unit, bool ok)
{
    qCritical() << __FILE__ << __LINE__ << "temp messurement ready" << temperature << unit
                << (ok ? "true" : "false");
    // Stored before the signal, so a receiver that calls getTemp sees the new value.
    setTemp(temperature, unit, ok);
    emit this->temperature(temperature, unit, ok);
}

void ExternalTemperatureSensor::onDongleConnected(bool connected)
{
    {
        QMutexLocker lock(&m_mutex);
        m_dongleConnected = connected;
        // Only a disconnect writes the error record; reconnecting leaves the earlier error in
        // place.
        if (!connected)
            HardwareError().error(&m_lastError, HardwareError::ExternalSensorNotConnected);
    }
    // Emitted after the lock is released, so a receiver may call getDongleConnected without
    // deadlocking on the non-recursive mutex.
    emit dongleConnected(connected);
}

} // namespace Hardware
