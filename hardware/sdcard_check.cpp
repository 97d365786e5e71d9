/*
 * Runs blkid and mount as external tools, each bounded by a 30 second timeout, and looks for the
 * configured partition in their listings. sdCardMounted tests for presence before the mount and
 * stops at the first failure, so the error number and message left behind name the step that
 * failed. fail is the single place that records both and logs the message.
 */
#include "hardware/sdcard_check.h"

#include <boost/log/trivial.hpp>

#include "common/systemcommand.h"
#include "common/systempath.h"
#include "hardware/blockdevicelisting.h"
#include "hardware/hardwareerror.h"
#include "hardware/hardwareinfo.h"

namespace {
constexpr int kToolTimeoutMs = 30000;
}

namespace Hardware {

SDCardCheck::SDCardCheck(const QString& location, const QString& mountPoint, QObject* parent)
    : QObject(parent)
    , m_location(location)
    , m_mountPoint(Kt7Util::SystemPath::resolve(mountPoint))
    , m_executionError(HardwareError::NoError)
{
}

bool SDCardCheck::sdCardMounted()
{
    BOOST_LOG_TRIVIAL(debug) << "Checking for SD Card...";
    if (!sdCardFound() || !sdCardHasBeenMounted())
        return false;
    BOOST_LOG_TRIVIAL(debug) << "SD Card successfully found and mounted!";
    return true;
}

bool SDCardCheck::sdCardFound()
{
    const auto blkid = Kt7Util::SystemCommand::run(QStringLiteral("blkid"), {}, kToolTimeoutMs);
    // An empty location fails without a lookup, as does a failed blkid run.
    if (blkid.ok && !m_location.isEmpty()
        && BlockDeviceListing::blkidDevices(blkid.output).contains(m_location))
        return true;
    fail(HardwareError::SdCardNotFound, QStringLiteral("SD Card \"%1\" not found!").arg(m_location));
    return false;
}

bool SDCardCheck::sdCardHasBeenMounted()
{
    const auto mount = Kt7Util::SystemCommand::run(QStringLiteral("mount"), {}, kToolTimeoutMs);
    if (mount.ok && BlockDeviceListing::isMounted(mount.output, m_location, m_mountPoint))
        return true;
    fail(HardwareError::SdCardNotMounted, QStringLiteral("SD Card not mounted!"));
    return false;
}

QString SDCardCheck::errorMessage() const
{
    return m_errorMessage;
}

int SDCardCheck::executionError() const
{
    return m_executionError;
}

KT7ErrorInfo SDCardCheck::errorInfo()
{
    // The record pairs the module's id with the last error number and message.
    return KT7ErrorInfo(QLatin1String(HardwareInfo::ModuleId()), m_executionError, m_errorMessage);
}

void SDCardCheck::fail(int number, const QString& message)
{
    m_errorMessage = message;
    BOOST_LOG_TRIVIAL(error) << message.toStdString();
    m_executionError = number;
}

} // namespace Hardware
