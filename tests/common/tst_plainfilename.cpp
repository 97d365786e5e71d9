/*
 * Checks Kt7Util::PlainFileName::isValid on names that must stay within one folder. Letters,
 * digits, dashes, underscores, dots and inner blanks pass. Empty names, "." and "..", any ".."
 * inside a name, forward or back slashes, newlines and NUL characters all fail.
 */
#include <QtTest>

#include "common/plainfilename.h"

using Kt7Util::PlainFileName;

class TestPlainFileName : public QObject
{
    Q_OBJECT

private slots:
    void isValid_data();
    void isValid();
};

void TestPlainFileName::isValid_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("cassette id") << QStringLiteral("KT7-A_01") << true;
    QTest::newRow("with a dot") << QStringLiteral("v1.2") << true;
    QTest::newRow("blank inside") << QStringLiteral("Export 1") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("current folder") << QStringLiteral(".") << false;
    QTest::newRow("parent") << QStringLiteral("..") << false;
    QTest::newRow("parent inside") << QStringLiteral("a..b") << false;
    QTest::newRow("climbing") << QStringLiteral("../x") << false;
    QTest::newRow("slash") << QStringLiteral("a/b") << false;
    QTest::newRow("absolute") << QStringLiteral("/etc") << false;
    QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
    QTest::newRow("newline") << QStringLiteral("a\nb") << false;
    // fromLatin1 with an explicit length keeps the embedded NUL, where reading the literal as a C
    // string would stop at it.
    QTest::newRow("nul") << QString::fromLatin1("a\0b", 3) << false;
}

void TestPlainFileName::isValid()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(PlainFileName::isValid(name), plain);
}

QTEST_APPLESS_MAIN(TestPlainFileName)

#include "tst_plainfilename.moc"
