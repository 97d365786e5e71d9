/*
 * Tests the typed JSON property readers, the version check in fromJson and the error and success
 * reply documents of the command base class, all reached through ScriptedCommand. Each test builds
 * a fresh ScriptedCommand, gives it a hand-made QJsonObject and compares the return value, the
 * written target, the command's error code and message, and the error lines caught by
 * ProgramLogCapture. The data-driven tests pair a _data method that defines rows with a body that
 * fetches them, so a new case needs only a new row.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>

#include "camera/workflowcontrol.h"
#include "imageprocessingworkflow/framework/jsonerrormessage.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/workflow/scriptedcommand.h"

using KT7ImgProcWorkflow::JsonErrorMessage;
using KT7Test::ScriptedCommand;

namespace {

// Exact text the command reports as its error message when the version check fails; versionCheck
// compares errorMessage() against it in every incompatible row.
const char kVersionText[] = "Command versions are incompatible! Please update the instrument or studio software!";

} // namespace

class TestAbstractCommand : public QObject
{
    Q_OBJECT
private slots:
    void numberReaders_data();
    void numberReaders();
    void boolReader_data();
    void boolReader();
    void stringReader_data();
    void stringReader();
    void missingKeyLeavesTargetAlone();
    void versionCheck_data();
    void versionCheck();
    void errorReply();
    void replyDocument();
    void baseErrorBeforeAnyFailure();
};

// Each row names the reader to call and the expected output. The expected value is a double so
// that qint32, quint32 and float results fit one column. Failing rows expect 0.0 although the
// target starts at 99, so a value that is present but cannot be parsed still leaves zero in the
// target, unlike a missing key.
void TestAbstractCommand::numberReaders_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");
    // Numbers are rounded half away from zero: 2.6 becomes 3 and -2.5 becomes -3, not -2.
    QTest::newRow("int 2.6 rounds up") << "int" << QJsonValue(2.6) << true << 3.0;
    QTest::newRow("int -2.5 away from zero") << "int" << QJsonValue(-2.5) << true << -3.0;
    // Text is accepted only as a whole signed integer: "7" and "-12" pass, while "7a", "7.5" and
    // the empty string fail.
    QTest::newRow("int text") << "int" << QJsonValue("7") << true << 7.0;
    QTest::newRow("int negative text") << "int" << QJsonValue("-12") << true << -12.0;
    QTest::newRow("int text with letters") << "int" << QJsonValue("7a") << false << 0.0;
    QTest::newRow("int text with a point") << "int" << QJsonValue("7.5") << false << 0.0;
    QTest::newRow("int empty text") << "int" << QJsonValue("") << false << 0.0;
    // 2147483647 is the largest qint32 and is accepted; one more fails, whether given as a number
    // or as text, and 1e300 fails rather than being clamped.
    QTest::newRow("int maximum") << "int" << QJsonValue(2147483647.0) << true << 2147483647.0;
    QTest::newRow("int above") << "int" << QJsonValue(2147483648.0) << false << 0.0;
    QTest::newRow("int text above") << "int" << QJsonValue("2147483648") << false << 0.0;
    QTest::newRow("int huge") << "int" << QJsonValue(1e300) << false << 0.0;
    // Booleans and null are not turned into integers.
    QTest::newRow("int boolean") << "int" << QJsonValue(true) << false << 0.0;
    QTest::newRow("int null") << "int" << QJsonValue(QJsonValue::Null) << false << 0.0;
    // The unsigned reader accepts values above the qint32 range up to 4294967295, and 0.5 rounds
    // up to 1. 1e12, -1 and "4294967296" are refused, as number or text.
    QTest::newRow("uint number") << "uint" << QJsonValue(4000000000.0) << true << 4000000000.0;
    QTest::newRow("uint rounded") << "uint" << QJsonValue(0.5) << true << 1.0;
    QTest::newRow("uint text") << "uint" << QJsonValue("4294967295") << true << 4294967295.0;
    QTest::newRow("uint 1e12") << "uint" << QJsonValue(1e12) << false << 0.0;
    QTest::newRow("uint -1") << "uint" << QJsonValue(-1) << false << 0.0;
    QTest::newRow("uint text -1") << "uint" << QJsonValue("-1") << false << 0.0;
    QTest::newRow("uint text beyond 32 bits") << "uint" << QJsonValue("4294967296") << false << 0.0;
    // Float text is parsed as a decimal. "abc" and "inf" are refused, and 1e300, which lies
    // outside the float range, fails instead of becoming infinity.
    QTest::newRow("float number") << "float" << QJsonValue(1.25) << true << 1.25;
    QTest::newRow("float text") << "float" << QJsonValue("-0.5") << true << -0.5;
    QTest::newRow("float text not a number") << "float" << QJsonValue("abc") << false << 0.0;
    QTest::newRow("float beyond float") << "float" << QJsonValue(1e300) << false << 0.0;
    QTest::newRow("float text inf") << "float" << QJsonValue("inf") << false << 0.0;
    QTest::newRow("float array") << "float" << QJsonValue(QJsonArray{1}) << false << 0.0;
}

// Runs the chosen reader on {"K": value}. The target starts at 99, which is neither an expected
// value nor 0, so a reader that never wrote to it would show up.
void TestAbstractCommand::numberReaders()
{
    QFETCH(QString, reader);
    QFETCH(QJsonValue, value);
    QFETCH(bool, ok);
    QFETCH(double, expected);
    // Created before the reader runs so that its error line is captured.
    KT7Test::ProgramLogCapture log;
    ScriptedCommand command(KT7ImgProcWorkflow::FindCassette);
    const QJsonObject request{{"K", value}};
    bool result = false;
    double out = 0;
    if (reader == QLatin1String("int")) {
        qint32 number = 99;
        result = command.readIntJsonProperty(request, "K", number);
        // Widening to double lets one QCOMPARE check all three reader types.
        out = number;
    } else if (reader == QLatin1String("uint")) {
        quint32 number = 99;
        result = command.readUIntJsonProperty(request, "K", number);
        out = number;
    } else {
        float number = 99;
        result = command.readFloatJsonProperty(request, "K", number);
        out = number;
    }
    QCOMPARE(result, ok);
    QCOMPARE(out, expected);
    // On a failed read exactly one error line is expected, starting with the command's class name
    // and naming the key.
    if (!ok)
        QCOMPARE(log.errors(), QStringList{"KT7Test::ScriptedCommand: Could not parse K property!"});
    // Readers leave the command's error alone.
    QCOMPARE(command.errorCode(), 1);
}

// Numbers are rounded first and any non-zero result is true: 0.4 rounds to 0, so it reads false,
// while 2 and 1e300 read true. The texts "FALSE", "0" and "" read false and any other text, even
// "no", reads true. Null and objects read false.
void TestAbstractCommand::boolReader_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << QJsonValue(true) << true;
    QTest::newRow("false") << QJsonValue(false) << false;
    QTest::newRow("2") << QJsonValue(2) << true;
    QTest::newRow("0.4 rounds to 0") << QJsonValue(0.4) << false;
    QTest::newRow("huge") << QJsonValue(1e300) << true;
    QTest::newRow("FALSE") << QJsonValue("FALSE") << false;
    QTest::newRow("text 0") << QJsonValue("0") << false;
    QTest::newRow("empty text") << QJsonValue("") << false;
    QTest::newRow("other text") << QJsonValue("no") << true;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
    QTest::newRow("object") << QJsonValue(QJsonObject{{"a", 1}}) << false;
}

void TestAbstractCommand::boolReader()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, expected);
    ScriptedCommand command(KT7ImgProcWorkflow::FindCassette);
    // The target starts as the opposite of the expected value, so a passing compare proves the
    // reader wrote it.
    bool out = !expected;
    // The bool reader returns true in every row, including null and object values.
    QVERIFY(command.readBoolJsonProperty(QJsonObject{{"K", value}}, "K", out));
    QCOMPARE(out, expected);
}

// Numbers become their shortest text (2.5 gives "2.5", 12 gives "12"), booleans become "false" or
// "true", and an array becomes an empty string; the reader still succeeds in each case.
void TestAbstractCommand::stringReader_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text") << QJsonValue("abc") << "abc";
    QTest::newRow("number") << QJsonValue(2.5) << "2.5";
    QTest::newRow("integer") << QJsonValue(12) << "12";
    QTest::newRow("boolean") << QJsonValue(false) << "false";
    QTest::newRow("array") << QJsonValue(QJsonArray{1}) << "";
}

void TestAbstractCommand::stringReader()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);
    ScriptedCommand command(KT7ImgProcWorkflow::FindCassette);
    // The target starts non-empty, so the array row proves it is overwritten with an empty string.
    QString out = "before";
    QVERIFY(command.readStringJsonProperty(QJsonObject{{"K", value}}, "K", out));
    QCOMPARE(out, expected);
}

// The key lookup is case-sensitive, so "k" does not satisfy "K". A missing key makes the reader
// return false, keeps the target (5 and true survive) and logs a "Could not find" line, which
// differs from the parse-failure line.
void TestAbstractCommand::missingKeyLeavesTargetAlone()
{
    KT7Test::ProgramLogCapture log;
    ScriptedCommand command(KT7ImgProcWorkflow::FindCassette);
    qint32 number = 5;
    bool flag = true;
    QVERIFY(!command.readIntJsonProperty(QJsonObject{{"k", 1}}, "K", number));
    QVERIFY(!command.readBoolJsonProperty(QJsonObject(), "K", flag));
    QCOMPARE(number, 5);
    QCOMPARE(flag, true);
    QCOMPARE(log.errors(), QStringList({"KT7Test::ScriptedCommand: Could not find property K property!",
                                        "KT7Test::ScriptedCommand: Could not find property K property!"}));
}

// The command is built to expect "3.0.0", and only that exact string passes. "3.0", a trailing
// space and the number 3 all count as incompatible, while a missing V logs a parse error instead
// of the mismatch line.
void TestAbstractCommand::versionCheck_data()
{
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<bool>("compatible");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("equal") << QJsonObject{{"V", "3.0.0"}} << true << QString();
    QTest::newRow("missing") << QJsonObject() << false << "AbstractCommand: Could not parse Version property!";
    QTest::newRow("shorter text") << QJsonObject{{"V", "3.0"}} << false << "AbstractCommand: Command versions are incompatible!";
    QTest::newRow("number") << QJsonObject{{"V", 3}} << false << "AbstractCommand: Command versions are incompatible!";
    QTest::newRow("other case") << QJsonObject{{"V", "3.0.0 "}} << false << "AbstractCommand: Command versions are incompatible!";
}

// Every refused row leaves error code 52 with kVersionText as the message, whatever the reason. A
// passing check keeps the initial code 1 and logs nothing.
void TestAbstractCommand::versionCheck()
{
    QFETCH(QJsonObject, request);
    QFETCH(bool, compatible);
    QFETCH(QString, logLine);
    KT7Test::ProgramLogCapture log;
    // The second constructor argument is the version this command accepts.
    ScriptedCommand command(KT7ImgProcWorkflow::FindCassette, "3.0.0");
    QCOMPARE(command.fromJson(request), compatible);
    if (compatible) {
        QCOMPARE(command.errorCode(), 1);
        QVERIFY(log.errors().isEmpty());
    } else {
        QCOMPARE(command.errorCode(), 52);
        QCOMPARE(command.errorMessage(), QString::fromLatin1(kVersionText));
        QCOMPARE(log.errors(), QStringList{logLine});
    }
}

void TestAbstractCommand::errorReply()
{
    // The error reply is an outer object whose JI holds the inner JSON as an escaped string, with
    // Tag 14. The inner object carries ErrorCode, ErrorMessage and V 1.
    const QByteArray expected =
        "{\"JI\":\"{\\\"ErrorCode\\\":6,\\\"ErrorMessage\\\":\\\"Could not find barcode\\\",\\\"V\\\":1}\",\"Tag\":14}";
    QCOMPARE(JsonErrorMessage(KT7ImgProcWorkflow::BarcodeNotFound, "Could not find barcode").serialize(), expected);

    // A failing command answers with its code and message at that moment.
    ScriptedCommand command(KT7ImgProcWorkflow::FindBarcode);
    // "Do": "fail" with Code and Message scripts the run to fail with exactly those values;
    // fromJson itself still succeeds.
    QVERIFY(command.fromJson(QJsonObject{{"V", "1.0.0"}, {"Do", "fail"}, {"Code", 6},
                                         {"Message", "Could not find barcode"}}));
    KT7ImgProcWorkflow::PipelineContext pipeline;
    // After execute fails, the command's own error reply must equal the JsonErrorMessage built
    // directly above.
    QVERIFY(!command.execute(pipeline));
    QCOMPARE(command.getJsonErrorMessage(), expected);
    // getErrorInfo reports the same number and text as the reply, together with a fixed module id.
    const KT7ErrorInfo info = command.getErrorInfo();
    QCOMPARE(info.moduleId(), QStringLiteral("XERA10-SF-0030"));
    QCOMPARE(info.number(), 6);
    QCOMPARE(info.text(), QStringLiteral("Could not find barcode"));
}

void TestAbstractCommand::replyDocument()
{
    ScriptedCommand command(KT7ImgProcWorkflow::FindCassette);
    QVERIFY(command.fromJson(QJsonObject{{"V", "1.0.0"}, {"Name", "cassette"}}));
    // execute is not called here: the success reply is read right after fromJson.
    const KT7ImgProcWorkflow::TcpReply reply = command.getTcpReply();
    QCOMPARE(static_cast<int>(reply.type), 0);
    // The success reply uses the same JI and Tag wrapping as the error reply; here the Tag is 2
    // and the reply type is 0.
    QCOMPARE(QByteArray(reply.data, reply.size), QByteArray("{\"JI\":\"{\\\"Ran\\\":\\\"cassette\\\",\\\"V\\\":1}\",\"Tag\":2}"));
}

void TestAbstractCommand::baseErrorBeforeAnyFailure()
{
    // A fresh command already holds error code 1 and a generic text, so an error reply requested
    // before anything failed is still complete.
    ScriptedCommand command(KT7ImgProcWorkflow::FindCassette);
    QCOMPARE(command.errorCode(), 1);
    QCOMPARE(command.errorMessage(), QStringLiteral("Could not execute command!"));
    QCOMPARE(command.getJsonErrorMessage(),
             QByteArray("{\"JI\":\"{\\\"ErrorCode\\\":1,\\\"ErrorMessage\\\":\\\"Could not execute command!\\\",\\\"V\\\":1}\",\"Tag\":14}"));
    KT7ImgProcWorkflow::WorkflowControl control;
    // Workflow control starts as null, and setWorkflowControl stores the very pointer passed in.
    QVERIFY(!command.workflowControl());
    command.setWorkflowControl(&control);
    QCOMPARE(command.workflowControl(), &control);
}

// Runs the tests without a GUI application. The .moc include is needed because a Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestAbstractCommand)
#include "tst_abstractcommand.moc"
