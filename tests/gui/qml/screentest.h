#ifndef KT7TEST_SCREENTEST_H
#define KT7TEST_SCREENTEST_H

#include <QCoreApplication>
#include <QQuickItem>
#include <QtTest>

#include "tests/support/pseudotranslator.h"
#include "tests/support/screenkit/screenkit.h"

namespace KT7Test {

// Fails the test with the kit's reason when the named item is not there to use.
#define KT7_FIND(kit, name)                                                                        \
    [&]() {                                                                                        \
        QQuickItem* found = (kit).find(name);                                                      \
        if (!found)                                                                                \
            QTest::qFail(qPrintable((kit).problem()), __FILE__, __LINE__);                         \
        return found;                                                                              \
    }()

// Taps the named item, or fails the test with the kit's reason.
#define KT7_TAP(kit, name)                                                                         \
    do {                                                                                           \
        QQuickItem* tapped = (kit).find(name);                                                     \
        QVERIFY2(tapped, qPrintable((kit).problem()));                                             \
        (kit).tap(tapped);                                                                         \
    } while (false)

// A property of the named item; the kit's reason when it is not there to see.
inline QVariant shownProperty(ScreenKit& kit, const QString& name, const char* property)
{
    QQuickItem* item = kit.find(name);
    return item ? item->property(property) : QVariant(kit.problem());
}

// Of the texts, those the screen does not show translated (marked by the
// pseudo-language); empty when it shows all of them so.
inline QStringList untranslated(const ScreenKit& kit, const QStringList& texts)
{
    const QStringList shown = kit.shownTexts();
    QStringList missing;
    for (const QString& text : texts) {
        if (!shown.contains(PseudoTranslator::mark(text)))
            missing << text;
    }
    return missing;
}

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
