#include "common/updateresultfile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

} // namespace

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
    const QByteArray content = firstLine.join(QLatin1Char(';')).toLocal8Bit() + '\n' + QByteArray::number(outcome) + '\n';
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
