#include "updater/linknames.h"

#include <QDir>
#include <QFileInfo>

#include "updater/scriptwords.h"

namespace Updater {

namespace {

// The options that leave every name as the operands give it.
const QLatin1String kShortOptions("fnrsTv");
const QStringList kLongOptions{QStringLiteral("--force"), QStringLiteral("--no-dereference"),
                               QStringLiteral("--relative"), QStringLiteral("--symbolic"),
                               QStringLiteral("--no-target-directory"), QStringLiteral("--verbose")};

bool isNoTargetFolder(const QString& word)
{
    return word == QLatin1String("--no-target-directory")
           || (!word.startsWith(QLatin1String("--")) && word.contains(QLatin1Char('T')));
}

// The name ln gives a link to target inside a folder: its last part.
QString lastPart(QString target)
{
    while (target.size() > 1 && target.endsWith(QLatin1Char('/')))
        target.chop(1);
    return target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

bool LinkNames::of(const QStringList& words, const QString& folder, QStringList* names, QString* why)
{
    const QString refused = ScriptWords::unknownOption(words, kShortOptions, kLongOptions);
    if (!refused.isEmpty()) {
        *why = QStringLiteral("ln option %1 is not allowed").arg(refused);
        return false;
    }
    QStringList operands = ScriptWords::names(words);
    bool noTargetFolder = false;
    // The options are the words before "--" that start with "-".
    for (const QString& word : words.mid(0, words.indexOf(QLatin1String("--")))) {
        if (word.size() > 1 && word.startsWith(QLatin1Char('-')))
            noTargetFolder = noTargetFolder || isNoTargetFolder(word);
    }
    names->clear();
    if (operands.isEmpty())
        return true;
    const QDir dir(folder);
    if (operands.size() == 1) {
        *names << dir.absoluteFilePath(lastPart(operands.first()));
        return true;
    }
    const QString last = dir.absoluteFilePath(operands.takeLast());
    // "-n": a link to a folder is a name to replace, not a folder to link into.
    const QFileInfo lastInfo(last);
    if (noTargetFolder || (operands.size() == 1 && !(lastInfo.isDir() && !lastInfo.isSymLink()))) {
        *names << last;
        return true;
    }
    for (const QString& target : operands)
        *names << last + QLatin1Char('/') + lastPart(target);
    return true;
}

} // namespace Updater
