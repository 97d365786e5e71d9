/*
 * Builds language folders for tests from build-time translation files: the pseudo-language copied
 * as Pseudo_en_XA.qm and, for a full folder, the shell's German and English fixtures plus a file
 * of plain text.
 */
#include "tests/support/pseudolanguage/testlanguages.h"

#include <QDir>
#include <QFile>

#include "tests/support/inifiletext.h"
#include "tests/support/pseudotranslator.h"

namespace KT7Test {

namespace {

bool copyInto(const QString& file, const QDir& folder, const QString& name)
{
    const QString target = folder.filePath(name);
    // QFile::copy does not overwrite, so an earlier copy is removed first.
    QFile::remove(target);
    return QFile::copy(file, target);
}

} // namespace

QString pseudoLanguageFile()
{
    return QStringLiteral(KT7_PSEUDO_LANGUAGE_FILE);
}

QString pseudoLanguageName()
{
    return PseudoTranslator::mark(QStringLiteral("English"));
}

bool addPseudoLanguage(const QString& folder)
{
    const QDir dir(folder);
    return dir.mkpath(QStringLiteral(".")) && copyInto(pseudoLanguageFile(), dir, QStringLiteral("Pseudo_en_XA.qm"));
}

bool fillLanguageFolder(const QString& folder)
{
    if (!addPseudoLanguage(folder))
        return false;
    const QDir dir(folder);
    const QDir fixtures(QStringLiteral(KT7_SHELL_LANGUAGES));
    for (const QString& file : {QStringLiteral("Deutsch_de_DE.qm"), QStringLiteral("English_en_GB.qm")}) {
        if (!copyInto(fixtures.filePath(file), dir, file))
            return false;
    }
    // Written only after every copy succeeded; an earlier failure returns false and may leave a
    // partly filled folder.
    return writeTextFile(dir.filePath(QStringLiteral("Broken_de_CH.qm")), "not a translation");
}

} // namespace KT7Test
