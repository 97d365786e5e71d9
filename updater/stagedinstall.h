#ifndef UPDATER_STAGEDINSTALL_H
#define UPDATER_STAGEDINSTALL_H

#include <QString>

namespace Updater {

// Files an update installs reach their place whole: a tool writes them into a
// staging folder inside the target folder (the same file system), and each
// is then synced and renamed over its target, so that a power cut leaves
// every file either old or new, never half written.
class StagedInstall
{
public:
    // The staging folder of a target folder; purpose tells the commands apart.
    static QString stagingFolder(const QString& targetFolder, const QString& purpose);

    // Moves every entry of the staging folder into the target folder: folders
    // are merged, files and links renamed over what is there. keepModes: a
    // file that is replaced keeps its access mode, as cp leaves it.
    static bool moveInto(const QString& staging, const QString& target, bool keepModes, QString* why);

    // A staging folder or file and everything in it; true when it is gone.
    static bool remove(const QString& path);
};

} // namespace Updater

#endif // UPDATER_STAGEDINSTALL_H
