/*
 * Tests the update-script check by feeding one table of scripts in three ways. The whole script
 * goes through ofScript, the same script goes through feed and verdict in two pieces and byte by
 * byte, and a file goes through ofFile. Every way must give the same refusal and reason. The table
 * covers the 509-byte limit on the first script line, a NUL in that line, and a CR with no LF
 * after it, with '*' comment lines skipped when finding the first line. A second test expects a
 * missing path and a directory to be refused as Unreadable.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "common/updatescriptcheck.h"

using Kt7Util::UpdateScriptCheck;
using Refusal = Kt7Util::UpdateScriptCheck::Refusal;

Q_DECLARE_METATYPE(Kt7Util::UpdateScriptCheck::Refusal)

// The one rule by which both the updater and the instrument program refuse
// a script; the instrument program reads it in pieces, so a piece may end
// anywhere, also between a carriage return and its line feed.
class TestUpdateScriptCheck : public QObject
{
    Q_OBJECT

private slots:
    void verdict_data();
    void verdict();
    void unreadableFile();
};

void TestUpdateScriptCheck::verdict_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<QString>("why");

    const QByteArray version = "version;P;";
    // carried is exactly 509 bytes: the 10 bytes of "version;P;" plus 499 '1's, the longest first
    // line that passes. One more '1' makes the 510-byte line refused below.
    const QByteArray carried = version + QByteArray(509 - version.size(), '1');
    QTest::newRow("LF") << QByteArray("version;P;1\nreset;2\n") << Refusal::None << QString();
    QTest::newRow("CRLF") << QByteArray("version;P;1\r\nreset;2\r\n") << Refusal::None << QString();
    QTest::newRow("CRLF, the last line without") << QByteArray("version;P;1\r\nreset;2") << Refusal::None << QString();
    QTest::newRow("empty") << QByteArray() << Refusal::None << QString();
    QTest::newRow("first line as long as carried") << QByteArray(carried + "\nreset;2\n") << Refusal::None << QString();
    QTest::newRow("first line as long as carried, CRLF")
        << QByteArray(carried + "\r\nreset;2\r\n") << Refusal::None << QString();
    QTest::newRow("first line as long as carried, no line end") << carried << Refusal::None << QString();
    // The reason is compared as a prefix, so this row pins the whole wording of the limit, while
    // later rows check only the start.
    QTest::newRow("first line of 510 bytes") << QByteArray(carried + "1\nreset;2\n") << Refusal::FirstLineTooLong
                                             << "line 1 is 510 bytes long, the result file carries a first line of at most 509";
    // This line has no line end, so its length is the whole script, 20000 bytes, and the reason
    // must still give that full count.
    QTest::newRow("first line of 20000 bytes, no line end")
        << QByteArray(version + QByteArray(20000 - version.size(), '1')) << Refusal::FirstLineTooLong
        << "line 1 is 20000 bytes long";
    // Comments are no script lines: the first line after them is carried.
    QTest::newRow("long comment before the first line")
        << QByteArray("*" + QByteArray(2000, 'c') + "\n*\nversion;P;1\n") << Refusal::None << QString();
    QTest::newRow("long first line after comments") << QByteArray("*a\n*b\n" + carried + "1\n")
                                                    << Refusal::FirstLineTooLong << "line 3 is 510 bytes long";
    QTest::newRow("long later line") << QByteArray("version;P;1\nexecshell;" + QByteArray(4000, 'x') + "\n")
                                     << Refusal::None << QString();
    // The test expects the empty line itself to count as the first line, so the 510-byte line
    // after it is a later line and passes.
    QTest::newRow("empty first line") << QByteArray("\n" + carried + "1\n") << Refusal::None << QString();
    // The explicit size of 21 keeps the NUL and the bytes after it, which building from the bare
    // literal would cut off at the NUL.
    QTest::newRow("NUL in the first line") << QByteArray("version;P;1\0\nreset;2\n", 21) << Refusal::NulInFirstLine
                                           << "line 1 holds a NUL byte";
    // The line is 509 + 2 + 1 = 512 bytes with the NUL last, so it is also too long. The expected
    // refusal is still the NUL, so that check wins over the length.
    QTest::newRow("NUL in a long first line, past what is kept")
        << QByteArray(carried + "11" + QByteArray(1, '\0') + "\n") << Refusal::NulInFirstLine
        << "line 1 holds a NUL byte";
    // A later line's NUL fails its own step when it comes.
    QTest::newRow("NUL in a later line") << QByteArray("version;P;1\nreset;\0\n", 20) << Refusal::None << QString();
    QTest::newRow("CR line ends") << QByteArray("version;P;1\rreset;2\r") << Refusal::LoneCarriageReturn
                                  << "line 1 holds a CR without LF";
    QTest::newRow("CR at the very end") << QByteArray("version;P;1\nreset;2\r") << Refusal::LoneCarriageReturn
                                        << "line 2 holds a CR without LF";
    QTest::newRow("CR inside a later line") << QByteArray("version;P;1\nreset;2\nmkdir;a\rb\n")
                                            << Refusal::LoneCarriageReturn << "line 3 holds a CR without LF";
    QTest::newRow("CR inside a comment") << QByteArray("*a\rb\nversion;P;1\n") << Refusal::LoneCarriageReturn
                                         << "line 1 holds a CR without LF";
    // Only the CR right before the LF forms a CRLF; the first of the two CRs stands alone.
    QTest::newRow("two CRs before the LF") << QByteArray("version;P;1\r\r\n") << Refusal::LoneCarriageReturn
                                           << "line 1 holds a CR without LF";
    // The line ends are what went wrong, not the one long line they make.
    QTest::newRow("CR line ends of a long script")
        << QByteArray(carried + "\rreset;2\r") << Refusal::LoneCarriageReturn << "line 1 holds a CR without LF";
}

void TestUpdateScriptCheck::verdict()
{
    QFETCH(QByteArray, script);
    QFETCH(Refusal, refusal);
    QFETCH(QString, why);

    const UpdateScriptCheck::Verdict whole = UpdateScriptCheck::ofScript(script);
    QCOMPARE(whole.refusal, refusal);
    // The table's reason is a prefix of the full reason. The isEmpty comparison stops an empty
    // expected reason from matching any text, since every string starts with the empty string.
    QVERIFY2(whole.why.startsWith(why) && whole.why.isEmpty() == why.isEmpty(), qPrintable(whole.why));

    // Fed in two pieces split anywhere, and byte by byte: the same verdict.
    const int step = qMax(1, script.size() / 600);
    for (int split = 0; split <= script.size(); split += step) {
        UpdateScriptCheck pieces;
        pieces.feed(script.left(split));
        pieces.feed(script.mid(split));
        QCOMPARE(pieces.verdict().why, whole.why);
    }
    // Feeding one byte per call puts a piece boundary between every CR and its LF.
    UpdateScriptCheck bytes;
    for (const char c : script)
        bytes.feed(QByteArray(1, c));
    QCOMPARE(bytes.verdict().why, whole.why);

    const QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("update.cfg")));
    // The file gets the exact bytes, NULs and line ends included, so ofFile must match ofScript.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(script) == script.size());
    file.close();
    const UpdateScriptCheck::Verdict read = UpdateScriptCheck::ofFile(file.fileName());
    QCOMPARE(read.refusal, refusal);
    QCOMPARE(read.why, whole.why);
}

void TestUpdateScriptCheck::unreadableFile()
{
    const QTemporaryDir folder;
    const UpdateScriptCheck::Verdict missing = UpdateScriptCheck::ofFile(folder.filePath(QStringLiteral("missing")));
    QCOMPARE(missing.refusal, Refusal::Unreadable);
    QVERIFY(!missing.why.isEmpty());
    // Giving a directory as the path must also be refused as Unreadable.
    QCOMPARE(UpdateScriptCheck::ofFile(folder.path()).refusal, Refusal::Unreadable);
}

QTEST_APPLESS_MAIN(TestUpdateScriptCheck)

#include "tst_updatescriptcheck.moc"
