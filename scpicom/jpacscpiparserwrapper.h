#ifndef SCPICOM_JPACSCPIPARSERWRAPPER_H
#define SCPICOM_JPACSCPIPARSERWRAPPER_H

#include "scpicom/scpicommand.h"
#include "scpicom/scpiparameter.h"

// Parses a command record and turns the parser's parameters into texts.
class JPACScpiParserWrapper
{
public:
    // Fills the record; returns its parse result (0 on success).
    int ParseCommand(ScpiCommand& command) const;
    // At most 8 slots, up to the first empty one. On failure the record's
    // parse result holds the code and its parameters are cleared.
    bool HandleParameters(const ScpiParameter* parameters, ScpiCommand& command) const;

    static QString ParamToString(const QByteArray& quoted);
};

#endif // SCPICOM_JPACSCPIPARSERWRAPPER_H
