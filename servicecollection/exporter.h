#ifndef EXPORTER_H
#define EXPORTER_H

#include <memory>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "common/kt7errorinfo.h"
#include "hardware/usb_mounter.h"
#include "servicecollection/databasecopy.h"

class ServiceCollectionBase;
namespace Hardware {
class FileCompressor;
}

// Puts raw data and logs onto the USB stick as one archive, event-driven:
// find and mount the stick, copy the databases among the files (each from
// one snapshot, see DatabaseCopy) into the card's temporary folder, pack
// (and on request encrypt) the files into it, unmount, then exportFinished.
// A database that cannot be copied is left out of the archive and the
// export fails, with everything else on the stick.
// An export that would leave the card without room for the runs stored
// meanwhile is refused. One export at a time: the next one is started after
// exportFinished.
class Exporter : public QObject
{
    Q_OBJECT
public:
    Exporter(ServiceCollectionBase* services, QObject* parent = nullptr);
    ~Exporter() override;

    void exportRawData(bool encrypt);
    void exportAndEncryptRawData();
    void exportLogs(bool encrypt);
    void exportAndEncryptLogs();
    void exportRawDataAndLogs(bool encrypt);
    void exportEncryptedRawDataAndLogs();

    // The files and kind of the export under way.
    QStringList currentFiles() const;
    QString exportKind() const;

    void setFreeSpace(Services::DatabaseCopy::FreeSpace freeSpace);
    // The longest a copy of a database may take.
    void setCopyTimeout(int milliseconds);

signals:
    void exportFinished(bool success);

public slots:
    void onCompressionFinished(KT7ErrorInfo errorInfo, QString outputFilePath);
    void onMountingFinished(bool success, QString mountPoint);

private:
    void start(const QStringList& files, const QString& kind, bool encrypt);
    QStringList rawDataFiles() const;
    QStringList getLogFiles() const;
    void addEventLogDB(QStringList& files) const;
    void mountUSBDevice();
    // Whether the card holds the copies, the packer's copies and archive,
    // and the reserve.
    bool roomOnCard() const;
    bool startCopies();
    void onCopyFinished(Services::DatabaseCopy* copy, bool ok, const QString& details);
    void compress();
    void fail();
    // Removes the copies and their folders.
    void dropCopies();

    Hardware::FileCompressor* m_compressor;
    ServiceCollectionBase* m_services;
    Hardware::USBMounter m_mounter;
    QStringList m_currentFiles;
    QString m_exportKind;
    QString m_logFolder;
    QString m_copyFolder;
    QString m_mountPoint;
    std::vector<std::unique_ptr<Services::DatabaseCopy>> m_copies;
    int m_pendingCopies = 0;
    bool m_copyFailed = false;
    Services::DatabaseCopy::FreeSpace m_freeSpace;
    int m_copyTimeoutMs;
    bool m_encrypt = false;
};

#endif // EXPORTER_H
