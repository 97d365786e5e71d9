/*
 * Reads and writes the Ethernet settings held in two systemd-networkd unit files: a static file
 * with the fixed address and gateway, and a DHCP file with the DHCP switch. Both are edited only
 * in their [Network] section through NetworkdFile. Each writer first checks its input with
 * staticValues or builds a list with dhcpValues, then hands each file's key/value list to write,
 * which loads, patches and saves that one file. The static file gets DHCP=ipv4 or no, and the DHCP
 * file gets yes or no. writeAll is the only writer that restores the first file when the second
 * one fails.
 */
#include "common/networkconfiguration.h"

#include <QDebug>
#include <QFile>
#include <QList>
#include <QPair>

#include "common/ipv4validator.h"
#include "common/networkdfile.h"

const char* const NetworkConfiguration::FactoryAddress = "192.168.3.11/24";
const char* const NetworkConfiguration::FactoryGateway = "0.0.0.0";

namespace {
const QString kSection = QStringLiteral("Network");
const QString kDhcp = QStringLiteral("DHCP");
const QString kAddress = QStringLiteral("Address");
const QString kGateway = QStringLiteral("Gateway");
constexpr int kMinPrefix = 8;
constexpr int kMaxPrefix = 30;
constexpr int kFallbackPrefix = 24;
} // namespace

NetworkConfiguration::NetworkConfiguration(const QString& staticFilePath,
                                           const QString& dhcpFilePath)
    : m_staticFilePath(staticFilePath)
    , m_dhcpFilePath(dhcpFilePath)
{
}

bool NetworkConfiguration::isDhcpActive() const
{
    Kt7Util::NetworkdFile file(m_dhcpFilePath);
    file.load();
    // A missing file or a missing DHCP key reads as "yes", so DHCP counts as active until a file
    // says otherwise; any other stored value, "ipv4" included, counts as off.
    return file.value(kSection, kDhcp, QStringLiteral("yes")) == QLatin1String("yes");
}

void NetworkConfiguration::addressAll(QString& address, QString& prefix, QString& gateway) const
{
    Kt7Util::NetworkdFile file(m_staticFilePath);
    file.load();
    // A stored "A/16" splits into ["A", "16"]. A value without a slash gives one part, so the
    // caller's address and prefix are left as they were while the gateway is still set.
    const QStringList parts =
        file.value(kSection, kAddress, QLatin1String(FactoryAddress)).split(QLatin1Char('/'));
    if (parts.size() >= 2) {
        address = parts.at(0);
        prefix = parts.at(1);
    }
    gateway = file.value(kSection, kGateway, QLatin1String(FactoryGateway));
}

bool NetworkConfiguration::staticValues(const QString& address, const QString& prefix, const QString& gateway,
                                        Values& values)
{
    int prefixLength = 0;
    if (!Kt7Util::Ipv4Validator::isAddress(address) || !Kt7Util::Ipv4Validator::parsePrefix(prefix, &prefixLength)
        || !Kt7Util::Ipv4Validator::isAddress(gateway))
        return false;
    // Only a prefix that parsed as a number gets here, and an out-of-range one is replaced rather
    // than refused: "5" and "31" become 24, while "16" stays 16.
    if (prefixLength < kMinPrefix || prefixLength > kMaxPrefix)
        prefixLength = kFallbackPrefix;
    values = {{kAddress, address + QLatin1Char('/') + QString::number(prefixLength)}, {kGateway, gateway}};
    return true;
}

NetworkConfiguration::Values NetworkConfiguration::dhcpValues(bool on, bool staticFile)
{
    // The static file turns DHCP on with "ipv4", the DHCP file with "yes"; both turn it off with
    // "no".
    if (staticFile)
        return {{kDhcp, on ? QStringLiteral("ipv4") : QStringLiteral("no")}};
    return {{kDhcp, on ? QStringLiteral("yes") : QStringLiteral("no")}};
}

bool NetworkConfiguration::writeStaticAddress(const QString& address, const QString& prefix,
                                              const QString& gateway)
{
    Values values;
    return staticValues(address, prefix, gateway, values) && write(m_staticFilePath, values);
}

bool NetworkConfiguration::writeDhcp(bool on)
{
    // The DHCP file goes first, and a failure there leaves the static file untouched; a failure on
    // the static file leaves the DHCP file already changed.
    if (!write(m_dhcpFilePath, dhcpValues(on, false)))
        return false;
    return write(m_staticFilePath, dhcpValues(on, true));
}

bool NetworkConfiguration::writeAll(const QString& address, const QString& prefix, const QString& gateway,
                                    bool dhcp)
{
    Values values;
    if (!staticValues(address, prefix, gateway, values))
        return false;
    // The static file is loaded before anything is written so that its lines can be saved back if
    // the DHCP write fails; a file that cannot be read stops the whole write.
    Kt7Util::NetworkdFile before(m_staticFilePath);
    if (!before.load()) {
        qCritical().noquote() << "Cannot read network file" << m_staticFilePath;
        return false;
    }
    // Checked before the write, because the write creates a missing file: the rollback needs this
    // to choose between restoring the old lines and removing the new file.
    const bool existed = QFile::exists(m_staticFilePath);
    if (!write(m_staticFilePath, values + dhcpValues(dhcp, true)))
        return false;
    if (write(m_dhcpFilePath, dhcpValues(dhcp, false)))
        return true;
    // A failed rollback is only logged; the result is false either way.
    const bool restored = existed ? before.save() : QFile::remove(m_staticFilePath);
    if (!restored)
        qCritical().noquote() << "Cannot put back network file" << m_staticFilePath;
    return false;
}

bool NetworkConfiguration::writeFactorySettings()
{
    const bool staticOk = write(m_staticFilePath, {{kAddress, QLatin1String(FactoryAddress)},
                                                   {kGateway, QLatin1String(FactoryGateway)},
                                                   {kDhcp, QStringLiteral("ipv4")}});
    // The DHCP file is reset even when the static one failed: it alone brings DHCP back.
    const bool dhcpOk = write(m_dhcpFilePath, {{kDhcp, QStringLiteral("yes")}});
    return staticOk && dhcpOk;
}

// Every call loads the file afresh, so lines the values do not name keep their text. A failed load
// returns before any save, so a file that cannot be read, or one whose name does not end in
// ".network", is never written over.
bool NetworkConfiguration::write(const QString& path, const Values& values)
{
    Kt7Util::NetworkdFile file(path);
    if (!file.load()) {
        qCritical().noquote() << "Cannot read network file" << path;
        return false;
    }
    for (const auto& value : values)
        file.setValue(kSection, value.first, value.second);
    if (!file.save()) {
        qCritical().noquote() << "Cannot write network file" << path;
        return false;
    }
    return true;
}
