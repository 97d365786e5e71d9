#ifndef UPDATERESULTFILE_H
#define UPDATERESULTFILE_H

#include <QString>
#include <QStringList>

namespace Kt7Util {

// The two lines the instrument program reads after an update: the script's
// first line as it stood and "1" for a run without a failed step, "0" for a
// failed one that was rolled back (or had nothing to roll back), "2" for one
// whose rollback failed.
// Written by the updater, and by the recovery of an update that was cut short.
class UpdateResultFile
{
public:
    // Replaces the file whole or leaves it as it was; a link or a folder in
    // its place is replaced, never followed. False when the path is empty or
    // the file could not be written.
    static bool write(const QString& path, const QStringList& firstLine, int outcome);
};

} // namespace Kt7Util

#endif // UPDATERESULTFILE_H
