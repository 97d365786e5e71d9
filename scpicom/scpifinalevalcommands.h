#ifndef SCPICOM_SCPIFINALEVALCOMMANDS_H
#define SCPICOM_SCPIFINALEVALCOMMANDS_H

#include <QString>

class Method;

// The rows of the final evaluation matrix over SCPI, by 1-based position.
class ScpiFinalEvalCommands
{
public:
    // Answers only when the row at the position carries that row number.
    bool finalEvaluation(int position, QString& answer, const Method& method) const;
    // result;value 1;value 2;...: appended at count + 1, replacing the row at
    // an existing position, so a repeated command leaves one row.
    bool setFinalEvaluation(int position, const QString& text, Method& method) const;
};

#endif // SCPICOM_SCPIFINALEVALCOMMANDS_H
