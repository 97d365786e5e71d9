#include "updater/stagedinstall.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/updatejournal.h"
#include "updater/scriptwords.h"

namespace Updater {

namespace {

bool syncPath(const QString& path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool statusOf(const QString& path, struct stat* status)
{
    return ::stat(QFile::encodeName(path).constData(), status) == 0;
}

QPair<quint64, quint64> identityOf(const struct stat& status)
{
    return qMakePair(quint64(status.st_dev), quint64(status.st_ino));
}

// The given parts of a status set on to: owner, then the mode (set-id and
// sticky bits included, which a change of owner clears), then the times.
bool setStatus(const struct stat& source, const QString& to, int parts)
{
    if (parts == 0)
        return true;
    struct stat target = {};
    const QByteArray path = QFile::encodeName(to);
    if (!statusOf(to, &target))
        return false;
    if ((parts & StagedInstall::Owner) && ::chown(path.constData(), source.st_uid, source.st_gid) != 0)
        return false;
    const mode_t mode = ((parts & StagedInstall::Mode) ? source.st_mode : target.st_mode) & 07777;
    if ((parts & (StagedInstall::Mode | StagedInstall::Owner)) && ::chmod(path.constData(), mode) != 0)
        return false;
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    return !(parts & StagedInstall::Times) || ::utimensat(AT_FDCWD, path.constData(), times, 0) == 0;
}

bool copyStatus(const QString& from, const QString& to, int parts)
{
    struct stat source = {};
    return parts == 0 || (statusOf(from, &source) && setStatus(source, to, parts));
}

// The time of the move, on a link itself.
bool touch(const QString& path)
{
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, AT_SYMLINK_NOFOLLOW) == 0;
}

bool failWith(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

QString errorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Writes the staged file's bytes into the existing file, as cp does, so that
// its other names see them too, with the status parts the copy carries; the
// staged file goes.
bool writeInPlace(const QString& source, const QString& destination, int status, QString* why)
{
    QFile from(source);
    QFile to(destination);
    if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failWith(why, QStringLiteral("%1 cannot be written").arg(destination));
    while (!from.atEnd()) {
        const QByteArray block = from.read(1 << 20);
        if (block.isEmpty() || to.write(block) != block.size())
            return failWith(why, QStringLiteral("%1 cannot be written: %2").arg(destination, to.errorString()));
    }
    if (!to.flush() || ::fsync(to.handle()) != 0)
        return failWith(why, QStringLiteral("%1 cannot be synced").arg(destination));
    to.close();
    if (!copyStatus(source, destination, status))
        return failWith(why, QStringLiteral("the mode and owner of %1 cannot be set").arg(destination));
    return QFile::remove(source) || failWith(why, QStringLiteral("%1 cannot be removed").arg(source));
}

// Where a copied file goes: the file a link names, as cp writes through it.
bool copyDestination(const QFileInfo& existing, QString* destination, QString* why)
{
    *destination = existing.absoluteFilePath();
    if (!existing.isSymLink())
        return true;
    const QString target = existing.canonicalFilePath();
    if (target.isEmpty())
        return failWith(why, QStringLiteral("%1 is a link to nothing").arg(*destination));
    if (!QFileInfo(target).isFile())
        return failWith(why, QStringLiteral("%1 is a link to %2, which is no file").arg(*destination, target));
    *destination = target;
    return true;
}

// One move: what it places and the first entry it refused to replace.
struct Move {
    const StagedInstall::Placement& placement;
    QString refusal;

    void refuse(const QString& text)
    {
        if (refusal.isEmpty())
            refusal = text;
    }
};

bool isLater(const struct timespec& time, const struct timespec& than)
{
    return time.tv_sec > than.tv_sec || (time.tv_sec == than.tv_sec && time.tv_nsec > than.tv_nsec);
}

// Whether the entry at installed stays in place of the staged one; with
// follow, a link there counts by the file it names.
bool staysInPlace(const QString& staged, const QString& installed, bool follow, StagedInstall::Existing existing)
{
    if (existing == StagedInstall::Existing::Replace)
        return false;
    if (existing != StagedInstall::Existing::ReplaceOlder)
        return true;
    struct stat newer = {};
    struct stat older = {};
    const QByteArray installedPath = QFile::encodeName(installed);
    if (::lstat(QFile::encodeName(staged).constData(), &newer) != 0
        || (follow ? ::stat(installedPath.constData(), &older) : ::lstat(installedPath.constData(), &older)) != 0)
        return false;
    return !isLater(newer.st_mtim, older.st_mtim);
}

bool putFile(const QFileInfo& entry, const QString& destinationPath, Move& move, QString* why)
{
    const StagedInstall::Placement& placement = move.placement;
    const QString source = entry.absoluteFilePath();
    QString destination = destinationPath;
    const QFileInfo existing(destinationPath);
    // cp, and tar --overwrite, write into a file there; cp also through a link to one.
    const bool writesOver = !entry.isSymLink() && !placement.newFiles;
    const bool follows = writesOver && placement.style == StagedInstall::Style::Copy;
    if (existing.exists() || existing.isSymLink()) {
        if (follows && !copyDestination(existing, &destination, why))
            return false;
        struct stat there = {};
        if (follows && placement.existing != StagedInstall::Existing::Keep && statusOf(destination, &there)
            && placement.sourceFiles.contains(identityOf(there))) {
            move.refuse(QStringLiteral("%1 is one of the files the copy reads").arg(destination));
            return true;
        }
        if (staysInPlace(source, destination, follows, placement.existing)) {
            if (placement.existing == StagedInstall::Existing::Refuse)
                move.refuse(QStringLiteral("%1 exists and is kept").arg(destination));
            return true;
        }
        if (existing.isDir() && !existing.isSymLink())
            return failWith(why, QStringLiteral("the folder %1 is in the way of a file").arg(destination));
    }
    if (writesOver && (follows ? existing.exists() : existing.isFile() && !existing.isSymLink())) {
        struct stat replaced = {};
        if (!statusOf(destination, &replaced))
            return failWith(why, QStringLiteral("%1 cannot be read: %2").arg(destination, errorText()));
        // What the tool does not carry stays as it was.
        if (!copyStatus(destination, source, (StagedInstall::Mode | StagedInstall::Owner) & ~placement.fileStatus))
            return failWith(why, QStringLiteral("the mode and owner of %1 cannot be kept").arg(destination));
        if (replaced.st_nlink > 1)
            return writeInPlace(source, destination, placement.fileStatus, why);
    }
    if (placement.agesOnly && !touch(source))
        return failWith(why, QStringLiteral("the time of %1 cannot be set: %2").arg(source, errorText()));
    if (!entry.isSymLink() && !syncPath(source, false))
        return failWith(why, QStringLiteral("%1 cannot be synced").arg(source));
    // Across file systems (a link's target elsewhere) the file is not replaced at all.
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) != 0)
        return failWith(why, QStringLiteral("%1 cannot replace %2: %3").arg(source, destination, errorText()));
    if (destination != destinationPath)
        syncPath(QFileInfo(destination).path(), true);
    return true;
}

bool moveEntries(const QString& staging, const QString& target, Move& move, QString* why)
{
    const StagedInstall::Placement& placement = move.placement;
    const bool unpack = placement.style == StagedInstall::Style::Unpack;
    const bool keeping =
        placement.existing == StagedInstall::Existing::Keep || placement.existing == StagedInstall::Existing::Refuse;
    const QFileInfoList entries =
        QDir(staging).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString source = entry.absoluteFilePath();
        const QString destination = QDir(target).filePath(entry.fileName());
        const QFileInfo existing(destination);
        // A link in the way may be replaced: one that holds the update's own
        // files would take them along.
        if (Kt7Util::UpdateJournal::overlaps(destination, Kt7Util::UpdateJournal::ownPaths(), existing.isSymLink()))
            return failWith(why, QStringLiteral("%1 is one of the update's own files").arg(destination));
        if (!entry.isDir() || entry.isSymLink()) {
            if (!putFile(entry, destination, move, why))
                return false;
            continue;
        }
        const bool inTheWay = existing.isSymLink() || (existing.exists() && !existing.isDir());
        if (inTheWay && !unpack)
            return failWith(why, QStringLiteral("%1 is no folder: cp copies no folder over it").arg(destination));
        // tar -k and --skip-old-files would keep a file there and fail below
        // it, but go through a link to a folder and add the archive's files
        // to that folder. Such a folder lies outside what a backup of this
        // one holds: the step fails instead, with nothing written below it.
        if (inTheWay && keeping) {
            move.refuse(QStringLiteral("%1 is in the way of a folder").arg(destination));
            continue;
        }
        // Otherwise tar replaces a link or file in the way of a folder.
        if (inTheWay && !QFile::remove(destination))
            return failWith(why, QStringLiteral("%1 cannot be replaced by a folder").arg(destination));
        const bool made = !QFileInfo::exists(destination);
        if (made && !QDir().mkdir(destination))
            return failWith(why, QStringLiteral("%1 cannot be made").arg(destination));
        // Taken before the entries go: moving them out changes its times.
        struct stat staged = {};
        if (!statusOf(source, &staged))
            return failWith(why, QStringLiteral("%1 cannot be read: %2").arg(source, errorText()));
        if (!moveEntries(source, destination, move, why))
            return false;
        // Set last: placing the folder's entries changed its times.
        const int status =
            made ? StagedInstall::AllStatus & ~(placement.agesOnly ? StagedInstall::Times : 0) : placement.folderStatus;
        if (!setStatus(staged, destination, status))
            return failWith(why, QStringLiteral("the mode of %1 cannot be set").arg(destination));
    }
    syncPath(target, true);
    return true;
}

// The status parts cp's --preserve and --no-preserve name ("mode,timestamps");
// cp takes any abbreviation, and each name has a first letter of its own.
int statusNamed(const QString& list)
{
    int status = 0;
    for (const QString& name : list.split(QLatin1Char(','))) {
        if (name.isEmpty())
            continue;
        if (QLatin1String("mode").startsWith(name))
            status |= StagedInstall::Mode;
        else if (QLatin1String("ownership").startsWith(name))
            status |= StagedInstall::Owner;
        else if (QLatin1String("timestamps").startsWith(name))
            status |= StagedInstall::Times;
        else if (QLatin1String("all").startsWith(name))
            status |= StagedInstall::AllStatus;
    }
    return status;
}

// The identities of the file at path (a link followed) and of the files below it.
void addFiles(const QString& path, QVector<QPair<quint64, quint64>>* files)
{
    struct stat status = {};
    if (!statusOf(path, &status))
        return;
    if (S_ISREG(status.st_mode))
        files->append(identityOf(status));
    if (!S_ISDIR(status.st_mode))
        return;
    QDirIterator entries(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        if (::lstat(QFile::encodeName(entries.next()).constData(), &status) == 0 && S_ISREG(status.st_mode))
            files->append(identityOf(status));
    }
}

void addPlaces(const QString& staging, const QString& target, const StagedInstall::Placement& placement,
               QStringList* places)
{
    const QFileInfoList entries =
        QDir(staging).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString place = QDir(target).filePath(entry.fileName());
        const QFileInfo existing(place);
        const bool folder = entry.isDir() && !entry.isSymLink();
        // cp writes a file through a link to a file (see putFile).
        const bool follows = !folder && !entry.isSymLink() && !placement.newFiles
                             && placement.style == StagedInstall::Style::Copy;
        const QString named = follows && existing.isSymLink() ? existing.canonicalFilePath() : QString();
        if (!named.isEmpty() && QFileInfo(named).isFile())
            *places << QFileInfo(named).path() << named;
        else
            *places << place;
        if (folder && existing.isDir() && !existing.isSymLink())
            addPlaces(entry.absoluteFilePath(), place, placement, places);
    }
}

} // namespace

QString StagedInstall::stagingFolder(const QString& targetFolder, const QString& purpose)
{
    return Kt7Util::UpdateJournal::stagingPath(targetFolder, purpose);
}

StagedInstall::Placement StagedInstall::copyPlacement(const QStringList& words, const QString& folder)
{
    const QLatin1String preserve("--preserve=");
    const QLatin1String noPreserve("--no-preserve=");
    bool noClobber = false;
    bool update = false;
    bool removeFirst = false;
    int preserved = 0;
    for (const QString& option : ScriptWords::options(words)) {
        if (option == QLatin1String("-n") || option == QLatin1String("--no-clobber"))
            noClobber = true;
        else if (option == QLatin1String("-u") || option == QLatin1String("--update"))
            update = true;
        else if (option == QLatin1String("--remove-destination"))
            removeFirst = true;
        else if (option == QLatin1String("-p") || option == QLatin1String("-a") || option == QLatin1String("--archive")
                 || option == QLatin1String("--preserve"))
            preserved |= AllStatus;
        else if (option.startsWith(preserve))
            preserved |= statusNamed(option.mid(preserve.size()));
        else if (option.startsWith(noPreserve))
            preserved &= ~statusNamed(option.mid(noPreserve.size()));
    }
    Placement placement;
    placement.style = Style::Copy;
    placement.existing = noClobber ? Existing::Keep : update ? Existing::ReplaceOlder : Existing::Replace;
    placement.fileStatus = preserved;
    placement.folderStatus = preserved;
    placement.newFiles = removeFirst;
    placement.agesOnly = placement.existing == Existing::ReplaceOlder && !(preserved & Times);
    const QStringList names = ScriptWords::names(words);
    for (int i = 0; i + 1 < names.size(); ++i) {
        if (!folder.isEmpty() || QDir::isAbsolutePath(names.at(i)))
            addFiles(QDir(folder).absoluteFilePath(names.at(i)), &placement.sourceFiles);
    }
    return placement;
}

StagedInstall::Placement StagedInstall::unpackPlacement(const QStringList& words)
{
    Placement placement;
    placement.style = Style::Unpack;
    placement.folderStatus = AllStatus;
    placement.newFiles = true;
    bool noOwners = false;
    // tar refuses two of -k, --skip-old-files and --no-overwrite-dir together.
    for (const QString& option : ScriptWords::options(words)) {
        if (option == QLatin1String("-k") || option == QLatin1String("--keep-old-files")) {
            placement.existing = Existing::Refuse;
            placement.folderStatus = 0;
        } else if (option == QLatin1String("--skip-old-files")) {
            placement.existing = Existing::Keep;
            placement.folderStatus = 0;
        } else if (option == QLatin1String("--no-overwrite-dir")) {
            // It keeps a folder's mode and owner, not its times.
            placement.folderStatus = Times;
        } else if (option == QLatin1String("--overwrite")) {
            placement.newFiles = false;
            placement.fileStatus = AllStatus;
        } else if (option == QLatin1String("--no-same-owner")) {
            noOwners = true;
        }
    }
    // New files are the extracting user's; a file written over and a folder
    // that was there keep their owner.
    if (noOwners) {
        placement.fileStatus &= ~Owner;
        placement.folderStatus &= ~Owner;
    }
    return placement;
}

QString StagedInstall::agesOption()
{
    return QStringLiteral("--preserve=timestamps");
}

bool StagedInstall::moveInto(const QString& staging, const QString& target, const Placement& placement, QString* why)
{
    Move move{placement, QString()};
    return moveEntries(staging, target, move, why) && (move.refusal.isEmpty() || failWith(why, move.refusal));
}

QStringList StagedInstall::places(const QString& staging, const QString& target, const Placement& placement)
{
    QStringList places{QFileInfo(target).canonicalFilePath()};
    addPlaces(staging, places.first(), placement, &places);
    return places;
}

bool StagedInstall::remove(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return (!info.exists() && !info.isSymLink()) || QFile::remove(path);
}

} // namespace Updater
