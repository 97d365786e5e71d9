/*
 * Keeps the persisted run counter: every call opens the run-number file by its static path through
 * SettingsIniFile, reads or writes the one key, and logs failures with the module id.
 * nextRunnumber() builds on runnumber() and setRunnumber(), which both refuse a file lacking the
 * key; create() writes only into such a file.
 */
#include "common/instrumentrunnumber.h"

#include <QDebug>

#include <limits>

#include "common/common.h"
#include "common/settingsinifile.h"

namespace {

// Stores the counter; a failure leaves the caller's text, the file and the status in the log.
bool writeRunnumber(const Kt7Util::SettingsIniFile& file, const QString& key, int value, const char* failure)
{
    const QSettings::Status status = file.write(key, value);
    if (status == QSettings::NoError)
        return true;
    qCritical() << Common::ModuleId() << failure << file.path() << status;
    return false;
}

} // namespace

// Static and changeable: init() on any instance moves the path for all of them, and the default is
// a relative file name.
QString InstrumentRunnumber::_settingsFile = QStringLiteral("Runnumber.cfg");
const QString InstrumentRunnumber::_keyRunnumber = QStringLiteral("RunNumber");

InstrumentRunnumber::InstrumentRunnumber(QObject* parent)
    : QObject(parent)
{
}

bool InstrumentRunnumber::init(const QString& filePath)
{
    if (!filePath.isEmpty())
        _settingsFile = filePath;
    return true;
}

QString InstrumentRunnumber::filePath()
{
    return _settingsFile;
}

int InstrumentRunnumber::runnumber() const
{
    const Kt7Util::SettingsIniFile file(_settingsFile);
    if (!file.contains(_keyRunnumber)) {
        qCritical() << Common::ModuleId() << "Runnumber can not be retrieved. Runnumber is not in "
                    << _settingsFile;
        return -1;
    }
    bool ok = false;
    // Read as text and converted, so an entry such as "12abc" or an empty value counts as no
    // integer and gives -1, the same as a missing key.
    const int value = file.value(_keyRunnumber).toString().toInt(&ok);
    return ok ? value : -1;
}

bool InstrumentRunnumber::setRunnumber(int value)
{
    const Kt7Util::SettingsIniFile file(_settingsFile);
    if (!file.contains(_keyRunnumber)) {
        qCritical() << Common::ModuleId() << "Runnumber can not be set. Runnumber is not in "
                    << _settingsFile;
        return false;
    }
    return writeRunnumber(file, _keyRunnumber, value, "Runnumber can not be set. ");
}

int InstrumentRunnumber::nextRunnumber()
{
    const int current = runnumber();
    // 64-bit sum: the largest number must not wrap round to one already used.
    const qint64 next = static_cast<qint64>(current) + 1;
    bool stored = false;
    // -1 means the read failed, and a sum past the int range is not stored: 2147483647 gives next
    // 2147483648, nothing is written and the call returns -1.
    if (current != -1 && next <= std::numeric_limits<int>::max())
        stored = setRunnumber(static_cast<int>(next));
    // A negative counter is stored as it comes, but never given out.
    const bool increased = stored && next >= 0;
    if (!increased)
        qCritical() << Common::ModuleId() << "Increase of runnumber failed " << _settingsFile;
    // The number handed out is the one the file now holds.
    const int now = runnumber();
    if (!increased)
        return -1;
    // A re-read that does not give back the value just written is treated as a failed increase as
    // well.
    if (now != next) {
        qCritical() << Common::ModuleId() << "Increase of runnumber failed " << _settingsFile;
        return -1;
    }
    return now;
}

bool InstrumentRunnumber::create(int value)
{
    const Kt7Util::SettingsIniFile file(_settingsFile);
    if (file.contains(_keyRunnumber)) {
        qCritical() << Common::ModuleId() << "Runnumberfile can not be created. It already exist "
                    << _settingsFile;
        return false;
    }
    return writeRunnumber(file, _keyRunnumber, value, "File can not be created.");
}
