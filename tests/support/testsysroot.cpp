/*
 * Walks a folder recursively, hidden and system entries included, into maps keyed by relative
 * path, describing each entry by its content, its mode and owner, or its modification time.
 * Comparing two maps taken before and after a step shows what changed. TestSysroot points
 * KT7_SYSROOT at its own temporary folder while it lives and on destruction puts back the earlier
 * value or unsets the variable. setImmutable toggles the file system's immutable attribute through
 * the flags ioctls.
 */
#include "tests/support/testsysroot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "tests/support/inifiletext.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KT7Test {

namespace {

// Every entry below the folder, links not followed, with its path relative to the folder.
template <typename Describe>
auto describeTree(const QString& folder, Describe describe)
{
    QMap<QString, decltype(describe(QFileInfo()))> entries;
    const QDir root(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // QMap keeps its keys sorted, so two walks of equal trees compare equal whatever order the
        // iterator returned them in.
        entries.insert(root.relativeFilePath(it.filePath()), describe(it.fileInfo()));
    }
    return entries;
}

} // namespace

bool setImmutable(const QString& path, bool immutable)
{
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first so that only the immutable bit changes; when reading fails,
    // setting is skipped and the descriptor is still closed.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

QMap<QString, QByteArray> folderTree(const QString& folder)
{
    return describeTree(folder, [](const QFileInfo& info) {
        // A link, even one to a folder, goes to readTextFile rather than being marked "<dir>".
        return info.isDir() && !info.isSymLink() ? QByteArray("<dir>") : readTextFile(info.filePath());
    });
}

QMap<QString, QString> folderModes(const QString& folder)
{
    return describeTree(folder, [](const QFileInfo& info) {
        if (info.isSymLink())
            return QStringLiteral("-> ") + info.symLinkTarget();
        // An entry removed between the listing and this call is reported as "<gone>" rather than
        // failing the walk.
        struct stat status = {};
        if (::lstat(QFile::encodeName(info.filePath()).constData(), &status) != 0)
            return QStringLiteral("<gone>");
        // The mask keeps the permission, set-id and sticky bits and drops the type: 0755 gives
        // "755", 04755 gives "4755"; at least three octal digits are printed.
        return QStringLiteral("%1 %2:%3")
            .arg(status.st_mode & 07777, 3, 8, QLatin1Char('0'))
            .arg(status.st_uid)
            .arg(status.st_gid);
    });
}

QMap<QString, qint64> folderTimes(const QString& folder)
{
    return describeTree(folder, [](const QFileInfo& info) {
        struct stat status = {};
        if (::lstat(QFile::encodeName(info.filePath()).constData(), &status) != 0)
            return qint64(-1);
        // For 2 s and 5 ns the result is 2000000005; an entry that could not be read gives -1.
        return qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    });
}

TestSysroot::TestSysroot()
    : m_previous(qgetenv("KT7_SYSROOT"))
    , m_hadPrevious(qEnvironmentVariableIsSet("KT7_SYSROOT"))
{
    // If the temporary folder failed, the variable keeps its earlier value, which the destructor
    // then sets again unchanged.
    if (m_dir.isValid())
        qputenv("KT7_SYSROOT", QFile::encodeName(m_dir.path()));
}

TestSysroot::~TestSysroot()
{
    if (m_hadPrevious)
        qputenv("KT7_SYSROOT", m_previous);
    else
        qunsetenv("KT7_SYSROOT");
}

bool TestSysroot::isValid() const
{
    return m_dir.isValid();
}

QString TestSysroot::root() const
{
    return m_dir.path();
}

QString TestSysroot::path(const QString& systemPath) const
{
    // cleanPath folds the doubled slash of an absolute system path: "/opt/Device/x.ini" lands at
    // root + "/opt/Device/x.ini".
    return QDir::cleanPath(m_dir.path() + QLatin1Char('/') + systemPath);
}

bool TestSysroot::writeFile(const QString& systemPath, const QByteArray& content) const
{
    return writeTextFile(path(systemPath), content);
}

QByteArray TestSysroot::readFile(const QString& systemPath) const
{
    return readTextFile(path(systemPath));
}

bool TestSysroot::exists(const QString& systemPath) const
{
    return QFileInfo::exists(path(systemPath));
}

bool TestSysroot::mkpath(const QString& systemPath) const
{
    return QDir().mkpath(path(systemPath));
}

QMap<QString, QByteArray> TestSysroot::tree() const
{
    return folderTree(m_dir.path());
}

QMap<QString, QByteArray> TestSysroot::treeBesideIdleLock() const
{
    QMap<QString, QByteArray> entries = tree();
    const QString lock = QStringLiteral("opt/Device/tmp/updateInProgress.lock");
    // The non-empty default keeps a missing lock from being removed; only an empty lock file is
    // taken out of the map.
    if (entries.value(lock, QByteArrayLiteral("absent")).isEmpty())
        entries.remove(lock);
    return entries;
}

} // namespace KT7Test
