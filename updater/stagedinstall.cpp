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

// The whole mode, set-id and sticky bits included.
bool copyMode(const QString& from, const QString& to)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(from).constData(), &status) == 0
           && ::chmod(QFile::encodeName(to).constData(), status.st_mode & 07777) == 0;
}

bool failWith(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

} // namespace

QString StagedInstall::stagingFolder(const QString& targetFolder, const QString& purpose)
{
    return QDir(targetFolder).filePath(QStringLiteral(".kt7staging-") + purpose);
}

bool StagedInstall::moveInto(const QString& staging, const QString& target, bool keepModes, QString* why)
{
    const QFileInfoList entries =
        QDir(staging).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString source = entry.absoluteFilePath();
        const QString destination = QDir(target).filePath(entry.fileName());
        const QFileInfo existing(destination);
        if (entry.isDir() && !entry.isSymLink()) {
            // Folders are merged; a link to a folder is followed, as tar and cp do.
            if (existing.exists() && !existing.isDir())
                return failWith(why, QStringLiteral("%1 is in the way of a folder").arg(destination));
            if (!existing.exists() && !QDir().mkdir(destination))
                return failWith(why, QStringLiteral("%1 cannot be made").arg(destination));
            if (!moveInto(source, destination, keepModes, why))
                return false;
            if ((!keepModes || !existing.exists()) && !copyMode(source, destination))
                return failWith(why, QStringLiteral("the mode of %1 cannot be set").arg(destination));
            continue;
        }
        if (existing.isDir() && !existing.isSymLink())
            return failWith(why, QStringLiteral("the folder %1 is in the way of a file").arg(destination));
        if (!entry.isSymLink()) {
            if (keepModes && existing.exists() && !existing.isSymLink())
                copyMode(destination, source);
            if (!syncPath(source, false))
                return failWith(why, QStringLiteral("%1 cannot be synced").arg(source));
        }
        if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) != 0)
            return failWith(why, QStringLiteral("%1 cannot replace %2: %3")
                                     .arg(source, destination, QString::fromLocal8Bit(std::strerror(errno))));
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
