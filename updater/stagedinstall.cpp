#include "updater/stagedinstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/updatejournal.h"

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

// Owner, then the whole mode (set-id and sticky bits included, which a change
// of owner clears).
bool copyStatus(const QString& from, const QString& to)
{
    struct stat status = {};
    const QByteArray target = QFile::encodeName(to);
    return statusOf(from, &status) && ::chown(target.constData(), status.st_uid, status.st_gid) == 0
           && ::chmod(target.constData(), status.st_mode & 07777) == 0;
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
// its other names see them too; the staged file goes.
bool writeInPlace(const QString& source, const QString& destination, QString* why)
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

bool putFile(const QFileInfo& entry, const QString& destinationPath, StagedInstall::Style style, QString* why)
{
    const QString source = entry.absoluteFilePath();
    QString destination = destinationPath;
    const QFileInfo existing(destinationPath);
    if (style == StagedInstall::Style::Copy && !entry.isSymLink() && (existing.exists() || existing.isSymLink())) {
        if (!copyDestination(existing, &destination, why))
            return false;
        struct stat replaced = {};
        if (!statusOf(destination, &replaced))
            return failWith(why, QStringLiteral("%1 cannot be read: %2").arg(destination, errorText()));
        if (!copyStatus(destination, source))
            return failWith(why, QStringLiteral("the mode and owner of %1 cannot be kept").arg(destination));
        if (replaced.st_nlink > 1)
            return writeInPlace(source, destination, why);
    }
    if (!entry.isSymLink() && !syncPath(source, false))
        return failWith(why, QStringLiteral("%1 cannot be synced").arg(source));
    // Across file systems (a link's target elsewhere) the file is not replaced at all.
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) != 0)
        return failWith(why, QStringLiteral("%1 cannot replace %2: %3").arg(source, destination, errorText()));
    if (destination != destinationPath)
        syncPath(QFileInfo(destination).path(), true);
    return true;
}

} // namespace

QString StagedInstall::stagingFolder(const QString& targetFolder, const QString& purpose)
{
    return Kt7Util::UpdateJournal::stagingPath(targetFolder, purpose);
}

bool StagedInstall::moveInto(const QString& staging, const QString& target, Style style, QString* why)
{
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
        if (entry.isDir() && !entry.isSymLink()) {
            // tar replaces a link in the way of a folder; cp follows it.
            if (style == Style::Unpack && existing.isSymLink() && !QFile::remove(destination))
                return failWith(why, QStringLiteral("the link %1 cannot be replaced").arg(destination));
            const bool made = !QFileInfo::exists(destination);
            if (!made && !QFileInfo(destination).isDir())
                return failWith(why, QStringLiteral("%1 is in the way of a folder").arg(destination));
            if (made && !QDir().mkdir(destination))
                return failWith(why, QStringLiteral("%1 cannot be made").arg(destination));
            if (!moveInto(source, destination, style, why))
                return false;
            if ((style == Style::Unpack || made) && !copyStatus(source, destination))
                return failWith(why, QStringLiteral("the mode of %1 cannot be set").arg(destination));
            continue;
        }
        if (existing.isDir() && !existing.isSymLink())
            return failWith(why, QStringLiteral("the folder %1 is in the way of a file").arg(destination));
        if (!putFile(entry, destination, style, why))
            return false;
    }
    syncPath(target, true);
    return true;
}

bool StagedInstall::remove(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return (!info.exists() && !info.isSymLink()) || QFile::remove(path);
}

} // namespace Updater
