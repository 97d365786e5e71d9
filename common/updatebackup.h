#ifndef UPDATEBACKUP_H
#define UPDATEBACKUP_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <sys/stat.h>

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
    // hasRoom, removeAdded, tar, then restoreKept; a restore cut short can
    // simply run again. With notPutBack, a kept entry that cannot be put
    // back is listed there and fails only that entry, not the restore.
    bool restore(QString* why, QStringList* notPutBack = nullptr) const;

    // A link can lead a step that writes into a backed-up folder out of it,
    // where the archive does not reach: what is there is kept before it is
    // changed, in a folder beside the archive, and put back by a restore.
    // True when a backed-up path lies on the way the system walks path,
    // links followed.
    bool isReachedBy(const QString& path) const;
    // True when the real path (no link on it) lies in a backed-up path.
    bool covers(const QString& realPath) const;
    // Keeps the entry at each real path that the archive does not cover, as
    // it is now (nothing there, a file, a link, or a folder's status), unless
    // it is kept already or lies in a folder that was not there. With
    // statusOnly, for a step that changes no content, a file's status alone;
    // a later keep of it keeps its content too. False, with the reason, when
    // one cannot be kept.
    bool keep(const QStringList& realPaths, QString* why, bool statusOnly = false);
    // What the kept entries were: makes the kept folders again where
    // something else stands, removes what was not there, puts the files and
    // links back, then the folders' status; never through a link or file in
    // the place of a folder above a kept entry. notPutBack, when given,
    // receives the paths of those that could not be put back.
    bool restoreKept(QString* why, QStringList* notPutBack = nullptr) const;
    // Moves the kept copies of the entries at keptPaths into folder, with a
    // description of what each was, for service; false when one is not moved.
    bool setAside(const QStringList& keptPaths, const QString& folder) const;
    QStringList keptPaths() const;
    // True when the kept entry at the path is a folder's or file's status alone.
    bool keepsStatusOnly(const QString& keptPath) const;
    int keptCount() const { return m_kept.size(); }
    // Removes the kept copies; the backup needs them no more.
    void discardKept() const;
    // Removes the copies this backup keeps that described, the same backup
    // as it was before a keep, does not: of a keep that is given up.
    void discardCopiesBeyond(const UpdateBackup& described) const;

private:
    struct Kept {
        QString path;
        // 0 nothing there, 'f' a file, 'l' a link, 'd' a folder, 's' a
        // file's status alone.
        char kind = 0;
        struct stat status = {};
    };
    static Kept keptFromText(const QString& text);
    static QByteArray keptLine(const Kept& kept);
    static QString keptToText(const Kept& kept);
    QString keptFolder() const;
    QString keptCopy(int index) const;
    bool keepOne(const QString& realPath, bool statusOnly, QString* why);
    // The steps of restoreKept: a kept folder made where something else
    // stands, an entry put back or removed, a folder's status.
    bool restoreFolder(int index, QString* why) const;
    bool restoreEntry(int index, QString* why) const;
    bool restoreFolderStatus(int index, QString* why) const;

    QString m_archive;
    QString m_extractFolder;
    QStringList m_roots;
    // Path -> 'd' folder, 'l' link, 'f' anything else.
    QHash<QString, char> m_entries;
    // Backed-up path -> bytes of its files when the backup was taken.
    QHash<QString, qint64> m_bytes;
    // In the order they were kept; a file's or link's copy is named by its index.
    QVector<Kept> m_kept;
    QHash<QString, char> m_keptKinds;
};

} // namespace Kt7Util

#endif // UPDATEBACKUP_H
