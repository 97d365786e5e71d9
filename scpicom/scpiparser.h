#ifndef SCPICOM_SCPIPARSER_H
#define SCPICOM_SCPIPARSER_H

#include <QByteArray>

#include "scpicom/scpicommandtable.h"
#include "scpicom/scpiparameter.h"

// Matches the first command of a line against the command table. Keeps no
// state: every call starts from the table alone.
class ScpiParser
{
public:
    struct Result {
        int code = 0;           // ScpiParseCode
        int index = -1;         // table index on success
        unsigned suffix = 0;    // numeric suffix of the matched keyword, 0 if none
        ScpiParameter parameters[ScpiTable::kParamSlots];
    };

    // The line ends at its first NUL byte.
    static Result parse(const QByteArray& line);
};

#endif // SCPICOM_SCPIPARSER_H
