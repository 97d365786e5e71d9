#include <QQuickItem>
#include <QtTest>

#include "common/global.h"
#include "gui/shell/notificationviewmodel.h"
#include "tests/support/screencontext/screencontexttest.h"
#include "tests/support/screenkit/screenkit.h"
#include "tests/support/wholecharacters.h"

using KT7Test::ScreenKit;

// The overlay's texts, which give way where they need more lines than their
// panel has, shown with a notification of the test's own.
class TestNotificationPanel : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void emojiCutBetweenCharacters_data();
    void emojiCutBetweenCharacters();
};

void TestNotificationPanel::emojiCutBetweenCharacters_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("screenshot");
    // Emoji of two UTF-16 units, joined emoji, a skin tone, a flag, a tag
    // sequence, a keycap, a variation selector and a letter with two accents.
    const QStringList characters = QString::fromUtf8("😀 🚀 👨‍👩‍👧 🇩🇪 👍🏽 é̃ ❤️ 1️⃣ 🏴󠁧󠁢󠁳󠁣󠁴󠁿 🎉").split(QLatin1Char(' '));
    // More words than the lines hold: the text gives way in its middle.
    QStringList words;
    for (int word = 0; word < 60; ++word)
        words << characters.at(word % characters.size()) + characters.at((word + 3) % characters.size());
    // A word wider than a line: it is shortened inside.
    const QString word = characters.join(QString()).repeated(12);
    for (const char* item : {"header", "description", "information"}) {
        QTest::addRow("%s, emoji words", item) << item << words.join(QLatin1Char(' ')) << QString();
        QTest::addRow("%s, an emoji word wider than a line", item)
            << item << word << (qstrcmp(item, "information") == 0 ? QStringLiteral("notification-emoji-word") : QString());
    }
    QTest::newRow("information, an emoji word among words")
        << "information" << QStringLiteral("Update to %1 1.2.0 failed").arg(word) << QString();
    QTest::newRow("information, emoji words wider than a line")
        << "information" << QString(characters.join(QString()).repeated(6) + QLatin1Char(' ')).repeated(20).trimmed()
        << QStringLiteral("notification-emoji-words");
}

// Whichever way a text gives way, every character it shows is whole: no
// half of an emoji or a flag, no accent or skin tone without its letter.
void TestNotificationPanel::emojiCutBetweenCharacters()
{
    QFETCH(QString, item);
    QFETCH(QString, text);
    QFETCH(QString, screenshot);
    NotificationViewModel notification;
    notification.setType(Global::INFOTYPE);
    notification.setId(2027);
    notification.setHeader(QStringLiteral("Update"));
    notification.setDescription(QStringLiteral("See below"));
    notification.setInformation(QStringLiteral("Details"));
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Notification", &notification), qPrintable(kit.problem()));
    QVERIFY(notification.setProperty(qPrintable(item), text));
    const QString shown = KT7Test::shownProperty(kit, item, "text").toString();
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QCOMPARE(KT7Test::brokenCharacter(shown, text), QString());
    const QStringList whole = KT7Test::characters(text);
    QVERIFY2(shown.startsWith(whole.first()) && shown.endsWith(whole.last()), qPrintable(shown));
    QCOMPARE(kit.cutText(), QString());
    if (!screenshot.isEmpty())
        QVERIFY2(kit.screenshot(screenshot), qPrintable(kit.problem()));
    QCOMPARE(kit.warnings(), QStringList());
}

KT7_SHELL_TEST_MAIN(TestNotificationPanel)
#include "tst_notificationpanel.moc"
