/*
 * Keeps the instrument's system settings INI file in step with memory and runs the system tools
 * behind the clock, the eth0 network and the display backlight. init reads the general keys once
 * into Guarded members, and the barcode capture group into an array guarded by m_barcodeMutex;
 * options and the pass phrase are read from the file on each call instead. The file-backed setters
 * write one key through writeValue first and change memory only when that write succeeds. Stored
 * paths are kept as written and passed through SystemPath::resolve on each read. Network writes go
 * through NetworkConfiguration, then a CommandChain restart.
 */
#include "common/settings_system.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkInterface>
#include <QSettings>

#include "common/backlightcontrol.h"
#include "common/commandchain.h"
#include "common/networkconfiguration.h"
#include "common/settingsinifile.h"
#include "common/settingsrange.h"
#include "common/settingswritewatch.h"
#include "common/systemcommand.h"
#include "common/systempath.h"

namespace {

// One row of the capture group: the INI key and its default. Rows must stay in the order of
// SettingsSystem::BarcodeValue, since the constructor, reloadImgProcSettings and setBarcodeValue
// index the table by that enum; the 13 rows match its 13 values before BarcodeValueCount.
struct BarcodeKey
{
    const char* key;
    int defaultValue;
};

// Indexed by SettingsSystem::BarcodeValue.
const BarcodeKey kBarcodeKeys[] = {
    {"CaptureBarcode/StepThReadLower", 8}, {"CaptureBarcode/StepThReadUpper", 8},
    {"CaptureBarcode/StepThFindLower", 5}, {"CaptureBarcode/StepThFindUpper", 5},
    {"CaptureBarcode/IntegrationTime", 30}, {"CaptureBarcode/BrightnessRed", 32},
    {"CaptureBarcode/BrightnessGreen", 32}, {"CaptureBarcode/BrightnessBlue", 32},
    {"CaptureBarcode/BarcodeROI_X", 180}, {"CaptureBarcode/BarcodeROI_Y", 20},
    {"CaptureBarcode/BarcodeROI_W", 2240}, {"CaptureBarcode/BarcodeROI_H", 1400},
    {"CaptureBarcode/PrefCellSize", 9},
};

// The name of these settings on the studio link, where their ranges are kept.
const char kSystemRangeObject[] = "system";

// Read with QVariant::toBool and kept beside the barcode values under the same mutex, but no range
// is checked for it.
const char kFixedTimeCaptureKey[] = "CaptureBarcode/FixedTimeCapture";
constexpr bool kFixedTimeCaptureDefault = true;

const char kDateTimeFormatKey[] = "dateTimeFormat";
const char kSslDirKey[] = "sslDir";
const char kLogDirKey[] = "logDir";
const char kBrightnessFileKey[] = "brightnessFilePath";
const char kStaticIpFileKey[] = "staticIpFilePath";
const char kDhcpFileKey[] = "dhcpFilePath";
const char kConnectCertificateKey[] = "connectSSLCertificate";
const char kUpdatePublicKeyKey[] = "updatePublicKey";
const char kUpdatePackageLimitKey[] = "updatePackageLimitMiB";
// Far above any package of the instrument, far below what "/tmp" holds.
constexpr int kDefaultUpdatePackageLimitMiB = 1024;
const char kConnectCertificatePassphraseKey[] = "connectSSLCertificatePassphrase";

const char kOptionExternalSensorKey[] = "Option/ExternalTemperatureSensor";
const char kOptionReplaceMethodKey[] = "Option/ReplaceMethod";
const char kOptionDeleteLowerLotKey[] = "Option/DeleteWithLowerLotNumber";

const char kDefaultDateTimeFormat[] = "dd.MM.yyyy hh:mm:ss";
const char kDefaultSslDir[] = "/opt/Device/cfg_factory/ssl";
const char kDefaultLogDir[] = "/media/sdcard/kt/logs";
const char kDefaultBrightnessFile[] = "/sys/class/backlight/backlight/brightness";
const char kDefaultStaticIpFile[] = "/lib/systemd/network/10-eth0.network";
const char kDefaultDhcpFile[] = "/lib/systemd/network/90-dhcp-default.network";
const char kDefaultConnectCertificate[] = "/opt/Device/cfg_factory/ssl/ZuvKt7Connect.pfx";
const char kDefaultUpdatePublicKey[] = "/opt/Device/cfg_factory/update/update_public.pem";

// Resolved through SystemPath::resolve before cat reads it, like the other instrument paths.
const char kTimestampFile[] = "/etc/timestamp";
const char kEthernet[] = "eth0";
// Timeouts in milliseconds: 1 s for the version tools cat and uname, 30 s for date and hwclock.
constexpr int kVersionToolTimeoutMs = 1000;
constexpr int kClockToolTimeoutMs = 30000;

QString readText(const QSettings& settings, const char* key, const char* defaultValue)
{
    // QSettings gives the default only when the key is absent; a key present with an empty value
    // yields an empty string, not the default.
    return settings.value(QLatin1String(key), QLatin1String(defaultValue)).toString();
}

// A value that is not a number must not become 0 (a zero-sized region, a
// zero integration time): it falls back to the default.
int readInt(const QSettings& settings, const char* key, int defaultValue)
{
    return Kt7Util::SettingsIniFile::integer(settings, QLatin1String(key), defaultValue);
}

// Output of a tool up to its first NUL byte.
QString decodeOutput(const QByteArray& output)
{
    // Example: the bytes "abc\0junk" give "abc"; output without a NUL is decoded whole as UTF-8.
    const int nul = output.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? output : output.left(nul));
}

} // namespace

// Fills the cache and the fixed-time flag with the defaults, so the getters give those before init
// runs, and routes the end of every restart chain to onRestartFinished.
SettingsSystem::SettingsSystem()
    : m_restart(new Kt7Util::CommandChain(this))
{
    for (int i = 0; i < BarcodeValueCount; ++i)
        m_barcode[i] = kBarcodeKeys[i].defaultValue;
    m_fixedTimeCapture = kFixedTimeCaptureDefault;
    connect(m_restart, &Kt7Util::CommandChain::finished, this, &SettingsSystem::onRestartFinished);
}

SettingsSystem::~SettingsSystem() = default;

void SettingsSystem::setFilePath(const QString& path)
{
    m_filePath.set(path);
}

QString SettingsSystem::filePath() const
{
    return m_filePath.get();
}

void SettingsSystem::init()
{
    {
        // The block ends this QSettings object before reloadImgProcSettings opens its own on the
        // same file.
        const QSettings settings(m_filePath.get(), QSettings::IniFormat);
        m_dateTimeFormat = readText(settings, kDateTimeFormatKey, kDefaultDateTimeFormat);
        m_sslDir.set(readText(settings, kSslDirKey, kDefaultSslDir));
        m_logDir.set(readText(settings, kLogDirKey, kDefaultLogDir));
        // The MAC address and the version come from the running system, not from the file, and are
        // taken once here; a later change shows only after another init.
        m_macAddress = getMacAddress(QLatin1String(kEthernet));
        m_linuxVersion = getLinuxVersion();
        m_brightnessFilePath.set(readText(settings, kBrightnessFileKey, kDefaultBrightnessFile));
        m_staticIpFilePath.set(readText(settings, kStaticIpFileKey, kDefaultStaticIpFile));
        m_dhcpFilePath.set(readText(settings, kDhcpFileKey, kDefaultDhcpFile));
        m_connectSSLCertificate.set(readText(settings, kConnectCertificateKey, kDefaultConnectCertificate));
        m_updatePublicKey.set(readText(settings, kUpdatePublicKeyKey, kDefaultUpdatePublicKey));
        // A limit that is not a number falls back to 1024 through readInt rather than becoming 0.
        m_updatePackageLimitMiB.set(readInt(settings, kUpdatePackageLimitKey, kDefaultUpdatePackageLimitMiB));
    }
    reloadImgProcSettings();
}

void SettingsSystem::checkPaths(const SettingsFilePath::PathCheck& check)
{
    // For each path, both the configured value and its factory default are resolved, the check
    // picks one, and its answer is stored as given; m_filePath and the settings file itself are
    // not touched.
    auto checked = [&check](Kt7Util::Guarded<QString>& path, const char* factory) {
        path.set(check(Kt7Util::SystemPath::resolve(path.get()),
                       Kt7Util::SystemPath::resolve(QLatin1String(factory))));
    };
    checked(m_brightnessFilePath, kDefaultBrightnessFile);
    checked(m_staticIpFilePath, kDefaultStaticIpFile);
    checked(m_dhcpFilePath, kDefaultDhcpFile);
    checked(m_logDir, kDefaultLogDir);
    checked(m_sslDir, kDefaultSslDir);
    checked(m_connectSSLCertificate, kDefaultConnectCertificate);
    checked(m_updatePublicKey, kDefaultUpdatePublicKey);
}

QVector<SettingsFilePath::File> SettingsSystem::files() const
{
    // Each entry pairs the resolved path in use with the resolved factory location of the same
    // file.
    return {{getConnectSSLCertifcatePath(), Kt7Util::SystemPath::resolve(QLatin1String(kDefaultConnectCertificate))},
            {updatePublicKeyPath(), Kt7Util::SystemPath::resolve(QLatin1String(kDefaultUpdatePublicKey))}};
}

void SettingsSystem::reloadImgProcSettings()
{
    const QSettings settings(m_filePath.get(), QSettings::IniFormat);
    // All values are read into a local array first, so the file access happens without the mutex
    // and the copy under the lock replaces the whole group at once; the worker never sees half of
    // an update.
    int values[BarcodeValueCount];
    for (int i = 0; i < BarcodeValueCount; ++i)
        values[i] = Kt7Util::SettingsRange::read(settings, kSystemRangeObject, kBarcodeKeys[i].key, kBarcodeKeys[i].defaultValue);
    const bool fixedTime =
        settings.value(QLatin1String(kFixedTimeCaptureKey), kFixedTimeCaptureDefault).toBool();

    QMutexLocker lock(&m_barcodeMutex);
    std::copy(std::begin(values), std::end(values), std::begin(m_barcode));
    m_fixedTimeCapture = fixedTime;
}

int SettingsSystem::barcodeValue(BarcodeValue which) const
{
    QMutexLocker lock(&m_barcodeMutex);
    // which must be below BarcodeValueCount; the enum is private, so only the named values reach
    // here.
    return m_barcode[which];
}

void SettingsSystem::setBarcodeValue(BarcodeValue which, int value)
{
    // A value SettingsRange refuses for this key of the "system" object returns here, so neither
    // the file nor the cache changes.
    if (!Kt7Util::SettingsRange::admits(kSystemRangeObject, kBarcodeKeys[which].key, value, KT7_SOURCE_LOCATION))
        return;
    // The measurement uses what the file holds, never a value it refused.
    if (!writeValue(QLatin1String(kBarcodeKeys[which].key), value))
        return;
    QMutexLocker lock(&m_barcodeMutex);
    m_barcode[which] = value;
}

// Each getter and setter below forwards the enum value whose row in kBarcodeKeys holds its key,
// e.g. getBarcodeROI_W reads index BarcodeRoiW, key "CaptureBarcode/BarcodeROI_W", default 2240.
int SettingsSystem::getStepThReadLower() const { return barcodeValue(StepThReadLower); }
int SettingsSystem::getStepThReadUpper() const { return barcodeValue(StepThReadUpper); }
int SettingsSystem::getStepThFindLower() const { return barcodeValue(StepThFindLower); }
int SettingsSystem::getStepThFindUpper() const { return barcodeValue(StepThFindUpper); }
int SettingsSystem::getIntegrationTime() const { return barcodeValue(IntegrationTime); }
int SettingsSystem::getBrightnessRed() const { return barcodeValue(BrightnessRed); }
int SettingsSystem::getBrightnessGreen() const { return barcodeValue(BrightnessGreen); }
int SettingsSystem::getBrightnessBlue() const { return barcodeValue(BrightnessBlue); }
int SettingsSystem::getBarcodeROI_X() const { return barcodeValue(BarcodeRoiX); }
int SettingsSystem::getBarcodeROI_Y() const { return barcodeValue(BarcodeRoiY); }
int SettingsSystem::getBarcodeROI_W() const { return barcodeValue(BarcodeRoiW); }
int SettingsSystem::getBarcodeROI_H() const { return barcodeValue(BarcodeRoiH); }
int SettingsSystem::getPrefCellSize() const { return barcodeValue(PrefCellSize); }

bool SettingsSystem::getFixedTimeCapt() const
{
    QMutexLocker lock(&m_barcodeMutex);
    return m_fixedTimeCapture;
}

void SettingsSystem::setStepThReadLower(int value) { setBarcodeValue(StepThReadLower, value); }
void SettingsSystem::setStepThReadUpper(int value) { setBarcodeValue(StepThReadUpper, value); }
void SettingsSystem::setStepThFindLower(int value) { setBarcodeValue(StepThFindLower, value); }
void SettingsSystem::setStepThFindUpper(int value) { setBarcodeValue(StepThFindUpper, value); }
void SettingsSystem::setIntegrationTime(int value) { setBarcodeValue(IntegrationTime, value); }
void SettingsSystem::setBrightnessRed(int value) { setBarcodeValue(BrightnessRed, value); }
void SettingsSystem::setBrightnessGreen(int value) { setBarcodeValue(BrightnessGreen, value); }
void SettingsSystem::setBrightnessBlue(int value) { setBarcodeValue(BrightnessBlue, value); }
void SettingsSystem::setBarcodeROI_X(int value) { setBarcodeValue(BarcodeRoiX, value); }
void SettingsSystem::setBarcodeROI_Y(int value) { setBarcodeValue(BarcodeRoiY, value); }
void SettingsSystem::setBarcodeROI_W(int value) { setBarcodeValue(BarcodeRoiW, value); }
void SettingsSystem::setBarcodeROI_H(int value) { setBarcodeValue(BarcodeRoiH, value); }
void SettingsSystem::setPrefCellSize(int value) { setBarcodeValue(PrefCellSize, value); }

void SettingsSystem::setFixedTimeCapt(bool value)
{
    // Same order as setBarcodeValue, file first and then cache, but with no range check since any
    // bool is admitted.
    if (!writeValue(QLatin1String(kFixedTimeCaptureKey), value))
        return;
    QMutexLocker lock(&m_barcodeMutex);
    m_fixedTimeCapture = value;
}

QString SettingsSystem::sslDir() const
{
    return Kt7Util::SystemPath::resolve(m_sslDir.get());
}

QString SettingsSystem::logDir() const
{
    return Kt7Util::SystemPath::resolve(m_logDir.get());
}

void SettingsSystem::setSSLDir(const QString& path)
{
    // The unresolved path is stored; sslDir resolves it on each read.
    if (writeValue(QLatin1String(kSslDirKey), path))
        m_sslDir.set(path);
}

void SettingsSystem::setLogDir(const QString& path)
{
    if (writeValue(QLatin1String(kLogDirKey), path))
        m_logDir.set(path);
}

QString SettingsSystem::brightnessFilePath() const
{
    return Kt7Util::SystemPath::resolve(m_brightnessFilePath.get());
}

void SettingsSystem::setBrightnessFilePath(const QString& path)
{
    if (writeValue(QLatin1String(kBrightnessFileKey), path))
        m_brightnessFilePath.set(path);
}

QString SettingsSystem::getConnectSSLCertifcatePath() const
{
    return Kt7Util::SystemPath::resolve(m_connectSSLCertificate.get());
}

void SettingsSystem::setConnectSSLCertifcatePath(QString path)
{
    if (writeValue(QLatin1String(kConnectCertificateKey), path))
        m_connectSSLCertificate.set(path);
}

QString SettingsSystem::updatePublicKeyPath() const
{
    return Kt7Util::SystemPath::resolve(m_updatePublicKey.get());
}

void SettingsSystem::setUpdatePackageLimitMiB(int mebibytes)
{
    // No range is checked here: any int the file takes becomes the limit.
    if (writeValue(QLatin1String(kUpdatePackageLimitKey), mebibytes))
        m_updatePackageLimitMiB.set(mebibytes);
}

void SettingsSystem::setUpdatePublicKeyPath(const QString& path)
{
    if (writeValue(QLatin1String(kUpdatePublicKeyKey), path))
        m_updatePublicKey.set(path);
}

QString SettingsSystem::connectSSLCertificatePassphrase() const
{
    const QSettings settings(m_filePath.get(), QSettings::IniFormat);
    // No default is given, so a missing key turns into an invalid QVariant and an empty string.
    return settings.value(QLatin1String(kConnectCertificatePassphraseKey)).toString();
}

bool SettingsSystem::setConnectSSLCertificatePassphrase(const QString& passphrase)
{
    return writeValue(QLatin1String(kConnectCertificatePassphraseKey), passphrase);
}

QString SettingsSystem::getStaticIpFilePath() const
{
    return Kt7Util::SystemPath::resolve(m_staticIpFilePath.get());
}

void SettingsSystem::setStaticIpFilePath(QString path)
{
    // Memory only: no key is written, so the next init restores the file's value.
    m_staticIpFilePath.set(path);
}

QString SettingsSystem::getDhcpFilePath() const
{
    return Kt7Util::SystemPath::resolve(m_dhcpFilePath.get());
}

void SettingsSystem::setDhcpFilePath(QString path)
{
    m_dhcpFilePath.set(path);
}

bool SettingsSystem::readOption(const char* key) const
{
    const QSettings settings(m_filePath.get(), QSettings::IniFormat);
    // A missing key gives false; a stored string is read as false only when it is empty, "0" or
    // "false", following QVariant's conversion.
    return settings.value(QLatin1String(key), false).toBool();
}

bool SettingsSystem::getOptionExternalTemperatureSensor() const
{
    return readOption(kOptionExternalSensorKey);
}

bool SettingsSystem::getReplaceMethod() const
{
    return readOption(kOptionReplaceMethodKey);
}

bool SettingsSystem::getDeleteWithLowerLotNumber() const
{
    return readOption(kOptionDeleteLowerLotKey);
}

void SettingsSystem::setOptionExternalTemperatureSensor(bool on)
{
    // The write's result is dropped; writeValue has already logged a failure.
    writeValue(QLatin1String(kOptionExternalSensorKey), on);
}

void SettingsSystem::setReplaceMethod(bool on)
{
    writeValue(QLatin1String(kOptionReplaceMethodKey), on);
}

void SettingsSystem::setDeleteWithLowerLotNumber(bool on)
{
    writeValue(QLatin1String(kOptionDeleteLowerLotKey), on);
}

bool SettingsSystem::writeValue(const QString& key, const QVariant& value)
{
    // A new SettingsIniFile is opened on the current path for each write, so a path changed by
    // setFilePath applies at once.
    return Kt7Util::SettingsIniFile(m_filePath.get()).writeOrLog(key, value);
}

QString SettingsSystem::osVersion() const
{
    return m_osVersion;
}

QString SettingsSystem::macAddress() const
{
    return m_macAddress;
}

QString SettingsSystem::linuxVersion() const
{
    return m_linuxVersion;
}

QString SettingsSystem::getMacAddress(const QString& interfaceName)
{
    const QNetworkInterface interface = QNetworkInterface::interfaceFromName(interfaceName);
    // An unknown or absent interface gives an empty string.
    return interface.isValid() ? interface.hardwareAddress() : QString();
}

QString SettingsSystem::getLinuxVersion()
{
    const Kt7Util::SystemCommand::Result stamp =
        Kt7Util::SystemCommand::run(QStringLiteral("cat"), {Kt7Util::SystemPath::resolve(QLatin1String(kTimestampFile))},
                           kVersionToolTimeoutMs);
    // Without the timestamp the kernel version is not asked for at all.
    if (!stamp.ok) {
        qCritical().noquote() << "cat /etc/timestamp failed: " + stamp.errorText;
        return QString();
    }
    // The two outputs are joined and cut at the first space: a timestamp "X\n" and a kernel
    // version "#1 SMP ..." give "X\n#1", then the line break is dropped, giving "X#1"; a failed
    // uname leaves the timestamp's first word alone.
    QString version = decodeOutput(stamp.output);
    const Kt7Util::SystemCommand::Result kernel =
        Kt7Util::SystemCommand::run(QStringLiteral("uname"), {QStringLiteral("-v")}, kVersionToolTimeoutMs);
    if (kernel.ok)
        version += decodeOutput(kernel.output);
    else
        qCritical().noquote() << "uname -v failed: " + kernel.errorText;
    // A line break must not reach the screen or a remote reply.
    return version.split(QLatin1Char(' ')).first().remove(QLatin1Char('\n'));
}

void SettingsSystem::setAddressSource(std::function<QString()> source)
{
    m_addressSource = std::move(source);
}

QString SettingsSystem::ipAddress() const
{
    // A set source replaces the interface lookup entirely, even when it returns an empty string.
    if (m_addressSource)
        return m_addressSource();
    const QNetworkInterface interface = QNetworkInterface::interfaceFromName(QLatin1String(kEthernet));
    QString result;
    if (!interface.isValid())
        return result;
    // Every IPv4 entry that is not loopback overwrites the result, so with two such addresses the
    // later one in the interface's list wins; an interface with IPv6 addresses only gives an empty
    // string.
    for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
        const QHostAddress ip = entry.ip();
        if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback())
            result = ip.toString();
    }
    return result;
}

QString SettingsSystem::sslCertificateFilePath() const
{
    const QString source = QFileInfo(QStringLiteral(__FILE__)).fileName();
    // QDir sorts by name, ignoring case, by default, so with several *.pem files the
    // alphabetically last one is returned.
    const QDir folder(sslDir(), QStringLiteral("*.pem"));
    const QFileInfoList entries = folder.entryInfoList();
    if (entries.isEmpty()) {
        qCritical().noquote() << source << "No SSL certificate found!";
        return QString();
    }
    if (entries.size() > 1)
        qWarning().noquote() << source << "Warning: There are more than one SSL certificates!";
    return entries.last().absoluteFilePath();
}

QString SettingsSystem::dateTimeFormat() const
{
    return m_dateTimeFormat;
}

QString SettingsSystem::currentTime()
{
    // Formats with the format init read; the result is kept in m_currentTime as well.
    m_currentTime = QDateTime::currentDateTime().toString(m_dateTimeFormat);
    return m_currentTime;
}

bool SettingsSystem::setCurrentTime(const QString& text)
{
    // Parsed with the same format currentTime uses; text that does not match gives an invalid
    // QDateTime, which setClock refuses, so the failure is noted like any other.
    return setCurrentTime(QDateTime::fromString(text, m_dateTimeFormat));
}

bool SettingsSystem::setCurrentTime(const QDateTime& time)
{
    // Also written by name, which drops the answer.
    const bool set = setClock(time);
    if (!set)
        Kt7Util::SettingsWriteWatch::noteFailure();
    return set;
}

bool SettingsSystem::setClock(const QDateTime& time)
{
    // Nothing runs for an invalid time, so neither clock changes.
    if (!time.isValid())
        return false;
    // The fixed format yyyy-MM-dd hh:mm:ss is what date --set is given, whatever the display
    // format is.
    const Kt7Util::SystemCommand::Result date = Kt7Util::SystemCommand::run(
        QStringLiteral("date"),
        {QStringLiteral("--set"), time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
        kClockToolTimeoutMs);
    if (!date.ok) {
        qCritical().noquote() << "Set date failed: " + date.errorText;
        return false;
    }
    // hwclock --systohc copies the system clock just set to the hardware clock, so it must run
    // after date; when date fails, the hardware clock keeps its old time.
    const Kt7Util::SystemCommand::Result hwclock =
        Kt7Util::SystemCommand::run(QStringLiteral("hwclock"), {QStringLiteral("--systohc")}, kClockToolTimeoutMs);
    if (!hwclock.ok) {
        qCritical().noquote() << "Set hwclock failed: " + hwclock.errorText;
        return false;
    }
    return true;
}

bool SettingsSystem::isDhcpActive()
{
    // Each network call builds a NetworkConfiguration on the paths resolved at that moment, so a
    // changed static-IP or DHCP path takes effect at once.
    return NetworkConfiguration(getStaticIpFilePath(), getDhcpFilePath()).isDhcpActive();
}

void SettingsSystem::addressAll(QString& address, QString& prefix, QString& gateway)
{
    NetworkConfiguration(getStaticIpFilePath(), getDhcpFilePath()).addressAll(address, prefix, gateway);
}

bool SettingsSystem::setIpAddress(const QString& address, QString prefix, QString gateway)
{
    NetworkConfiguration network(getStaticIpFilePath(), getDhcpFilePath());
    if (!network.writeStaticAddress(address, prefix, gateway))
        return false;
    // The restart starts only once the configuration files hold the new settings; it runs
    // asynchronously, and this returns true before it ends.
    restartNetworkServices();
    return true;
}

bool SettingsSystem::setDhcp(bool on)
{
    NetworkConfiguration network(getStaticIpFilePath(), getDhcpFilePath());
    if (!network.writeDhcp(on))
        return false;
    restartNetworkServices();
    return true;
}

bool SettingsSystem::setNetwork(const QString& address, const QString& prefix, const QString& gateway, bool dhcp)
{
    NetworkConfiguration network(getStaticIpFilePath(), getDhcpFilePath());
    if (!network.writeAll(address, prefix, gateway, dhcp))
        return false;
    restartNetworkServices();
    return true;
}

bool SettingsSystem::ResetNetworkSettings()
{
    return NetworkConfiguration(getStaticIpFilePath(), getDhcpFilePath()).writeFactorySettings();
}

void SettingsSystem::restartNetworkServices()
{
    // A request while the chain runs only sets the flag; onRestartFinished then starts one more
    // round, so several requests during one restart fold into a single extra run.
    if (m_restart->isRunning()) {
        // The running restart may have passed networkd already: go round once more.
        m_restartPending = true;
        return;
    }
    const QString systemctl = QStringLiteral("systemctl");
    const QString ifconfig = QStringLiteral("ifconfig");
    const QString restart = QStringLiteral("restart");
    const QString eth0 = QLatin1String(kEthernet);
    // networkd and resolved are restarted first, then eth0 is taken down and brought up again.
    m_restart->start({{systemctl, {restart, QStringLiteral("systemd-networkd")}},
                      {systemctl, {restart, QStringLiteral("systemd-resolved")}},
                      {ifconfig, {eth0, QStringLiteral("down")}},
                      {ifconfig, {eth0, QStringLiteral("up")}}});
}

bool SettingsSystem::isRestartingNetworkServices() const
{
    // A pending round counts as restarting too, so a caller polling this sees no gap between the
    // two chains.
    return m_restart->isRunning() || m_restartPending;
}

void SettingsSystem::onRestartFinished(bool ok)
{
    // Results are ANDed across chained rounds: a failed first round followed by a successful rerun
    // still emits false. The flag is set back to true after the signal, so the next restart starts
    // from a clean result.
    m_restartOk = m_restartOk && ok;
    if (m_restartPending) {
        m_restartPending = false;
        restartNetworkServices();
        return;
    }
    const bool allOk = m_restartOk;
    m_restartOk = true;
    emit networkServicesRestarted(allOk);
}

bool SettingsSystem::setBrightnessTarget(int value)
{
    // The backlight path is resolved afresh on each call; reading and writing the value are left
    // to BacklightControl.
    return BacklightControl::write(brightnessFilePath(), value);
}

int SettingsSystem::getBrightnessTarget()
{
    return BacklightControl::read(brightnessFilePath());
}
