/*
 * Reads the Linux /proc tree to find the processes running a program, this process's children, and
 * its open descriptors in total or for one file. Each lookup compares symbolic link targets with a
 * path resolved as the kernel prints it, and also accepts the " (deleted)" suffix the kernel adds
 * once the file is unlinked.
 */
#include "tests/support/processlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace KT7Test {

QList<qint64> processesOf(const QString& program)
{
    QList<qint64> ids;
    // A program removed since it started still runs; its link then says so.
    const QString canonical = QFileInfo(program).canonicalFilePath();
    // A program file that no longer exists has no canonical path, so the absolute path is compared
    // instead.
    const QString target = canonical.isEmpty() ? QFileInfo(program).absoluteFilePath() : canonical;
    const QString removed = target + QStringLiteral(" (deleted)");
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qint64 id = entry.toLongLong(&isNumber);
        // Non-numeric entries such as "self" are not processes.
        if (!isNumber)
            continue;
        // A process whose link cannot be read gives an empty target, which matches nothing.
        const QString running = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(entry));
        if (running == target || running == removed)
            ids << id;
    }
    return ids;
}

QList<qint64> childProcesses()
{
    QList<qint64> ids;
    // Each thread that started a child lists it in its own file.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        // The file holds space-separated ids, possibly with a trailing space or newline; trimming
        // drops the empty pieces.
        for (const QByteArray& id : children.readAll().split(' ')) {
            if (!id.trimmed().isEmpty())
                ids << id.trimmed().toLongLong();
        }
    }
    return ids;
}

int openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
}

int descriptorsOf(const QString& path, qint64 process)
{
    const QDir descriptors(process == 0 ? QStringLiteral("/proc/self/fd")
                                        : QStringLiteral("/proc/%1/fd").arg(process));
    // The system names the file by its real folder.
    const QFileInfo file(path);
    // Only the folder is made canonical, so a file already removed still resolves while its folder
    // exists.
    const QString folder = QFileInfo(file.path()).canonicalFilePath();
    const QString named = folder.isEmpty() ? file.absoluteFilePath() : folder + QLatin1Char('/') + file.fileName();
    const QString removed = named + QStringLiteral(" (deleted)");
    int count = 0;
    for (const QString& descriptor : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(descriptors.filePath(descriptor));
        if (target == named || target == removed)
            ++count;
    }
    return count;
}

} // namespace KT7Test
