#ifndef NETWORKCONFIGURATION_H
#define NETWORKCONFIGURATION_H

#include <QList>
#include <QPair>
#include <QString>

// The Ethernet set-up as two systemd-networkd files: the static file holds
// the fixed address, prefix and gateway, the DHCP file the DHCP switch.
// Only reads and writes the files; restarting the services is the caller's.
class NetworkConfiguration
{
public:
    static const char* const FactoryAddress; // "192.168.3.11/24"
    static const char* const FactoryGateway; // "0.0.0.0"

    NetworkConfiguration(const QString& staticFilePath, const QString& dhcpFilePath);

    bool isDhcpActive() const;
    // Leaves `address` and `prefix` alone when the stored address has no "/".
    void addressAll(QString& address, QString& prefix, QString& gateway) const;

    // Refuses (false, nothing written) anything but a dotted IPv4 address and
    // gateway and a decimal prefix; a prefix outside 8..30 becomes 24.
    bool writeStaticAddress(const QString& address, const QString& prefix, const QString& gateway);
    bool writeDhcp(bool on);
    // The static set and the DHCP switch together: both files or neither
    // (a failed second file puts the first back as it was).
    bool writeAll(const QString& address, const QString& prefix, const QString& gateway, bool dhcp);
    bool writeFactorySettings();

private:
    using Values = QList<QPair<QString, QString>>;

    // False, nothing written, when the set is no dotted address and gateway with a decimal prefix.
    static bool staticValues(const QString& address, const QString& prefix, const QString& gateway, Values& values);
    static Values dhcpValues(bool on, bool staticFile);
    bool write(const QString& path, const Values& values);

    QString m_staticFilePath;
    QString m_dhcpFilePath;
};

#endif // NETWORKCONFIGURATION_H
