#ifndef NETWORKVIEWMODEL_H
#define NETWORKVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

class SettingsSystem;

// The instrument's Ethernet set-up: DHCP or a fixed address with prefix and
// gateway. Every value is checked before a file is touched, so a refused
// set leaves both network files and the running network as they were.
class NetworkViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString ipAddress READ getIpAddress CONSTANT)
    Q_PROPERTY(QString subnet READ getSubnet CONSTANT)
    Q_PROPERTY(QString gateway READ getGateway CONSTANT)
    Q_PROPERTY(QString keyboardLocale READ getKeyboardLocale NOTIFY keyboardLocaleChanged)
    Q_PROPERTY(bool isDhcpActive READ getIsDhcpActive CONSTANT)
public:
    static const int minimumPrefix = 8;
    static const int maximumPrefix = 30;

    explicit NetworkViewModel(QObject* parent = nullptr);

    QString getIpAddress() const { return m_ipAddress; }
    QString getSubnet() const { return m_subnet; }
    QString getGateway() const { return m_gateway; }
    QString getKeyboardLocale() const { return m_keyboardLocale; }
    bool getIsDhcpActive() const { return m_isDhcpActive; }

    // Address, prefix length (decimal) and gateway as the screen's fields
    // hold them; also checked and written when DHCP is switched on.
    Q_INVOKABLE void saveNetworkSettings(bool dhcp, QString ip, QString subnet, QString gateway);

    // Dotted IPv4 address and gateway, a decimal prefix within the range.
    static bool isAcceptable(const QString& ip, const QString& subnet, const QString& gateway);

    void doInit() override;
    void deinit() override;

signals:
    void back();
    void home();
    void keyboardLocaleChanged(QString keyboardLocale);
    void showNotification(Global::NotificationType type, int id, QString header, QString description,
                          QString information);

private:
    SettingsSystem* system() const;

    QString m_keyboardLocale;
    QString m_ipAddress;
    QString m_subnet;
    QString m_gateway;
    bool m_isDhcpActive = false;
};

#endif // NETWORKVIEWMODEL_H
