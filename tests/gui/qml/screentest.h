#ifndef KT7TEST_SCREENTEST_H
#define KT7TEST_SCREENTEST_H

#include <QCoreApplication>
#include <QtTest>

#include "tests/support/pseudotranslator.h"
#include "tests/support/screenkit/screenkit.h"

namespace KT7Test {

// The repository's English texts as a pseudo-language, installed while it lives.
class PseudoLanguage
{
public:
    PseudoLanguage()
    {
        m_loaded = m_translator.loadTs(QStringLiteral(KT7_LANGUAGE_SOURCE));
        if (m_loaded)
            QCoreApplication::installTranslator(&m_translator);
    }
    ~PseudoLanguage() { QCoreApplication::removeTranslator(&m_translator); }
    bool isLoaded() const { return m_loaded; }

private:
    PseudoTranslator m_translator;
    bool m_loaded = false;
};

} // namespace KT7Test

#endif // KT7TEST_SCREENTEST_H
