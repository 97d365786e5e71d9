#ifndef UPDATER_STOPSTAGE_H
#define UPDATER_STOPSTAGE_H

#include <QString>
#include <QStringList>

namespace Updater {

// The first of the updater's two processes, started by the instrument
// program: ends the instrument program, repairs its start script and, where
// there is no start script, starts the updater again for the window stage.
class StopStage
{
public:
    // program: the updater's own executable, started again with the language
    // and the result-file path.
    StopStage(const QString& language, const QString& resultFile, const QString& program);

    // Always 0: every failure is only logged.
    int run();

    // Replaces every "exit(1)" by "exit 1"; a script without it is not
    // written. False when it could not be read or written.
    static bool repairStartScript(const QString& path);

private:
    bool stopByProcessIds();
    bool startWindowStage();

    QString m_language;
    QString m_resultFile;
    QString m_program;
};

} // namespace Updater

#endif // UPDATER_STOPSTAGE_H
