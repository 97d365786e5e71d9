/*
 * Tests the command parser through the wrapper's ParseCommand, comparing each resulting
 * ScpiCommand's parse code, command index, numeric suffix and parameter list against expected
 * values. Hand-written rows cover single syntax rules. Rows built from ScpiTable and ScpiLines
 * cover every table entry in each keyword form, damaged keywords and generated failures. A seeded
 * random run feeds mutated lines both to ScpiParser::parse and to the wrapper, and each resulting
 * code must belong to a fixed set.
 */
#include <random>

#include <QSet>
#include <QtTest>

#include "scpicom/jpacscpiparserwrapper.h"
#include "scpicom/scpicommandtable.h"
#include "scpicom/scpiparser.h"
#include "tests/scpicom/scpilines.h"

namespace {

// Builds a command from the raw line and lets a temporary wrapper fill in its result fields in
// place, so each check sees the outcome of a single parse.
ScpiCommand parsed(const QString& line)
{
    ScpiCommand command(line);
    JPACScpiParserWrapper().ParseCommand(command);
    return command;
}

// Holds every parse code the rows below expect; randomizedLines fails on any code outside this
// set, so a new code from the parser must be added here too.
const QSet<int> kParseCodes{0, 10, 14, 20, 30, 40, 50, 60, 65, 70};

// Every short and long form of every keyword node in the table.
QSet<QByteArray> allNodeForms()
{
    QSet<QByteArray> forms;
    for (int index = 0; index < ScpiTable::kCommandCount; ++index) {
        for (const ScpiLines::Node& node : ScpiLines::nodes(index)) {
            // Both forms are stored upper-cased, so damagedKeywords can compare case-insensitively
            // by upper-casing its candidate too.
            forms.insert(node.longForm.toUpper());
            forms.insert(node.shortForm.toUpper());
        }
    }
    return forms;
}

} // namespace

// QtTest runs the private slots in declaration order, and each _data slot fills the table that the
// slot of the same name then reads row by row.
class TestScpiParser : public QObject
{
    Q_OBJECT

private slots:
    void table();
    void lines_data();
    void lines();
    void everyKeywordForm_data();
    void everyKeywordForm();
    void damagedKeywords();
    void generatedFailures_data();
    void generatedFailures();
    void randomizedLines();
};

void TestScpiParser::table()
{
    // The keyword array must hold one entry past kCommandCount, and that entry must be empty,
    // while every real entry before it must be non-empty.
    QCOMPARE(QByteArray(ScpiTable::SSpecCmdKeywords[ScpiTable::kCommandCount]), QByteArray());
    for (int index = 0; index < ScpiTable::kCommandCount; ++index) {
        QVERIFY(QByteArray(ScpiTable::SSpecCmdKeywords[index]).size() > 0);
        // Numbers carry the no-units attributes, booleans the no-default ones.
        for (const ScpiTable::ParamSpec& spec : ScpiTable::sSpecCommand[index]) {
            if (spec.type == ScpiTable::Numeric)
                QCOMPARE(spec.attributes, &ScpiTable::sNoUnits);
            else if (spec.type == ScpiTable::Boolean)
                QCOMPARE(spec.attributes, &ScpiTable::sBNoDef);
            else
                QCOMPARE(spec.attributes, nullptr);
        }
    }
}

void TestScpiParser::lines_data()
{
    // The index is -1 whenever parsing fails, and parameters are listed as the parser renders them
    // back to text.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("index");
    QTest::addColumn<unsigned>("suffix");
    QTest::addColumn<QStringList>("parameters");

    const QStringList none;
    // Keywords match in any case, but only as the exact short or exact long form; SYST and SYSTE,
    // lying between the two, give 70 like an unknown header.
    QTest::newRow("lower short") << "sys:ver?" << 0 << 0 << 0u << none;
    QTest::newRow("upper short") << "SYS:VER?" << 0 << 0 << 0u << none;
    QTest::newRow("long") << "SYSTEM:VERSION?" << 0 << 0 << 0u << none;
    QTest::newRow("leading colon") << ":SYS:VER?" << 0 << 0 << 0u << none;
    QTest::newRow("line end and blanks") << "  SYS:VER?\r\n" << 0 << 0 << 0u << none;
    QTest::newRow("between short and long") << "SYST:VER?" << 70 << -1 << 0u << none;
    QTest::newRow("long cut") << "SYSTE:VERSION?" << 70 << -1 << 0u << none;
    QTest::newRow("query missing") << "SYS:VER" << 70 << -1 << 0u << none;
    QTest::newRow("query apart") << "SYS:VER ?" << 70 << -1 << 0u << none;
    QTest::newRow("empty node") << "SYS::VER?" << 70 << -1 << 0u << none;
    // Only the first command of a ;-separated line is parsed, and empty commands before it are
    // skipped, so ' ; ;SYS:NAM?' still reaches index 9.
    QTest::newRow("first command only") << "SYS:VER?;SYS:NAM?" << 0 << 0 << 0u << none;
    QTest::newRow("leading separators") << " ; ;SYS:NAM?" << 0 << 9 << 0u << none;
    // A line holding nothing but blanks and separators gives 10 rather than the 70 of an unknown
    // header.
    QTest::newRow("empty") << "" << 10 << -1 << 0u << none;
    QTest::newRow("separator only") << ";" << 10 << -1 << 0u << none;
    QTest::newRow("blanks only") << " \t ;  " << 10 << -1 << 0u << none;
    // SYS:NAM takes one quoted string: leaving it out gives 50, an unquoted value or trailing text
    // gives 40, and a quote with no matching close gives 60, even when the other quote kind
    // appears.
    QTest::newRow("string missing") << "SYS:NAM" << 50 << -1 << 0u << none;
    QTest::newRow("number for string") << "SYS:NAM 5" << 40 << -1 << 0u << none;
    QTest::newRow("word for string") << "SYS:NAM abc" << 40 << -1 << 0u << none;
    QTest::newRow("text after string") << "SYS:NAM \"a\"b" << 40 << -1 << 0u << none;
    QTest::newRow("unclosed quote") << "SYS:NAM \"abc" << 60 << -1 << 0u << none;
    QTest::newRow("unclosed single quote") << "SYS:NAM 'abc\"" << 60 << -1 << 0u << none;
    // A parameter given to a query counts as a parameter-count mismatch (50), not as a header
    // mismatch.
    QTest::newRow("parameter to query") << "SYS:VER? 1" << 50 << -1 << 0u << none;
    // SYS:TYPE takes a number without units, so a unit attached or set apart gives 30.
    QTest::newRow("units") << "SYS:TYPE 5V" << 30 << -1 << 0u << none;
    QTest::newRow("units apart") << "SYS:TYPE 5 V" << 30 << -1 << 0u << none;
    // Numbers come back with at most six significant digits and no trailing zeros: 3.14159265
    // becomes 3.14159, 2.50 becomes 2.5, and 2.5E1 becomes 25.
    QTest::newRow("real") << "SYS:TYPE 1.5" << 0 << 15 << 0u << QStringList{"1.5"};
    QTest::newRow("real six digits") << "SYS:TYPE 3.14159265" << 0 << 15 << 0u << QStringList{"3.14159"};
    QTest::newRow("real trailing zeros") << "SYS:TYPE 2.50" << 0 << 15 << 0u << QStringList{"2.5"};
    QTest::newRow("exponent whole") << "SYS:TYPE 2E1" << 0 << 15 << 0u << QStringList{"20"};
    QTest::newRow("exponent makes whole") << "SYS:TYPE 2.5E1" << 0 << 15 << 0u << QStringList{"25"};
    QTest::newRow("negative exponent") << "SYS:TYPE 25e-1" << 0 << 15 << 0u << QStringList{"2.5"};
    QTest::newRow("negative") << "SYS:TYPE -12" << 0 << 15 << 0u << QStringList{"-12"};
    // The range ends at the 32-bit signed maximum: 2147483647 passes, while 2147483648 and 3E9
    // give 20; exponents above 43 also give 20, but 1.5E-50 collapses to 0.
    QTest::newRow("largest int") << "SYS:TYPE 2147483647" << 0 << 15 << 0u << QStringList{"2147483647"};
    QTest::newRow("beyond int") << "SYS:TYPE 2147483648" << 20 << -1 << 0u << none;
    QTest::newRow("beyond int by exponent") << "SYS:TYPE 3E9" << 20 << -1 << 0u << none;
    QTest::newRow("exponent above 43") << "SYS:TYPE 1E44" << 20 << -1 << 0u << none;
    QTest::newRow("real above 43") << "SYS:TYPE 1.5E44" << 20 << -1 << 0u << none;
    QTest::newRow("below -43 is 0") << "SYS:TYPE 1.5E-50" << 0 << 15 << 0u << QStringList{"0"};
    QTest::newRow("huge exponent") << "SYS:TYPE 1E99999999999999999999" << 20 << -1 << 0u << none;
    // Number words, hex notation and quoted digits are all refused as the wrong kind of parameter
    // (40).
    QTest::newRow("MAX refused") << "SYS:TYPE MAX" << 40 << -1 << 0u << none;
    QTest::newRow("hex refused") << "SYS:TYPE #H1F" << 40 << -1 << 0u << none;
    QTest::newRow("INF refused") << "SYS:TYPE INF" << 40 << -1 << 0u << none;
    QTest::newRow("string for number") << "SYS:TYPE \"1\"" << 40 << -1 << 0u << none;
    // An absent suffix reads as 1, and a given one must be non-zero and fit in 32 unsigned bits: 0
    // and 4294967296 give 14, while 4294967295 passes.
    QTest::newRow("zero suffix") << "METH:SCLI0?" << 14 << -1 << 0u << none;
    QTest::newRow("default suffix") << "METH:SCLI?" << 0 << 50 << 1u << none;
    QTest::newRow("suffix") << "METHOD:SCANLIST12?" << 0 << 50 << 12u << none;
    QTest::newRow("largest suffix") << "METH:SCLI4294967295?" << 0 << 50 << 4294967295u << none;
    QTest::newRow("suffix too big") << "METH:SCLI4294967296?" << 14 << -1 << 0u << none;
    // A suffix on an inner node, here PARAMLI3 before PEAK, is still reported as the command's
    // suffix.
    QTest::newRow("suffix inside") << "meth:paramli3:peak 'p'" << 0 << 61 << 3u << QStringList{"p"};
    // Booleans come back as 1 or 0: ON and OFF match in any case, and numbers are accepted too, so
    // 0.7 and -0.5 give 1 while 0.4 gives 0.
    QTest::newRow("boolean ON") << "SYS:HARD:LIG:SO ON" << 0 << 21 << 0u << QStringList{"1"};
    QTest::newRow("boolean off") << "SYS:HARD:LIG:SO off" << 0 << 21 << 0u << QStringList{"0"};
    QTest::newRow("boolean 1") << "SYS:HARD:LIG:SO 1" << 0 << 21 << 0u << QStringList{"1"};
    QTest::newRow("boolean rounds up") << "SYS:HARD:LIG:SO 0.7" << 0 << 21 << 0u << QStringList{"1"};
    QTest::newRow("boolean half") << "SYS:HARD:LIG:SO -0.5" << 0 << 21 << 0u << QStringList{"1"};
    QTest::newRow("boolean rounds down") << "SYS:HARD:LIG:SO 0.4" << 0 << 21 << 0u << QStringList{"0"};
    QTest::newRow("boolean word") << "SYS:HARD:LIG:SO MAYBE" << 40 << -1 << 0u << none;
    QTest::newRow("escape") << "SYS:NAM \"Caf\\u00e9\"" << 0 << 10 << 0u << QStringList{QString::fromUtf8("Caf\u00e9")};
    QTest::newRow("escape upper hex") << "SYS:NAM '\\u00C9'" << 0 << 10 << 0u << QStringList{QString::fromUtf8("\u00c9")};
    QTest::newRow("doubled backslash") << "SYS:NAM \"\\\\u0041\"" << 0 << 10 << 0u << QStringList{"\\A"};
    QTest::newRow("escaped backslash") << "SYS:NAM \"\\u005cu0041\"" << 0 << 10 << 0u << QStringList{"\\u0041"};
    QTest::newRow("short escape") << "SYS:NAM \"\\u00e\"" << 0 << 10 << 0u << QStringList{"\\u00e"};
    QTest::newRow("utf-8") << QString::fromUtf8("SYS:NAM \"Caf\u00e9\"") << 0 << 10 << 0u << QStringList{QString::fromUtf8("Caf\u00e9")};
    // Doubled quotes inside a string stay as two characters, and a separator inside quotes does
    // not end the command.
    QTest::newRow("doubled quote stays") << "SYS:NAM \"a\"\"b\"" << 0 << 10 << 0u << QStringList{"a\"\"b"};
    QTest::newRow("separator in string") << "SYS:NAM 'a;b';SYS:VER?" << 0 << 10 << 0u << QStringList{"a;b"};
    // Blanks around commas are allowed, and single and double quotes may be mixed within one
    // parameter list.
    QTest::newRow("strings") << "SYS:SETT? \"a\", 'b' ,\"c\"" << 0 << 28 << 0u << QStringList{"a", "b", "c"};
    // Optional parameters may be dropped only from the end. An empty slot before a given value
    // gives 40, while an empty required slot, too few or too many values, or a trailing comma
    // gives 50.
    QTest::newRow("optional left out") << "SYS:SCR" << 0 << 39 << 0u << none;
    QTest::newRow("optional given") << "SYS:SCR 'f.png'" << 0 << 39 << 0u << QStringList{"f.png"};
    QTest::newRow("optional some") << "SYS:MEAS:STA 1,2" << 0 << 5 << 0u << QStringList{"1", "2"};
    QTest::newRow("optional all") << "SYS:MEAS:STA 1,2,3,4,ON,6" << 0 << 5 << 0u << QStringList{"1", "2", "3", "4", "1", "6"};
    QTest::newRow("optional gap") << "SYS:MEAS:STA 1,,3" << 40 << -1 << 0u << none;
    QTest::newRow("required left empty") << "SYS:HARD:LIG:BRI 1,,3" << 50 << -1 << 0u << none;
    QTest::newRow("too few") << "SYS:HARD:LIG:BRI 1,2" << 50 << -1 << 0u << none;
    QTest::newRow("too many") << "SYS:HARD:LIG:BRI 1,2,3,4" << 50 << -1 << 0u << none;
    QTest::newRow("trailing comma") << "SYS:NAM 'a'," << 50 << -1 << 0u << none;
    // A balanced parenthesis around a number gives 40 and an unbalanced one gives 65, while inside
    // a string it is plain text.
    QTest::newRow("parenthesis") << "SYS:TYPE (1)" << 40 << -1 << 0u << none;
    QTest::newRow("parenthesis open") << "SYS:TYPE (1" << 65 << -1 << 0u << none;
    QTest::newRow("parenthesis in string") << "SYS:NAM \"(\"" << 0 << 10 << 0u << QStringList{"("};
    // The explicit length of 13 keeps a NUL inside the QString; parsing stops there, so the junk
    // after it is ignored.
    QTest::newRow("NUL ends the line") << QString::fromLatin1("SYS:VER?\0junk", 13) << 0 << 0 << 0u << none;
    // Common commands starting with * are not in the table and fail as unknown headers.
    QTest::newRow("common command") << "*IDN?" << 70 << -1 << 0u << none;
}

void TestScpiParser::lines()
{
    QFETCH(QString, line);
    QFETCH(int, code);
    QFETCH(int, index);
    QFETCH(unsigned, suffix);
    QFETCH(QStringList, parameters);

    const ScpiCommand command = parsed(line);
    QCOMPARE(command.parseResult, code);
    QCOMPARE(command.commandIndex, index);
    // On success the command number must equal the index and the parameters must match exactly; on
    // any failure no parameters may be left in the command.
    if (code == 0) {
        QCOMPARE(command.commandNumber, unsigned(index));
        QCOMPARE(command.numericSuffix, suffix);
        QCOMPARE(command.parameters, parameters);
    } else {
        QVERIFY(command.parameters.isEmpty());
    }
}

void TestScpiParser::everyKeywordForm_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("index");
    const char* forms[] = {"short", "long", "mixed"};
    for (int index = 0; index < ScpiTable::kCommandCount; ++index) {
        // Each table entry yields three rows, one per Form value 0 to 2, named by index and form,
        // and all of them must parse to that same index.
        for (int form = 0; form < 3; ++form) {
            const QByteArray line = ScpiLines::validLine(index, ScpiLines::Form(form));
            QTest::addRow("%d %s", index, forms[form]) << line << index;
        }
    }
}

void TestScpiParser::everyKeywordForm()
{
    QFETCH(QByteArray, line);
    QFETCH(int, index);
    // The generated bytes are decoded as UTF-8 because the wrapper takes a QString.
    const ScpiCommand command = parsed(QString::fromUtf8(line));
    QCOMPARE(command.parseResult, 0);
    QCOMPARE(command.commandIndex, index);
}

void TestScpiParser::damagedKeywords()
{
    // Every letter added or dropped in every node, and digits after a node
    // that takes none; a change that yields another valid node is skipped.
    const QSet<QByteArray> validForms = allNodeForms();
    // Counts the lines actually parsed, so the check at the end fails if generation silently
    // produces too few cases.
    int checked = 0;
    for (int index = 0; index < ScpiTable::kCommandCount; ++index) {
        const QList<ScpiLines::Node> nodes = ScpiLines::nodes(index);
        const QByteArray parameters = ScpiLines::validParameters(index);
        for (int n = 0; n < nodes.size(); ++n) {
            for (const QByteArray& form : {nodes[n].shortForm, nodes[n].longForm}) {
                QList<QByteArray> damaged;
                // A form of length 3, for example, gives 4 insertions of X and 3 single-letter
                // deletions.
                for (int at = 0; at <= form.size(); ++at)
                    damaged << QByteArray(form).insert(at, 'X');
                for (int at = 0; at < form.size(); ++at)
                    damaged << QByteArray(form).remove(at, 1);
                // Digits added to a node that takes no suffix must not be read as a suffix.
                if (!nodes[n].hasSuffix)
                    damaged << form + "1";
                for (const QByteArray& node : damaged) {
                    // A change that spells another valid form is skipped, except a candidate
                    // ending in 1, which must fail even if it matches a stored form.
                    if (validForms.contains(node.toUpper()) && !node.endsWith('1'))
                        continue;
                    QList<QByteArray> parts;
                    // Every other node is written in short form, so the damaged node is the only
                    // change from a valid header.
                    for (int k = 0; k < nodes.size(); ++k)
                        parts << (k == n ? node : nodes[k].shortForm);
                    QByteArray line = ScpiLines::join(parts, ScpiLines::isQuery(index));
                    // Valid parameters are added, so the expected 70 comes from the header alone.
                    if (!parameters.isEmpty())
                        line += ' ' + parameters;
                    const ScpiCommand command = parsed(QString::fromUtf8(line));
                    if (command.parseResult != 70)
                        QFAIL(qPrintable(QString::fromUtf8(line) + " gave " + QString::number(command.parseResult)));
                    ++checked;
                }
            }
        }
    }
    QVERIFY(checked > 1000);
}

void TestScpiParser::generatedFailures_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("code");
    for (int index = 0; index < ScpiTable::kCommandCount; ++index) {
        // For each command in short form, nine parameters are expected to give 50, and a lone
        // opening or closing parenthesis is expected to give 65.
        const QByteArray keyword = ScpiLines::keyword(index, ScpiLines::Form::Short);
        QTest::addRow("%d nine parameters", index) << keyword + " 1,1,1,1,1,1,1,1,1" << 50;
        QTest::addRow("%d open parenthesis", index) << keyword + " (1" << 65;
        QTest::addRow("%d close parenthesis", index) << keyword + " 1)" << 65;
        // Each node that takes a suffix gets a row in which that node carries 4294967296, one past
        // the 32-bit unsigned maximum, and the row expects 14.
        if (ScpiLines::nodes(index).last().hasSuffix || ScpiLines::nodes(index).size() > 1) {
            QList<ScpiLines::Node> nodes = ScpiLines::nodes(index);
            for (int n = 0; n < nodes.size(); ++n) {
                if (!nodes[n].hasSuffix)
                    continue;
                QList<QByteArray> parts;
                for (int k = 0; k < nodes.size(); ++k)
                    parts << (k == n ? nodes[k].shortForm + "4294967296" : nodes[k].shortForm);
                QTest::addRow("%d suffix 2^32", index)
                    << ScpiLines::join(parts, ScpiLines::isQuery(index)) + ' ' + ScpiLines::validParameters(index)
                    << 14;
            }
        }
    }
}

void TestScpiParser::generatedFailures()
{
    QFETCH(QByteArray, line);
    QFETCH(int, code);
    QCOMPARE(parsed(QString::fromUtf8(line)).parseResult, code);
}

void TestScpiParser::randomizedLines()
{
    // A fixed seed makes the 5000 mutated lines the same on every run, so any failure can be
    // reproduced.
    std::mt19937 random(20261212);
    int succeeded = 0;
    for (int i = 0; i < 5000; ++i) {
        const QByteArray line = ScpiLines::mutatedLine(random);
        // The same bytes go to the bare parser and through the wrapper, and both codes must be
        // known; the wrapper's index must be a table index on success and -1 on failure.
        const ScpiParser::Result raw = ScpiParser::parse(line);
        const ScpiCommand command = parsed(QString::fromUtf8(line));
        for (int code : {raw.code, command.parseResult}) {
            if (!kParseCodes.contains(code))
                QFAIL(qPrintable(QString("line %1 gave %2").arg(i).arg(code)));
        }
        if (command.parseResult == 0) {
            QVERIFY(command.commandIndex >= 0 && command.commandIndex < ScpiTable::kCommandCount);
            ++succeeded;
        } else {
            QCOMPARE(command.commandIndex, -1);
        }
    }
    // The mix keeps lines that still parse as well as damaged ones.
    QVERIFY(succeeded > 500);
    // The upper bound fails if more than 4500 of the 5000 mutated lines still parse.
    QVERIFY(succeeded < 4500);
}

// Runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestScpiParser)
#include "tst_scpiparser.moc"
