#ifndef SETTINGSSAVE_H
#define SETTINGSSAVE_H

#include <QString>

#include <functional>

class QSettings;

namespace Kt7Util {

// The one way both programs change an INI settings file. QSettings' own save
// can replace the file by a short or empty one on a nearly full partition and
// still report success (Qt 5.15 misses a failed last flush), and its lock file
// beside the settings file can hold a write without end. So QSettings edits a
// copy in a folder of this process's own, the copy is read back under a name
// no QSettings has seen and must hold every key it was meant to, whole, and
// only then is its content written over the file through SaveFileCommit. A
// save that cannot be made whole fails and leaves the file as it was; an edit
// that changes no value writes nothing.
//
// Saves of this process take turns, so that no two edits of one file read
// the same old content. QSettings of the process that are open on the file
// see the saved values, as they would after QSettings' own save.
class SettingsSave
{
public:
    using Edit = std::function<void(QSettings&)>;

    enum class Outcome { Saved, Unchanged, Failed };

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        // The file had lines QSettings could not read; the save left them out.
        bool droppedLines = false;
        // Why it failed, for the caller's log.
        QString error;

        bool ok() const { return outcome != Outcome::Failed; }
    };

    static Result save(const QString& path, const Edit& edit);
};

} // namespace Kt7Util

#endif // SETTINGSSAVE_H
