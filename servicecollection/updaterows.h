#ifndef SERVICES_UPDATEROWS_H
#define SERVICES_UPDATEROWS_H

#include <QString>

namespace Services {

// The two lines this program reads of an update script ("update.cfg") and
// of the result file the updater leaves: "version;<a>;<b>[;...]" and a code.
class UpdateRows
{
public:
    // The version "<a><b>" of a first line "version;<a>;<b>...". False, and
    // the version unchanged, when the file cannot be read or the line differs.
    static bool readFirstRow(const QString& path, QString& version);
    // The second line as a decimal number; 0 and false when it is none.
    static bool readSecondRow(const QString& path, int& code);
    // The same, of the lines as read.
    static bool firstRowVersion(const QString& line, QString& version);
    static bool secondRowCode(const QString& line, int& code);
};

} // namespace Services

#endif // SERVICES_UPDATEROWS_H
