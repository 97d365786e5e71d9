#ifndef UPDATER_SCRIPTWORDS_H
#define UPDATER_SCRIPTWORDS_H

#include <QString>
#include <QStringList>

namespace Updater {

// Turns one field of a script line into the words a tool receives, as the
// shell once did with the unquoted field, but without running anything:
// the field is split at blanks, absolute paths name the instrument's file
// system (below KT7_SYSROOT when it is set) and file-name patterns are
// expanded, relative ones in the package folder. A pattern that matches
// nothing stays as it is written. Quotes, "$", "`" and the like are plain text.
class ScriptWords
{
public:
    static QStringList expand(const QString& field, const QString& packageFolder);

    // The words of a field as tar members: an absolute path is archived
    // relative to the root ("-C <root>" before it), as tar stored
    // "/opt/Device/isw" as "opt/Device/isw"; a relative one stays relative
    // to the package folder.
    static QStringList archiveMembers(const QString& field, const QString& packageFolder);

    // The members of a backup, which is extracted at the root: every word
    // relative to the root, a relative one taken in the package folder first.
    static QStringList rootMembers(const QString& field, const QString& packageFolder);

    // The words that name files: every word that is no option, and every
    // word after "--" (which itself names nothing), as the tools read them.
    static QStringList names(const QStringList& words);
    // The position of the last of those names; -1 when there is none.
    static int lastName(const QStringList& words);

    // The options among the words, in their order, up to a "--": a group of
    // short options as one word per letter ("-pr" as "-p" and "-r").
    static QStringList options(const QStringList& words);

    // The names of a field (see names) as the file system names them:
    // absolute ones below the root, relative ones in the package folder,
    // patterns expanded, cleaned. What a backup of the field holds.
    static QStringList systemPaths(const QString& field, const QString& packageFolder);

    // The first word that is an option other than the given ones: a group of
    // short options with a letter outside shortOptions, or a long option
    // whose name before "=" is not in longOptions; a name listed with "="
    // ("--exclude=") is allowed only with its value attached. Empty when
    // there is none; words after "--" are names.
    static QString unknownOption(const QStringList& words, const QString& shortOptions,
                                 const QStringList& longOptions);

    // A shell command line with its absolute paths named below the root, as
    // the other commands' words are: a path is a "/" at the start of a word,
    // after a redirection, an operator, "=" or an opening quote, up to a
    // blank, quote, "$" or shell operator. Everything else stays as written.
    static QString shellLine(const QString& line);

    // The folder that absolute paths of a script stand under: "/" unless
    // KT7_SYSROOT names another.
    static QString root();
};

} // namespace Updater

#endif // UPDATER_SCRIPTWORDS_H
