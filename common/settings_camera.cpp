/*
 * Loads the camera settings from one INI file into members and serves them from memory.
 * reloadParameters reads every number through SettingsNumber before touching any member, then
 * hands the per-colour integration times to m_integrationTime, resets each colour's temporary time
 * to the middle of the preferred window and records it. Integration-time setters first check the
 * time against the allowed window with isAllowed, then pass it to m_integrationTime.set with the
 * file path and a permanent flag. finalize and the per-colour variants make only dirty colours
 * permanent. Other setters write their key first and change the member only when the write
 * succeeded.
 */
#include "common/settings_camera.h"

#include <stdexcept>

#include <QSettings>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>

#include "common/ledcolors.h"
#include "common/settingsinifile.h"
#include "common/settingslog.h"
#include "common/settingsnumber.h"
#include "common/systempath.h"

namespace {

// Keys in the camera INI file, read and written as QLatin1String.
const char kImageDepthKey[] = "Camera/ImageDepth";
const char kThresholdKey[] = "Camera/ThresholdMaxDarkPixelValue";
const char kMaxAllowedKey[] = "Camera/MaxAllowedIntegrationTime";
const char kMinAllowedKey[] = "Camera/MinAllowedIntegrationTime";
const char kPreferredLowerKey[] = "Camera/PreferredLowerIntegrationTime";
const char kPreferredUpperKey[] = "Camera/PreferredUpperIntegrationTime";
const char kPixelClockKey[] = "Camera/PixelClock";
const char kDebugKey[] = "Camera/DebugEnabled";
const char kDummyEnabledKey[] = "Camera/DummyCameraInterfaceEnabled";
const char kDummyFolderKey[] = "Camera/DummyImageFolder";
// Default dummy folder; dummyImageFolder resolves it exactly like a path taken from the file.
const char kDefaultDummyFolder[] = "/media/sdcard/kt/dummy_image_folder";

// Fixed image size returned by imageWidth and imageHeight; never read from the file.
const int kImageWidth = 2592;
const int kImageHeight = 1944;
// Fallback stored time that the readStored lambda gives for every colour.
const unsigned int kDefaultIntegrationTime = 45000;

} // namespace

// The load runs here, so every getter sees the file's values, or the defaults in reloadParameters,
// from the moment the object exists.
SettingsCamera::SettingsCamera(const QString& filePath, OnBadValue onBadValue)
    : m_filePath(filePath)
    , m_onBadValue(onBadValue)
    , m_integrationTime(QStringLiteral("Camera/IntegrationTime"), QStringLiteral("Camera/tmpTime"))
{
    reloadParameters();
}

QString SettingsCamera::filePath() const
{
    return m_filePath;
}

void SettingsCamera::reloadParameters()
{
    // Opened anew on each reload, so it sees the file as it is now; writes go through a separate
    // SettingsIniFile in writeKey.
    const QSettings settings(m_filePath, QSettings::IniFormat);
    // Every number first: a bad one throws before anything changed.
    const Kt7Util::SettingsNumber number(settings, m_onBadValue, "SettingsCamera");
    // Second arguments are the defaults for absent keys. Example: a file without the preferred
    // keys gives a window of 20000 to 40000.
    const int imageDepth = number.toInt(QLatin1String(kImageDepthKey), 8);
    const int threshold = number.toInt(QLatin1String(kThresholdKey), 9);
    const unsigned int maxAllowed = number.toUInt(QLatin1String(kMaxAllowedKey), 100000u);
    const unsigned int minAllowed = number.toUInt(QLatin1String(kMinAllowedKey), 32u);
    const unsigned int preferredLower = number.toUInt(QLatin1String(kPreferredLowerKey), 20000u);
    const unsigned int preferredUpper = number.toUInt(QLatin1String(kPreferredUpperKey), 40000u);
    const unsigned int pixelClock = number.toUInt(QLatin1String(kPixelClockKey), 54u);

    m_imageDepth = static_cast<std::int8_t>(imageDepth);
    m_thresholdMaxDarkPixelValue = threshold;
    m_maxAllowedIntegrationTime = maxAllowed;
    m_minAllowedIntegrationTime = minAllowed;
    // Runs only after all numbers parsed, so a throw above leaves the integration times as they
    // were.
    m_integrationTime.readStored(settings, [](Global::Color) { return kDefaultIntegrationTime; });
    m_preferredLowerIntegrationTime = preferredLower;
    m_preferredUpperIntegrationTime = preferredUpper;

    BOOST_LOG_TRIVIAL(debug) << "SettingsCamera::reloadParameters "
                             << " m_preferredLowerIntegrationTime=" << m_preferredLowerIntegrationTime
                             << " m_preferredUpperIntegrationTime=" << m_preferredUpperIntegrationTime;

    // Every colour starts from the middle of the preferred window, not from its
    // stored time; the stored times only tell which colours are dirty. Summed
    // in 64 bits so that large limits cannot wrap.
    const auto middle = static_cast<unsigned int>(
        (static_cast<std::uint64_t>(m_preferredLowerIntegrationTime) + m_preferredUpperIntegrationTime) / 2);
    // Example: the window 20000 to 40000 gives 30000 to red, green and blue alike; with 4000000000
    // and 4000000001 the 64-bit sum gives 4000000000 instead of a wrapped value.
    for (Global::Color color : Kt7Util::LedColors::all())
        m_integrationTime.setTemporary(color, middle);

    BOOST_LOG_TRIVIAL(debug) << "SettingsCamera::reloadParameters "
                             << " m_tmpTimeRed=" << m_integrationTime.temporary(Global::Red)
                             << " m_tmpTimeGreen=" << m_integrationTime.temporary(Global::Green)
                             << " m_tmpTimeBlue=" << m_integrationTime.temporary(Global::Blue);

    // Called after all three colours got the middle value, so it is handed the new temporary
    // times, not the ones from before the reload.
    m_integrationTime.recordTemporary(m_filePath);

    // The clock and the flags below come after the integration times, so a reload refreshes them
    // too.
    m_pixelClock = static_cast<unsigned short>(pixelClock);
    // Read with QSettings directly, not through SettingsNumber, so m_onBadValue does not govern
    // these three values.
    m_debugEnabled = settings.value(QLatin1String(kDebugKey), false).toBool();
    m_dummyCameraInterfaceEnabled = settings.value(QLatin1String(kDummyEnabledKey), false).toBool();
    m_dummyImageFolder =
        settings.value(QLatin1String(kDummyFolderKey), QLatin1String(kDefaultDummyFolder)).toString();
}

unsigned int SettingsCamera::maxAllowedIntegrationTime() const
{
    return m_maxAllowedIntegrationTime;
}

unsigned int SettingsCamera::minAllowedIntegrationTime() const
{
    return m_minAllowedIntegrationTime;
}

unsigned int SettingsCamera::preferredLowerIntegrationTime() const
{
    return m_preferredLowerIntegrationTime;
}

unsigned int SettingsCamera::preferredUpperIntegrationTime() const
{
    return m_preferredUpperIntegrationTime;
}

// Returns the temporary time, which after a reload is the window middle, not the stored time.
unsigned int SettingsCamera::integrationTimeRed() const
{
    return m_integrationTime.temporary(Global::Red);
}

unsigned int SettingsCamera::integrationTimeGreen() const
{
    return m_integrationTime.temporary(Global::Green);
}

unsigned int SettingsCamera::integrationTimeBlue() const
{
    return m_integrationTime.temporary(Global::Blue);
}

// Unlike setIntegrationTimeByColor, which returns false, an unknown colour here throws after
// logging.
unsigned int SettingsCamera::integrationTimeByColor(Global::Color color) const
{
    if (!Kt7Util::LedColors::contains(color)) {
        BOOST_LOG_TRIVIAL(error) << boost::format("integrationTimeByColor: Unknown color %1%!")
                                        % static_cast<int>(color);
        throw std::runtime_error("getIntegrationTimeByColor: Unknown color!");
    }
    return m_integrationTime.temporary(color);
}

bool SettingsCamera::setIntegrationTimeRed(unsigned int time, bool permanent)
{
    return setIntegrationTimeOf(Global::Red, time, permanent);
}

bool SettingsCamera::setIntegrationTimeGreen(unsigned int time, bool permanent)
{
    return setIntegrationTimeOf(Global::Green, time, permanent);
}

bool SettingsCamera::setIntegrationTimeBlue(unsigned int time, bool permanent)
{
    return setIntegrationTimeOf(Global::Blue, time, permanent);
}

// Always sets a temporary time; making it permanent takes finalize or finalizeColor.
bool SettingsCamera::setIntegrationTimeByColor(unsigned int time, Global::Color color)
{
    if (!Kt7Util::LedColors::contains(color)) {
        BOOST_LOG_TRIVIAL(error) << boost::format("setIntegrationTimeByColor: Unknown color %1%!")
                                        % static_cast<int>(color);
        return false;
    }
    return setIntegrationTimeOf(color, time, false);
}

bool SettingsCamera::isDirtyRed() const
{
    return m_integrationTime.isDirty(Global::Red);
}

bool SettingsCamera::isDirtyGreen() const
{
    return m_integrationTime.isDirty(Global::Green);
}

bool SettingsCamera::isDirtyBlue() const
{
    return m_integrationTime.isDirty(Global::Blue);
}

bool SettingsCamera::isDirty() const
{
    return m_integrationTime.isDirty();
}

bool SettingsCamera::finalizeRed()
{
    return finalizeColor(Global::Red);
}

bool SettingsCamera::finalizeGreen()
{
    return finalizeColor(Global::Green);
}

bool SettingsCamera::finalizeBlue()
{
    return finalizeColor(Global::Blue);
}

// Each colour goes through finalizeColor; the overall result is what LedColors::forEach makes of
// the per-colour results.
bool SettingsCamera::finalize()
{
    return Kt7Util::LedColors::forEach([this](Global::Color color) { return finalizeColor(color); });
}

std::int8_t SettingsCamera::imageDepth() const
{
    return m_imageDepth;
}

int SettingsCamera::thresholdMaxDarkPixelValue() const
{
    return m_thresholdMaxDarkPixelValue;
}

// Written first; on a failed write the member keeps its old value and false is returned.
bool SettingsCamera::setThresholdMaxDarkPixelValue(int value)
{
    if (!writeKey(kThresholdKey, value))
        return false;
    m_thresholdMaxDarkPixelValue = value;
    return true;
}

int SettingsCamera::imageWidth() const
{
    return kImageWidth;
}

int SettingsCamera::imageHeight() const
{
    return kImageHeight;
}

unsigned short SettingsCamera::pixelClock() const
{
    return m_pixelClock;
}

// Changes memory only; nothing is written, so the next reloadParameters replaces it with the
// file's value.
void SettingsCamera::setPixelClock(unsigned short clock)
{
    m_pixelClock = clock;
}

bool SettingsCamera::dummyCameraInterfaceEnabled() const
{
    return m_dummyCameraInterfaceEnabled;
}

bool SettingsCamera::setDummyCameraInterfaceEnabled(bool enabled)
{
    if (!writeKey(kDummyEnabledKey, enabled))
        return false;
    m_dummyCameraInterfaceEnabled = enabled;
    return true;
}

QString SettingsCamera::dummyImageFolder() const
{
    // The default and a path from the file alike lie under the system root.
    return Kt7Util::SystemPath::resolve(m_dummyImageFolder);
}

bool SettingsCamera::setDummyImageFolder(const QString& folder)
{
    if (!writeKey(kDummyFolderKey, folder))
        return false;
    m_dummyImageFolder = folder;
    return true;
}

bool SettingsCamera::debugEnabled() const
{
    return m_debugEnabled;
}

// Each write opens its own SettingsIniFile on the same path; a failure is logged to the program
// log and reported as false.
bool SettingsCamera::writeKey(const char* key, const QVariant& value) const
{
    return Kt7Util::SettingsIniFile(m_filePath, Kt7Util::SettingsIniFile::ProgramLog)
        .writeOrLog(QLatin1String(key), value);
}

// Both bounds are inclusive. Example: with 32 and 100000, times 32 and 100000 pass, while 31 or
// 100001 log the colour's key name and return false.
bool SettingsCamera::isAllowed(Global::Color color, unsigned int time) const
{
    if (time >= m_minAllowedIntegrationTime && time <= m_maxAllowedIntegrationTime)
        return true;
    BOOST_LOG_TRIVIAL(error) << boost::format("setIntegrationTime%1%: Integration time %2% not within the range %3% - %4%!")
                                    % Kt7Util::LedColors::keyName(color).toStdString() % time
                                    % m_minAllowedIntegrationTime % m_maxAllowedIntegrationTime;
    return false;
}

// Checked before storing, so an out-of-range time never reaches m_integrationTime, neither
// temporary nor permanent.
bool SettingsCamera::setIntegrationTimeOf(Global::Color color, unsigned int time, bool permanent)
{
    if (!isAllowed(color, time))
        return false;
    return m_integrationTime.set(m_filePath, color, time, permanent);
}

// A clean colour returns true without writing anything.
bool SettingsCamera::finalizeColor(Global::Color color)
{
    if (!m_integrationTime.isDirty(color))
        return true;
    const unsigned int time = m_integrationTime.temporary(color);
    // A time outside the allowed window is not made permanent: logged, and
    // the colour stays dirty, which the caller must learn.
    if (!isAllowed(color, time))
        return false;
    // The temporary time itself is stored as permanent, through the same set call the setters use.
    return m_integrationTime.set(m_filePath, color, time, true);
}
