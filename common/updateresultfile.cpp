#include "common/updateresultfile.h"

#include <QDebug>
#include <QSaveFile>

#include "common/savefilecommit.h"

namespace Kt7Util {

bool UpdateResultFile::write(const QString& path, const QStringList& firstLine, int outcome)
{
    if (path.isEmpty())
        return false;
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
