/*
 * Tests how ScpiCom handles SCPI lines. It covers how an operation's result and text become the
 * answer in each AnswerForm, how parse errors become Err answers, lastError entries and system
 * notifications, how thrown exceptions are reported, and how a command runs against a caller's
 * Method. init gives each test a fresh ScpiCom with stub services and context, and each test
 * registers its own operations by table index. randomizedLines checks ScpiCom against a separate
 * JPACScpiParserWrapper parse on thousands of damaged lines from ScpiLines.
 */
#include <random>
#include <stdexcept>

#include <QtTest>

#include "common/global.h"
#include "scpicom/jpacscpiparserwrapper.h"
#include "scpicom/scpicom.h"
#include "tests/scpicom/scpilines.h"
#include "tests/support/stubcontext.h"
#include "tests/support/stubservicecollection.h"

using Form = ScpiCom::AnswerForm;
Q_DECLARE_METATYPE(ScpiCom::AnswerForm)

namespace {

// Table indices the tests register operations for.
constexpr unsigned kNameQuery = 9;     // SYStem:NAMe?
constexpr unsigned kMethodInfo = 47;   // METHod:INFO "text"
constexpr unsigned kScanSet = 51;      // METHod:SCanLIst# "text"

} // namespace

class TestScpiCom : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answerForms_data();
    void answerForms();
    void operationReceivesParsedCommand();
    void withoutOperation();
    void throwingOperation_data();
    void throwingOperation();
    void parseError_data();
    void parseError();
    void parseErrorWithoutServices();
    void commandAgainstGivenMethod();
    void givenMethodReleasedWhenOperationThrows();
    void identity();
    void randomizedLines();

private:
    KT7Test::StubServiceCollection* m_services = nullptr;
    KT7Test::StubContext* m_context = nullptr;
    ScpiCom* m_scpi = nullptr;
};

// Services, context and ScpiCom are rebuilt before every test, so an operation set by one test
// never reaches another.
void TestScpiCom::init()
{
    m_services = new KT7Test::StubServiceCollection;
    m_context = new KT7Test::StubContext(m_services);
    m_scpi = new ScpiCom;
    m_scpi->initialize(m_context);
}

// Deletion runs from the ScpiCom back to the services it was given, the reverse of creation.
void TestScpiCom::cleanup()
{
    delete m_scpi;
    delete m_context;
    delete m_services;
}

void TestScpiCom::answerForms_data()
{
    QTest::addColumn<Form>("form");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("answer");

    // Prefixed passes the text after Ok: or Err:, TextOrErr drops it on failure, Status never
    // passes it, and AlwaysOk answers Ok: with the text even when the operation fails.
    QTest::newRow("prefixed ok") << Form::Prefixed << true << "Ok:text";
    QTest::newRow("prefixed keeps partial text") << Form::Prefixed << false << "Err:text";
    QTest::newRow("text-or-err ok") << Form::TextOrErr << true << "Ok:text";
    QTest::newRow("text-or-err drops text") << Form::TextOrErr << false << "Err:";
    QTest::newRow("status ok") << Form::Status << true << "Ok:";
    QTest::newRow("status failed") << Form::Status << false << "Err:";
    QTest::newRow("always ok") << Form::AlwaysOk << true << "Ok:text";
    QTest::newRow("always ok on failure") << Form::AlwaysOk << false << "Ok:text";
}

void TestScpiCom::answerForms()
{
    QFETCH(Form, form);
    QFETCH(bool, success);
    QFETCH(QString, answer);

    m_scpi->setOperation(kNameQuery, form, [success](const ScpiCommand&, QString& text) {
        text = "text";
        return success;
    });
    QString given;
    // handleScpiCommand returns true exactly when the answer does not start with Err:, so AlwaysOk
    // returns true for a failing operation.
    QCOMPARE(m_scpi->handleScpiCommand("SYS:NAM?", given), !answer.startsWith("Err:"));
    QCOMPARE(given, answer);
}

void TestScpiCom::operationReceivesParsedCommand()
{
    ScpiCommand seen;
    m_scpi->setOperation(kScanSet, Form::Status, [&seen](const ScpiCommand& command, QString&) {
        seen = command;
        return true;
    });
    QString answer;
    // The long form is accepted in any case, the trailing 12 becomes numericSuffix, and the
    // backslash-u escape in the quoted parameter arrives as the character it names.
    QVERIFY(m_scpi->handleScpiCommand("METHOD:SCANLIST12 'Caf\\u00e9'", answer));
    QCOMPARE(answer, QString("Ok:"));
    QCOMPARE(seen.commandNumber, kScanSet);
    QCOMPARE(seen.numericSuffix, 12u);
    QCOMPARE(seen.parameters, QStringList{QString::fromUtf8("Caf\u00e9")});
}

void TestScpiCom::withoutOperation()
{
    // The command set's operations are registered by initialize.
    ScpiCom bare;
    QString answer;
    // SYS:VER? parses, unlike SYST:VER? in parseError, but the uninitialised ScpiCom has no
    // operation for it, so the answer is the not-implemented text rather than a code.
    QVERIFY(!bare.handleScpiCommand("SYS:VER?", answer));
    QCOMPARE(answer, QString("Err: scpi command not implemented."));
}

void TestScpiCom::throwingOperation_data()
{
    QTest::addColumn<bool>("standard");
    QTest::newRow("std exception") << true;
    QTest::newRow("anything else") << false;
}

void TestScpiCom::throwingOperation()
{
    QFETCH(bool, standard);
    // Standard exceptions and other thrown values get the same generic answer; the text set before
    // the throw and the AlwaysOk form are both ignored.
    m_scpi->setOperation(kNameQuery, Form::AlwaysOk, [standard](const ScpiCommand&, QString& text) -> bool {
        text = "partial";
        if (standard)
            throw std::runtime_error("broken");
        throw 7;
    });
    QString answer;
    QVERIFY(!m_scpi->handleScpiCommand("SYS:NAM?", answer));
    QCOMPARE(answer, QString("Err: unknown exception!"));
}

void TestScpiCom::parseError_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("code");
    // Each row pairs a line with the parser code expected after Err:, such as 70 for a keyword the
    // table does not hold.
    QTest::newRow("empty") << "" << 10;
    QTest::newRow("separator") << ";" << 10;
    QTest::newRow("unknown") << "SYST:VER?" << 70;
    QTest::newRow("wrong kind") << "SYS:NAM 5" << 40;
    QTest::newRow("suffix") << "METH:SCLI0 'a'" << 14;
}

void TestScpiCom::parseError()
{
    QFETCH(QString, line);
    QFETCH(int, code);

    int runs = 0;
    // An operation on every index from 0 to 80 counts runs, so runs staying 0 shows that a parse
    // error stops dispatch.
    for (unsigned index = 0; index < 81; ++index)
        m_scpi->setOperation(index, Form::Status, [&runs](const ScpiCommand&, QString&) { return ++runs > 0; });
    struct Notice {
        Global::NotificationType type;
        int id;
        QString module;
        int number;
        QString text;
    };
    QList<Notice> notifications;
    // Captures every notification the services raise, to check that exactly one goes out per parse
    // error.
    connect(m_services, &ServiceCollectionBase::showSystemNotification, this,
            [&](Global::NotificationType type, int id, QString module, int number, QString text) {
                notifications.append({type, id, module, number, text});
            });

    QString answer;
    QVERIFY(!m_scpi->handleScpiCommand(line, answer));
    QCOMPARE(answer, QString("Err:%1").arg(code));
    QCOMPARE(runs, 0);

    const QString text = QString("SCPI parser error %1").arg(code);
    // With services present, the error is recorded as number 4 under the module id, with the
    // parser code in its text.
    QCOMPARE(m_scpi->lastError().moduleId(), QString("XERA10-SF-0041"));
    QCOMPARE(m_scpi->lastError().number(), 4);
    QCOMPARE(m_scpi->lastError().text(), text);
    QCOMPARE(notifications.count(), 1);
    const Notice& notice = notifications.first();
    QCOMPARE(notice.type, Global::ERRORTYPE);
    QCOMPARE(notice.id, 0);
    QCOMPARE(notice.module, QString("XERA10-SF-0041"));
    QCOMPARE(notice.number, 4);
    QCOMPARE(notice.text, text);
}

void TestScpiCom::parseErrorWithoutServices()
{
    // Not initialised: no context at all.
    ScpiCom bare;
    QString answer;
    QVERIFY(!bare.handleScpiCommand("SYST:VER?", answer));
    QCOMPARE(answer, QString("Err:70"));
    // Without a context the line is still answered and the error still recorded, but as number 1,
    // not 4 as in parseError.
    QCOMPARE(bare.lastError().number(), 1);

    // A context whose services failed.
    KT7Test::StubContext noServices(nullptr);
    // A context built with null services gives the same outcome, so a missing service collection
    // still yields the Err answer.
    bare.initialize(&noServices);
    answer.clear();
    QVERIFY(!bare.handleScpiCommand("", answer));
    QCOMPARE(answer, QString("Err:10"));
    QCOMPARE(bare.lastError().number(), 1);
}

void TestScpiCom::commandAgainstGivenMethod()
{
    Method given;
    Method* during = nullptr;
    QString commandText;
    m_scpi->setOperation(kMethodInfo, Form::Status, [&](const ScpiCommand& command, QString&) {
        // During the operation activeMethod points at the caller's Method, so edits land there.
        during = m_scpi->activeMethod();
        commandText = command.commandText;
        during->methodInfo().setMethodName(command.parameters.value(0));
        return true;
    });

    QString answer;
    const QString name = QString::fromUtf8("Caf\u00e9 \u20ac");
    QVERIFY(m_scpi->handleScpiCommandMethod(QString("METH:INFO \"%1\"").arg(name), answer, given));
    QCOMPARE(answer, QString("Ok:"));
    // Non-Latin characters reach the operation as backslash-u escapes in commandText, while the
    // parameter holds the plain name.
    QCOMPARE(commandText, QString("METH:INFO \"Caf\\u00e9 \\u20ac\""));
    QCOMPARE(during, &given);
    QCOMPARE(given.methodInfo().methodName(), name);
    // Afterwards activeMethod is back on methodUnderEdit, which the operation left untouched.
    QCOMPARE(m_scpi->activeMethod(), &m_scpi->methodUnderEdit());
    QCOMPARE(m_scpi->methodUnderEdit().methodInfo().methodName(), QString());

    // The rewritten line ends at its first NUL.
    answer.clear();
    // 17 characters with a NUL at index 13; only 'a', before it, becomes the name.
    QVERIFY(m_scpi->handleScpiCommandMethod(QString::fromLatin1("METH:INFO 'a'\0'b'", 17), answer, given));
    QCOMPARE(given.methodInfo().methodName(), QString("a"));
}

void TestScpiCom::givenMethodReleasedWhenOperationThrows()
{
    Method given;
    Method* during = nullptr;
    m_scpi->setOperation(kMethodInfo, Form::Status, [&](const ScpiCommand&, QString&) -> bool {
        during = m_scpi->activeMethod();
        throw std::runtime_error("broken");
    });
    QString answer;
    QVERIFY(!m_scpi->handleScpiCommandMethod("METH:INFO 'x'", answer, given));
    QCOMPARE(answer, QString("Err: unknown exception!"));
    QCOMPARE(during, &given);
    // Even when the operation throws, activeMethod is switched back to methodUnderEdit.
    QCOMPARE(m_scpi->activeMethod(), &m_scpi->methodUnderEdit());
}

void TestScpiCom::identity()
{
    QCOMPARE(ScpiCom::ModuleId(), QString("XERA10-SF-0041"));
    QCOMPARE(ScpiCom::Version(), QString("1.4.0"));
    // Known numbers give a format with numbered placeholders, and any unknown number gives a Not
    // found text naming it.
    QCOMPARE(m_scpi->errorTable().getMsg(2), QString("Parsing parameter %2 of index %1 failed (%3)"));
    QCOMPARE(m_scpi->errorTable().getMsg(99), QString("Not found 99"));
}

void TestScpiCom::randomizedLines()
{
    // Damaged lines from the table: an operation runs exactly when the line
    // parses, and it is the one the line selects.
    int runs = 0;
    unsigned lastRun = 0;
    for (unsigned index = 0; index < 81; ++index) {
        // Prefixed answers carry the joined parameters, so the check below also compares the
        // parsed values.
        m_scpi->setOperation(index, Form::Prefixed, [&runs, &lastRun](const ScpiCommand& command, QString& text) {
            ++runs;
            lastRun = command.commandNumber;
            text = command.parameters.join(';');
            return true;
        });
    }
    // A fixed seed gives the same 3000 lines every run.
    std::mt19937 random(7);
    for (int i = 0; i < 3000; ++i) {
        const QString line = QString::fromUtf8(ScpiLines::mutatedLine(random));
        // A separate parse of the same line by the wrapper gives the expected code, command number
        // and parameters.
        ScpiCommand expected(line);
        const int code = JPACScpiParserWrapper().ParseCommand(expected);
        const int before = runs;
        QString answer;
        const bool ok = m_scpi->handleScpiCommand(line, answer);
        // Parse success must run the selected operation exactly once; failure must run none and
        // answer Err with the same code.
        if (code == 0) {
            QVERIFY(ok);
            QCOMPARE(runs, before + 1);
            QCOMPARE(lastRun, expected.commandNumber);
            QCOMPARE(answer, "Ok:" + expected.parameters.join(';'));
        } else {
            QVERIFY(!ok);
            QCOMPARE(runs, before);
            QCOMPARE(answer, QString("Err:%1").arg(code));
        }
    }
}

QTEST_GUILESS_MAIN(TestScpiCom)
#include "tst_scpicom.moc"
