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
    // What the result must look like: what "cp -f" or "tar xp" left.
    enum class Style {
        // A file replaced keeps its mode, owner and other hard links; a link
        // to a file has its target replaced; links to folders are followed.
        Copy,
        // Everything gets the archive's mode and owner; links in the way are
        // replaced, never followed.
        Unpack,
    };

    // The staging folder of a target folder; purpose tells the commands apart.
    static QString stagingFolder(const QString& targetFolder, const QString& purpose);

    // Moves every entry of the staging folder into the target folder: folders
    // are merged, files and links put in place as style says.
    static bool moveInto(const QString& staging, const QString& target, Style style, QString* why);

    // A staging folder or file and everything in it; true when it is gone.
    static bool remove(const QString& path);
};

} // namespace Updater

#endif // UPDATER_STAGEDINSTALL_H
