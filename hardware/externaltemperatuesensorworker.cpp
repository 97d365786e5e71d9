/*
 * Does every access to the USB temperature dongle on the worker's own thread. A watcher on the
 * device folder rescans the hidraw nodes whenever the folder changes, and reports whether any node
 * took the bridge configuration. Each reading in a series rescans the same way, pauses for the
 * sensor to settle, and then reads through the bridge. All pauses go through the shared
 * StoppableWait, whose series numbers tie a stop sent from another thread to the series announced
 * before it.
 */
#include "hardware/externaltemperatuesensorworker.h"

#include <limits>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include "common/systempath.h"

namespace Hardware {

ExternalTemperatureSensorWorker::ExternalTemperatureSensorWorker(
    std::shared_ptr<HidrawDevice> device, unsigned long minimumWaitMs, unsigned long settleMs,
    unsigned long exchangePauseMs)
    : m_wait(std::make_shared<StoppableWait>())
    , m_watcher(this)
    , m_deviceFolder(Kt7Util::SystemPath::resolve(QStringLiteral("/dev")))
    , m_bridge(std::move(device), m_wait, exchangePauseMs)
    , m_minimumWaitMs(minimumWaitMs)
    , m_settleMs(settleMs)
{
}

ExternalTemperatureSensorWorker::~ExternalTemperatureSensorWorker()
{
    // Disconnecting first keeps the watcher, which is destroyed after this body, from calling into
    // a worker already being torn down.
    m_watcher.disconnect(this);
}

bool ExternalTemperatureSensorWorker::init()
{
    // A failed watch is only logged. The one scan below still runs, but later plug events go
    // unseen.
    if (!m_watcher.addPath(m_deviceFolder))
        qWarning() << __FILE__ << __LINE__ << "cannot watch" << m_deviceFolder;
    // UniqueConnection keeps a repeated init from connecting the slot twice.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &ExternalTemperatureSensorWorker::onDeviceFolderChanged, Qt::UniqueConnection);
    // The initial scan reports the present state without waiting for a folder change.
    onDeviceFolderChanged(m_deviceFolder);
    return true;
}

QWaitCondition* ExternalTemperatureSensorWorker::getSleepWorkCondition()
{
    return m_wait->condition();
}

void ExternalTemperatureSensorWorker::onDeviceFolderChanged(const QString& path)
{
    qDebug() << __FILE__ << __LINE__ << path << "changed";
    QString found;
    isTempSensorPluggedIn(found);
}

bool ExternalTemperatureSensorWorker::isTempSensorPluggedIn(QString& path)
{
    // QDir::System is needed for device nodes to be listed at all. Sorting by name fixes the order
    // in which nodes are tried, so hidraw0 comes before hidraw1.
    const QFileInfoList nodes = QDir(m_deviceFolder)
                                    .entryInfoList({QStringLiteral("hidraw*")}, QDir::System,
                                                   QDir::Name | QDir::IgnoreCase);
    bool found = false;
    for (const QFileInfo& node : nodes) {
        // A node that fails to configure fills m_error, but a later working node still wins. If
        // none works, the error is overwritten below.
        if (m_bridge.configure(node.absoluteFilePath(), &m_error)) {
            path = node.absoluteFilePath();
            found = true;
            break;
        }
    }
    if (!found)
        m_errorTable.error(&m_error, HardwareError::ExternalSensorNotConnected);
    emit sensorConnected(found);
    return found;
}

bool ExternalTemperatureSensorWorker::processTemperatureMeasurement(double& value, QString& unit)
{
    QString path;
    // The dongle is rescanned before every reading, so an unplug between two readings is caught.
    if (!isTempSensorPluggedIn(path))
        return false;
    // A true result from pause ends the reading without touching the bridge.
    if (m_wait->pause(m_settleMs))
        return false;
    // The unit is preset before the bridge call, which receives it by reference.
    unit = QStringLiteral("°C");
    return m_bridge.temperature(path, value, unit, &m_error);
}

unsigned long ExternalTemperatureSensorWorker::waitMilliseconds(double interval) const
{
    // The interval may come from a remote command: keep the conversion defined.
    const double limit = double(std::numeric_limits<unsigned int>::max());
    const double milliseconds = interval * 1000.0;
    unsigned long wait = 0;
    // Example: interval 0.5 gives 500 ms, which is raised to the 30000 ms default minimum. A
    // negative or NaN interval gives 0 and then the minimum. A huge interval is capped at the
    // unsigned int maximum before the cast.
    if (milliseconds >= limit)
        wait = static_cast<unsigned long>(limit);
    else if (milliseconds > 0.0)
        wait = static_cast<unsigned long>(milliseconds);
    return qMax(wait, m_minimumWaitMs);
}

void ExternalTemperatureSensorWorker::startTemperatureMeasurement(int count, double interval)
{
    qDebug() << __FILE__ << __LINE__ << " start external temp messurement" << count << interval
             << QThread::currentThread();
    // The series number returned here is what stops are compared against, both here and in every
    // wait below.
    const quint64 series = m_wait->beginSeries();
    // A stop that came while this series waited in the queue ends it too.
    if (m_wait->isStopped(series)) {
        qInfo() << "external temp messurement stopped before it began" << count << interval;
        return;
    }
    const unsigned long wait = waitMilliseconds(interval);
    int i = 0;
    // Example with count 3: readings 1 and 2 are each followed by a wait, and i becomes 1 and then
    // 2. Reading 3 takes the else branch, i becomes 3, and the loop ends with no final wait.
    // Counts 0 and 1 take the else branch at once. A negative count never raises i, so only a
    // failure or a stop ends the series.
    forever {
        double value = -300.0;
        QString unit;
        const bool ok = processTemperatureMeasurement(value, unit);
        emit temperature(value, unit, ok);

        bool stopped = false;
        if (count < 0 || i < count - 1) {
            // The wait comes before the failure check, so a failed reading in an unfinished series
            // still pauses once before the series ends. A stop during the pause sets stopped.
            stopped = m_wait->waitFor(wait, series);
            if (count >= 0)
                ++i;
        } else {
            ++i;
        }

        if (!ok)
            return;
        if (i >= count && i > 0) {
            qInfo() << __FILE__ << __LINE__ << " stop external temp messurement" << count
                    << interval << i;
            return;
        }
        if (stopped) {
            qInfo() << "stop external temp messurement " << i << count << interval;
            return;
        }
    }
}

void ExternalTemperatureSensorWorker::stopTemperatureMeasurement()
{
    // Goes to the shared wait, just as the front end calls it directly. As a queued slot, this
    // would only run after the current series returns.
    m_wait->requestStop();
}

} // namespace Hardware
