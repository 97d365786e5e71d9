#ifndef UPDATER_STAGEDINSTALL_H
#define UPDATER_STAGEDINSTALL_H

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Updater {

// Files an update installs reach their place whole: a tool writes them into a
// staging folder inside the target folder (the same file system), and each
// is then synced and renamed over its target, so that a power cut leaves
// every file either old or new, never half written.
class StagedInstall
{
public:
    // What the result must look like: what "cp -f" or "tar xp" left, with
    // what their option words change (see Placement).
    enum class Style {
        // A file replaced keeps its mode, owner and other hard links; a link
        // to a file has its target replaced; a link or file in the place of
        // a folder fails the copy.
        Copy,
        // Everything gets the archive's mode and owner; links and files in
        // the way are replaced, links never followed.
        Unpack,
    };

    // What becomes of an entry already in the place of a staged file.
    enum class Existing {
        Replace,
        // cp -u: replaced only when it is older than the staged file.
        ReplaceOlder,
        // cp -n, tar --skip-old-files.
        Keep,
        // tar -k: kept, and the move fails once it has placed everything else.
        Refuse,
    };

    // The status an entry takes from the staged one.
    enum Status { Mode = 1, Owner = 2, Times = 4, AllStatus = Mode | Owner | Times };

    // How staged entries take their places, as the tool's option words ask.
    struct Placement {
        Style style = Style::Copy;
        Existing existing = Existing::Replace;
        // What a file written over takes from the staged one (cp --preserve,
        // tar --overwrite); the rest of its status it keeps.
        int fileStatus = 0;
        // What a folder that was there takes from the staged one (a folder
        // made takes all).
        int folderStatus = 0;
        // A file takes the place of a file or link there as a new file (tar,
        // cp --remove-destination). Otherwise it is written over the file
        // there, whose other names see it too (cp, tar --overwrite), and a
        // copy also through a link to a file.
        bool newFiles = false;
        // The staging tool was told to keep the source's times only to compare
        // ages (cp -u without kept times): what is placed gets the time of the
        // move instead.
        bool agesOnly = false;
        // The files a copy reads (device and inode): cp writes none of them
        // over itself.
        QVector<QPair<quint64, quint64>> sourceFiles;
    };

    // The placement the words of "cp" and of "tar x" ask for; cp's relative
    // names are taken in folder, and only absolute ones without it.
    static Placement copyPlacement(const QStringList& words, const QString& folder = QString());
    static Placement unpackPlacement(const QStringList& words);
    // The option that makes cp keep the source's times in the staging folder.
    static QString agesOption();

    // The staging folder of a target folder; purpose tells the commands apart.
    static QString stagingFolder(const QString& targetFolder, const QString& purpose);

    // Moves every entry of the staging folder into the target folder: folders
    // are merged, files and links put in place as placement says.
    static bool moveInto(const QString& staging, const QString& target, const Placement& placement, QString* why);

    // The real paths of what moving the staging folder into the target may
    // change, the target first and folders before what they hold: each
    // entry's place, for a copy through a link to a file that file and its
    // folder instead. A folder made holds nothing else.
    static QStringList places(const QString& staging, const QString& target, const Placement& placement);

    // A staging folder or file and everything in it; true when it is gone.
    static bool remove(const QString& path);
};

} // namespace Updater

#endif // UPDATER_STAGEDINSTALL_H
