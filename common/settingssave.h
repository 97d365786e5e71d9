#ifndef SETTINGSSAVE_H
#define SETTINGSSAVE_H

#include <QString>
#include <QStringList>

#include <functional>

class QSettings;

namespace Kt7Util {

// The one way both programs change an INI settings file. QSettings' own save
// can replace the file by a short or empty one on a nearly full partition and
// still report success (Qt 5.15 misses a failed last flush), and its lock file
// beside the settings file can hold a write without end. So QSettings edits a
// private copy, the copy is read back under a name no QSettings has seen and
// must hold every key it was meant to, whole, and only then is it renamed over
// the file. A save that cannot be made whole fails and leaves the file as it
// was; an edit that changes no value writes nothing.
//
// The copy lies beside the file, in a folder named after it (".<name>.save"),
// so a save needs room only where its file lives, and no more than QSettings'
// own save: the copy starts as a second name of the file (a hard link; a copy
// where the file system has none), and the file keeps its mode. The folder is
// removed after the save, and before it, so what a cut save (a kill, a power
// cut) left goes with the next save of that file. A link to the file is
// followed, as QSaveFile follows it. A failure names the file system's reason
// where it gives one ("No space left on device").
//
// Saves of this process take turns, so that no two edits of one file read
// the same old content. QSettings of the process that are open on the file
// see the saved values, as they would after QSettings' own save, also where
// the file system keeps coarse times (Qt reads a file again only when its
// size or time changed).
class SettingsSave
{
public:
    using Edit = std::function<void(QSettings&)>;

    enum class Outcome { Saved, Unchanged, Failed };

    // What becomes of lines of the file that QSettings cannot read (a "#"
    // line, a line without "=", a file that is no INI): QSettings' own save
    // leaves them out; Refuse fails the save instead, the file as it was.
    enum class UnreadLines { LeaveOut, Refuse };

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        // The lines QSettings could not read, as 'line 3: "text"': left out
        // of the saved file, or the reason a refusing save failed.
        QStringList unreadLines;
        // Why it failed, for the caller's log.
        QString error;

        bool ok() const { return outcome != Outcome::Failed; }
    };

    static Result save(const QString& path, const Edit& edit, UnreadLines unreadLines = UnreadLines::LeaveOut);
};

} // namespace Kt7Util

#endif // SETTINGSSAVE_H
