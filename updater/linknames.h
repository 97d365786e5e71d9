#ifndef UPDATER_LINKNAMES_H
#define UPDATER_LINKNAMES_H

#include <QString>
#include <QStringList>

namespace Updater {

// The paths that "ln -s -n" creates from the words of an "ln" line, known
// before it runs: a link made in a folder takes its target's name there.
class LinkNames
{
public:
    // Relative names are taken in folder. False, with the reason, when a word
    // is an option that would put a link or a replaced file elsewhere (a
    // target folder, a backup of the replaced file) or that ln lacks.
    static bool of(const QStringList& words, const QString& folder, QStringList* names, QString* why);
};

} // namespace Updater

#endif // UPDATER_LINKNAMES_H
