/*
 * Drives ScpiCom's METHod commands through its dispatcher. Every test function and data row gets a
 * fresh recording services object, stub context and ScpiCom, so no state carries between rows.
 * Table rows send their lines in order to one method under edit, so each line sees what earlier
 * lines left. The checks read the answers, the dispatcher's last error and the notices the
 * services recorded. Two randomized runs feed generated set texts and counts and check the shape
 * the method keeps, and the bounds rows check that a refusal at a size limit leaves every queried
 * answer as it was.
 */
#include <memory>
#include <random>

#include <QRegularExpression>
#include <QtTest>

#include "scpicom/scpicom.h"
#include "scpicom/scpimethodbounds.h"
#include "tests/scpicom/methodservices.h"
#include "tests/support/stubcontext.h"

// QTest columns and QFETCH need their types known to the meta-type system; QList<int> carries each
// row's notice types.
Q_DECLARE_METATYPE(QList<int>)

// The METHod commands through the dispatcher, on the method under edit.
class TestScpiMethodCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commands_data();
    void commands();
    void replacedSampleKeepsIpmText();
    void storageWithoutDatabase();
    void randomizedSetTexts();
    void randomizedCounts();
    void bounds_data();
    void bounds();

private:
    QString run(const QString& line);

    std::unique_ptr<KT7Test::RecordingServices> m_services;
    std::unique_ptr<KT7Test::StubContext> m_context;
    std::unique_ptr<ScpiCom> m_scpi;
};

// QtTest calls this before each test function and each data row, so every row starts on a new,
// empty method under edit with an empty notice record.
void TestScpiMethodCommands::init()
{
    m_services = std::make_unique<KT7Test::RecordingServices>();
    m_context = std::make_unique<KT7Test::StubContext>(m_services.get());
    m_scpi = std::make_unique<ScpiCom>();
    m_scpi->initialize(m_context.get());
}

// Tears down in the reverse of construction: ScpiCom was handed the context and the context the
// services, so each goes before what it points to.
void TestScpiMethodCommands::cleanup()
{
    m_scpi.reset();
    m_context.reset();
    m_services.reset();
}

// Only the answer text is returned; the dispatcher's own boolean result is dropped, since the rows
// compare answers.
QString TestScpiMethodCommands::run(const QString& line)
{
    QString answer;
    m_scpi->handleScpiCommand(line, answer);
    return answer;
}

// Answers are compared line for line in order, but the error number and text are read once, after
// the last line, so they show the last error the dispatcher recorded; several rows end on "Err:"
// answers with number 1, so not every refusal records one.
void TestScpiMethodCommands::commands_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("errorNumber");  // of the dispatcher's record afterwards
    QTest::addColumn<QString>("errorText"); // empty: not looked at
    QTest::addColumn<QList<int>>("notices"); // types raised, in order

    const QList<int> none;
    const QList<int> error{Global::ERRORTYPE};

    // A method nobody has touched answers three empty info fields.
    QTest::newRow("info of a new method")
        << QStringList{"METH:INFO?"} << QStringList{"Ok:;;"} << 1 << QString() << none;
    // Two fields in METH:INFO are refused and also empty the whole method: the info reads empty,
    // the scan count query fails, the parameter count is 0, and scan 1 is then refused as if no
    // count had been declared, which raises the one notice and leaves error 3.
    QTest::newRow("info with two fields leaves an empty method")
        << QStringList{"METH:INFO 'A;B;C'", "METH:SCLI:COUN 1", "METH:SCLI1 '1'", "METH:PARAMLI1:PARAM 'T;1'",
                       "METH:INFO 'N;L'", "METH:INFO?", "METH:SCLI:COUN?", "METH:PARAMLI:COUN?",
                       "METH:SCLI1 '1'"}
        << QStringList{"Ok:", "Ok:", "Ok:", "Ok:", "Err:", "Ok:;;", "Err:", "Ok:0", "Err:"} << 3 << QString()
        << error;
    // A fourth field is dropped without refusal; only the first three are stored.
    QTest::newRow("info beyond three fields")
        << QStringList{"METH:INFO 'N;L;P;X'", "METH:INFO?"} << QStringList{"Ok:", "Ok:N;L;P"} << 1 << QString()
        << none;
    // With nothing held, the scan and sample count queries answer "Err:" while the parameter and
    // evaluation counts answer 0; the rows below show the same for scans and samples whenever
    // their list is empty, even after a count was declared.
    QTest::newRow("counts of empty lists")
        << QStringList{"METH:SCLI:COUN?", "METH:SALI:COUN?", "METH:PARAMLI:COUN?", "METH:FINEV:COUN?"}
        << QStringList{"Err:", "Err:", "Ok:0", "Ok:0"} << 1 << QString() << none;
    // Zero, negatives and fractions are refused; "2E1" is read as 20 and accepted, so exponent
    // notation passes when its value is whole.
    QTest::newRow("declared counts are whole numbers from 1")
        << QStringList{"METH:SCLI:COUN 2.5", "METH:SCLI:COUN 0", "METH:SALI:COUN -1", "METH:PARAMLI:COUN 0.5",
                       "METH:FINEV:COUN 0", "METH:SCLI:COUN 1", "METH:SALI:COUN 2E1", "METH:PARAMLI:COUN 3",
                       "METH:FINEV:COUN 4"}
        << QStringList{"Err:", "Err:", "Err:", "Err:", "Err:", "Ok:", "Ok:", "Ok:", "Ok:"} << 1 << QString()
        << none;
    // Without a declared count even scan 1 is refused, with error 3 and a notice.
    QTest::newRow("no scan without a declared count")
        << QStringList{"METH:SCLI1 '5'", "METH:SCLI:COUN?"} << QStringList{"Err:", "Err:"} << 3
        << QString("Index 1 of parameter5 is out of range (0)") << error;
    // With a count of 2, scans must come in order from 1 and may reach 3, one past the count; scan
    // 2 before scan 1, and scan 4, are refused with a notice each. The count query then answers 3,
    // the scans held, and fields never sent read back as 0, 0, empty, empty and -1.
    QTest::newRow("scans up to the declared count plus one, in order")
        << QStringList{"METH:SCLI:COUN 2", "METH:SCLI2 '2'", "METH:SCLI1 '1'", "METH:SCLI2 '2'", "METH:SCLI3 '3'",
                       "METH:SCLI4 '4'", "METH:SCLI:COUN?", "METH:SCLI3?", "METH:SCLI4?"}
        << QStringList{"Ok:", "Err:", "Ok:", "Ok:", "Ok:", "Err:", "Ok:3", "Ok:3;0;0;;;-1", "Err:"} << 3
        << QString("Index 4 of parameter4 is out of range (3)") << QList<int>{Global::ERRORTYPE, Global::ERRORTYPE};
    // An empty fifth field refuses the scan with error 5; as no scan is held afterwards, the count
    // query answers "Err:".
    QTest::newRow("empty ROI id")
        << QStringList{"METH:SCLI:COUN 1", "METH:SCLI1 '5;0;100;ph;;1'", "METH:SCLI:COUN?"}
        << QStringList{"Ok:", "Err:", "Err:"} << 5 << QString("ROI ID of scan 1 is empty") << error;
    // Only the first field is sent; the rest read back as their defaults.
    QTest::newRow("scan with the noise alone")
        << QStringList{"METH:SCLI:COUN 1", "METH:SCLI1 '5'", "METH:SCLI1?"}
        << QStringList{"Ok:", "Ok:", "Ok:5;0;0;;;-1"} << 1 << QString() << none;
    // Re-sending scan 1 replaces every field: those missing from the second text return to their
    // defaults, and the list stays at one scan.
    QTest::newRow("scan replaced whole")
        << QStringList{"METH:SCLI:COUN 1", "METH:SCLI1 '5;10;90;ph;R1;2'", "METH:SCLI1?", "METH:SCLI1 '7'",
                       "METH:SCLI1?", "METH:SCLI:COUN?"}
        << QStringList{"Ok:", "Ok:", "Ok:5;10;90;ph;R1;2", "Ok:", "Ok:7;0;0;;;-1", "Ok:1"} << 1 << QString()
        << none;
    // One field that does not convert refuses the whole scan, with error 2 and a notice naming the
    // text and the index.
    QTest::newRow("scan field that does not convert")
        << QStringList{"METH:SCLI:COUN 1", "METH:SCLI1 '5;x;3'", "METH:SCLI:COUN?"}
        << QStringList{"Ok:", "Err:", "Err:"} << 2 << QString("Parsing parameter 5;x;3 of index 1 failed (1)")
        << error;
    // Four fields refuse a sample, sample 2 is not there to read, and a non-numeric dilution
    // factor is refused; none of these refusals changes the error number or raises a notice.
    QTest::newRow("sample needs all five fields")
        << QStringList{"METH:SALI:COUN 1", "METH:SALI1 'S1;1;2.5;0'", "METH:SALI:COUN?", "METH:SALI1 'S1;1;2.5;0;600'",
                       "METH:SALI1?", "METH:SALI:COUN?", "METH:SALI2?", "METH:SALI1 'S1;1;x;0;600'"}
        << QStringList{"Ok:", "Err:", "Err:", "Ok:", "Ok:S1;1;2.5;0;600", "Ok:1", "Err:", "Err:"} << 1 << QString()
        << none;
    // A parameter needs a name and a 0/1 flag, and a missing or empty third field reads back as 0.
    // "yes" is not a flag, parameter 3 is refused while only 1 exists, and the parameter list
    // needs no declared count.
    QTest::newRow("parameter")
        << QStringList{"METH:PARAMLI1:PARAM 'Total'", "METH:PARAMLI1:PARAM 'Total;1'", "METH:PARAMLI1:PARAM?",
                       "METH:PARAMLI1:PARAM 'Total;1;'", "METH:PARAMLI1:PARAM?", "METH:PARAMLI2:PARAM 'Total;yes'",
                       "METH:PARAMLI3:PARAM 'X;1'", "METH:PARAMLI2:PARAM 'Free;0;1'", "METH:PARAMLI2:PARAM?",
                       "METH:PARAMLI:COUN?", "METH:PARAMLI3:PARAM?"}
        << QStringList{"Err:", "Ok:", "Ok:Total;1;0", "Ok:", "Ok:Total;1;0", "Err:", "Err:", "Ok:", "Ok:Free;0;1",
                       "Ok:2", "Err:"}
        << 1 << QString() << none;
    // Sending PARAM again for an existing parameter puts its peak, evaluation, ratio, calibration
    // and bins back to the defaults these answers show, though each had been set.
    QTest::newRow("re-sent parameter returns to its defaults")
        << QStringList{"METH:PARAMLI1:PARAM 'T;1'", "METH:PARAMLI1:PEAK '3;0;5;1;2'", "METH:PARAMLI1:EVINFO '1;2;3;4;5'",
                       "METH:PARAMLI1:EVRATBC '2;3;~;0.5'", "METH:PARAMLI1:EVCAL '1;C;1;2;u;0;1;2;3;4'",
                       "METH:PARAMLI1:BINLI 'a;1;b'", "METH:PARAMLI1:PARAM 'T;0;1'", "METH:PARAMLI1:PEAK?",
                       "METH:PARAMLI1:EVINFO?", "METH:PARAMLI1:EVRATBC?", "METH:PARAMLI1:EVCAL?",
                       "METH:PARAMLI1:BINLI:COUN?", "METH:PARAMLI1:PARAM?"}
        << QStringList{"Ok:", "Ok:", "Ok:", "Ok:", "Ok:", "Ok:", "Ok:", "Ok:0;1;0.00;1.00;0", "Ok:0;0;1.00;1.00;2.0",
                       "Ok:0;0;", "Ok:0;;0;0;;1;", "Ok:0", "Ok:T;0;1"}
        << 1 << QString() << none;
    // Peak settings need the parameter first. Fields apply left to right, and a bad field refuses
    // the text but keeps those before it: "4;x;1" answers "Err:" yet the scan number becomes 4.
    // Positions and tolerances read back with two decimals.
    QTest::newRow("peak search field by field")
        << QStringList{"METH:PARAMLI1:PEAK '3'", "METH:PARAMLI1:PARAM 'T;1'", "METH:PARAMLI1:PEAK '3;1;12.5;0.25;0'",
                       "METH:PARAMLI1:PEAK?", "METH:PARAMLI1:PEAK '4;x;1'", "METH:PARAMLI1:PEAK?",
                       "METH:PARAMLI1:PEAK ''", "METH:PARAMLI2:PEAK?"}
        << QStringList{"Err:", "Ok:", "Ok:", "Ok:3;1;12.50;0.25;0", "Err:", "Ok:4;1;12.50;0.25;0", "Err:", "Err:"}
        << 1 << QString() << none;
    // Four fields leave the fifth at its default 2.0, and 0.126 reads back rounded to 0.13; "nan"
    // in the fifth field is refused after the first four were stored.
    QTest::newRow("peak evaluation")
        << QStringList{"METH:PARAMLI1:PARAM 'T;1'", "METH:PARAMLI1:EVINFO?", "METH:PARAMLI1:EVINFO '2;1;0.126;3'",
                       "METH:PARAMLI1:EVINFO?", "METH:PARAMLI1:EVINFO '5;6;7;8;nan'", "METH:PARAMLI1:EVINFO?"}
        << QStringList{"Ok:", "Ok:0;0;1.00;1.00;2.0", "Ok:", "Ok:2;1;0.13;3.00;2.0", "Err:", "Ok:5;6;7.00;8.00;2.0"}
        << 1 << QString() << none;
    // Eight fields change the first six and keep the last four from the text before; "abc" in the
    // seventh is refused, with the six before it kept.
    QTest::newRow("calibration")
        << QStringList{"METH:PARAMLI1:PARAM 'T;1'", "METH:PARAMLI1:EVCAL '1;CRP;0.5;200;mg/l;2;~;1.5;~;0'",
                       "METH:PARAMLI1:EVCAL?", "METH:PARAMLI1:EVCAL '2;X;1;2;u;3;7;8'", "METH:PARAMLI1:EVCAL?",
                       "METH:PARAMLI1:EVCAL '3;Y;1;2;v;4;abc;1;2;3'", "METH:PARAMLI1:EVCAL?"}
        << QStringList{"Ok:", "Ok:", "Ok:1;CRP;0.5;200;mg/l;2;~;1.5;~;0", "Ok:", "Ok:2;X;1;2;u;3;~;1.5;~;0", "Err:",
                       "Ok:3;Y;1;2;v;4;~;1.5;~;0"}
        << 1 << QString() << none;
    // "1;2;3" sets the two numbers and reads back with an empty rest. A third field that does not
    // convert still keeps the first two, and a refused EVRATAC leaves EVRATBC untouched.
    QTest::newRow("ratios")
        << QStringList{"METH:PARAMLI1:PARAM 'T;1'", "METH:PARAMLI1:EVRATBC '2;3;~;0.5'", "METH:PARAMLI1:EVRATBC?",
                       "METH:PARAMLI1:EVRATAC '1;2;3'", "METH:PARAMLI1:EVRATAC?", "METH:PARAMLI1:EVRATAC '4;5;x;1'",
                       "METH:PARAMLI1:EVRATAC?", "METH:PARAMLI1:EVRATAC '6;7;1.5;1'", "METH:PARAMLI1:EVRATBC?"}
        << QStringList{"Ok:", "Ok:", "Ok:2;3;~;0.5", "Ok:", "Ok:1;2;", "Err:", "Ok:4;5;", "Err:", "Ok:2;3;~;0.5"}
        << 1 << QString() << none;
    // Bins alternate result and limit, so "neg;1.5;pos" is two bins. A trailing limit with no
    // result changes nothing, the bin count command accepts 7 yet leaves the list as it is, and an
    // empty text gives one bin.
    QTest::newRow("bins")
        << QStringList{"METH:PARAMLI1:PARAM 'T;1'", "METH:PARAMLI1:BINLI:COUN?", "METH:PARAMLI1:BINLI?",
                       "METH:PARAMLI1:BINLI 'neg;1.5;pos'", "METH:PARAMLI1:BINLI?", "METH:PARAMLI1:BINLI:COUN?",
                       "METH:PARAMLI1:BINLI 'neg;1.5;pos;3'", "METH:PARAMLI1:BINLI?", "METH:PARAMLI1:BINLI:COUN 7",
                       "METH:PARAMLI1:BINLI:COUN?", "METH:PARAMLI1:BINLI:COUN 2.5", "METH:PARAMLI1:BINLI ''",
                       "METH:PARAMLI1:BINLI:COUN?"}
        << QStringList{"Ok:", "Ok:0", "Ok:", "Ok:", "Ok:neg;1.5;pos", "Ok:2", "Ok:", "Ok:neg;1.5;pos", "Ok:", "Ok:2",
                       "Err:", "Ok:", "Ok:1"}
        << 1 << QString() << none;
    // A limit that does not convert refuses the text with error 2 and clears the bins set before,
    // leaving count 0; no notice is raised.
    QTest::newRow("bin limit that does not convert")
        << QStringList{"METH:PARAMLI1:PARAM 'T;1'", "METH:PARAMLI1:BINLI 'a;1;b'", "METH:PARAMLI1:BINLI 'neg;high;pos'",
                       "METH:PARAMLI1:BINLI:COUN?"}
        << QStringList{"Ok:", "Ok:", "Err:", "Ok:0"} << 2
        << QString("Parsing parameter neg;high;pos of index 1 failed (0)") << none;
    // Bins of parameter 5 are refused while two parameters exist, with error 3 and no notice.
    QTest::newRow("bins beyond the parameters")
        << QStringList{"METH:PARAMLI1:PARAM 'A;1'", "METH:PARAMLI2:PARAM 'B;1'", "METH:PARAMLI5:BINLI 'neg;1;pos'",
                       "METH:PARAMLI5:BINLI?"}
        << QStringList{"Ok:", "Ok:", "Err:", "Err:"} << 3 << QString("Index 5 of parameterneg;1;pos is out of range (2)")
        << none;
    // Evaluation rows need no declared count and must come in order; a condition that does not
    // convert reads back as 0 instead of refusing the row, and a row holding only its result is
    // accepted.
    QTest::newRow("final evaluation")
        << QStringList{"METH:FINEV1 'Positive;1;2'", "METH:FINEV1?", "METH:FINEV1 'Negative;0;x'", "METH:FINEV:COUN?",
                       "METH:FINEV1?", "METH:FINEV2?", "METH:FINEV3 'a'", "METH:FINEV2 'b'", "METH:FINEV2?",
                       "METH:FINEV:COUN?"}
        << QStringList{"Ok:", "Ok:Positive;1;2", "Ok:", "Ok:1", "Ok:Negative;0;0", "Err:", "Err:", "Ok:", "Ok:b", "Ok:2"}
        << 1 << QString() << none;
    // Suffixes past the int range are not wrapped: the refusal quotes the number as sent and names
    // the bound, 100 for scans and parameters and 1000 for evaluation rows, and no list or count
    // changes.
    QTest::newRow("suffixes beyond every list")
        << QStringList{"METH:SCLI:COUN 2147483647", "METH:SCLI4294967295 '1'", "METH:SCLI2147483647 '1'",
                       "METH:PARAMLI4294967295:PARAM 'A;1'", "METH:FINEV4294967295 'a'", "METH:SCLI4294967295?",
                       "METH:SCLI:COUN?", "METH:PARAMLI:COUN?", "METH:FINEV:COUN?"}
        << QStringList{"Err:",
                       "Err: entry 4294967295 is beyond the 100 a method may hold",
                       "Err: entry 2147483647 is beyond the 100 a method may hold",
                       "Err: entry 4294967295 is beyond the 100 a method may hold",
                       "Err: entry 4294967295 is beyond the 1000 a method may hold",
                       "Err:", "Err:", "Ok:0", "Ok:0"}
        << 1 << QString() << none;
    // The escape becomes a ';' inside the name, and since the answer joins fields with ';' it no
    // longer splits back into the stored fields; the row pins the answer as "N;X;L".
    QTest::newRow("a field holding the separator shifts the answer")
        << QStringList{"METH:INFO 'N\\u003bX;L;P'", "METH:INFO?"} << QStringList{"Ok:", "Ok:N;X;L"} << 1 << QString()
        << none;
}

// Every recorded notice must carry id 0 and the dispatcher's module id, their types must match the
// row in order, and the last one must carry the number and text of the dispatcher's final error
// record.
void TestScpiMethodCommands::commands()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, answers);
    QFETCH(int, errorNumber);
    QFETCH(QString, errorText);
    QFETCH(QList<int>, notices);

    QStringList got;
    for (const QString& line : lines)
        got << run(line);
    QCOMPARE(got, answers);
    QCOMPARE(m_scpi->lastError().number(), errorNumber);
    if (!errorText.isEmpty())
        QCOMPARE(m_scpi->lastError().text(), errorText);
    QList<int> raised;
    for (const KT7Test::RaisedError& notice : m_services->raised) {
        raised << notice.type;
        QCOMPARE(notice.id, 0);
        QCOMPARE(notice.moduleId, QString("XERA10-SF-0041"));
    }
    QCOMPARE(raised, notices);
    if (!notices.isEmpty()) {
        QCOMPARE(m_services->raised.last().number, errorNumber);
        QCOMPARE(m_services->raised.last().text, m_scpi->lastError().text());
    }
}

// Calls the method-level entry on a Method outside the dispatcher. Replacing sample 1 renames it
// but keeps its ipm text, which no command sets; sample 2, one past the declared count of 1, is
// added with an empty ipm text, and the method under edit stays empty throughout.
void TestScpiMethodCommands::replacedSampleKeepsIpmText()
{
    Method given;
    given.methodInfo().setSampleCount(1);
    MethodSampleList sample;
    sample.setSampleNo(1);
    sample.setSampleName("Serum");
    sample.setIpmText("IPM-1");
    given.sampleList() << sample;

    QString answer;
    QVERIFY(m_scpi->handleScpiCommandMethod("METH:SALI1 'Blood;1;4;1;30'", answer, given));
    QVERIFY(m_scpi->handleScpiCommandMethod("METH:SALI2 'Plasma;0;1;0;0'", answer, given));
    QCOMPARE(given.sampleList().size(), 2);
    QCOMPARE(given.sampleList().at(0).sampleName(), QString("Blood"));
    QCOMPARE(given.sampleList().at(0).ipmText(), QString("IPM-1"));
    QCOMPARE(given.sampleList().at(1).ipmText(), QString());
    QVERIFY(m_scpi->methodUnderEdit().sampleList().isEmpty());
}

// With the stub context, save, load and delete all fail; save and load record an error text naming
// the operation and its argument, no call raises a notice, and the failed load leaves the method
// under edit empty, as the later info query shows.
void TestScpiMethodCommands::storageWithoutDatabase()
{
    QCOMPARE(run("METH:INFO 'N;L;P'"), QString("Ok:"));
    QCOMPARE(run("METH:SAVE 'x'"), QString("Err:"));
    QCOMPARE(m_scpi->lastError().text(), QString("Execution of saveMethodToDb in x failed"));
    QCOMPARE(run("METH:LOAD 'N:L:P'"), QString("Err:"));
    QCOMPARE(m_scpi->lastError().text(), QString("Execution of loadMethodFromDb in N:L:P failed"));
    QCOMPARE(run("METH:INFO?"), QString("Ok:;;"));
    QCOMPARE(run("METH:DEL 'N:L:P'"), QString("Err:"));
    QVERIFY(m_services->raised.isEmpty());
}

namespace {

// Set texts of every shape the studio or a broken card could send.
class SetTextGenerator
{
public:
    // A fixed seed makes every run produce the same texts, so a failure repeats.
    explicit SetTextGenerator(unsigned seed)
        : m_random(seed)
    {
    }

    // Joins 1 to 13 pieces with ';'; the pieces mix empty and tilde values, numbers in several
    // notations, values beyond int and double range, words and separators, and ";;;;" adds empty
    // fields of its own.
    QString next()
    {
        static const QStringList pieces{"",     "~",     "0",      "1",    "-1",   "7",      "12.5",  "-0.25",
                                        "1e3",  "2E-2",  "x",      "nan",  "inf",  " 3",     "+4",    "1,5",
                                        "99999999999999999999", "1e308", "1e400", "-2147483648", "2147483648",
                                        "Serum", "mg/l", "\\u00e9", ":", ";;;;"};
        const int fields = pick(12);
        QStringList texts;
        for (int field = 0; field <= fields; ++field)
            texts << pieces.at(pick(pieces.size() - 1));
        return texts.join(';');
    }

    // Both ends are inclusive: pick(5) gives one of six values, 0 to 5.
    int pick(int highest) { return std::uniform_int_distribution<int>(0, highest)(m_random); }

private:
    std::mt19937 m_random;
};

// A query with {n} standing for the suffix, and the pattern its answer must match after "Ok:".
struct FormCheck {
    const char* query;
    QRegularExpression form;
};

// Field patterns: a signed integer, a 0/1 flag, a number with optional decimals and signed
// exponent, and any text without ';'.
const QString kWhole = "-?\\d+";
const QString kFlag = "[01]";
const QString kSignificant = "-?\\d+(\\.\\d+)?(e[+-]\\d+)?";
const QString kText = "[^;]*";

// A signed number with exactly the given decimals; fixed(2) matches "12.50" and "-0.25" but not
// "12.5".
QString fixed(int decimals)
{
    return QStringLiteral("-?\\d+\\.\\d{%1}").arg(decimals);
}

// Joins the field patterns with ';' and anchors both ends, so an answer with one field more or
// less fails.
QRegularExpression form(const QStringList& fields)
{
    return QRegularExpression("^" + fields.join(';') + "$");
}

} // namespace

// For each set command, 5000 random texts go to suffixes 1 to 6 on the same method; after every
// line the list sizes and numbering are checked, and after each command every query that answers
// must keep its form.
void TestScpiMethodCommands::randomizedSetTexts()
{
    const QStringList setCommands{"METH:INFO",         "METH:SCLI{n}",          "METH:SALI{n}",
                                  "METH:PARAMLI{n}:PARAM", "METH:PARAMLI{n}:PEAK", "METH:PARAMLI{n}:EVINFO",
                                  "METH:PARAMLI{n}:EVCAL", "METH:PARAMLI{n}:BINLI", "METH:FINEV{n}",
                                  "METH:PARAMLI{n}:EVRATAC", "METH:PARAMLI{n}:EVRATBC"};
    const QList<FormCheck> checks{
        {"METH:SCLI{n}?", form({kWhole, kWhole, kWhole, kText, kText, kWhole})},
        {"METH:SALI{n}?", form({kText, kFlag, kSignificant, kFlag, kWhole})},
        {"METH:PARAMLI{n}:PARAM?", form({kText, kFlag, kFlag})},
        {"METH:PARAMLI{n}:PEAK?", form({kWhole, kFlag, fixed(2), fixed(2), kWhole})},
        {"METH:PARAMLI{n}:EVINFO?", form({kWhole, kWhole, fixed(2), fixed(2), fixed(1)})},
        {"METH:PARAMLI{n}:EVCAL?",
         QRegularExpression("^" + QStringList{kWhole, kText, kSignificant, kSignificant, kText, kWhole}.join(';')
                            + ";(|[^;]*;[^;]*;[^;]*;[^;]*)$")},
        {"METH:PARAMLI{n}:EVRATAC?", QRegularExpression("^" + kWhole + ";" + kWhole + ";(|[^;]*;[^;]*)$")},
        {"METH:PARAMLI{n}:EVRATBC?", QRegularExpression("^" + kWhole + ";" + kWhole + ";(|[^;]*;[^;]*)$")},
        {"METH:PARAMLI{n}:BINLI?", QRegularExpression("^([^;]*;" + kSignificant + ";)*[^;]*$")},
        {"METH:FINEV{n}?", QRegularExpression("^[^;]*(;" + kWhole + ")*$")},
    };
    constexpr int kTextsPerCommand = 5000;
    constexpr int kHighestSuffix = 6;

    SetTextGenerator generator(20261213);
    for (const QString& command : setCommands) {
        int accepted = 0;
        // Declared again for each command, since a refused text can empty the method, as a
        // two-field METH:INFO does.
        QCOMPARE(run("METH:SCLI:COUN 4"), QString("Ok:"));
        QCOMPARE(run("METH:SALI:COUN 3"), QString("Ok:"));
        for (int round = 0; round < kTextsPerCommand; ++round) {
            QString line = command;
            line.replace("{n}", QString::number(generator.pick(kHighestSuffix - 1) + 1));
            // The parameters the field-by-field settings work on.
            if (generator.pick(20) == 0)
                run(QStringLiteral("METH:PARAMLI%1:PARAM 'P;1'").arg(generator.pick(2) + 1));
            // Only a plain "Ok:" counts as accepted.
            if (run(line + " '" + generator.next() + "'") == QLatin1String("Ok:"))
                ++accepted;

            const Method& method = m_scpi->methodUnderEdit();
            // A list may hold one entry past its declared count; std::max makes a count of -1
            // allow no entry, while a count of 4 allows 5.
            QVERIFY(method.scanList().size() <= std::max(0, method.methodInfo().scanCount() + 1));
            QVERIFY(method.sampleList().size() <= std::max(0, method.methodInfo().sampleCount() + 1));
            // Entries stay numbered 1, 2, 3 in list order whatever was refused or replaced; the
            // same holds for each parameter's bins and the evaluation rows.
            for (int index = 0; index < method.scanList().size(); ++index)
                QCOMPARE(method.scanList().at(index).scanNo(), index + 1);
            for (int index = 0; index < method.sampleList().size(); ++index)
                QCOMPARE(method.sampleList().at(index).sampleNo(), index + 1);
            for (int index = 0; index < method.parameterList().size(); ++index) {
                QCOMPARE(method.parameterList().at(index).number(), index + 1);
                const QList<ParaBinData>& bins = method.parameterList().at(index).binList();
                for (int bin = 0; bin < bins.size(); ++bin)
                    QCOMPARE(bins.at(bin).no(), bin + 1);
            }
            for (int index = 0; index < method.finalEvaluationMatrix().size(); ++index)
                QCOMPARE(method.finalEvaluationMatrix().at(index).no(), index + 1);
        }
        for (const FormCheck& check : checks) {
            for (int number = 1; number <= kHighestSuffix; ++number) {
                const QString answer = run(QString(check.query).replace("{n}", QString::number(number)));
                // A query for an entry not held answers "Err:"; only answers given are checked for
                // form.
                if (answer == QLatin1String("Err:"))
                    continue;
                QVERIFY2(answer.startsWith("Ok:"), qPrintable(answer));
                QVERIFY2(check.form.match(answer.mid(3)).hasMatch(), qPrintable(check.query + (" " + answer)));
            }
        }
        // The info query must still answer after every text that reached METH:INFO.
        QVERIFY(run("METH:INFO?").startsWith("Ok:"));
        // Both outcomes were reached.
        QVERIFY2(accepted > 0 && accepted < kTextsPerCommand, qPrintable(command));
    }
}

// Sends 2000 random count texts to the four declared counts and to parameter 1's bin count,
// expecting "Ok:" exactly for whole values from 1 to each bound.
void TestScpiMethodCommands::randomizedCounts()
{
    // Declared counts take whole numbers from 1; the bin count any whole number.
    const QStringList declared{"METH:SCLI:COUN", "METH:SALI:COUN", "METH:PARAMLI:COUN", "METH:FINEV:COUN"};
    std::mt19937 random(1213);
    std::uniform_int_distribution<int> whole(-20, 20);
    std::uniform_int_distribution<int> shape(0, 3);
    QCOMPARE(run("METH:PARAMLI1:PARAM 'P;1'"), QString("Ok:"));
    for (int round = 0; round < 2000; ++round) {
        const int value = whole(random);
        QString text;
        bool isWhole = true;
        switch (shape(random)) {
        case 0: text = QString::number(value); break;
        case 1: text = QString::number(value) + ".5"; isWhole = false; break;
        case 2: text = QStringLiteral("%1E1").arg(value); break;  // the parser passes ten times the value
        // Ten times the value with "E-1" is the value again and whole: value 3 gives "30E-1", read
        // as 3, while case 1 gives "3.5", never whole.
        default: text = QStringLiteral("%1E-1").arg(value * 10); break;
        }
        // Only the "E1" texts scale; "30E-1" holds a minus between E and 1, so it does not match.
        const long long number = text.contains("E1") ? value * 10LL : value;
        for (const QString& command : declared) {
            // Evaluation rows have their own bound; the other three share MaxEntries.
            const int bound = command == QLatin1String("METH:FINEV:COUN") ? ScpiMethodBounds::MaxEvaluationRows
                                                                          : ScpiMethodBounds::MaxEntries;
            const QString expected = isWhole && number >= 1 && number <= bound ? "Ok:" : "Err:";
            QCOMPARE(run(command + ' ' + text), expected);
        }
        // The bin count accepts any whole text, zero and negatives included, and refuses only
        // fractions.
        QCOMPARE(run("METH:PARAMLI1:BINLI:COUN " + text), QString(isWhole ? "Ok:" : "Err:"));
        const Method& method = m_scpi->methodUnderEdit();
        // Refused texts never store zero or a negative: each count stays -1 or at least 1.
        for (int count : {method.methodInfo().scanCount(), method.methodInfo().sampleCount(),
                          method.methodInfo().paraCount(), method.methodInfo().evalCount()})
            QVERIFY(count == -1 || count >= 1);
        // No bin count command, accepted or not, adds bins.
        QVERIFY(method.parameterList().at(0).binList().isEmpty());
    }
}

// Each row builds a method up to one limit with lines that must all succeed, then names one line
// past it and the part of the refusal text to look for.
void TestScpiMethodCommands::bounds_data()
{
    QTest::addColumn<QStringList>("lines"); // each answered "Ok:"
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("why"); // in the answer after "Err:"; empty: exactly "Err:"

    // A text exactly MaxTextLength long is accepted; each refused line adds one 'n'.
    const QString longest(ScpiMethodBounds::MaxTextLength, QLatin1Char('n'));
    QStringList parameters;
    QStringList rows;
    for (int position = 1; position <= ScpiMethodBounds::MaxEntries; ++position)
        parameters << QStringLiteral("METH:PARAMLI%1:PARAM 'T;1'").arg(position);
    for (int position = 1; position <= ScpiMethodBounds::MaxEvaluationRows; ++position)
        rows << QStringLiteral("METH:FINEV%1 'Pos;1'").arg(position);
    QStringList bins;
    // With MaxEntries at 100, as the refusal texts state, this makes 99 result/limit pairs; with
    // "last" the text has 199 fields and 100 bins, and tooManyBins adds "r100;100" for the 201
    // fields the refusal names.
    for (int bin = 1; bin < ScpiMethodBounds::MaxEntries; ++bin)
        bins << QStringLiteral("r%1").arg(bin) << QString::number(bin);
    const QString mostBins = (bins + QStringList{"last"}).join(';');
    const QString tooManyBins = (bins + QStringList{"r100", "100", "last"}).join(';');

    QTest::newRow("method name") << QStringList{"METH:INFO '" + longest + ";L;P'"}
                                 << "METH:INFO '" + longest + "n;L;P'" << "longer than the 256 characters";
    QTest::newRow("sample name") << QStringList{"METH:SALI:COUN 1", "METH:SALI1 '" + longest + ";1;2.5;0;600'"}
                                 << "METH:SALI1 '" + longest + "n;1;2.5;0;600'" << "longer than the 256 characters";
    QTest::newRow("bin result")
        << QStringList{"METH:PARAMLI1:PARAM 'T;1'", "METH:PARAMLI1:BINLI 'neg;1.5;" + longest + "'"}
        << "METH:PARAMLI1:BINLI 'neg;1.5;" + longest + "n'" << "longer than the 256 characters";
    QTest::newRow("parameters") << parameters << "METH:PARAMLI101:PARAM 'T;1'" << "entry 101 is beyond the 100";
    QTest::newRow("bins of a parameter") << QStringList{"METH:PARAMLI1:PARAM 'T;1'", "METH:PARAMLI1:BINLI '" + mostBins + "'"}
                                         << "METH:PARAMLI1:BINLI '" + tooManyBins + "'" << "201 fields are more";
    QTest::newRow("evaluation rows") << rows << "METH:FINEV1001 'Pos;1'" << "entry 1001 is beyond the 1000";
    // A count past its bound is refused with a bare "Err:", no reason given.
    QTest::newRow("declared scan count") << QStringList{"METH:SCLI:COUN 100"} << "METH:SCLI:COUN 101" << QString();
    QTest::newRow("declared row count") << QStringList{"METH:FINEV:COUN 1000"} << "METH:FINEV:COUN 1001" << QString();
}

// The method under edit holds what a method may hold, and no more.
void TestScpiMethodCommands::bounds()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, refused);
    QFETCH(QString, why);

    for (const QString& line : lines)
        QCOMPARE(run(line), QStringLiteral("Ok:"));
    // Queries over each area a row fills, read before and after the refused line; equal answers
    // show the refusal left nothing behind, not even part of a list.
    const QStringList queries{"METH:INFO?", "METH:SALI1?", "METH:PARAMLI:COUN?", "METH:PARAMLI1:BINLI?",
                              "METH:FINEV:COUN?", "METH:SCLI:COUN?"};
    QStringList before;
    for (const QString& query : queries)
        before << run(query);

    const QString answer = run(refused);
    if (why.isEmpty())
        QCOMPARE(answer, QStringLiteral("Err:"));
    else
        QVERIFY2(answer.startsWith(QStringLiteral("Err: ")) && answer.contains(why), qPrintable(answer.left(200)));
    QStringList after;
    for (const QString& query : queries)
        after << run(query);
    QCOMPARE(after, before);
}

QTEST_GUILESS_MAIN(TestScpiMethodCommands)
#include "tst_scpimethodcommands.moc"
