/*
 * Finds USB sticks in blkid's listing, mounts one by running mount as a background process and
 * unmounts it with a blocking umount. A mount runs under a single-shot timer that kills it when it
 * takes too long. The process's finished or failed-to-start notice then stops the timer and emits
 * mountingFinished once. m_device holds the device of the latest mount for the log messages.
 */
#include "hardware/usb_mounter.h"

#include <QDir>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>

#include "common/systemcommand.h"
#include "common/systempath.h"
#include "hardware/blockdevicelisting.h"

namespace {
constexpr int kMountToolTimeoutMs = 30000;
constexpr int kMountReapTimeoutMs = 1000;
}

namespace Hardware {

USBMounter::USBMounter(QObject* parent)
    : QObject(parent)
    , m_devicePrefix(QStringLiteral("/dev/sd"))
    , m_mountPoint(Kt7Util::SystemPath::resolve(QStringLiteral("/media/usb")))
{
    m_mountProcess.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_mountProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &USBMounter::onMountingFinished);
    connect(&m_mountProcess, &QProcess::errorOccurred, this, &USBMounter::onMountError);
    m_mountTimer.setSingleShot(true);
    // The default limit is 30 seconds; setMountTimeout can change it.
    m_mountTimer.setInterval(kMountToolTimeoutMs);
    // finished() follows the kill and reports the failure.
    connect(&m_mountTimer, &QTimer::timeout, &m_mountProcess, &QProcess::kill);
}

USBMounter::~USBMounter()
{
    // A mount still running is ended without reporting to a half-destroyed object.
    m_mountProcess.disconnect(this);
    // Waiting at most one second keeps destruction from hanging on a mount that does not die.
    if (m_mountProcess.state() != QProcess::NotRunning) {
        m_mountProcess.kill();
        m_mountProcess.waitForFinished(kMountReapTimeoutMs);
    }
}

int USBMounter::recognizedUSBDevices(QStringList& devices)
{
    const auto blkid = Kt7Util::SystemCommand::run(QStringLiteral("blkid"), {}, kMountToolTimeoutMs);
    // A failed blkid run is treated like an empty listing.
    const QStringList sticks = blkid.ok ? BlockDeviceListing::sticks(blkid.output, m_devicePrefix) : QStringList();
    if (sticks.isEmpty()) {
        BOOST_LOG_TRIVIAL(error) << "No USB device regognized!";
        return -1;
    }
    devices.clear();
    if (sticks.size() > 1) {
        BOOST_LOG_TRIVIAL(error) << "More than one USB device regognized!";
        return 1;
    }
    devices << sticks.first();
    return 0;
}

bool USBMounter::mountUsb(const QString& device)
{
    if (m_mountProcess.state() != QProcess::NotRunning) {
        // The mount in flight reports its own end; this call changes nothing.
        BOOST_LOG_TRIVIAL(error) << boost::format("Mounting %1% refused: still mounting %2%")
                                        % device.toStdString() % m_device.toStdString();
        return false;
    }
    m_device = device;
    // Anything but a device path would be read by mount as an option.
    if (!device.startsWith(QLatin1Char('/'))) {
        reportMountFailure();
        // True because mountingFinished has already been emitted for this call.
        return true;
    }
    if (!QDir(m_mountPoint).exists() && !QDir().mkdir(m_mountPoint)) {
        BOOST_LOG_TRIVIAL(error) << "Could not create USB mount point " << m_mountPoint.toStdString();
        // No mount point, so no process: the failure is reported at once.
        emit mountingFinished(false, QString());
        return true;
    }
    // The timer starts before the process so that a mount that never ends is still bounded.
    m_mountTimer.start();
    m_mountProcess.start(QStringLiteral("mount"), {device, m_mountPoint});
    return true;
}

void USBMounter::umountUsb()
{
    // umount targets the mount point, not the device, so it works whichever stick was mounted; a
    // failure is only logged.
    const auto umount = Kt7Util::SystemCommand::run(QStringLiteral("umount"), {m_mountPoint}, kMountToolTimeoutMs);
    if (!umount.ok)
        BOOST_LOG_TRIVIAL(error) << "Unmounting " << m_mountPoint.toStdString() << " failed!";
}

QString USBMounter::mountPoint() const
{
    return m_mountPoint;
}

void USBMounter::setMountTimeout(int milliseconds)
{
    m_mountTimer.setInterval(milliseconds);
}

void USBMounter::onMountingFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    m_mountTimer.stop();
    // A mount killed by the timer ends with a crash exit and so counts as a failure here.
    if (exitStatus != QProcess::NormalExit || exitCode != 0) {
        reportMountFailure();
        return;
    }
    emit mountingFinished(true, m_mountPoint);
}

void USBMounter::onMountError(QProcess::ProcessError error)
{
    // Other errors are followed by finished().
    if (error == QProcess::FailedToStart) {
        m_mountTimer.stop();
        reportMountFailure();
    }
}

void USBMounter::reportMountFailure()
{
    BOOST_LOG_TRIVIAL(error) << "Could not mount USB device " << m_device.toStdString() << " to "
                             << m_mountPoint.toStdString();
    emit mountingFinished(false, QString());
}

} // namespace Hardware
