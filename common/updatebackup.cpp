#include "common/updatebackup.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

#include "common/systemcommand.h"

namespace Kt7Util {

namespace {

const char kArchiveKey[] = "archive";
const char kExtractKey[] = "extract";
const char kRootKey[] = "root";
const char kEntryKey[] = "entry";
const char kSizeKey[] = "size";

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

bool UpdateBackup::restore(QString* why) const
{
    if (!hasRoom(why))
        return false;
    // The archive is extracted even when something added stays: the old files come back.
    const bool removed = removeAdded();
    const auto tar = SystemCommand::run(QStringLiteral("tar"), extractArguments(), SystemCommand::Options());
    if (why)
        *why = !tar.ok ? tar.errorText + QLatin1Char(' ') + QString::fromLocal8Bit(tar.output.right(4096))
                       : removed ? QString() : QStringLiteral("what the update added could not all be removed");
    return removed && tar.ok;
}

} // namespace Kt7Util
