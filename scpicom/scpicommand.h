#ifndef SCPICOM_SCPICOMMAND_H
#define SCPICOM_SCPICOMMAND_H

#include <QString>
#include <QStringList>

// One SCPI command line and what parsing found in it.
struct ScpiCommand {
    explicit ScpiCommand(const QString& text = QString())
        : commandText(text)
    {
    }

    QString commandText;
    QStringList parameters;     // one text per parameter given, at most 8
    int parseResult = -1;       // 0 on success, else the parse error code
    int commandIndex = -1;      // matched table index after a successful parse
    unsigned numericSuffix = 0; // number in place of '#' in the keyword
    unsigned commandNumber = 0; // what the dispatcher selects the command by
};

#endif // SCPICOM_SCPICOMMAND_H
