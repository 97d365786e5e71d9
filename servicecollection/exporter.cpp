#include "servicecollection/exporter.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>

#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"
#include "common/settingsfilepath.h"
#include "datahandling/database/databaseeventlog.h"
#include "datahandling/database/databaseresult.h"
#include "hardware/file_compressor.h"

namespace {

// The hardware module's "No error" entry.
constexpr int kNoError = 1;

QFileInfoList filesMatching(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryInfoList({pattern}, QDir::Files, QDir::Name);
}

} // namespace

Exporter::Exporter(ServiceCollectionBase* services, QObject* parent)
    : QObject(parent)
    , m_compressor(new Hardware::FileCompressor(services->settings()->settingsFilePath()->sdCardTempFolder(),
                                                services->settings()->settingsSystem()->sslCertificateFilePath(),
                                                this))
    , m_services(services)
    , m_logFolder(services->settings()->settingsSystem()->logDir())
{
    connect(m_compressor, &Hardware::FileCompressor::compressionFinished, this, &Exporter::onCompressionFinished);
    connect(&m_mounter, &Hardware::USBMounter::mountingFinished, this, &Exporter::onMountingFinished);
}

Exporter::~Exporter() = default;

void Exporter::exportRawData(bool encrypt)
{
    start(rawDataFiles(), QStringLiteral("RawData"), encrypt);
}

void Exporter::exportAndEncryptRawData()
{
    exportRawData(true);
}

void Exporter::exportLogs(bool encrypt)
{
    start(getLogFiles(), QStringLiteral("Logs"), encrypt);
}

void Exporter::exportAndEncryptLogs()
{
    exportLogs(true);
}

void Exporter::exportRawDataAndLogs(bool encrypt)
{
    start(rawDataFiles() + getLogFiles(), QStringLiteral("RawDataAndLogs"), encrypt);
}

void Exporter::exportEncryptedRawDataAndLogs()
{
    exportRawDataAndLogs(true);
}

QStringList Exporter::currentFiles() const
{
    return m_currentFiles;
}

QString Exporter::exportKind() const
{
    return m_exportKind;
}

void Exporter::start(const QStringList& files, const QString& kind, bool encrypt)
{
    m_encrypt = encrypt;
    m_currentFiles = files;
    m_exportKind = kind;
    mountUSBDevice();
}

QStringList Exporter::rawDataFiles() const
{
    // The file open, not the configured one: a refused path names a file never used.
    const DataBaseResult* results = m_services->databaseResult();
    return results ? QStringList{results->filePath()} : QStringList();
}

QStringList Exporter::getLogFiles() const
{
    QStringList files;
    for (const QFileInfo& file : filesMatching(m_logFolder, QStringLiteral("*.log")))
        files << file.absoluteFilePath();
    addEventLogDB(files);
    return files;
}

void Exporter::addEventLogDB(QStringList& files) const
{
    const DatabaseEventLog* eventLog = m_services->databaseEventLog();
    if (!eventLog)
        return;
    const QString folder = eventLog->folder();
    for (const QFileInfo& file : filesMatching(folder, QStringLiteral("*.db")))
        files << file.absoluteFilePath();
}

void Exporter::mountUSBDevice()
{
    QStringList devices;
    if (m_mounter.recognizedUSBDevices(devices) != 0) {
        emit exportFinished(false);
        return;
    }
    // A refused mount (one still going on) would never answer.
    if (!m_mounter.mountUsb(devices.first()))
        emit exportFinished(false);
}

void Exporter::onMountingFinished(bool success, QString mountPoint)
{
    if (!success) {
        emit exportFinished(false);
        m_mounter.umountUsb();
        return;
    }
    const QString name = QStringLiteral("Export%1_%2").arg(
        m_exportKind, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss-zzz")));
    // A refused archive (one still going on) would never answer; that run
    // unmounts the stick when it ends.
    if (!m_compressor->compressFiles(m_currentFiles, mountPoint, name, m_encrypt))
        emit exportFinished(false);
}

void Exporter::onCompressionFinished(KT7ErrorInfo errorInfo, QString outputFilePath)
{
    Q_UNUSED(outputFilePath)
    m_mounter.umountUsb();
    emit exportFinished(errorInfo.number() == kNoError);
}
