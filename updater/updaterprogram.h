#ifndef UPDATER_UPDATERPROGRAM_H
#define UPDATER_UPDATERPROGRAM_H

#include <QString>

class QTranslator;

namespace Updater {

// The language and the result-file path of the window stage, from its first
// two arguments; both empty when it has fewer.
extern QString gLanguage;
extern QString gIswStatus;

// The body of the updater's main: three arguments run the stop stage, any
// other count the window stage.
class UpdaterProgram
{
public:
    static int run(int& argc, char** argv);

    // Rolls back an update that a power cut or a kill ended before its
    // outcome was written (or whose rollback failed), and starts the
    // instrument program again; true when there was one, rolled back or
    // not, or one whose record cannot be reached, and then no update runs.
    static bool recoverCutShortUpdate();

    // Loads "Updater_<language>.qm" from the working directory into the
    // translator and installs it; false, leaving the texts as they are, when
    // there is no such file.
    static bool installTranslation(QTranslator& translator, const QString& language);
};

} // namespace Updater

#endif // UPDATER_UPDATERPROGRAM_H
