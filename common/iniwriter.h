#ifndef INIWRITER_H
#define INIWRITER_H

#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

// Writes keys into an INI settings file and tells whether they reached it.
// Every write uses a QSettings of its own: status() of a long-lived QSettings
// never clears, so one failed access would make every later write look
// failed. Other QSettings of the process on the same file see the values at
// once, as they share Qt's cache of the file.
class IniWriter
{
public:
    using Values = std::vector<std::pair<QString, QVariant>>;

    // Sets the values in order, syncs and checks the status. False (and an
    // error line in the program log) when the file could not be written.
    static bool write(const QString& filePath, const Values& values);
};

#endif // INIWRITER_H
