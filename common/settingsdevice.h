#ifndef SETTINGSDEVICE_H
#define SETTINGSDEVICE_H

#include <QObject>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

#include "common/guarded.h"
#include "common/settingsfilepath.h"
#include "common/sourcelocation.h"

// The device settings file ("kt7_device.ini"): identity, database locations
// and limits, language folder and the switches of the cassette checks, the
// start-up check, the math extensions, the export encryption and the printer
// debugging. Nothing from the file is cached: every call opens it anew.
// The property names are used by the remote settings commands: keep them.
// Every key, default and type stands once, in the table of the source. The
// file path may be written remotely while another thread reads the file.
class SettingsDevice : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString iswId READ iswId CONSTANT)
    Q_PROPERTY(QString iswVersion READ iswVersion CONSTANT)
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath)
    Q_PROPERTY(QString deviceId READ deviceId WRITE setDeviceId)
    Q_PROPERTY(QString serialNo READ serialNo WRITE setSerialNo)
    Q_PROPERTY(QString deviceName READ deviceName WRITE setDeviceName)
    Q_PROPERTY(int deviceType READ deviceType WRITE setDeviceType)
    Q_PROPERTY(QString resolution READ resolution)
    Q_PROPERTY(QString methodFolder READ folderMethod)
    Q_PROPERTY(QString methodPath READ methodPath WRITE setMethodPath)
    Q_PROPERTY(QString resultPath READ resultPath WRITE setResultPath)
    Q_PROPERTY(bool initCheckOnStartUp READ getInitCheckOnStartUp WRITE setInitCheckOnStartUp)
    Q_PROPERTY(QString languagePath READ getLanguagePath WRITE setLanguagePath)
    Q_PROPERTY(QString userDbPath READ userDbPath)
    Q_PROPERTY(bool cassetteBarcodeCheckEnabled READ getCheckCassetteBarcode WRITE setCheckCassetteBarcode)
    Q_PROPERTY(bool orientationCheckEnabled READ getOrientationCheckEnabled WRITE setOrientationCheckEnabled)
    Q_PROPERTY(QString mathExtensionNameList READ getMathExtNameList WRITE setMathExtNameList)
    Q_PROPERTY(bool mathExtensionEnabled READ getMathExtEnabled WRITE setMathExtEnabled)
    Q_PROPERTY(int maxCountResult READ getResultMaxCount WRITE setResultMaxCount)
    Q_PROPERTY(int maxCountMethod READ getMethodMaxCount WRITE setMethodMaxCount)
    Q_PROPERTY(int maxCountEventlog READ getEventLogMaxCount WRITE setEventLogMaxCount)
    Q_PROPERTY(int maxCountDisplay READ getEventLogMaxDisplayCount WRITE setEventLogMaxDisplayCount)
    Q_PROPERTY(QString path READ getEventLogPath WRITE setEventLogPath)
    Q_PROPERTY(int maxCountUser READ getUserMaxCount WRITE setUserMaxCount)
    Q_PROPERTY(QString languageVersion READ languageVersion)
    Q_PROPERTY(bool cassetteBarcodeCheckControlledByGui READ getCassetteBarcodeCheckControlledByGui WRITE setCassetteBarcodeCheckControlledByGui)
    Q_PROPERTY(int upperSearchAreaHeight READ getUpperSearchAreaHeight WRITE setUpperSearchAreaHeight)
    Q_PROPERTY(int cassetteBarcodeCompareOptions READ getCassetteBarcodeCompareOptions WRITE setCassetteBarcodeCompareOptions)
    Q_PROPERTY(bool encryptionActive READ getEncryptionActive WRITE setEncryptionActive)
    Q_PROPERTY(bool printerDebugEnabled READ getPrinterDebugEnabled WRITE setPrinterDebugEnabled)

public:
    explicit SettingsDevice(QObject* parent = nullptr);

    void setFilePath(const QString& filePath);
    QString filePath() const;

    // Keeps what the program start hands in and reads the language-pack version.
    void init(const QString& sdcardFolder, const QString& version, const QString& moduleId,
              const QString& guiSettingsFile);
    // First line of "language_version.txt", and the second after one blank.
    // A file that cannot be opened leaves the argument unchanged.
    void readLanguageVersion(QString& version) const;

    QString iswId() const;
    QString iswVersion() const;
    QString languageVersion() const;

    QString deviceId() const;
    void setDeviceId(const QString& id);
    QString serialNo() const;
    void setSerialNo(const QString& serialNo);
    QString deviceName() const;
    void setDeviceName(const QString& name);
    int deviceType() const;
    void setDeviceType(int type);
    QString resolution() const;

    // The method and language folders: the configured one, or the one the
    // path check gives for it.
    QString folderMethod() const;
    void setPathCheck(const SettingsFilePath::PathCheck& check);
    QString methodPath() const;
    void setMethodPath(const QString& path);
    QString resultPath() const;
    void setResultPath(const QString& path);
    QString userDbPath() const;
    QString getLanguagePath() const;
    void setLanguagePath(const QString& path);
    QString getEventLogPath() const;
    void setEventLogPath(const QString& path);
    // The factory paths, used when the file names one that is refused.
    QString defaultMethodPath() const;
    QString defaultResultPath() const;
    QString defaultUserDbPath() const;
    QString defaultEventLogPath() const;
    QString defaultMethodFolder() const;

    bool getInitCheckOnStartUp() const;
    void setInitCheckOnStartUp(bool enabled);
    // As above; false when the key did not reach the file.
    bool writeInitCheckOnStartUp(bool enabled);

    int getMethodMaxCount() const;
    void setMethodMaxCount(int count);
    int getResultMaxCount() const;
    void setResultMaxCount(int count);
    int getUserMaxCount() const;
    void setUserMaxCount(int count);
    // Password of the default administrator when the user database adds it.
    // Deliberately no property: the remote settings commands must not read it.
    QString getDefaultAdminPassword() const;
    int getEventLogMaxCount() const;
    void setEventLogMaxCount(int count);
    int getEventLogMaxDisplayCount() const;
    void setEventLogMaxDisplayCount(int count);

    QString getMathExtNameList() const;
    void setMathExtNameList(const QString& names);
    bool getMathExtEnabled() const;
    void setMathExtEnabled(bool enabled);
    bool getEncryptionActive() const;
    void setEncryptionActive(bool active);

    // One switch moves both cassette checks into the GUI settings file.
    bool getCassetteBarcodeCheckControlledByGui() const;
    void setCassetteBarcodeCheckControlledByGui(bool controlledByGui);
    bool getCheckCassetteBarcode() const;
    // True when the choice is stored (in whichever file holds it).
    bool setCheckCassetteBarcode(bool enabled);
    bool getOrientationCheckEnabled() const;
    bool setOrientationCheckEnabled(bool enabled);
    // Both checks in one save of whichever file holds them, all or none:
    // true when both are stored; otherwise neither is.
    bool setCassetteChecks(bool barcodeCheck, bool orientationCheck);
    int getUpperSearchAreaHeight() const;
    void setUpperSearchAreaHeight(int height);
    int getCassetteBarcodeCompareOptions() const;
    void setCassetteBarcodeCompareOptions(int options);

    bool getPrinterDebugEnabled() const;
    void setPrinterDebugEnabled(bool enabled);

private:
    // Rows of the key table.
    enum Key {
        DeviceIdKey,
        SerialNoKey,
        DeviceNameKey,
        DeviceTypeKey,
        ResolutionKey,
        MethodFolderKey,
        MethodPathKey,
        ResultPathKey,
        UserDbPathKey,
        LanguagePathKey,
        InitCheckOnStartUpKey,
        MethodMaxCountKey,
        ResultMaxCountKey,
        MathExtNameListKey,
        MathExtEnabledKey,
        EncryptionActiveKey,
        UserMaxCountKey,
        DefaultAdminPasswordKey,
        EventLogPathKey,
        EventLogMaxCountKey,
        EventLogMaxDisplayCountKey,
        ControlledByGuiKey,
        CassetteBarcodeCheckKey,
        OrientationCheckKey,
        UpperSearchAreaHeightKey,
        CompareOptionsKey,
        PrinterDebugEnabledKey,
        KeyCount
    };

    QVariant read(Key key) const;
    // A path from the file or its default (relative defaults lie in the data
    // folder on the SD card), under KT7_SYSROOT when that is set.
    QString storedPath(Key key) const;
    // The default of a path key, relative ones placed in the SD card's data folder.
    QString defaultPath(Key key) const;
    // The stored path as the path check gives it, when there is one.
    QString checkedPath(Key key) const;
    bool store(Key key, const QVariant& value, const Kt7Util::SourceLocation& setter) const;
    // Every value checked first, then all stored in one save: true when all
    // are in the file; otherwise none was written (logged).
    bool store(std::initializer_list<std::pair<Key, QVariant>> values, const Kt7Util::SourceLocation& setter) const;
    // A count limit below 1 is refused: it would mean deleting everything.
    bool storeCount(Key key, int count, const Kt7Util::SourceLocation& setter) const;

    Kt7Util::Guarded<QString> m_filePath;
    // The method and language folders are read on every call, by the workflow's thread too.
    Kt7Util::Guarded<SettingsFilePath::PathCheck> m_pathCheck;
    QString m_sdcardFolder;
    QString m_iswVersion;
    QString m_iswId;
    QString m_languageVersion;
    QString m_filePathGui;
};

#endif // SETTINGSDEVICE_H
