#ifndef EXPORTHANDLING_H
#define EXPORTHANDLING_H

#include <functional>

#include <QObject>
#include <QString>
#include <QStringList>

#include "common/kt7errorinfo.h"
#include "servicecollection/databasecopy.h"
#include "servicecollection/rawdataarchive.h"
#include "servicecollection/servicecollectionerrormessagetable.h"
#include "servicecollection/updateimport.h"

class ServiceCollectionBase;
class SettingsSystem;

// The screens' way to the USB port: finds, mounts and unmounts the stick,
// writes CSV files and raw-data archives onto it, and brings update
// packages from it (or from the host link) through "/tmp" to the updater.
// Tools run with argument lists and are waited for on the calling thread,
// except the archive, which reports by exportFinished. Main thread only.
class ExportHandling : public QObject
{
    Q_OBJECT
public:
    // The bytes available on the file system of a folder.
    using FreeSpace = Services::DatabaseCopy::FreeSpace;

    explicit ExportHandling(QObject* parent = nullptr);
    ~ExportHandling() override;

    bool init(ServiceCollectionBase* services);

    // Stick.
    // 0: one stick, its device the only entry of devices; 1: more than one,
    // devices emptied; -1: none or blkid failed, devices untouched.
    int usbRecognized(QStringList& devices);
    // True when mount succeeded and the mount point is then in the mount table.
    bool mountUsb(const QString& device);
    void umountUsb();
    // Whether blkid still lists the device.
    bool isUsbConnected(QString& device);
    // Whether the mount point is mounted.
    bool isUsbConnected();
    bool isMountUsbActive(const QString& mountPoint);
    QString mountPoint() const;

    // CSV files on the stick: "<date>_<time>_<name>_<kind>.csv"; empty when
    // name is not a plain file name.
    QString exportResultPath(const QString& name);
    QString exportEventLogPath(const QString& name);
    QString exportDefaultCsvPath(const QString& kind, const QString& name);
    // Writes a byte-order mark and the text, replacing the file, only to a
    // mounted stick; false whenever nothing was written.
    bool saveFile(const QString& text, const QString& path);

    // Raw-data archive: the result database, the log and event-log folders.
    bool exportRawData();
    // True when the archive was started; false when refused, in which case
    // exportFinished(false, ...) has been emitted already.
    bool exportToUsb(const QStringList& paths, const QString& name, bool encrypt);
    // Stops a running archive and waits for its end, a failure for the reason
    // given, so that no partial archive stays when the stick is let go.
    void terminateProcess(const QString& why = QStringLiteral("export cancelled"));

    // Update packages.
    // goOn, when given, is asked while copying; false stops the copy. A
    // refusal is logged and, when why is given, said there.
    bool importUpdateFromUsb(const std::function<bool()>& goOn = {}, QString* why = nullptr);
    bool clearUpdateDirectory();
    bool removeDir(const QString& path);
    // Set from another thread, stop ends the check and unpacking soon.
    bool prepareUpdate(QString& version, QString* why = nullptr, const std::atomic<bool>* stop = nullptr);
    bool unpackFile(const QString& archive, const QString& folder);
    bool createChecksum(const QString& file, const QString& output, const QString& folder);
    bool compareFiles(const QString& first, const QString& second);
    bool ReadUpdateFirstRow(const QString& path, QString& version);
    bool ReadUpdateSecondRow(const QString& path, int& code);
    bool executeUpdate(const QString& language, const QString& resultFile);
    // Recovers an update left over first (see updateBlocked).
    bool isUpdatePerformed();
    // Recovers an update left over; why no update can run, empty when one can.
    QString recoverUpdate();
    // What the last isUpdatePerformed found in the way of updates.
    QString updateBlocked() const { return m_updateBlocked; }
    // 1 success, 0 failure, -1 unreadable (why says what was found). The
    // result file is taken aside and read, report is called, and only then
    // is it removed (or set aside when it cannot be), so that it is
    // reported once even when the program ends in between.
    int updateResult(QString& version, const std::function<void(int code, const QString& why)>& report = {});

    // For tests and slow media: limits of the stick tools and of unpacking.
    void setToolTimeout(int milliseconds);
    void setUnpackTimeout(int milliseconds);
    int unpackTimeout() const;
    void setFreeSpace(FreeSpace freeSpace);
    // The longest a copy of the result database may take.
    void setCopyTimeout(int milliseconds);

signals:
    void exportFinished(bool success, KT7ErrorInfo ErrorInfo);

private slots:
    void onExportToUSBFinished(bool ok, const QString& details);

private:
    bool refuseExport(const KT7ErrorInfo& error);
    KT7ErrorInfo exportError(const QString& details) const;
    // The folder for the database copy, or empty when it is unusable.
    QString copyFolder() const;
    // Whether the folder has room for a copy of the database and for the
    // runs stored meanwhile; refuses the export when not.
    bool roomForCopy(const QString& database, const QString& folder);
    QString resultFilePath() const;
    // The system settings the update import needs; null, logged and said in
    // why, when there are none.
    const SettingsSystem* updateSettings(QString* why);

    const QString m_devicePrefix;
    const QString m_mountPoint;
    const QString m_updateFolderName;
    ServiceCollectionBase* m_services = nullptr;
    ServiceCollectionErrorMessageTable m_messages;
    Services::RawDataArchive m_archive;
    Services::UpdateImport m_update;
    FreeSpace m_freeSpace;
    int m_toolTimeoutMs;
    QString m_updateBlocked;
    int m_copyTimeoutMs;
};

#endif // EXPORTHANDLING_H
