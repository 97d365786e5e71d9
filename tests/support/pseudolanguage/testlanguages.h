#ifndef KT7TEST_TESTLANGUAGES_H
#define KT7TEST_TESTLANGUAGES_H

#include <QString>

namespace KT7Test {

// The pseudo-language as a translation file: every text of the program's
// English source marked as PseudoTranslator marks it.
QString pseudoLanguageFile();
// The name it gives itself, "⟦English⟧".
QString pseudoLanguageName();

// Copies the pseudo-language into a language folder, made when missing.
bool addPseudoLanguage(const QString& folder);
// A language folder to test a language choice with: the shell's fixtures
// Deutsch and English, the pseudo-language and a file that does not load
// ("Broken_de_CH.qm", named "Broken").
bool fillLanguageFolder(const QString& folder);

} // namespace KT7Test

#endif // KT7TEST_TESTLANGUAGES_H
