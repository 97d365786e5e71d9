#ifndef UPDATEBACKUP_H
#define UPDATEBACKUP_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace Kt7Util {

// What an update's backup archive restores: the archive, the folder its
// members start from and every path below the backed-up paths as it was
// when the archive was written, so that a restore also removes what the
// update added there.
class UpdateBackup
{
public:
    // roots: the backed-up paths as the file system names them.
    static UpdateBackup snapshot(const QString& archive, const QStringList& roots, const QString& extractFolder);
    static UpdateBackup fromText(const QByteArray& text);
    QByteArray toText() const;

    bool isValid() const { return !m_archive.isEmpty(); }
    QString archive() const { return m_archive; }
    void setArchive(const QString& archive) { m_archive = archive; }
    QString extractFolder() const { return m_extractFolder; }
    QStringList roots() const { return m_roots; }

    // Removes every path below the backed-up paths that was not there, or
    // not of the same kind, when the backup was taken. Extracting the
    // archive afterwards (extractArguments) restores the rest.
    bool removeAdded() const;
    // tar's arguments that extract the archive over the extract folder.
    QStringList extractArguments() const;
    // False, with the reason, when a backed-up path's file system lacks the
    // room that extracting the archive needs over what is there now.
    bool hasRoom(QString* why) const;
    // hasRoom, removeAdded, then tar; a restore cut short can simply run again.
    bool restore(QString* why) const;

private:
    QString m_archive;
    QString m_extractFolder;
    QStringList m_roots;
    // Path -> 'd' folder, 'l' link, 'f' anything else.
    QHash<QString, char> m_entries;
    // Backed-up path -> bytes of its files when the backup was taken.
    QHash<QString, qint64> m_bytes;
};

} // namespace Kt7Util

#endif // UPDATEBACKUP_H
