#include "common/updatebackup.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include "common/systemcommand.h"

namespace Kt7Util {

namespace {

const char kArchiveKey[] = "archive";
const char kExtractKey[] = "extract";
const char kRootKey[] = "root";
const char kEntryKey[] = "entry";
const char kSizeKey[] = "size";
const char kKeptKey[] = "kept";
const char kKeptSuffix[] = ".kept";

// The kind of a path, links not followed; 0 when there is nothing.
char kindOf(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return 'l';
    if (!info.exists())
        return 0;
    return info.isDir() ? 'd' : 'f';
}

// The path and everything below it, parents before their children.
QStringList treeOf(const QString& root)
{
    QStringList paths;
    if (!kindOf(root))
        return paths;
    paths << root;
    if (kindOf(root) != 'd')
        return paths;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The bytes of the regular files in a tree, links not followed.
qint64 bytesOf(const QStringList& tree)
{
    qint64 bytes = 0;
    for (const QString& path : tree) {
        if (kindOf(path) == 'f')
            bytes += QFileInfo(path).size();
    }
    return bytes;
}

// The file system a path is or would be on.
QStorageInfo storageOf(QString path)
{
    while (!QFileInfo::exists(path) && QFileInfo(path).path() != path)
        path = QFileInfo(path).path();
    return QStorageInfo(path);
}

bool removePath(const QString& path)
{
    if (kindOf(path) == 'd')
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// True when each folder above path is a folder or missing, none a link or
// a file: what is done at path then stays at that place.
bool liesInFolders(const QString& path)
{
    for (QString folder = QFileInfo(path).path(); folder != QFileInfo(folder).path();
         folder = QFileInfo(folder).path()) {
        const char kind = kindOf(folder);
        if (kind && kind != 'd')
            return false;
    }
    return true;
}

bool failWith(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

// Where the backed-up path stands, with the links above it resolved: the
// archive holds what is there, a link itself and not what it names.
QString locationOf(const QString& root)
{
    const QFileInfo info(root);
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    return folder.isEmpty() ? root : QDir(folder).filePath(info.fileName());
}

bool isAtOrBelow(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder == QLatin1String("/") ? folder : folder + QLatin1Char('/'));
}

// Owner, mode (not of a link) and times, on the entry itself.
bool setStatus(const QString& path, const struct stat& status)
{
    const QByteArray name = QFile::encodeName(path);
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    return ::lchown(name.constData(), status.st_uid, status.st_gid) == 0
           && (S_ISLNK(status.st_mode) || ::chmod(name.constData(), status.st_mode & 07777) == 0)
           && ::utimensat(AT_FDCWD, name.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Writes the bytes of one file into the file at path, made when there is
// none, so that other names of a file there see them too; synced.
bool writeContent(const QString& source, const QString& path)
{
    QFile from(source);
    QFile to(path);
    if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    while (!from.atEnd()) {
        const QByteArray block = from.read(1 << 20);
        if (block.isEmpty() || to.write(block) != block.size())
            return false;
    }
    return to.flush() && ::fsync(to.handle()) == 0;
}

// A link at path to what the link names, as it names it.
bool copyLink(const QString& link, const QString& path)
{
    QByteArray target(4096, '\0');
    const ssize_t size = ::readlink(QFile::encodeName(link).constData(), target.data(), size_t(target.size()));
    return size > 0 && size < target.size()
           && ::symlink(target.left(int(size)).constData(), QFile::encodeName(path).constData()) == 0;
}

QByteArray line(const char* key, const QString& value)
{
    return QByteArray(key) + '\t' + value.toUtf8() + '\n';
}

} // namespace

UpdateBackup UpdateBackup::snapshot(const QString& archive, const QStringList& roots, const QString& extractFolder)
{
    UpdateBackup backup;
    backup.m_archive = archive;
    backup.m_extractFolder = extractFolder;
    backup.m_roots = roots;
    for (const QString& root : roots) {
        const QStringList tree = treeOf(root);
        for (const QString& path : tree)
            backup.m_entries.insert(path, kindOf(path));
        backup.m_bytes.insert(root, bytesOf(tree));
    }
    return backup;
}

UpdateBackup UpdateBackup::fromText(const QByteArray& text)
{
    UpdateBackup backup;
    for (const QByteArray& row : text.split('\n')) {
        const int tab = row.indexOf('\t');
        if (tab < 0)
            continue;
        const QByteArray key = row.left(tab);
        const QString value = QString::fromUtf8(row.mid(tab + 1));
        if (key == kArchiveKey)
            backup.m_archive = value;
        else if (key == kExtractKey)
            backup.m_extractFolder = value;
        else if (key == kRootKey)
            backup.m_roots << value;
        else if (key == kEntryKey && value.size() > 2)
            backup.m_entries.insert(value.mid(2), value.at(0).toLatin1());
        else if (key == kSizeKey && value.contains(QLatin1Char(' ')))
            backup.m_bytes.insert(value.section(QLatin1Char(' '), 1), value.section(QLatin1Char(' '), 0, 0).toLongLong());
        else if (key == kKeptKey) {
            const Kept kept = keptFromText(value);
            if (!kept.path.isEmpty()) {
                backup.m_kept << kept;
                backup.m_keptKinds.insert(kept.path, kept.kind);
            }
        }
    }
    return backup;
}

QByteArray UpdateBackup::toText() const
{
    QByteArray text = line(kArchiveKey, m_archive) + line(kExtractKey, m_extractFolder);
    for (const QString& root : m_roots)
        text += line(kRootKey, root);
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        text += line(kEntryKey, QString(QLatin1Char(it.value())) + QLatin1Char(' ') + it.key());
    for (auto it = m_bytes.cbegin(); it != m_bytes.cend(); ++it)
        text += line(kSizeKey, QString::number(it.value()) + QLatin1Char(' ') + it.key());
    for (const Kept& kept : m_kept)
        text += keptLine(kept);
    return text;
}

bool UpdateBackup::removeAdded() const
{
    bool ok = true;
    for (const QString& root : m_roots) {
        for (const QString& path : treeOf(root)) {
            const char kind = kindOf(path);
            // Already gone with a folder removed before it.
            if (!kind || m_entries.value(path) == kind)
                continue;
            if (!removePath(path)) {
                qWarning().noquote() << "Update backup: cannot remove" << path;
                ok = false;
            }
        }
    }
    return ok;
}

QStringList UpdateBackup::extractArguments() const
{
    return {QStringLiteral("xpjf"), m_archive, QStringLiteral("-C"), m_extractFolder};
}

bool UpdateBackup::hasRoom(QString* why) const
{
    for (auto it = m_bytes.cbegin(); it != m_bytes.cend(); ++it) {
        // What is there now is replaced or removed; only the difference must fit.
        const qint64 needed = it.value() - bytesOf(treeOf(it.key()));
        const QStorageInfo storage = storageOf(it.key());
        if (needed > 0 && (!storage.isValid() || storage.bytesAvailable() < needed)) {
            if (why)
                *why = QStringLiteral("%1 needs %2 more bytes than its file system has free (%3)")
                           .arg(it.key(), QString::number(needed), QString::number(storage.bytesAvailable()));
            return false;
        }
    }
    return true;
}

bool UpdateBackup::restore(QString* why, QStringList* notPutBack) const
{
    if (!hasRoom(why))
        return false;
    // The archive is extracted even when something added stays: the old files come back.
    const bool removed = removeAdded();
    const auto tar = SystemCommand::run(QStringLiteral("tar"), extractArguments(), SystemCommand::Options());
    QString keptFailure;
    const bool keptBack = restoreKept(&keptFailure, notPutBack);
    if (why)
        *why = !tar.ok    ? tar.errorText + QLatin1Char(' ') + QString::fromLocal8Bit(tar.output.right(4096))
               : !removed ? QStringLiteral("what the update added could not all be removed")
                          : keptFailure;
    return removed && tar.ok && (keptBack || notPutBack);
}

bool UpdateBackup::isReachedBy(const QString& path) const
{
    QString current = QStringLiteral("/");
    bool reached = false;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            current = QFileInfo(current).path();
            continue;
        }
        current = QDir(current).filePath(part);
        reached = reached || covers(current);
        const QFileInfo info(current);
        if (info.isSymLink() && !info.canonicalFilePath().isEmpty()) {
            current = info.canonicalFilePath();
            reached = reached || covers(current);
        }
    }
    return reached;
}

bool UpdateBackup::covers(const QString& realPath) const
{
    for (const QString& root : m_roots) {
        if (isAtOrBelow(realPath, locationOf(root)))
            return true;
    }
    return false;
}

bool UpdateBackup::keep(const QStringList& realPaths, QString* why, bool statusOnly)
{
    for (const QString& path : realPaths) {
        if (!keepOne(QDir::cleanPath(path), statusOnly, why))
            return false;
    }
    return true;
}

bool UpdateBackup::keepOne(const QString& realPath, bool statusOnly, QString* why)
{
    // A file whose status alone is kept has its content kept once a step
    // writes it: only its status changed since.
    const bool completing = !statusOnly && m_keptKinds.value(realPath) == 's';
    if (covers(realPath) || (m_keptKinds.contains(realPath) && !completing))
        return true;
    // Below a folder that was not there, everything goes with it.
    for (QString folder = QFileInfo(realPath).path(); folder != QFileInfo(folder).path();
         folder = QFileInfo(folder).path()) {
        if (m_keptKinds.value(folder, 'd') == 0)
            return true;
    }
    Kept kept;
    kept.path = realPath;
    if (::lstat(QFile::encodeName(realPath).constData(), &kept.status) != 0)
        kept.status = {};
    else if (S_ISDIR(kept.status.st_mode))
        kept.kind = 'd';
    else if (S_ISLNK(kept.status.st_mode))
        kept.kind = 'l';
    else if (S_ISREG(kept.status.st_mode))
        kept.kind = 'f';
    else
        return failWith(why, QStringLiteral("%1 is no file, link or folder and cannot be kept").arg(realPath));
    const int index = completing ? keptPaths().indexOf(realPath) : m_kept.size();
    if (completing && kept.kind != 'f')
        return failWith(why, QStringLiteral("%1 is no file any more and cannot be kept").arg(realPath));
    if (completing)
        kept.status = m_kept.at(index).status;
    else if (statusOnly && kept.kind == 'f')
        kept.kind = 's';
    const QString copy = keptCopy(index);
    if (kept.kind == 'f' || kept.kind == 'l') {
        // A copy left by a run that kept no record of it.
        QFile::remove(copy);
        if (!QDir().mkpath(keptFolder())
            || !(kept.kind == 'f' ? writeContent(realPath, copy) : copyLink(realPath, copy))) {
            // A copy cut short, as on a full data partition, goes at once:
            // the room is what the run needs to record and report its failure.
            QFile::remove(copy);
            return failWith(why, QStringLiteral("%1 cannot be kept in %2").arg(realPath, keptFolder()));
        }
    }
    if (index < m_kept.size())
        m_kept[index] = kept;
    else
        m_kept << kept;
    m_keptKinds.insert(realPath, kept.kind);
    return true;
}

bool UpdateBackup::restoreKept(QString* why, QStringList* notPutBack) const
{
    QVector<int> added;
    QVector<int> files;
    QVector<int> folders;
    for (int i = 0; i < m_kept.size(); ++i)
        (m_kept.at(i).kind == 0 ? added : m_kept.at(i).kind == 'd' ? folders : files) << i;
    const auto deepestFirst = [this](int a, int b) { return m_kept.at(a).path > m_kept.at(b).path; };
    std::sort(added.begin(), added.end(), deepestFirst);
    std::sort(folders.begin(), folders.end(), deepestFirst);
    const QVector<int> foldersTopDown(folders.crbegin(), folders.crend());
    bool ok = true;
    const auto each = [this, &ok, why, notPutBack](const QVector<int>& group,
                                                   bool (UpdateBackup::*restore)(int, QString*) const) {
        for (int index : group) {
            QString failure;
            if (!(this->*restore)(index, &failure)) {
                qWarning().noquote() << "Update backup:" << failure;
                if (ok && why)
                    *why = failure;
                ok = false;
                if (notPutBack && !notPutBack->contains(m_kept.at(index).path))
                    *notPutBack << m_kept.at(index).path;
            }
        }
    };
    // The kept folders first, from the top: what a later step laid in their
    // place goes, so that nothing below is written or removed through it.
    // Their status comes last, as putting their entries back changes their times.
    each(foldersTopDown, &UpdateBackup::restoreFolder);
    each(added, &UpdateBackup::restoreEntry);
    each(files, &UpdateBackup::restoreEntry);
    each(folders, &UpdateBackup::restoreFolderStatus);
    return ok;
}

bool UpdateBackup::restoreFolder(int index, QString* why) const
{
    const QString& path = m_kept.at(index).path;
    const char now = kindOf(path);
    return (liesInFolders(path) && (now == 'd' || ((!now || QFile::remove(path)) && QDir().mkpath(path))))
           || failWith(why, QStringLiteral("%1 cannot be put back").arg(path));
}

bool UpdateBackup::restoreEntry(int index, QString* why) const
{
    const Kept& kept = m_kept.at(index);
    // A folder above that is no folder now holds nothing at this place.
    if (!liesInFolders(kept.path))
        return !kept.kind || failWith(why, QStringLiteral("%1 cannot be put back").arg(kept.path));
    const char now = kindOf(kept.path);
    // Only its status changed; no content is kept to put back.
    if (kept.kind == 's')
        return (now == 'f' && setStatus(kept.path, kept.status))
               || failWith(why, QStringLiteral("%1 cannot be put back").arg(kept.path));
    // What is there goes, but a file written into.
    if (now && !(kept.kind == 'f' && now == 'f') && !removePath(kept.path))
        return failWith(why, QStringLiteral("%1 cannot be removed").arg(kept.path));
    if (!kept.kind)
        return true;
    // A folder removed with what it held is made again.
    const bool restored = QDir().mkpath(QFileInfo(kept.path).path())
                          && (kept.kind == 'f' ? writeContent(keptCopy(index), kept.path)
                                               : copyLink(keptCopy(index), kept.path))
                          && setStatus(kept.path, kept.status);
    return restored || failWith(why, QStringLiteral("%1 cannot be put back").arg(kept.path));
}

bool UpdateBackup::restoreFolderStatus(int index, QString* why) const
{
    const Kept& kept = m_kept.at(index);
    return (liesInFolders(kept.path) && kindOf(kept.path) == 'd' && setStatus(kept.path, kept.status))
           || failWith(why, QStringLiteral("%1 cannot be put back").arg(kept.path));
}

bool UpdateBackup::setAside(const QStringList& keptPaths, const QString& folder) const
{
    if (!QDir().mkpath(folder))
        return false;
    QByteArray description;
    bool moved = true;
    for (int i = 0; i < m_kept.size(); ++i) {
        if (!keptPaths.contains(m_kept.at(i).path))
            continue;
        description += QByteArray::number(i) + '\t' + keptLine(m_kept.at(i));
        const QString copy = keptCopy(i);
        if (kindOf(copy))
            moved = QFile::rename(copy, QDir(folder).filePath(QString::number(i))) && moved;
    }
    QFile entries(QDir(folder).filePath(QStringLiteral("entries")));
    return entries.open(QIODevice::WriteOnly) && entries.write(description) == description.size() && entries.flush()
           && moved;
}

QStringList UpdateBackup::keptPaths() const
{
    QStringList paths;
    for (const Kept& kept : m_kept)
        paths << kept.path;
    return paths;
}

bool UpdateBackup::keepsStatusOnly(const QString& keptPath) const
{
    const char kind = m_keptKinds.value(keptPath);
    return kind == 'd' || kind == 's';
}

void UpdateBackup::discardKept() const
{
    if (isValid())
        QDir(keptFolder()).removeRecursively();
}

void UpdateBackup::discardCopiesBeyond(const UpdateBackup& described) const
{
    for (int i = 0; i < m_kept.size(); ++i) {
        const char kind = m_kept.at(i).kind;
        // A file whose status alone was kept has no copy to keep.
        const bool named = i < described.m_kept.size() && described.m_kept.at(i).kind == kind;
        if (!named && (kind == 'f' || kind == 'l'))
            QFile::remove(keptCopy(i));
    }
}

QString UpdateBackup::keptFolder() const
{
    return m_archive + QLatin1String(kKeptSuffix);
}

QString UpdateBackup::keptCopy(int index) const
{
    return keptFolder() + QLatin1Char('/') + QString::number(index);
}

QByteArray UpdateBackup::keptLine(const Kept& kept)
{
    return line(kKeptKey, keptToText(kept));
}

UpdateBackup::Kept UpdateBackup::keptFromText(const QString& text)
{
    // kind, mode, owner, group, access and modification time (seconds,
    // nanoseconds), path; "-" for nothing there.
    const QStringList fields = text.split(QLatin1Char(' '));
    Kept kept;
    if (fields.size() < 9 || fields.at(0).size() != 1 || !QStringLiteral("-flds").contains(fields.at(0)))
        return kept;
    kept.kind = fields.at(0) == QLatin1String("-") ? 0 : fields.at(0).at(0).toLatin1();
    kept.status.st_mode = mode_t(fields.at(1).toUInt(nullptr, 8));
    kept.status.st_uid = uid_t(fields.at(2).toUInt());
    kept.status.st_gid = gid_t(fields.at(3).toUInt());
    kept.status.st_atim = {time_t(fields.at(4).toLongLong()), long(fields.at(5).toLong())};
    kept.status.st_mtim = {time_t(fields.at(6).toLongLong()), long(fields.at(7).toLong())};
    kept.path = text.section(QLatin1Char(' '), 8);
    return kept;
}

QString UpdateBackup::keptToText(const Kept& kept)
{
    const struct stat& status = kept.status;
    return QStringList{kept.kind ? QString(QLatin1Char(kept.kind)) : QStringLiteral("-"),
                       QString::number(status.st_mode, 8),
                       QString::number(status.st_uid),
                       QString::number(status.st_gid),
                       QString::number(qint64(status.st_atim.tv_sec)),
                       QString::number(qint64(status.st_atim.tv_nsec)),
                       QString::number(qint64(status.st_mtim.tv_sec)),
                       QString::number(qint64(status.st_mtim.tv_nsec)),
                       kept.path}
        .join(QLatin1Char(' '));
}

} // namespace Kt7Util
