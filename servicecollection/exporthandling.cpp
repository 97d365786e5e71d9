/*
 * Handles the instrument's USB work through external tools and files. blkid, mount and umount find
 * and mount the stick, and saveFile writes CSV exports to it. Raw data go into one archive made by
 * a RawDataArchive, with the live result database replaced by a snapshot copy in the card folder.
 * Room on the stick, and on the card for the copy, is checked before the archive starts. Every
 * refusal both emits exportFinished(false, error) and returns false. Update work goes to m_update
 * with the size limit and key path from the system settings, and an earlier update's journal and
 * result file are read through isUpdatePerformed and updateResult.
 */
#include "servicecollection/exporthandling.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "common/kt7settings.h"
#include "common/plainfilename.h"
#include "common/savefilecommit.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "common/settingsfilepath.h"
#include "common/systemcommand.h"
#include "common/systempath.h"
#include "common/updatejournal.h"
#include "common/updateresultfile.h"
#include "datahandling/database/databaseeventlog.h"
#include "datahandling/database/databaseresult.h"
#include "hardware/blockdevicelisting.h"
#include "servicecollection/updaterows.h"

namespace {

// This is the longest wait, 30 s, for blkid, mount and umount; setToolTimeout changes it.
constexpr int kToolTimeoutMs = 30000;
const char kMountTable[] = "/proc/mounts";
const char kPackageFolder[] = "/tmp";
const char kUpdateResultFile[] = "/opt/Device/tmp/updateResult.cfg";
const char kRawDataName[] = "ExportRawDataAndLogs";

// Room on the stick, in bytes: a database of up to this size needs more
// than the minimum free; a bigger one needs its own size.
constexpr qint64 kDatabaseSizeLimit = 100000000;
constexpr qint64 kMinimumFreeSpace = 110000000;

// Every character is checked. A single quote, a double quote or any character of the control
// category is enough for true, and an empty text gives false.
bool hasQuoteOrControl(const QString& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

// The stick is mounted at one fixed folder resolved through SystemPath, and sticks are looked for
// among devices under /dev/sd. m_update works in the install folder name under the resolved /tmp.
ExportHandling::ExportHandling(QObject* parent)
    : QObject(parent)
    , m_devicePrefix(QStringLiteral("/dev/sd"))
    , m_mountPoint(Kt7Util::SystemPath::resolve(QStringLiteral("/media/usb")))
    , m_updateFolderName(QStringLiteral("install"))
    , m_update(Kt7Util::SystemPath::resolve(QLatin1String(kPackageFolder)), m_updateFolderName)
    , m_freeSpace(Services::DatabaseCopy::systemFreeSpace())
    , m_toolTimeoutMs(kToolTimeoutMs)
    , m_copyTimeoutMs(Services::RawDataArchive::Job().copyTimeoutMs)
{
    // KT7ErrorInfo is sent by signal, so Qt's meta-type system must know it for queued
    // connections.
    qRegisterMetaType<KT7ErrorInfo>("KT7ErrorInfo");
    connect(&m_archive, &Services::RawDataArchive::finished, this, &ExportHandling::onExportToUSBFinished);
    // A run deleted while the copy held its snapshot leaves the file now.
    connect(&m_archive, &Services::RawDataArchive::copyEnded, this, [this]() {
        if (m_services && m_services->databaseResult())
            m_services->databaseResult()->runOwedCheckpoint();
    });
}

ExportHandling::~ExportHandling() = default;

bool ExportHandling::init(ServiceCollectionBase* services)
{
    // init() always returns true. When services and settings are present, copies left on the card
    // by an export that was cut short are removed first.
    m_services = services;
    // A copy of the database that a power cut or a kill left on the card
    // would take its room for good.
    if (m_services && m_services->settings())
        Services::DatabaseCopy::removeLeftovers(copyFolder());
    return true;
}

void ExportHandling::setCopyTimeout(int milliseconds)
{
    m_copyTimeoutMs = milliseconds;
}

void ExportHandling::setToolTimeout(int milliseconds)
{
    m_toolTimeoutMs = milliseconds;
}

void ExportHandling::setUnpackTimeout(int milliseconds)
{
    m_update.setUnpackTimeout(milliseconds);
}

int ExportHandling::unpackTimeout() const
{
    return m_update.unpackTimeout();
}

void ExportHandling::setFreeSpace(FreeSpace freeSpace)
{
    m_freeSpace = std::move(freeSpace);
}

QString ExportHandling::mountPoint() const
{
    return m_mountPoint;
}

// ---------------------------------------------------------------- stick

int ExportHandling::usbRecognized(QStringList& devices)
{
    // A failed or timed-out blkid is treated the same as finding no stick.
    const auto blkid = Kt7Util::SystemCommand::run(QStringLiteral("blkid"), {}, m_toolTimeoutMs);
    const QStringList sticks =
        blkid.ok ? Hardware::BlockDeviceListing::sticks(blkid.output, m_devicePrefix) : QStringList();
    // The result is -1 for no stick, with devices left untouched. It is 1 for more than one stick,
    // with devices cleared, and 0 with the single stick appended.
    if (sticks.isEmpty())
        return -1;
    devices.clear();
    if (sticks.size() > 1)
        return 1;
    devices << sticks.first();
    return 0;
}

bool ExportHandling::mountUsb(const QString& device)
{
    // Anything but a device path would be read by mount as an option.
    if (!device.startsWith(QLatin1Char('/')))
        return false;
    // A missing mount folder is created. mkdir makes only the last level, so its parent must
    // already exist.
    if (!QFileInfo(m_mountPoint).isDir() && !QDir().mkdir(m_mountPoint))
        return false;
    const auto mount = Kt7Util::SystemCommand::run(QStringLiteral("mount"), {device, m_mountPoint}, m_toolTimeoutMs);
    if (!mount.ok)
        qCritical().noquote() << "Mounting" << device << "on" << m_mountPoint << "failed:" << mount.errorText
                              << mount.output;
    // mount's exit status alone isn't enough: the mount table must also list the folder.
    return mount.ok && isMountUsbActive(m_mountPoint);
}

void ExportHandling::umountUsb()
{
    // A failure here is only logged, and callers get no result.
    const auto umount = Kt7Util::SystemCommand::run(QStringLiteral("umount"), {m_mountPoint}, m_toolTimeoutMs);
    if (!umount.ok)
        qCritical().noquote() << "Unmounting" << m_mountPoint << "failed:" << umount.errorText << umount.output;
}

bool ExportHandling::isUsbConnected(QString& device)
{
    if (!device.startsWith(QLatin1Char('/')))
        return false;
    const auto blkid = Kt7Util::SystemCommand::run(QStringLiteral("blkid"), {device}, m_toolTimeoutMs);
    // blkid is asked about this one device, and its listing must contain that exact path.
    return blkid.ok && Hardware::BlockDeviceListing::blkidDevices(blkid.output).contains(device);
}

bool ExportHandling::isUsbConnected()
{
    return isMountUsbActive(m_mountPoint);
}

// Cleaned paths are compared, so a trailing slash doesn't matter. An empty mount point or an
// unreadable table counts as not mounted.
bool ExportHandling::isMountUsbActive(const QString& mountPoint)
{
    QFile table(Kt7Util::SystemPath::resolve(QLatin1String(kMountTable)));
    if (mountPoint.isEmpty() || !table.open(QIODevice::ReadOnly))
        return false;
    const QString wanted = QDir::cleanPath(mountPoint);
    for (const QString& folder : Hardware::BlockDeviceListing::mountTableFolders(table.readAll())) {
        if (QDir::cleanPath(folder) == wanted)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- CSV files

QString ExportHandling::exportResultPath(const QString& name)
{
    return exportDefaultCsvPath(QStringLiteral("export"), name);
}

QString ExportHandling::exportEventLogPath(const QString& name)
{
    return exportDefaultCsvPath(QStringLiteral("eventlog"), name);
}

// Example: at 14:05:09 with name Run1 and kind export, the file is
// yyyy-MM-dd_14-05-09_Run1_export.csv. The colons and the space of the timestamp become dashes and
// an underscore.
QString ExportHandling::exportDefaultCsvPath(const QString& kind, const QString& name)
{
    QString fileName = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    fileName.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char(' '), QLatin1Char('_'));
    fileName += QLatin1Char('_') + name + QLatin1Char('_') + kind + QStringLiteral(".csv");
    // An empty return tells the caller there is no file, and saveFile refuses an empty path.
    if (!Kt7Util::PlainFileName::isValid(fileName)) {
        qCritical().noquote() << "No export file for the name" << name << ": not a plain file name";
        return QString();
    }
    return QDir(m_mountPoint).absoluteFilePath(fileName);
}

bool ExportHandling::saveFile(const QString& text, const QString& path)
{
    // Only files on the stick: with it unmounted the folder is the
    // instrument's own disk.
    if (path.isEmpty() || QFileInfo(path).absolutePath() != QDir::cleanPath(m_mountPoint) || !isUsbConnected())
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCritical().noquote() << file.errorString();
        return false;
    }
    // A nearly full stick takes part of a write without an error: only the
    // count tells, and a short file must not replace anything.
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        qCritical().noquote() << "Writing" << path << "failed:" << file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!Kt7Util::SaveFileCommit::commit(file)) {
        qCritical().noquote() << "Writing" << path << "failed:" << file.errorString();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- raw data

bool ExportHandling::exportRawData()
{
    // The archive gets the result database file together with the whole log folder and event-log
    // folder. Encryption follows the device setting.
    if (!m_services || !m_services->settings())
        return refuseExport(exportError(QStringLiteral("no settings")));
    const KT7Settings* settings = m_services->settings();
    const DataBaseResult* results = m_services->databaseResult();
    const DatabaseEventLog* eventLog = m_services->databaseEventLog();
    if (!results || !eventLog)
        return refuseExport(exportError(QStringLiteral("no result database or event log")));
    // The files open, not the configured ones: a refused path names files never used.
    return exportToUsb({results->filePath(), settings->settingsSystem()->logDir(), eventLog->folder()},
                       QLatin1String(kRawDataName), settings->settingsDevice()->getEncryptionActive());
}

bool ExportHandling::exportToUsb(const QStringList& paths, const QString& name, bool encrypt)
{
    // The checks need no tool until the mount check. Each refusal goes through refuseExport, so
    // listeners hear of it as well.
    if (!m_services || !m_services->settings() || !m_services->databaseResult())
        return refuseExport(exportError(QStringLiteral("no settings or result database")));
    if (!Kt7Util::PlainFileName::isValid(name))
        return refuseExport(exportError(QStringLiteral("archive name refused: %1").arg(name)));
    if (!isUsbConnected())
        return refuseExport(exportError(QStringLiteral("USB stick not mounted")));
    const KT7Settings* settings = m_services->settings();
    const QString database = m_services->databaseResult()->filePath();
    const QString certificate = encrypt ? settings->settingsSystem()->sslCertificateFilePath() : QString();
    // Encryption needs the recipient certificate file on disk. Without encryption certificatePath
    // stays empty.
    if (encrypt && !QFileInfo(certificate).isFile())
        return refuseExport(exportError(QStringLiteral("no recipient certificate")));

    // Room on the stick is judged by the live database's file size alone.
    const qint64 size = QFileInfo(database).size();
    const qint64 available = m_freeSpace(m_mountPoint);
    // A failed query says nothing about room: the stick went or cannot be read.
    if (available < 0)
        return refuseExport(exportError(QStringLiteral("USB stick removed or not readable")));
    // Example: a 60 MB database needs more than 110 MB free, and a 300 MB one needs at least 300
    // MB.
    const bool room = (size > kDatabaseSizeLimit && available >= size)
                      || (size < kDatabaseSizeLimit && available > kMinimumFreeSpace);
    if (!room) {
        KT7ErrorInfo error;
        // The message carries the database size and the available bytes as texts.
        m_messages.error(&error, ServiceCollectionErrorMessageTable::NotEnoughSpaceOnUsb, QString::number(size),
                         QString::number(available));
        return refuseExport(error);
    }

    Services::RawDataArchive::Job job;
    job.paths = paths;
    job.certificatePath = certificate;
    // Example: name ExportRawDataAndLogs gives <mount
    // point>/ExportRawDataAndLogs<timestamp>.tar.gz, or .enc when encrypting. The name and the
    // timestamp are joined without a separator.
    job.archivePath = m_mountPoint + QLatin1Char('/') + name
                      + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss-zzz"))
                      + (encrypt ? QStringLiteral(".enc") : QStringLiteral(".tar.gz"));
    // Only with the result database among the paths does the job get a database, a work folder, a
    // copy timeout and the free-space query.
    if (paths.contains(database)) {
        // The live file is never archived: a copy of it is.
        job.workFolder = copyFolder();
        if (job.workFolder.isEmpty())
            return refuseExport(exportError(QStringLiteral("no usable folder for a copy of the database")));
        // roomForCopy already emits its own refusal, so only its false is passed on.
        if (!roomForCopy(database, job.workFolder))
            return false;
        job.database = database;
        job.copyTimeoutMs = m_copyTimeoutMs;
        job.freeSpace = m_freeSpace;
    }
    QString why;
    // A job that cannot begin is refused with the archive's reason. An accepted job reports later
    // through finished, which onExportToUSBFinished forwards.
    if (!m_archive.start(job, &why))
        return refuseExport(exportError(why));
    qDebug().noquote() << "Export to" << job.archivePath << "started";
    return true;
}

bool ExportHandling::roomForCopy(const QString& database, const QString& folder)
{
    // Example: a database bound of 40 MB needs 140 MB free in the folder, which is the bound plus
    // kReserve.
    const qint64 needed = Services::DatabaseCopy::sizeBound(database) + Services::DatabaseCopy::kReserve;
    const qint64 available = m_freeSpace(folder);
    if (available >= needed)
        return true;
    // A negative value means the card's free space could not be read, and that is reported apart
    // from a lack of room.
    if (available < 0)
        return refuseExport(exportError(QStringLiteral("SD card not readable")));
    KT7ErrorInfo error;
    m_messages.error(&error, ServiceCollectionErrorMessageTable::NotEnoughSpaceOnSdCard, QString::number(needed),
                     QString::number(available));
    return refuseExport(error);
}

// This dereferences m_services and its settings, so callers check both first. An empty return
// means the folder isn't absolute, isn't an existing folder, or holds a quote or control
// character.
QString ExportHandling::copyFolder() const
{
    const QString folder = m_services->settings()->settingsFilePath()->sdcardFolderName();
    if (!QDir::isAbsolutePath(folder) || hasQuoteOrControl(folder) || !QFileInfo(folder).isDir()) {
        qCritical().noquote() << "Folder" << folder << "refused for a copy of the result database";
        return QString();
    }
    return folder;
}

// Ends the archive job under way and passes why to it.
void ExportHandling::terminateProcess(const QString& why)
{
    m_archive.terminate(why);
}

// Always returns false, so callers can return its result directly.
bool ExportHandling::refuseExport(const KT7ErrorInfo& error)
{
    emit exportFinished(false, error);
    return false;
}

KT7ErrorInfo ExportHandling::exportError(const QString& details) const
{
    KT7ErrorInfo error;
    m_messages.error(&error, ServiceCollectionErrorMessageTable::ExportToUsbFailed, details);
    return error;
}

// On failure the details become part of an ExportToUsbFailed error; on success a default
// KT7ErrorInfo is sent.
void ExportHandling::onExportToUSBFinished(bool ok, const QString& details)
{
    qCritical().noquote() << __FILE__ << __LINE__ << Q_FUNC_INFO << "ExportProcess:" << (ok ? "true" : "false")
                          << details;
    emit exportFinished(ok, ok ? KT7ErrorInfo() : exportError(details));
}

// ---------------------------------------------------------------- updates

bool ExportHandling::importUpdateFromUsb(const std::function<bool()>& goOn, QString* why)
{
    // updateSettings both fetches the system settings and sets m_update's size limit, so each
    // import runs under the limit currently configured.
    const SettingsSystem* system = updateSettings(why);
    return system
           && m_update.importFrom(m_mountPoint + QLatin1Char('/') + m_updateFolderName, system->updatePublicKeyPath(),
                                  goOn, why);
}

const SettingsSystem* ExportHandling::updateSettings(QString* why)
{
    const SettingsSystem* system =
        m_services && m_services->settings() ? m_services->settings()->settingsSystem() : nullptr;
    if (!system) {
        const QString reason = QStringLiteral("No settings for the signature check.");
        qCritical().noquote() << __FILE__ << __LINE__ << Q_FUNC_INFO << reason;
        if (why)
            *why = reason;
        return nullptr;
    }
    // Example: 200 MiB becomes 209715200 bytes. The cast to qint64 comes before the
    // multiplications, so large limits don't overflow int.
    m_update.setSizeLimit(qint64(system->updatePackageLimitMiB()) * 1024 * 1024);
    return system;
}

bool ExportHandling::clearUpdateDirectory()
{
    return m_update.clear();
}

bool ExportHandling::removeDir(const QString& path)
{
    return Services::UpdateImport::removeDir(path);
}

bool ExportHandling::prepareUpdate(QString& version, QString* why, const std::atomic<bool>* stop)
{
    const SettingsSystem* system = updateSettings(why);
    return system && m_update.prepare(system->updatePublicKeyPath(), version, why, stop);
}

bool ExportHandling::unpackFile(const QString& archive, const QString& folder)
{
    return m_update.unpack(archive, folder);
}

bool ExportHandling::createChecksum(const QString& file, const QString& output, const QString& folder)
{
    return Services::UpdateImport::createChecksum(file, output, folder);
}

bool ExportHandling::compareFiles(const QString& first, const QString& second)
{
    return Services::UpdateImport::compareFiles(first, second);
}

bool ExportHandling::ReadUpdateFirstRow(const QString& path, QString& version)
{
    return Services::UpdateRows::readFirstRow(path, version);
}

bool ExportHandling::ReadUpdateSecondRow(const QString& path, int& code)
{
    return Services::UpdateRows::readSecondRow(path, code);
}

bool ExportHandling::executeUpdate(const QString& language, const QString& resultFile)
{
    return m_update.execute(language, Kt7Util::SystemPath::resolve(resultFile));
}

QString ExportHandling::resultFilePath() const
{
    return Kt7Util::SystemPath::resolve(QLatin1String(kUpdateResultFile));
}

// Recovery runs first, and its message, empty when nothing blocks, is kept in m_updateBlocked. The
// return value only says whether a result file still waits to be reported.
bool ExportHandling::isUpdatePerformed()
{
    // An update cut short by a power cut is rolled back and reported as a failed one.
    m_updateBlocked = recoverUpdate();
    return Kt7Util::UpdateResultFile::awaitsReport(resultFilePath());
}

// No record and a completed rollback both give an empty message. A failed rollback falls out of
// the switch to the message at the end, and an unreachable record gets its own message.
QString ExportHandling::recoverUpdate()
{
    QString why;
    switch (Kt7Util::UpdateJournal::recover(&why)) {
    case Kt7Util::UpdateJournal::Recovery::Nothing:
    case Kt7Util::UpdateJournal::Recovery::RolledBack:
        return QString();
    case Kt7Util::UpdateJournal::Recovery::Failed:
        break;
    case Kt7Util::UpdateJournal::Recovery::Unreachable:
        return QStringLiteral("The record of an earlier update cannot be reached (%1). No update can run; call service.").arg(why);
    }
    return QStringLiteral("An earlier update could not be rolled back (%1). No update can run; call service.").arg(why);
}

// Returns -1 unless the file was read and both rows parse. report sees the same code and reason
// before settle() is called with what was taken.
int ExportHandling::updateResult(QString& version, const std::function<void(int code, const QString& why)>& report)
{
    using Kt7Util::UpdateResultFile;
    const QString path = resultFilePath();
    const UpdateResultFile::Taken taken = UpdateResultFile::take(path);
    int code = -1;
    if (taken.kind == UpdateResultFile::Taken::Kind::Read) {
        // value() gives an empty string for a missing line, so a one-line file fails the
        // second-row check instead of going out of range.
        const QStringList lines = QString::fromUtf8(taken.content).split(QLatin1Char('\n'));
        const bool read = Services::UpdateRows::firstRowVersion(lines.value(0), version)
                          && Services::UpdateRows::secondRowCode(lines.value(1), code);
        // A partial parse may have changed code, so it is set back to -1; version may keep what
        // the first row gave.
        if (!read)
            code = -1;
    }
    if (!taken.why.isEmpty())
        qCritical().noquote() << "Update result:" << taken.why;
    if (report)
        report(code, taken.why);
    UpdateResultFile::settle(path, taken);
    return code;
}
