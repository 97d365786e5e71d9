#ifndef KT7TEST_TESTSYSROOT_H
#define KT7TEST_TESTSYSROOT_H

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

namespace KT7Test {

// Every file and folder below a folder (hidden ones too) by its path relative
// to it; files map to their content, folders to "<dir>".
QMap<QString, QByteArray> folderTree(const QString& folder);

// The same entries with their mode, owner and group ("755 0:0"), links with
// their target ("-> target") instead: two trees equal in both have the same
// files with the same access.
QMap<QString, QString> folderModes(const QString& folder);

// The same entries with their modification time in nanoseconds since the
// epoch (a link's own time).
QMap<QString, qint64> folderTimes(const QString& folder);

// Sets or clears a file's immutable attribute: then no one, root neither,
// can remove, rename or write it. False where the file system or the
// process's capabilities do not allow it.
bool setImmutable(const QString& path, bool immutable);

// A temporary folder that stands in for the instrument's file system.
// While it lives, KT7_SYSROOT points at it, so every fixed system path the
// program resolves lands inside it.
class TestSysroot
{
public:
    TestSysroot();
    ~TestSysroot();
    TestSysroot(const TestSysroot&) = delete;
    TestSysroot& operator=(const TestSysroot&) = delete;

    bool isValid() const;
    QString root() const;
    // The real location of an instrument path ("/opt/Device/x.ini").
    QString path(const QString& systemPath) const;

    bool writeFile(const QString& systemPath, const QByteArray& content) const;
    QByteArray readFile(const QString& systemPath) const;
    bool exists(const QString& systemPath) const;
    bool mkpath(const QString& systemPath) const;

    // Every file and folder below the root (hidden ones too) by its path
    // relative to the root; files map to their content, folders to "<dir>".
    // Two equal trees mean nothing was created, removed or changed.
    QMap<QString, QByteArray> tree() const;
    // The tree without the update lock while no one holds it: the empty file
    // stays once an update or a start's recovery has let go. A lock that
    // still names its holder stays in the tree.
    QMap<QString, QByteArray> treeBesideIdleLock() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious;
};

} // namespace KT7Test

#endif // KT7TEST_TESTSYSROOT_H
