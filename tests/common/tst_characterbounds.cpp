/*
 * Checks that CharacterBounds::of splits text into user-perceived characters rather than UTF-16
 * units. The cases cover surrogate pairs, stacked combining accents, joined emoji, skin tones,
 * keycaps, variation selectors and runs of regional-indicator flags. Each row gives the expected
 * characters joined by bars.
 */
#include <QtTest>

#include "common/characterbounds.h"
#include "tests/support/wholecharacters.h"

using Kt7Util::CharacterBounds;

class TestCharacterBounds : public QObject
{
    Q_OBJECT

private slots:
    void of_data();
    void of();
};

void TestCharacterBounds::of_data()
{
    QTest::addColumn<QString>("text");
    // The characters, between bars.
    QTest::addColumn<QString>("characters");
    // Even empty text must yield a non-empty bounds vector, since first() and last() are read;
    // both must then be 0.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("letters") << QStringLiteral("KT7") << QStringLiteral("K|T|7");
    // Each emoji here is a surrogate pair, so the bounds are expected to be 0, 2 and 4.
    QTest::newRow("emoji of two units") << QString::fromUtf8("😀🚀") << QString::fromUtf8("😀|🚀");
    QTest::newRow("a letter with two accents") << QString::fromUtf8("é̃x") << QString::fromUtf8("é̃|x");
    QTest::newRow("joined emoji, a skin tone") << QString::fromUtf8("👨‍👩‍👧👍🏽") << QString::fromUtf8("👨‍👩‍👧|👍🏽");
    QTest::newRow("keycap, variation selector") << QString::fromUtf8("1️⃣❤️") << QString::fromUtf8("1️⃣|❤️");
    // Indicators pair from the start of the run: five indicators give two flags and one lone
    // indicator left over.
    QTest::newRow("flags after a letter") << QString::fromUtf8("x🇩🇪🇫🇷🇮") << QString::fromUtf8("x|🇩🇪|🇫🇷|🇮");
    QTest::newRow("flags after an emoji") << QString::fromUtf8("👧🇩🇪🇫🇷") << QString::fromUtf8("👧|🇩🇪|🇫🇷");
    QTest::newRow("a flag after joined emoji") << QString::fromUtf8("👩🏿‍🔬🇫🇷🔥") << QString::fromUtf8("👩🏿‍🔬|🇫🇷|🔥");
}

void TestCharacterBounds::of()
{
    QFETCH(QString, text);
    QFETCH(QString, characters);
    const QVector<int> bounds = CharacterBounds::of(text);
    // The bounds must span the whole text, from offset 0 to its length in UTF-16 units.
    QCOMPARE(bounds.first(), 0);
    QCOMPARE(bounds.last(), text.size());
    QCOMPARE(KT7Test::characters(text).join(QLatin1Char('|')), characters);
}

QTEST_APPLESS_MAIN(TestCharacterBounds)
#include "tst_characterbounds.moc"
