#include "updater/scriptwords.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <glob.h>

#include "common/systempath.h"

namespace Updater {

namespace {

bool isPattern(const QString& word)
{
    return word.contains(QLatin1Char('*')) || word.contains(QLatin1Char('?')) || word.contains(QLatin1Char('['));
}

// Literal text inside a pattern: a folder name may hold "*" or "[".
QString escaped(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            result += QLatin1Char('\\');
        result += c;
    }
    return result;
}

QStringList globMatches(const QString& pattern)
{
    QStringList matches;
    glob_t found{};
    if (::glob(QFile::encodeName(pattern).constData(), 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i)
            matches << QFile::decodeName(found.gl_pathv[i]);
    }
    ::globfree(&found);
    return matches;
}

// An absolute word resolved below the root; only the part the script wrote is a pattern.
QStringList expandAbsolute(const QString& word)
{
    const QString path = Kt7Util::SystemPath::resolve(word);
    if (!isPattern(word))
        return {path};
    const QString root = ScriptWords::root();
    const bool underRoot = root != QLatin1String("/") && path.startsWith(root + QLatin1Char('/'));
    const QStringList matches = globMatches(underRoot ? escaped(root) + path.mid(root.size()) : path);
    return matches.isEmpty() ? QStringList{path} : matches;
}

// A relative word stays relative: the tool runs in the package folder.
QStringList expandRelative(const QString& word, const QString& packageFolder)
{
    if (!isPattern(word))
        return {word};
    const QString prefix = packageFolder + QLatin1Char('/');
    QStringList matches = globMatches(escaped(prefix) + word);
    if (matches.isEmpty())
        return {word};
    for (QString& match : matches) {
        if (match.startsWith(prefix))
            match.remove(0, prefix.size());
    }
    return matches;
}

QStringList expandWord(const QString& word, const QString& packageFolder)
{
    return word.startsWith(QLatin1Char('/')) ? expandAbsolute(word) : expandRelative(word, packageFolder);
}

QStringList splitAtBlanks(const QString& field)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    return field.split(blanks, Qt::SkipEmptyParts);
}

// An option of a tool, as long as no "--" came before it.
bool isOption(const QString& word)
{
    return word.size() > 1 && word.startsWith(QLatin1Char('-'));
}

const QLatin1String kOptionsEnd("--");

// A word as the file system names it: absolute below the root, relative in
// the package folder, patterns expanded, cleaned.
QStringList wordPaths(const QString& word, const QString& packageFolder)
{
    QStringList paths;
    for (const QString& path : expandWord(word, packageFolder))
        paths << QDir::cleanPath(QDir(packageFolder).absoluteFilePath(path));
    return paths;
}

// A member named like an option stays a name.
QString asMember(const QString& member)
{
    return member.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + member : member;
}

// The members of a field for tar, which starts in the package folder; with
// fromRoot, relative words too are archived relative to the root. A "--" is
// left out: tar would take the "-C" after it for a name.
QStringList members(const QString& field, const QString& packageFolder, bool fromRoot)
{
    const QString rootFolder = ScriptWords::root();
    const QDir rootDir(rootFolder);
    QStringList arguments;
    QString folder = packageFolder;
    bool optionsEnded = false;
    for (const QString& word : splitAtBlanks(field)) {
        if (!optionsEnded && word == kOptionsEnd) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && isOption(word)) {
            arguments << word;
            continue;
        }
        const bool absolute = word.startsWith(QLatin1Char('/'));
        const QString base = absolute || fromRoot ? rootFolder : packageFolder;
        if (folder != base) {
            arguments << QStringLiteral("-C") << base;
            folder = base;
        }
        if (!absolute && !fromRoot) {
            for (const QString& member : expandWord(word, packageFolder))
                arguments << asMember(member);
            continue;
        }
        for (const QString& path : wordPaths(word, packageFolder)) {
            const QString member = rootDir.relativeFilePath(path);
            arguments << (member.isEmpty() ? QStringLiteral(".") : asMember(member));
        }
    }
    return arguments;
}

// The option words, as written, up to a "--".
QStringList optionWords(const QStringList& words)
{
    QStringList found;
    for (const QString& word : words) {
        if (word == kOptionsEnd)
            break;
        if (isOption(word))
            found << word;
    }
    return found;
}

} // namespace

QStringList ScriptWords::expand(const QString& field, const QString& packageFolder)
{
    QStringList words;
    for (const QString& word : splitAtBlanks(field))
        words << expandWord(word, packageFolder);
    return words;
}

QStringList ScriptWords::archiveMembers(const QString& field, const QString& packageFolder)
{
    return members(field, packageFolder, false);
}

QStringList ScriptWords::rootMembers(const QString& field, const QString& packageFolder)
{
    return members(field, packageFolder, true);
}

QStringList ScriptWords::names(const QStringList& words)
{
    QStringList found;
    bool optionsEnded = false;
    for (const QString& word : words) {
        if (optionsEnded || !isOption(word))
            found << word;
        else if (word == kOptionsEnd)
            optionsEnded = true;
    }
    return found;
}

int ScriptWords::lastName(const QStringList& words)
{
    const int optionsEnd = words.indexOf(kOptionsEnd);
    for (int i = words.size() - 1; i >= 0; --i) {
        if ((optionsEnd >= 0 && i > optionsEnd) || !isOption(words.at(i)))
            return i;
    }
    return -1;
}

QStringList ScriptWords::options(const QStringList& words)
{
    QStringList found;
    for (const QString& word : optionWords(words)) {
        if (word.startsWith(QLatin1String("--"))) {
            found << word;
            continue;
        }
        for (const QChar c : word.midRef(1))
            found << QLatin1Char('-') + QString(c);
    }
    return found;
}

QStringList ScriptWords::systemPaths(const QString& field, const QString& packageFolder)
{
    QStringList paths;
    for (const QString& word : names(splitAtBlanks(field)))
        paths << wordPaths(word, packageFolder);
    return paths;
}

QString ScriptWords::unknownOption(const QStringList& words, const QString& shortOptions,
                                   const QStringList& longOptions)
{
    for (const QString& word : optionWords(words)) {
        if (word.startsWith(QLatin1String("--"))) {
            // A value must be attached: tar and cp would take the next word
            // for it, which the guards read as a name.
            const QString name = word.section(QLatin1Char('='), 0, 0);
            const bool valued = word.size() > name.size();
            if (!longOptions.contains(name) && !(valued && longOptions.contains(name + QLatin1Char('='))))
                return word;
            continue;
        }
        for (const QChar c : word.midRef(1)) {
            if (!shortOptions.contains(c))
                return word;
        }
    }
    return QString();
}

QString ScriptWords::shellLine(const QString& line)
{
    if (Kt7Util::SystemPath::sysroot().isEmpty())
        return line;
    static const QRegularExpression absolutePath(
        QStringLiteral("(^|[\\s<>|&;()=\"'])(/[^\\s<>|&;()\"'`$]*)"));
    QString result;
    int done = 0;
    QRegularExpressionMatchIterator it = absolutePath.globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += line.midRef(done, match.capturedStart(2) - done);
        result += Kt7Util::SystemPath::resolve(match.captured(2));
        done = match.capturedEnd(2);
    }
    return result + line.midRef(done);
}

QString ScriptWords::root()
{
    const QString sysroot = Kt7Util::SystemPath::sysroot();
    return sysroot.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(sysroot);
}

} // namespace Updater
