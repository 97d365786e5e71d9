/*
 * Runs one export to the USB stick as a chain of callbacks. An export entry point records the
 * files, kind and encryption, then asks the mounter for a stick. onMountingFinished checks the
 * card's room and starts one DatabaseCopy per database. Each copy's finished() counts down
 * m_pendingCopies, and the last one triggers compress(), which packs the copies in place of the
 * databases. onCompressionFinished drops the copies, unmounts and emits exportFinished, while
 * fail() and dropCopies() clean up every early end.
 */
#include "servicecollection/exporter.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"
#include "common/settingsfilepath.h"
#include "datahandling/database/databaseeventlog.h"
#include "datahandling/database/databaseresult.h"
#include "hardware/file_compressor.h"
#include "servicecollection/rawdataarchive.h"

namespace {

// The hardware module's "No error" entry.
constexpr int kNoError = 1;

// Only regular files are returned, sorted by name, so the files of one kind keep the same order
// from one export to the next.
QFileInfoList filesMatching(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryInfoList({pattern}, QDir::Files, QDir::Name);
}

// The suffix alone makes a file a database. roomOnCard, startCopies and compress all use this same
// test, which keeps their loops over m_currentFiles in step with m_copies.
bool isDatabase(const QString& file)
{
    return file.endsWith(QLatin1String(".db"));
}

} // namespace

// The compressor works in the card's temporary folder, which is also the folder the database
// copies go to. The copy timeout starts at the default of a RawDataArchive job.
Exporter::Exporter(ServiceCollectionBase* services, QObject* parent)
    : QObject(parent)
    , m_compressor(new Hardware::FileCompressor(services->settings()->settingsFilePath()->sdCardTempFolder(),
                                                services->settings()->settingsSystem()->sslCertificateFilePath(),
                                                this))
    , m_services(services)
    , m_logFolder(services->settings()->settingsSystem()->logDir())
    , m_copyFolder(services->settings()->settingsFilePath()->sdCardTempFolder())
    , m_freeSpace(Services::DatabaseCopy::systemFreeSpace())
    , m_copyTimeoutMs(Services::RawDataArchive::Job().copyTimeoutMs)
{
    connect(m_compressor, &Hardware::FileCompressor::compressionFinished, this, &Exporter::onCompressionFinished);
    connect(&m_mounter, &Hardware::USBMounter::mountingFinished, this, &Exporter::onMountingFinished);
    // Copies a power cut or a kill left there would take the card's room for good.
    Services::DatabaseCopy::removeLeftovers(m_copyFolder);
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
    // Raw data come first, so the result database precedes the event log's databases in
    // m_currentFiles and therefore in m_copies.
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

void Exporter::setFreeSpace(Services::DatabaseCopy::FreeSpace freeSpace)
{
    m_freeSpace = std::move(freeSpace);
}

void Exporter::setCopyTimeout(int milliseconds)
{
    m_copyTimeoutMs = milliseconds;
}

// A new call overwrites the files and kind of any export still under way, so callers wait for
// exportFinished before starting another.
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
    // With no result database the list is empty. A raw-data-only export then reaches compress()
    // with nothing to pack and fails.
    return results ? QStringList{results->filePath()} : QStringList();
}

QStringList Exporter::getLogFiles() const
{
    QStringList files;
    for (const QFileInfo& file : filesMatching(m_logFolder, QStringLiteral("*.log")))
        files << file.absoluteFilePath();
    // The event log's databases follow the .log files, and each of them gets its own DatabaseCopy.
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
    // Any nonzero result ends the export before a mount. Otherwise the first device listed is
    // mounted.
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
    m_mountPoint = mountPoint;
    // Leftovers are cleared again just before the room check, so copies from an earlier export
    // that was cut short don't count against the free space measured next.
    Services::DatabaseCopy::removeLeftovers(m_copyFolder);
    if (!roomOnCard() || !startCopies())
        fail();
}

bool Exporter::roomOnCard() const
{
    // Each file is copied by the packer, a database first by its snapshot
    // too; the packer's archive is at most as large as its copies.
    qint64 copied = 0;
    qint64 snapshots = 0;
    for (const QString& file : m_currentFiles) {
        // Example: a database bound of 50 MB and a 10 MB log give copied 60 MB and snapshots 50
        // MB. The export then needs 120 + 50 + 100 MB of reserve, which is 270 MB.
        const qint64 size = isDatabase(file) ? Services::DatabaseCopy::sizeBound(file) : QFileInfo(file).size();
        copied += size;
        if (isDatabase(file))
            snapshots += size;
    }
    const qint64 needed = 2 * copied + snapshots + Services::DatabaseCopy::kReserve;
    const qint64 available = m_freeSpace(m_copyFolder);
    if (available >= needed)
        return true;
    // needed holds at least kReserve, so a negative value always falls below it. This check only
    // chooses which message to log.
    if (available < 0) {
        qCritical().noquote() << "Export refused: the free space in" << m_copyFolder << "could not be read";
        return false;
    }
    qCritical().noquote() << "Export refused: the card needs" << needed << "bytes free in" << m_copyFolder
                          << "and has" << available;
    return false;
}

bool Exporter::startCopies()
{
    // Copies from an earlier export are discarded first, so m_copies holds only this export's
    // copies, in the order of its databases.
    dropCopies();
    m_copyFailed = false;
    for (const QString& file : m_currentFiles) {
        if (isDatabase(file)) {
            // Every copy is created and connected before any of them starts, so m_pendingCopies
            // holds the full count before a copy can run.
            m_copies.push_back(std::make_unique<Services::DatabaseCopy>());
            Services::DatabaseCopy* copy = m_copies.back().get();
            copy->setFreeSpace(m_freeSpace);
            // The lambda captures the copy so that onCopyFinished knows which one reports.
            connect(copy, &Services::DatabaseCopy::finished, this,
                    [this, copy](bool ok, const QString& details) { onCopyFinished(copy, ok, details); });
        }
    }
    m_pendingCopies = int(m_copies.size());
    // With no database among the files there is nothing to wait for, and packing starts at once.
    if (m_copies.empty()) {
        compress();
        return true;
    }
    auto copy = m_copies.begin();
    for (const QString& file : m_currentFiles) {
        if (!isDatabase(file))
            continue;
        QString why;
        // A refused start returns false to onMountingFinished, whose fail() discards the copies
        // already started through dropCopies().
        if (!(*copy)->start(file, m_copyFolder, m_copyTimeoutMs, &why)) {
            qCritical().noquote() << "Export refused:" << why;
            return false;
        }
        ++copy;
    }
    return true;
}

void Exporter::onCopyFinished(Services::DatabaseCopy* copy, bool ok, const QString& details)
{
    // A run deleted while the copy held its snapshot leaves the file now.
    if (DataBaseResult* results = m_services->databaseResult())
        results->runOwedCheckpoint();
    // A failed copy is discarded, so its copyPath() becomes empty and compress() leaves it out.
    // m_copyFailed then turns the final result into a failure.
    if (!ok) {
        // Everything else is exported all the same: the logs tell what went wrong.
        qCritical().noquote() << "Export without a database:" << details;
        m_copyFailed = true;
        copy->discard();
    }
    // Only the last copy to report, whether it succeeded or not, starts the packing.
    if (--m_pendingCopies == 0)
        compress();
}

void Exporter::compress()
{
    // The packer archives the copies under the databases' own file names.
    QStringList files;
    auto copy = m_copies.begin();
    for (const QString& file : m_currentFiles) {
        // The iterator advances only on a database entry. Example: files {results.db, a.log,
        // events.db} pack copy 0, then a.log, then copy 1.
        const QString packed = isDatabase(file) ? (*copy++)->copyPath() : file;
        if (!packed.isEmpty())
            files << packed;
    }
    // The list is empty when every file was a database whose copy failed, or when there were no
    // files at all; no archive is made then.
    if (files.isEmpty()) {
        fail();
        return;
    }
    // The timestamp runs down to milliseconds, so two exports of the same kind get different
    // names.
    const QString name = QStringLiteral("Export%1_%2").arg(
        m_exportKind, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss-zzz")));
    // A refused archive (one still going on) would never answer; that run
    // unmounts the stick when it ends.
    if (!m_compressor->compressFiles(files, m_mountPoint, name, m_encrypt)) {
        dropCopies();
        emit exportFinished(false);
    }
}

void Exporter::fail()
{
    dropCopies();
    m_mounter.umountUsb();
    emit exportFinished(false);
}

void Exporter::dropCopies()
{
    // A copy may be the one reporting: it goes once its signal is over.
    for (auto& copy : m_copies) {
        // Disconnecting first keeps any later finished() from a dropped copy away from
        // onCopyFinished and its stored pointer.
        copy->disconnect(this);
        copy->discard();
        // release() hands the object to deleteLater, so clear() doesn't destroy a copy while it
        // may still be emitting.
        copy.release()->deleteLater();
    }
    m_copies.clear();
}

void Exporter::onCompressionFinished(KT7ErrorInfo errorInfo, QString outputFilePath)
{
    Q_UNUSED(outputFilePath)
    dropCopies();
    m_mounter.umountUsb();
    // Success needs both the compressor's kNoError and every database copied. A failed copy still
    // lets the other files reach the stick.
    emit exportFinished(errorInfo.number() == kNoError && !m_copyFailed);
}
