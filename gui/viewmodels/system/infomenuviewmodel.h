/*
 * Declares the address as the only property that notifies, and the device texts as CONSTANT
 * properties QML reads once, so initialize must fill them before the screen binds. The timer is a
 * member, started by initialize, stopped by deinit and by update when settings are missing;
 * refreshMs is its period.
 */
#ifndef INFOMENUVIEWMODEL_H
#define INFOMENUVIEWMODEL_H

#include <QObject>
#include <QString>
#include <QTimer>

#include "gui/shell/abstractviewmodel.h"

// The device information screen: the texts are read on every entry, the
// address is refreshed every second while the screen is shown.
class InfoMenuViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString ipAddress READ getIpAddress WRITE setIpAddress NOTIFY ipAddressChanged)
    Q_PROPERTY(QString deviceId READ getDeviceId CONSTANT)
    Q_PROPERTY(QString deviceName READ getDeviceName CONSTANT)
    Q_PROPERTY(QString serialNo READ getSerialNo CONSTANT)
    Q_PROPERTY(QString iswId READ getIswId CONSTANT)
    Q_PROPERTY(QString iswVersion READ getIswVersion CONSTANT)
    Q_PROPERTY(QString osVer READ getOsVer CONSTANT)
    Q_PROPERTY(QString languageVersion READ getLanguageVersion CONSTANT)
public:
    // 1000 ms: one address refresh per second.
    static const int refreshMs = 1000;

    explicit InfoMenuViewModel(QObject* parent = nullptr);

    void doInit() override;
    void deinit() override;

    QString getIpAddress() const { return m_ipAddress; }
    // Public, and notifies only on a real change.
    void setIpAddress(const QString& address);
    QString getDeviceId() const { return m_deviceId; }
    QString getDeviceName() const { return m_deviceName; }
    QString getSerialNo() const { return m_serialNo; }
    QString getIswId() const { return m_iswId; }
    QString getIswVersion() const { return m_iswVersion; }
    QString getOsVer() const { return m_osVer; }
    QString getLanguageVersion() const { return m_languageVersion; }
    // True from entry until deinit, unless update found no system settings.
    bool isRefreshing() const { return m_refresh.isActive(); }

signals:
    void back();
    void home();
    void ipAddressChanged(QString ipAddress);

private slots:
    void update();

private:
    void initialize();

    QString m_ipAddress;
    QString m_deviceId;
    QString m_deviceName;
    QString m_serialNo;
    QString m_iswId;
    QString m_iswVersion;
    QString m_osVer;
    QString m_languageVersion;
    // Owned by value, so it dies with the view model.
    QTimer m_refresh;
};

#endif // INFOMENUVIEWMODEL_H
