#ifndef UPDATER_COMMAND_H
#define UPDATER_COMMAND_H

#include <QString>
#include <QStringList>

namespace Updater {

class Update;

// One entry of the script's command table; the armed rollback is one too,
// carrying the fields of the backup line it restores.
struct Command
{
    // Takes every field of the line, the command name included.
    using Handler = bool (Update::*)(QStringList fields);

    QString name;
    Handler handler = nullptr;
    QString errorText;
    QStringList arguments;
};

} // namespace Updater

#endif // UPDATER_COMMAND_H
