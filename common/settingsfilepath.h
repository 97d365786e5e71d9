#ifndef SETTINGSFILEPATH_H
#define SETTINGSFILEPATH_H

#include <functional>

#include <QObject>
#include <QString>
#include <QVector>

#include "common/guarded.h"

// Where every other settings file and the data folders lie. Values are read
// once by init(); each setter writes its key at once and uses the new path
// only once the file holds it.
class SettingsFilePath : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath)
    Q_PROPERTY(QString filePathDevice READ filePathDevice WRITE setFilePathDevice)
    Q_PROPERTY(QString filePathSystem READ filePathSystem WRITE setFilePathSystem)
    Q_PROPERTY(QString filePathHardware READ filePathHardware WRITE setFilePathHardware)
    Q_PROPERTY(QString sdCardLocation READ sdCardLocation WRITE setSDCardLocation)
    Q_PROPERTY(QString sdCardMountPoint READ sdCardMountPoint WRITE setSDCardMountPoint)
    Q_PROPERTY(QString sdCardTempFolder READ sdCardTempFolder WRITE setSDCardTempFolder)
    Q_PROPERTY(QString filePathRunnumber READ filePathRunnumber WRITE setFilePathRunnumber)
    Q_PROPERTY(QString filePathCalibration READ filePathCalibration WRITE setFilePathCalibration)
    Q_PROPERTY(QString filePathGuiSettings READ filePathGui WRITE setFilePathGui)
    Q_PROPERTY(QString folderPathMathExtension READ getFolderPathMathExtension WRITE setFolderPathMathExtension)
    Q_PROPERTY(QString calibrationFolder READ calibrationFolder WRITE setCalibrationFolder)
    Q_PROPERTY(QString sdcardFolder READ sdcardFolderName)

public:
    SettingsFilePath();

    void setFilePath(const QString& filePath);
    void init(const QString& applicationFolder);

    // Paths named in the file or set, and the fixed defaults, come back under
    // KT7_SYSROOT when it is set; defaults beside this file and the
    // application folder are where those really lie.
    QString filePath() const;
    QString filePathDevice() const;
    QString filePathSystem() const;
    QString filePathHardware() const;
    QString filePathRunnumber() const;
    QString filePathCalibration() const;
    QString filePathGui() const;
    QString calibrationFolder() const;
    QString getFolderPathMathExtension() const;
    QString sdCardLocation() const;
    QString sdCardMountPoint() const;
    QString sdcardFolderName() const;
    QString sdCardTempFolder() const;

    QString getCalibrationFilePath(const QString& fileName) const;

    // The folder math-extension plug-ins are loaded from: the folder the
    // program was installed in (given to init), whatever folder is set.
    QString pluginFolder() const;

    // Whether an absolute path, resolved as every path here, lies inside the
    // SD-card data folder or the operation data folder (".." taken away first).
    bool isInDataFolders(const QString& path) const;

    // A file of the instrument: the path it is used at, and the one init
    // would give it.
    struct File
    {
        QString path;
        QString factory;
    };
    // This file, the other settings files and the run-number file.
    QVector<File> files() const;

    // The path to use for a configured one, given the factory path.
    using PathCheck = std::function<QString(const QString& configured, const QString& factory)>;
    // Puts the device, system, run-number, hardware, calibration and GUI
    // settings files, the calibration folder and the SD card's temporary
    // folder on the paths the check gives, in memory only: the file keeps
    // what it names.
    void checkDataFiles(const PathCheck& check);

    void setFilePathDevice(const QString& value);
    void setFilePathSystem(const QString& value);
    void setFilePathHardware(const QString& value);
    void setFilePathRunnumber(const QString& value);
    void setFilePathCalibration(const QString& value);
    void setFilePathGui(const QString& value);
    void setFolderPathMathExtension(const QString& value);
    void setSDCardLocation(const QString& value);
    void setSDCardMountPoint(const QString& value);
    void setSdcardFolder(const QString& value);
    void setOperationDataFolder(const QString& value);
    void setCalibrationFolder(const QString& value);
    void setSDCardTempFolder(const QString& value);

private:
    // Every path may be written remotely while another thread reads it.
    void store(Kt7Util::Guarded<QString>& field, const char* key, const QString& value);

    Kt7Util::Guarded<QString> m_filePath;
    Kt7Util::Guarded<QString> m_filePathDevice;
    Kt7Util::Guarded<QString> m_filePathSystem;
    Kt7Util::Guarded<QString> m_filePathHardware;
    Kt7Util::Guarded<QString> m_filePathRunnumber;
    Kt7Util::Guarded<QString> m_filePathCalibration;
    Kt7Util::Guarded<QString> m_filePathGui;
    Kt7Util::Guarded<QString> m_calibrationFolder;
    Kt7Util::Guarded<QString> m_folderPathMathExtension;
    QString m_installedFolder;
    Kt7Util::Guarded<QString> m_sdCardLocation;
    Kt7Util::Guarded<QString> m_sdCardMountPoint;
    Kt7Util::Guarded<QString> m_sdcardFolder;
    Kt7Util::Guarded<QString> m_operationDataFolder;
    Kt7Util::Guarded<QString> m_sdCardTempFolder;
    // Where init would put the files that checkDataFiles checks.
    QString m_factoryDevice;
    QString m_factorySystem;
    QString m_factoryRunnumber;
    QString m_factoryHardware;
    QString m_factoryCalibration;
    QString m_factoryGui;
    QString m_factoryCalibrationFolder;
    QString m_factorySdCardTempFolder;
};

#endif // SETTINGSFILEPATH_H
