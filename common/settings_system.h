#ifndef SETTINGS_SYSTEM_H
#define SETTINGS_SYSTEM_H

#include <functional>

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include "common/guarded.h"
#include "common/settingsfilepath.h"

namespace Kt7Util {
class CommandChain;
}

// The system settings file (kt7_system.ini) and the operations on the
// machine itself: clock, network configuration and display backlight.
// Remote commands read and write the properties by name, so the property
// names are fixed.
//
// Paths that name places on the instrument (backlight and network files,
// SSL and log folders, client certificate) are returned resolved under
// KT7_SYSROOT; the settings file path is used as the owner gives it.
class SettingsSystem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath)
    Q_PROPERTY(QString osVersion READ osVersion)
    Q_PROPERTY(QString macAddress READ macAddress)
    Q_PROPERTY(QString currentTime READ currentTime WRITE setCurrentTime)
    Q_PROPERTY(QString linuxVersion READ linuxVersion)
    Q_PROPERTY(QString brightnessFilePath READ brightnessFilePath WRITE setBrightnessFilePath)
    Q_PROPERTY(QString staticIpFilePath READ getStaticIpFilePath WRITE setStaticIpFilePath)
    Q_PROPERTY(QString dhcpFilePath READ getDhcpFilePath WRITE setDhcpFilePath)
    Q_PROPERTY(QString connectSSLCertificatePath READ getConnectSSLCertifcatePath WRITE
                   setConnectSSLCertifcatePath)
    Q_PROPERTY(int stepThReadLower READ getStepThReadLower WRITE setStepThReadLower)
    Q_PROPERTY(int stepThReadUpper READ getStepThReadUpper WRITE setStepThReadUpper)
    Q_PROPERTY(int stepThFindLower READ getStepThFindLower WRITE setStepThFindLower)
    Q_PROPERTY(int stepThFindUpper READ getStepThFindUpper WRITE setStepThFindUpper)
    Q_PROPERTY(int integrationTime READ getIntegrationTime WRITE setIntegrationTime)
    Q_PROPERTY(int brightnessRed READ getBrightnessRed WRITE setBrightnessRed)
    Q_PROPERTY(int brightnessGreen READ getBrightnessGreen WRITE setBrightnessGreen)
    Q_PROPERTY(int brightnessBlue READ getBrightnessBlue WRITE setBrightnessBlue)
    Q_PROPERTY(int barcodeROI_X READ getBarcodeROI_X WRITE setBarcodeROI_X)
    Q_PROPERTY(int barcodeROI_Y READ getBarcodeROI_Y WRITE setBarcodeROI_Y)
    Q_PROPERTY(int barcodeROI_W READ getBarcodeROI_W WRITE setBarcodeROI_W)
    Q_PROPERTY(int barcodeROI_H READ getBarcodeROI_H WRITE setBarcodeROI_H)
    Q_PROPERTY(bool fixedTimeCapt READ getFixedTimeCapt WRITE setFixedTimeCapt)
    Q_PROPERTY(int prefCellSize READ getPrefCellSize WRITE setPrefCellSize)
    Q_PROPERTY(bool OptionExternalTemperatureSensor READ getOptionExternalTemperatureSensor WRITE
                   setOptionExternalTemperatureSensor)
    Q_PROPERTY(bool replaceMethod READ getReplaceMethod WRITE setReplaceMethod)
    Q_PROPERTY(bool deleteWithLowerLotNumber READ getDeleteWithLowerLotNumber WRITE
                   setDeleteWithLowerLotNumber)

public:
    SettingsSystem();
    ~SettingsSystem() override;

    void setFilePath(const QString& path);
    QString filePath() const;
    // Reads the general keys and the barcode capture group; takes the MAC
    // address and the OS version once. Writes nothing.
    void init();
    // Puts the backlight and network files, the log and SSL folders, the
    // client certificate and the update key on the paths the check gives
    // (given the one read and the default), in memory only.
    void checkPaths(const SettingsFilePath::PathCheck& check);
    // The instrument's own files named here: the client certificate and the
    // update key, where they are used and where they lie from the factory.
    QVector<SettingsFilePath::File> files() const;
    // Re-reads the "CaptureBarcode" group into the cached values.
    void reloadImgProcSettings();

    // Cached "CaptureBarcode" values; each setter writes the file and changes
    // the cache only once the file holds the value.
    int getStepThReadLower() const;
    int getStepThReadUpper() const;
    int getStepThFindLower() const;
    int getStepThFindUpper() const;
    int getIntegrationTime() const;
    int getBrightnessRed() const;
    int getBrightnessGreen() const;
    int getBrightnessBlue() const;
    int getBarcodeROI_X() const;
    int getBarcodeROI_Y() const;
    int getBarcodeROI_W() const;
    int getBarcodeROI_H() const;
    bool getFixedTimeCapt() const;
    int getPrefCellSize() const;
    void setStepThReadLower(int value);
    void setStepThReadUpper(int value);
    void setStepThFindLower(int value);
    void setStepThFindUpper(int value);
    void setIntegrationTime(int value);
    void setBrightnessRed(int value);
    void setBrightnessGreen(int value);
    void setBrightnessBlue(int value);
    void setBarcodeROI_X(int value);
    void setBarcodeROI_Y(int value);
    void setBarcodeROI_W(int value);
    void setBarcodeROI_H(int value);
    void setFixedTimeCapt(bool value);
    void setPrefCellSize(int value);

    // Paths and folders; a setter changes the path in use only once the file holds it.
    QString sslDir() const;
    QString logDir() const;
    void setSSLDir(const QString& path);
    void setLogDir(const QString& path);
    QString brightnessFilePath() const;
    void setBrightnessFilePath(const QString& path);
    QString getConnectSSLCertifcatePath() const;
    void setConnectSSLCertifcatePath(QString path);
    // The key update packages must be signed with. No property on purpose:
    // remote commands must not be able to change it.
    QString updatePublicKeyPath() const;
    // The largest update package taken from a stick or the host, in MiB.
    int updatePackageLimitMiB() const { return m_updatePackageLimitMiB.get(); }
    void setUpdatePackageLimitMiB(int mebibytes);
    void setUpdatePublicKeyPath(const QString& path);
    // Pass phrase of the client certificate file, read on every call; empty
    // when unset. Deliberately no property: remote commands must not reach it.
    QString connectSSLCertificatePassphrase() const;
    bool setConnectSSLCertificatePassphrase(const QString& passphrase);
    // These two change the object only; the file keeps its keys.
    QString getStaticIpFilePath() const;
    void setStaticIpFilePath(QString path);
    QString getDhcpFilePath() const;
    void setDhcpFilePath(QString path);

    // Options, read from the file on every call.
    bool getOptionExternalTemperatureSensor() const;
    bool getReplaceMethod() const;
    bool getDeleteWithLowerLotNumber() const;
    void setOptionExternalTemperatureSensor(bool on);
    void setReplaceMethod(bool on);
    void setDeleteWithLowerLotNumber(bool on);

    // Facts about the running system.
    QString osVersion() const;
    QString macAddress() const;
    QString linuxVersion() const;
    QString getMacAddress(const QString& interfaceName);
    // Timestamp of the image followed by the first word of the kernel
    // version; empty when the tools fail.
    QString getLinuxVersion();
    // The IPv4 address of eth0, empty without one; from the address source
    // when one is set (a test or a desktop without eth0).
    QString ipAddress() const;
    void setAddressSource(std::function<QString()> source);
    QString sslCertificateFilePath() const;
    QString dateTimeFormat() const;
    QString currentTime();

    // Sets the system clock, then the hardware clock from it. True only when
    // both tools ran and succeeded.
    bool setCurrentTime(const QDateTime& time);
    bool setCurrentTime(const QString& text);

    // Network configuration of eth0. The write operations return false when
    // the input is refused or a file cannot be written; only after a
    // successful write are the network services restarted, asynchronously
    // (see networkServicesRestarted).
    bool isDhcpActive();
    void addressAll(QString& address, QString& prefix, QString& gateway);
    bool setIpAddress(const QString& address, QString prefix, QString gateway);
    bool setDhcp(bool on);
    // The static set and the DHCP switch as one save: both network files or neither.
    bool setNetwork(const QString& address, const QString& prefix, const QString& gateway, bool dhcp);
    // Factory network settings; restarts nothing (the caller reboots).
    bool ResetNetworkSettings();
    // Restarts systemd-networkd, systemd-resolved and eth0, one tool after
    // the other. A request while a restart runs is carried out after it.
    void restartNetworkServices();
    bool isRestartingNetworkServices() const;

    // Display backlight.
    bool setBrightnessTarget(int value);
    int getBrightnessTarget();

signals:
    // A restart of the network services has ended; ok when every tool succeeded.
    void networkServicesRestarted(bool ok);

private:
    bool setClock(const QDateTime& time);

    enum BarcodeValue {
        StepThReadLower,
        StepThReadUpper,
        StepThFindLower,
        StepThFindUpper,
        IntegrationTime,
        BrightnessRed,
        BrightnessGreen,
        BrightnessBlue,
        BarcodeRoiX,
        BarcodeRoiY,
        BarcodeRoiW,
        BarcodeRoiH,
        PrefCellSize,
        BarcodeValueCount
    };

    int barcodeValue(BarcodeValue which) const;
    void setBarcodeValue(BarcodeValue which, int value);
    bool readOption(const char* key) const;
    // Writes one key, flushes and checks the outcome; a failure is logged.
    bool writeValue(const QString& key, const QVariant& value);
    void onRestartFinished(bool ok);

    QString m_osVersion;
    QString m_macAddress;
    // Paths may be written remotely while the worker reads the file.
    Kt7Util::Guarded<QString> m_filePath;
    QString m_currentTime;
    QString m_dateTimeFormat;
    QString m_linuxVersion;
    Kt7Util::Guarded<QString> m_sslDir;
    Kt7Util::Guarded<QString> m_logDir;
    Kt7Util::Guarded<QString> m_brightnessFilePath;
    Kt7Util::Guarded<QString> m_staticIpFilePath;
    Kt7Util::Guarded<QString> m_dhcpFilePath;
    Kt7Util::Guarded<QString> m_connectSSLCertificate;
    Kt7Util::Guarded<QString> m_updatePublicKey;
    Kt7Util::Guarded<int> m_updatePackageLimitMiB{1024};
    std::function<QString()> m_addressSource;

    // The barcode values are read by the measurement worker while the main
    // thread may set them.
    mutable QMutex m_barcodeMutex;
    int m_barcode[BarcodeValueCount];
    bool m_fixedTimeCapture;

    Kt7Util::CommandChain* m_restart;
    bool m_restartPending = false;
    bool m_restartOk = true;
};

#endif // SETTINGS_SYSTEM_H
