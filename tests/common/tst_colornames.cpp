/*
 * Table-driven checks of the two-way mapping between Global::Color values and their names.
 * colorFromName is expected to match names regardless of case but without trimming, and
 * nameOfColor is expected to give lower-case names; a failed lookup in either direction returns
 * false.
 */
#include <QtTest>

#include "common/colornames.h"

class TestColorNames : public QObject
{
    Q_OBJECT
private slots:
    void fromName_data();
    void fromName();
    void ofColor_data();
    void ofColor();
};

void TestColorNames::fromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("color");

    QTest::newRow("red") << "red" << true << int(Global::Red);
    QTest::newRow("GREEN") << "GREEN" << true << int(Global::Green);
    QTest::newRow("Blue") << "Blue" << true << int(Global::Blue);
    QTest::newRow("white") << "white" << false << -1;
    QTest::newRow("blank not trimmed") << " red" << false << -1;
    QTest::newRow("empty") << "" << false << -1;
}

void TestColorNames::fromName()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(int, color);

    // Starts at -1 so that a row expecting false also proves that no colour was written into the
    // output.
    Global::Color result = static_cast<Global::Color>(-1);
    QCOMPARE(ColorNames::colorFromName(name, result), ok);
    QCOMPARE(int(result), color);
}

void TestColorNames::ofColor_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");

    QTest::newRow("red") << int(Global::Red) << true << "red";
    QTest::newRow("green") << int(Global::Green) << true << "green";
    QTest::newRow("blue") << int(Global::Blue) << true << "blue";
    // Green2 is expected to have no name of its own, and neither is 255, so both lookups return
    // false.
    QTest::newRow("second green") << int(Global::Green2) << false << QString();
    QTest::newRow("255") << 255 << false << QString();
}

void TestColorNames::ofColor()
{
    QFETCH(int, color);
    QFETCH(bool, ok);
    QFETCH(QString, name);

    // Preset so that a failed lookup must replace it with an empty string; if "previous" survives,
    // the row fails.
    QString result = QStringLiteral("previous");
    QCOMPARE(ColorNames::nameOfColor(static_cast<Global::Color>(color), result), ok);
    QCOMPARE(result, name);
}

QTEST_GUILESS_MAIN(TestColorNames)
#include "tst_colornames.moc"
