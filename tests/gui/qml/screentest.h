#ifndef KT7TEST_SCREENTEST_H
#define KT7TEST_SCREENTEST_H

#include <QCoreApplication>
#include <QQuickItem>
#include <QtTest>

#include "gui/controller/screencontroller.h"
#include "gui/shell/notificationviewmodel.h"
#include "tests/support/pseudotranslator.h"
#include "tests/support/screencontext/screencontext.h"
#include "tests/support/screenkit/screenkit.h"

namespace KT7Test {

// Of the texts, those the screen does not show translated (marked by the
// pseudo-language); empty when it shows all of them so.
inline QStringList untranslated(const ScreenDriver& screen, const QStringList& texts)
{
    const QStringList shown = screen.shownTexts();
    QStringList missing;
    for (const QString& text : texts) {
        if (!shown.contains(PseudoTranslator::mark(text)))
            missing << text;
    }
    return missing;
}

// The numbers of the event log's rows that tell of a success ("... successfully ...").
inline QList<int> successRows(const QList<EventLogEntry>& log)
{
    QList<int> numbers;
    for (const EventLogEntry& entry : log) {
        if (entry.action.contains(QLatin1String("successfully")))
            numbers << entry.number;
    }
    return numbers;
}

// The number of the notice the program's window shows once it shows one; -1 (with
// the kit's problem) when none comes.
inline int shownNotice(ScreenKit& kit)
{
    return kit.waitForScreen(QStringLiteral("Notification")) ? kit.controller().getNotificationViewModel()->getId()
                                                             : -1;
}

// Touches the notice's close button and waits for the screen below, made anew.
inline bool closeNotice(ScreenKit& kit, const QString& screen)
{
    QQuickItem* close = kit.find(QStringLiteral("closeButton"));
    if (!close)
        return false;
    kit.tap(close);
    return kit.waitForScreen(screen);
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
