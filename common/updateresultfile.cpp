#include "common/updateresultfile.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/savefilecommit.h"

namespace Kt7Util {

namespace {

// The file is written only in its own place: QSaveFile would write through a
// link, and a folder there would hold back this and every later outcome.
bool clearPlace(const QString& path)
{
    const QFileInfo existing(path);
    if (existing.isSymLink())
        return QFile::remove(path);
    if (!existing.isDir())
        return true;
    qCritical().noquote() << "Updater: a folder stands in the place of the result file" << path << "and is removed";
    return QDir(path).removeRecursively();
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString errorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The name a start takes the result file aside to before it reads it; what
// stands there was taken by a start that ended before reporting it.
QString takenPath(const QString& path)
{
    return path + QLatin1String(".taken");
}

// Names the file at the result path that a start reported and could not
// remove or take aside.
QString reportedMarkPath(const QString& path)
{
    return path + QLatin1String(".reported");
}

bool statOf(const QString& path, struct stat* info)
{
    return !path.isEmpty() && ::lstat(native(path).constData(), info) == 0;
}

QByteArray identityOf(const struct stat& info)
{
    return QByteArray::number(qulonglong(info.st_dev)) + ' ' + QByteArray::number(qulonglong(info.st_ino)) + ' '
           + QByteArray::number(qlonglong(info.st_size)) + ' ' + QByteArray::number(qlonglong(info.st_mtim.tv_sec))
           + ' ' + QByteArray::number(qlonglong(info.st_mtim.tv_nsec)) + '\n';
}

QString kindOf(const struct stat& info)
{
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("is a folder");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("is a link");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("is a pipe");
    return QStringLiteral("is no file");
}

// At most `longest` bytes of a regular file that is no link; anything else is
// never opened, so that neither a pipe nor a device can hold the start.
bool readBounded(const QString& path, int longest, QByteArray* content, QString* why)
{
    struct stat info;
    if (!statOf(path, &info)) {
        *why = QStringLiteral("cannot be read: %1").arg(errorText());
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *why = kindOf(info);
        return false;
    }
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = QStringLiteral("cannot be opened: %1").arg(errorText());
        return false;
    }
    struct stat opened;
    bool ok = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    if (!ok)
        *why = QStringLiteral("changed while it was opened");
    content->resize(longest + 1);
    qint64 got = 0;
    while (ok && got < content->size()) {
        const ssize_t n = ::read(fd, content->data() + got, size_t(content->size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *why = QStringLiteral("cannot be read: %1").arg(errorText());
            ok = false;
        }
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    content->resize(int(got));
    if (ok && got > longest) {
        *why = QStringLiteral("is longer than %1 bytes").arg(longest);
        ok = false;
    }
    return ok;
}

bool markedReported(const QString& path, const struct stat& info)
{
    QByteArray mark;
    QString why;
    return readBounded(reportedMarkPath(path), UpdateResultFile::kLongest, &mark, &why) && mark == identityOf(info);
}

bool removeEntry(const QString& path)
{
    struct stat info;
    if (!statOf(path, &info))
        return errno == ENOENT;
    if (S_ISDIR(info.st_mode))
        return QDir(path).removeRecursively();
    return ::unlink(native(path).constData()) == 0;
}

} // namespace

bool UpdateResultFile::holdsOutcome(const QString& path)
{
    struct stat info;
    return statOf(path, &info) && S_ISREG(info.st_mode) && !markedReported(path, info);
}

bool UpdateResultFile::awaitsReport(const QString& path)
{
    struct stat info;
    if (statOf(takenPath(path), &info))
        return true;
    return statOf(path, &info) && !markedReported(path, info);
}

UpdateResultFile::Taken UpdateResultFile::take(const QString& path)
{
    Taken taken;
    struct stat info;
    taken.place = takenPath(path);
    // Only what is taken aside is read and removed: a file written at the
    // result path meanwhile is another outcome, reported in its turn.
    if (!statOf(taken.place, &info)) {
        if (!statOf(path, &info) || markedReported(path, info))
            return taken;
        if (::rename(native(path).constData(), native(taken.place).constData()) != 0) {
            taken.why = QStringLiteral("%1 cannot be taken aside: %2").arg(path, errorText());
            taken.place = path;
        }
    }
    QString unreadable;
    taken.kind = readBounded(taken.place, kLongest, &taken.content, &unreadable) ? Taken::Kind::Read
                                                                                 : Taken::Kind::Unreadable;
    if (taken.kind == Taken::Kind::Unreadable) {
        taken.content.clear();
        const QString what = QStringLiteral("%1 %2").arg(taken.place, unreadable);
        taken.why = taken.why.isEmpty() ? what : taken.why + QLatin1String("; ") + what;
    }
    return taken;
}

void UpdateResultFile::settle(const QString& path, const Taken& taken)
{
    if (taken.kind == Taken::Kind::Nothing || removeEntry(taken.place))
        return;
    const QString why = errorText();
    if (taken.place != path) {
        const QString aside = path + QLatin1String(".set-aside-")
                              + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
        const bool setAside = ::rename(native(taken.place).constData(), native(aside).constData()) == 0;
        qCritical().noquote() << "Update result" << taken.place << "cannot be removed (" + why + ")"
                              << (setAside ? QStringLiteral("and is set aside as %1").arg(aside)
                                           : QStringLiteral("and cannot be set aside: %1").arg(errorText()));
        return;
    }
    // Left in its place: marked, so that neither a start nor the updater counts it again.
    struct stat info;
    QSaveFile mark(reportedMarkPath(path));
    const QByteArray identity = statOf(path, &info) ? identityOf(info) : QByteArray();
    const bool marked = !identity.isEmpty() && mark.open(QIODevice::WriteOnly) && mark.write(identity) == identity.size()
                        && SaveFileCommit::commit(mark);
    if (!marked)
        mark.cancelWriting();
    qCritical().noquote() << "Update result" << path << "cannot be removed (" + why + ")"
                          << (marked ? QStringLiteral("and is marked as reported") : QStringLiteral("and cannot be marked as reported"));
}

QByteArray UpdateResultFile::firstLineText(const QStringList& firstLine)
{
    return firstLine.join(QLatin1Char(';')).toLocal8Bit();
}

bool UpdateResultFile::write(const QString& path, const QStringList& firstLine, int outcome)
{
    if (path.isEmpty())
        return false;
    if (!clearPlace(path)) {
        qCritical().noquote() << "Updater: result file" << path << "cannot be written, what stands in its place stays";
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "Updater: result file" << path << "cannot be opened:" << file.errorString();
        return false;
    }
    const QByteArray content = firstLineText(firstLine) + '\n' + QByteArray::number(outcome) + '\n';
    // A short write or a failed flush must not commit half a file.
    if (file.write(content) != content.size() || !SaveFileCommit::commit(file)) {
        file.cancelWriting();
        qWarning().noquote() << "Updater: result file" << path << "could not be written:" << file.errorString();
        return false;
    }
    qDebug().noquote() << "Updater: result file" << path << "written, outcome" << outcome;
    return true;
}

} // namespace Kt7Util
