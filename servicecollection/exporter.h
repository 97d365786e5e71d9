#ifndef EXPORTER_H
#define EXPORTER_H

#include <QObject>
#include <QString>
#include <QStringList>

#include "common/kt7errorinfo.h"
#include "hardware/usb_mounter.h"

class ServiceCollectionBase;
namespace Hardware {
class FileCompressor;
}

// Puts raw data and logs onto the USB stick as one archive, event-driven:
// find and mount the stick, pack (and on request encrypt) the files into it,
// unmount, then exportFinished. One export at a time: the next one is
// started after exportFinished.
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

    Hardware::FileCompressor* m_compressor;
    ServiceCollectionBase* m_services;
    Hardware::USBMounter m_mounter;
    QStringList m_currentFiles;
    QString m_exportKind;
    QString m_logFolder;
    bool m_encrypt = false;
};

#endif // EXPORTER_H
