/*
 * Writes the result file through a QSaveFile, which writes to a temporary file and replaces the
 * target only on commit; each failure after the path check is logged and returns false.
 */
#include "updater/resultfile.h"

#include <QDebug>
#include <QSaveFile>
#include <QTextStream>

#include "common/savefilecommit.h"

namespace Updater {

bool ResultFile::write(const QString& path, const QStringList& firstLine, bool succeeded)
{
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "Updater: result file" << path << "cannot be opened:" << file.errorString();
        return false;
    }
    {
        // Scoped so that the stream is destroyed, which flushes its text into the file, before the
        // commit below.
        QTextStream stream(&file);
        // For example, {"a", "b"} with success gives "a;b\n1\n".
        stream << firstLine.join(QLatin1Char(';')) << '\n' << (succeeded ? '1' : '0') << '\n';
    }
    if (!Kt7Util::SaveFileCommit::commit(file)) {
        qWarning().noquote() << "Updater: result file" << path << "could not be written";
        return false;
    }
    qDebug().noquote() << "Updater: result file" << path << "written, success" << succeeded;
    return true;
}

} // namespace Updater
