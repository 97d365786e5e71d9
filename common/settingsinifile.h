#ifndef SETTINGSINIFILE_H
#define SETTINGSINIFILE_H

#include <QSettings>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

#include "common/settingskey.h"
#include "common/sourcelocation.h"

namespace Kt7Util {

// One INI settings file, opened anew for every access and closed again, so
// that every reader sees at once what any writer (another object, a remote
// command, an edit of the file) stored last. Nothing is cached here.
//
// Every write goes through SettingsSave, so that a full partition never
// leaves the file short; values equal to the stored ones write nothing. Other
// QSettings of the process on the same file see the values at once.
class SettingsIniFile
{
public:
    using Values = std::vector<std::pair<QString, QVariant>>;
    using KeyValues = std::vector<std::pair<SettingsKey, QVariant>>;

    // The log that hears of a failed write: each settings class reports in
    // the log it uses for everything else.
    enum FailureLog { QtLog, ProgramLog };

    explicit SettingsIniFile(const QString& path, FailureLog failureLog = QtLog);

    const QString& path() const;

    bool contains(const QString& key) const;
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    QString text(const QString& key, const QString& defaultValue) const;
    // A stored text that is not a number reads as the default, with a warning.
    int integer(const QString& key, int defaultValue) const;
    // As above, from a file the caller holds open.
    static int integer(const QSettings& settings, const QString& key, int defaultValue,
                       FailureLog failureLog = QtLog);
    // Only "", "0" and "false" (any case) read as false.
    bool boolean(const QString& key, bool defaultValue) const;

    // The key's value in the type of its default; a number that does not
    // parse reads as the default, as above.
    QVariant read(const SettingsKey& key) const;
    // Writes the value unless the key is an enumeration and the value lies
    // outside its range; that is refused with an error line naming the writer.
    bool write(const SettingsKey& key, const QVariant& value, const SourceLocation& writer) const;
    // As above for values that belong together: every value is checked
    // first, then all are stored in one save. True when all are in the file;
    // otherwise the file keeps what it held, not one of them written (an
    // error line for each refused value, or one for the failed save).
    bool write(const KeyValues& values, const SourceLocation& writer) const;

    // Stores the values in order: NoError when they are in the file whole,
    // AccessError when the file stays as it was. The caller reports a failure;
    // its reason and lines Qt could not parse, and dropped when it rewrote the
    // file, leave a warning.
    QSettings::Status write(const Values& values) const;
    QSettings::Status write(const QString& key, const QVariant& value) const;
    // As write(); true when the values reached the disk, otherwise one error
    // line naming the caller (when given), the keys, the file and the status
    // ("QSettings::AccessError").
    bool writeOrLog(const Values& values, const char* caller = nullptr) const;
    bool writeOrLog(const QString& key, const QVariant& value, const char* caller = nullptr) const;
    // As above; the error line starts with the writer's own file, line and function.
    bool writeOrLog(const Values& values, const SourceLocation& writer) const;
    bool writeOrLog(const QString& key, const QVariant& value, const SourceLocation& writer) const;

private:
    static void logWarning(FailureLog failureLog, const QString& message);

    QString m_path;
    FailureLog m_failureLog;
};

} // namespace Kt7Util

#endif // SETTINGSINIFILE_H
