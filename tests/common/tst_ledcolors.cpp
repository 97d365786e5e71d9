/*
 * Checks Kt7Util::LedColors, which ties LED colour values to lower-case names, capitalised key
 * names and positions in a fixed order. Each *_data function fills rows that the test of the same
 * name fetches. The rows show which values are outside the table, such as Green2, 255 and -1, and
 * how each lookup treats its output argument when it fails.
 */
#include <QtTest>

#include "common/ledcolors.h"

class TestLedColors : public QObject
{
    Q_OBJECT
private slots:
    void fromName_data();
    void fromName();
    void ofColor_data();
    void ofColor();
    void keysAndOrder_data();
    void keysAndOrder();
    void forEachRunsEveryStep();
};

void TestLedColors::fromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("color");

    // Name matching ignores letter case, so "GREEN" and "Blue" succeed, but surrounding blanks are
    // not stripped.
    QTest::newRow("red") << "red" << true << int(Global::Red);
    QTest::newRow("GREEN") << "GREEN" << true << int(Global::Green);
    QTest::newRow("Blue") << "Blue" << true << int(Global::Blue);
    QTest::newRow("white") << "white" << false << -1;
    QTest::newRow("blank not trimmed") << " red" << false << -1;
    QTest::newRow("empty") << "" << false << -1;
}

void TestLedColors::fromName()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(int, color);

    // -1 is not a colour in any success row, so the failing rows show that colorFromName leaves
    // the output as it was.
    Global::Color result = static_cast<Global::Color>(-1);
    QCOMPARE(Kt7Util::LedColors::colorFromName(name, result), ok);
    QCOMPARE(int(result), color);
}

void TestLedColors::ofColor_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");

    QTest::newRow("red") << int(Global::Red) << true << "red";
    QTest::newRow("green") << int(Global::Green) << true << "green";
    QTest::newRow("blue") << int(Global::Blue) << true << "blue";
    // Green2 is a real colour value but has no name here, so the lookup fails just as it does for
    // 255.
    QTest::newRow("second green") << int(Global::Green2) << false << QString();
    QTest::newRow("255") << 255 << false << QString();
}

void TestLedColors::ofColor()
{
    QFETCH(int, color);
    QFETCH(bool, ok);
    QFETCH(QString, name);

    // Pre-filled so the failing rows show that nameOfColor replaces the text with a null string
    // instead of keeping it.
    QString result = QStringLiteral("previous");
    QCOMPARE(Kt7Util::LedColors::nameOfColor(static_cast<Global::Color>(color), result), ok);
    QCOMPARE(result, name);
}

void TestLedColors::keysAndOrder_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("keyName");

    // The key names are capitalised, unlike the names from nameOfColor, and the index is the
    // position in all(); -1 means not in the table.
    QTest::newRow("red") << int(Global::Red) << 0 << "Red";
    QTest::newRow("green") << int(Global::Green) << 1 << "Green";
    QTest::newRow("blue") << int(Global::Blue) << 2 << "Blue";
    QTest::newRow("second green") << int(Global::Green2) << -1 << QString();
    QTest::newRow("negative") << -1 << -1 << QString();
}

void TestLedColors::keysAndOrder()
{
    QFETCH(int, color);
    QFETCH(int, index);
    QFETCH(QString, keyName);

    const Global::Color value = static_cast<Global::Color>(color);
    QCOMPARE(Kt7Util::LedColors::indexOf(value), index);
    // contains must agree with indexOf being non-negative for every row.
    QCOMPARE(Kt7Util::LedColors::contains(value), index >= 0);
    QCOMPARE(Kt7Util::LedColors::keyName(value), keyName);
    // all() is indexed by the same position that indexOf returns, so the two stay in step.
    if (index >= 0)
        QCOMPARE(int(Kt7Util::LedColors::all().at(static_cast<std::size_t>(index))), color);
}

void TestLedColors::forEachRunsEveryStep()
{
    QList<int> visited;
    // The callback returns false for Red only, yet all three colours are visited, so forEach does
    // not stop early and only reports the false in its result.
    const bool allDone = Kt7Util::LedColors::forEach([&visited](Global::Color color) {
        visited << color;
        return color != Global::Red;
    });
    QVERIFY(!allDone);
    QCOMPARE(visited, (QList<int>{Global::Red, Global::Green, Global::Blue}));
    // When every call returns true, forEach returns true.
    QVERIFY(Kt7Util::LedColors::forEach([](Global::Color) { return true; }));
}

QTEST_GUILESS_MAIN(TestLedColors)
#include "tst_ledcolors.moc"
