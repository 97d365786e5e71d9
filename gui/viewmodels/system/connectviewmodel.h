#ifndef CONNECTVIEWMODEL_H
#define CONNECTVIEWMODEL_H

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariant>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

class GuiSettings;
class Notification;

namespace KT7Connectivity {
class ConnectHandling;
}

// The laboratory host: the HTTPS link on or off, the host's address and
// port, and a test whether the host answers. A test addresses the typed
// host for that request only; on leaving, the link is back on the stored
// host, so that nothing is sent to a host nobody saved.
class ConnectViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString ipAddress READ getIpAddress WRITE setIpAddress NOTIFY ipAddressChanged)
    Q_PROPERTY(QString port READ getPort WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(bool isConnectDisable READ getIsConnectDisable NOTIFY isConnectDisableChanged)
    Q_PROPERTY(QString keyboardLocale READ getKeyboardLocale NOTIFY keyboardLocaleChanged)
public:
    explicit ConnectViewModel(QObject* parent = nullptr);

    QString getIpAddress() const { return m_ipAddress; }
    QString getPort() const { return m_port; }
    bool getIsConnectDisable() const { return m_isConnectDisable; }
    QString getKeyboardLocale() const { return m_keyboardLocale; }

    // Stores nothing unless the address is a host and the port a number 1 to 65535;
    // a save that failed shows 2038 and the stored values, the link as stored.
    Q_INVOKABLE void saveConnectSettings(bool connectDisable, QString ip, QString port);
    Q_INVOKABLE void testConnectSettings(QString ip, QString port);

    void doInit() override;
    void deinit() override;

public slots:
    void setIpAddress(QString ipAddress);
    void setPort(QString port);

signals:
    void back();
    void home();
    void keyboardLocaleChanged(QString keyboardLocale);
    void showNotification(Global::NotificationType type, int id, QString header, QString description,
                          QString information);
    void ipAddressChanged(QString ipAddress);
    void portChanged(QString port);
    void isConnectDisableChanged(bool isConnectDisable);

private slots:
    void onEndTestConnection(bool succeed, QVariant error, QByteArray data);

private:
    KT7Connectivity::ConnectHandling* link() const;
    // The link as the settings file has it: host, port and on or off.
    void restoreStoredConnection();
    // The screen's values as the file holds them.
    void showStoredSettings(const GuiSettings& gui);
    void showError(const QVariant& error);
    void emitNotification(const Notification& notification);

    QString m_keyboardLocale;
    QString m_ipAddress;
    QString m_port;
    bool m_isConnectDisable = true;
    // A test has pointed the link at the typed host during this visit.
    bool m_tested = false;
    QMetaObject::Connection m_testAnswers;
};

#endif // CONNECTVIEWMODEL_H
