#ifndef UPDATER_RESULTFILE_H
#define UPDATER_RESULTFILE_H

#include <QString>
#include <QStringList>

namespace Updater {

// The two lines the instrument program reads after an update: the script's
// first line as it stood and "1" for a run without a failed step, else "0".
class ResultFile
{
public:
    // Replaces the file whole or leaves it as it was; false when the path is
    // empty or the file could not be written.
    static bool write(const QString& path, const QStringList& firstLine, bool succeeded);
};

} // namespace Updater

#endif // UPDATER_RESULTFILE_H
