// Randomly damaged scripts through the whole interpreter, with every tool a
// recording fake. The seed is printed; KT7_MUTATION_SEED replays a run
// ("random" hunts with a fresh one) and KT7_MUTATION_ROUNDS sets the number
// of scripts.
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtTest>

#include "common/unicodeescape.h"
#include "tests/support/faketools.h"
#include "tests/support/logcapture.h"
#include "tests/support/mutationseed.h"
#include "tests/support/packagefolder.h"
#include "tests/support/stepdeadline.h"
#include "tests/support/testsysroot.h"
#include "updater/update.h"

using Updater::Update;

namespace {

// Fallback handed to mutationRounds; each round builds one script from the base seed plus its
// round index.
constexpr int kDefaultRounds = 6;
// Its scripts hold a settings file's name with a NUL, which once held a step.
constexpr quint32 kFixedSeed = 3498832077u;
// Far beyond any step's time; a step that hangs fails with its line named.
constexpr int kStepDeadlineSeconds = 300;
// Each script has this many template lines, plus a starred copy placed before about one line in
// ten.
constexpr int kLinesPerScript = 30;

// takeCalls reads the fakes' logs in this order, so a step's calls come out grouped by tool rather
// than in the order they were made. The prefix check against Expectation::tools depends on
// flash_erase being listed before nandwrite.
const QStringList kTools{"tar", "cp", "mkdir", "rm", "ln", "chmod", "dos2unix", "opkg",
                         "systemctl", "journalctl", "flash_erase", "nandwrite", "sh"};

// One valid line per command; file fields name things in the test's folders.
const QStringList kValidLines{
    "version;Pkg;1.0",
    "checkversion;version.txt;1.0 2.0",
    "reset;1;3",
    "autoreset;2",
    "backup;backup.tar.bz2;data",
    "execshell;echo done",
    "dos2unix;files/x.txt",
    "mkdir;made other",
    "rm;made",
    "ln;data;link",
    "mode;644;files/x.txt",
    "opkg;install;pkg.ipk",
    "copy;files/*.txt;data",
    "unpack;archive.tar.bz2;data",
    "pack;archive.tar.bz2;data files",
    "bootlogo;mtd;logo.bin",
    "updatekey;settings.ini;Group key value",
    "removekey;settings.ini;Group key",
    "systemctl;restart;kt7",
    "journalctl;--rotate;--vacuum-size=1M",
};

// Replacement fields: names the folders hold, a glob, a name with no file behind it, and names
// that commands create.
const QStringList kNames{"data", "files/x.txt", "files/*.txt", "*", "logo.bin", "mtd", "version.txt",
                         "settings.ini", "archive.tar.bz2", "missing.txt", "made", "files"};
// Number fields that are zero, negative, signed, hex, padded, too long for any integer or in
// exponent form, so that every handler's parsing meets each of these forms.
const QStringList kNumbers{"0", "1", "2", "-1", "7", "+3", "0x10", " 1", "99999999999999999999", "1e3"};

// What a command may run: the tools in their order, and the fewest fields.
struct Expectation
{
    // Counts the command itself. A line with fewer semicolon-separated fields must make its step
    // fail and run no tool.
    int minimumFields;
    // Read as a prefix: a step that fails early may stop after fewer of these tools, but it may
    // never run one that is not listed or run them out of this order.
    QStringList tools;
};

// Keys are lower-case command names. matchedCommand compares against them without regard to case,
// and mutation case 4 swaps a line's command for one of them.
const QMap<QString, Expectation>& expectations()
{
    static const QMap<QString, Expectation> table{
        {"version", {3, {}}},
        {"checkversion", {3, {}}},
        {"reset", {2, {}}},
        {"autoreset", {2, {}}},
        {"backup", {3, {"tar"}}},
        {"execshell", {2, {"sh"}}},
        {"dos2unix", {2, {"dos2unix"}}},
        {"mkdir", {2, {"mkdir"}}},
        {"rm", {2, {"rm"}}},
        {"ln", {3, {"ln"}}},
        {"mode", {3, {"chmod"}}},
        {"opkg", {3, {"opkg"}}},
        {"copy", {3, {"cp"}}},
        {"unpack", {3, {"tar"}}},
        {"pack", {3, {"tar"}}},
        {"bootlogo", {3, {"flash_erase", "nandwrite"}}},
        {"updatekey", {3, {}}},
        {"removekey", {3, {}}},
        {"systemctl", {3, {"systemctl"}}},
        {"journalctl", {3, {"journalctl"}}},
    };
    return table;
}

// mid clips to the list's length, so an argument list shorter than a non-empty prefix never
// matches.
bool startsWith(const QStringList& arguments, const QStringList& prefix)
{
    return arguments.mid(0, prefix.size()) == prefix;
}

// The fixed words each template puts around the script's words.
bool hasTemplateShape(const QString& command, const QString& tool, const QStringList& arguments, const QString& root)
{
    // A shell call must be exactly "-c" plus one command string. This is the only place where
    // script text may reach a tool as a single word containing spaces.
    if (tool == QLatin1String("sh"))
        return arguments.size() == 2 && arguments.first() == QLatin1String("-c");
    // Mutations 7 and 9 put spaces and tabs into fields. For every tool other than sh, no argument
    // may hold one, so such fields must reach the tool split into separate words, or be refused.
    for (const QString& argument : arguments) {
        if (argument.contains(QLatin1Char(' ')) || argument.contains(QLatin1Char('\t')))
            return false;
    }
    // Each tool's check covers only the leading flags its template writes. The arguments after
    // them come from the script and are not checked.
    if (tool == QLatin1String("mkdir"))
        return startsWith(arguments, {"-m777", "-p"});
    if (tool == QLatin1String("rm"))
        return startsWith(arguments, {"-rf"});
    if (tool == QLatin1String("ln"))
        return startsWith(arguments, {"-s", "-n"});
    if (tool == QLatin1String("cp"))
        return startsWith(arguments, {"-f"});
    if (tool == QLatin1String("nandwrite"))
        return startsWith(arguments, {"-a", "-p"});
    // flash_erase is identified by its fixed trailing pair of "0" arguments; the script's
    // arguments come before them.
    if (tool == QLatin1String("flash_erase"))
        return arguments.size() >= 2 && arguments.mid(arguments.size() - 2) == QStringList{"0", "0"};
    // There are three tar templates. A rollback extracts into the sysroot root, which must be
    // named last after -C. An unpack extracts with -C somewhere in the list. Backup and pack both
    // create an archive.
    if (tool == QLatin1String("tar")) {
        if (command == QLatin1String("rollback"))
            return startsWith(arguments, {"xpjf"}) && arguments.mid(arguments.size() - 2) == QStringList{"-C", root};
        if (command == QLatin1String("unpack"))
            return startsWith(arguments, {"xpjf"}) && arguments.contains(QStringLiteral("-C"));
        return startsWith(arguments, {"cpjf"});
    }
    // Tools with no fixed words, such as chmod, opkg or systemctl, pass as long as their arguments
    // hold no whitespace.
    return true;
}

// A single generator feeds both script() and exitCode(). One seed therefore fixes the script and,
// draw by draw, every tool's exit status for the whole run. For a seed to replay a run, the calls
// must keep the same order.
class Mutator
{
public:
    explicit Mutator(quint32 seed)
        : m_random(seed)
    {
    }

    // Each template line receives 0 to 3 mutations. The bounded(10) draw puts a "*comment " copy
    // of the line ahead of it. The final draw joins one script in four with CRLF.
    QString script()
    {
        QStringList lines;
        for (int i = 0; i < kLinesPerScript; ++i) {
            QString line = pick(kValidLines);
            const int mutations = int(m_random.bounded(4));
            for (int m = 0; m < mutations; ++m)
                line = mutate(line);
            if (m_random.bounded(10) == 0)
                lines << QStringLiteral("*comment ") + line;
            lines << line;
        }
        // Here CR is always followed by LF. A lone CR comes only from mutation case 11.
        return lines.join(m_random.bounded(4) == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    }

    int exitCode()
    {
        // Roughly one call in five yields 1. mutatedScripts draws this per tool, per step.
        return m_random.bounded(5) == 0 ? 1 : 0;
    }

private:
    QString pick(const QStringList& list)
    {
        // bounded(n) yields 0 to n-1, so the index is always inside the list.
        return list.at(int(m_random.bounded(list.size())));
    }

    int position(const QString& text)
    {
        // Ranges from 0 to size inclusive, so an insertion can land at either end of the text.
        return int(m_random.bounded(text.size() + 1));
    }

    // Cases 0, 1, 11, 12 and 13 edit the raw line and return it. The other cases edit the split
    // fields and rejoin them. The field index is drawn before the case, even for cases that ignore
    // it, so the generator's sequence does not depend on which case runs. Splitting always yields
    // at least one field, so bounded never receives zero.
    QString mutate(QString line)
    {
        QStringList fields = line.split(QLatin1Char(';'));
        const int field = int(m_random.bounded(fields.size()));
        switch (m_random.bounded(15)) {
        case 0: return line.insert(position(line), QLatin1Char(';'));
        // Merges the command with the next field by deleting the first separator. A line with no
        // separator is returned unchanged.
        case 1: return fields.size() > 1 ? line.remove(line.indexOf(QLatin1Char(';')), 1) : line;
        // On a one-field line this leaves no fields, and the join then yields an empty line.
        case 2: fields.removeLast(); break;
        case 3: fields << pick(kNames); break;
        // The line keeps its old fields, so the new command may receive another command's
        // arguments.
        case 4: fields[0] = pick(expectations().keys()); break;
        case 5: {
            QString& name = fields[0];
            for (QChar& c : name)
                c = m_random.bounded(2) ? c.toUpper() : c.toLower();
            break;
        }
        // qMax keeps bounded's argument positive when the command is empty; removing from an empty
        // string then changes nothing.
        case 6: fields[0].remove(int(m_random.bounded(qMax(1, fields[0].size()))), 1); break;
        case 7:
            fields[field].insert(position(fields[field]), m_random.bounded(2) ? QLatin1Char(' ') : QLatin1Char('\t'));
            break;
        case 8: fields[field] = pick(kNumbers); break;
        case 9:
            // One long word, or very many words.
            fields[field] = m_random.bounded(2) ? QString(70000, QLatin1Char('a'))
                                                : QStringLiteral("a ").repeated(20000);
            break;
        case 10: fields[field].clear(); break;
        // A CR that ends no line refuses the whole script at load: now and then only.
        case 11: return m_random.bounded(30) == 0 ? line.insert(position(line), QLatin1Char('\r')) : line;
        // The NUL can land in any field. If it lands in the first line, the load may refuse the
        // script, and mutatedScripts accepts that refusal.
        case 12: return line.insert(position(line), QChar(0));
        // At position 0, this gives the line the same leading star as the comment lines that
        // script() adds.
        case 13: return line.insert(position(line), QLatin1Char('*'));
        // On a line with at least two fields, field 0 is moved to 1, so only an argument is
        // replaced. On a one-field line, field is 0 and the command itself becomes a name.
        default: fields[qMax(1, field) < fields.size() ? qMax(1, field) : field] = pick(kNames); break;
        }
        return fields.join(QLatin1Char(';'));
    }

    // The only source of randomness. script() must be called before the first exitCode() draw so
    // that a seed replays a run.
    QRandomGenerator m_random;
};

// The calls made since the last look, as tool and arguments; the logs start afresh.
QList<QPair<QString, QStringList>> takeCalls(KT7Test::FakeTools& fakes)
{
    QList<QPair<QString, QStringList>> calls;
    // clearCalls afterwards means each step's list holds only that step's calls.
    for (const QString& tool : kTools) {
        for (const QStringList& call : fakes.calls(tool))
            calls << qMakePair(tool, call);
    }
    fakes.clearCalls();
    return calls;
}

QString matchedCommand(const QStringList& fields)
{
    // Returns the table's spelling of the command. Unknown commands, such as two fields merged by
    // case 1, give an empty string.
    for (const QString& name : expectations().keys()) {
        if (name.compare(fields.first(), Qt::CaseInsensitive) == 0)
            return name;
    }
    return QString();
}

} // namespace

class TestUpdateMutation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void mutatedScripts_data();
    void mutatedScripts();
};

void TestUpdateMutation::initTestCase()
{
    // A non-empty problem with the mutation settings fails the whole run before any script is
    // built.
    const QString problem = KT7Test::mutationSettingsProblem();
    if (!problem.isEmpty())
        QFAIL(qPrintable(problem));
    const quint32 seed = KT7Test::mutationSeed(kFixedSeed);
    // Printed once, so that any failed round can be replayed from the log.
    qInfo("mutation seed %u (replay with KT7_MUTATION_SEED=%u)", seed, seed);
    KT7Test::StepDeadline::leaveHangsToTheSteps();
}

void TestUpdateMutation::mutatedScripts_data()
{
    QTest::addColumn<quint32>("seed");
    const int rounds = KT7Test::mutationRounds(kDefaultRounds);
    // Round seeds run consecutively from the base seed. For example, base 10 with 6 rounds gives
    // seeds 10 to 15, and the test prints both the base and the round's seed.
    for (int round = 0; round < rounds; ++round)
        QTest::addRow("script %d", round) << KT7Test::mutationSeed(kFixedSeed) + quint32(round);
}

void TestUpdateMutation::mutatedScripts()
{
    QFETCH(quint32, seed);

    // instrumentBefore is compared at the end. Every tool is a fake, and handlers that write files
    // themselves work in the working folder, so the instrument's tree must come out unchanged.
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "program"));
    QVERIFY(sysroot.writeFile("/opt/Device/isw/settings/system.ini", "[System]\nSerial=1\n"));
    QVERIFY(sysroot.mkpath("/dev"));
    const QMap<QString, QByteArray> instrumentBefore = sysroot.tree();

    KT7Test::FakeTools fakes;
    // All tools must be faked before any step runs, so no real tool is reachable.
    for (const QString& tool : kTools)
        QVERIFY(fakes.addTool(tool));
    QVERIFY(fakes.isValid());

    // The package holds the files the tools name; the handlers that open files
    // themselves do so in the working directory, a folder of its own.
    const KT7Test::PackageFolder package;
    const KT7Test::PackageFolder work;
    for (const char* name : {"files/x.txt", "files/y.txt", "data/a.txt", "archive.tar.bz2", "logo.bin", "mtd"})
        QVERIFY(package.writeFile(name, "content"));
    for (const char* name : {"logo.bin", "mtd", "settings.ini"})
        QVERIFY(work.writeFile(name, "content"));
    QVERIFY(work.writeFile("version.txt", "1.0\n"));
    // Changing the current folder affects the whole process. The scope guard restores it on every
    // exit path, including a failed QVERIFY.
    const QString previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    const auto restoreFolder = qScopeGuard([&] { QDir::setCurrent(previousFolder); });

    Mutator mutator(seed);
    // Building the script consumes generator draws first; the exit codes drawn afterwards follow
    // step by step.
    QVERIFY(package.writeScript(mutator.script().toUtf8()));
    const QString where = QStringLiteral("KT7_MUTATION_SEED=%1, script seed %2").arg(KT7Test::mutationSeed(kFixedSeed)).arg(seed);

    const KT7Test::LogCapture log;
    // One deadline serves load, each step and rollback in turn; start names the phase so a hang
    // reports where it happened.
    KT7Test::StepDeadline deadline(kStepDeadlineSeconds);
    Update update(package.path());
    deadline.start(where + QStringLiteral(", load"));
    const bool loaded = update.Load();
    deadline.stop();
    // A first line the record and the result file cannot carry, or a CR
    // that ends no line, is refused before anything runs.
    if (!loaded) {
        // Only the warnings collected during this load are joined and searched.
        const QString refusal = log.messages(QtWarningMsg).join(QLatin1Char('\n'));
        QVERIFY2(refusal.contains(QLatin1String("holds a NUL byte"))
                     || refusal.contains(QLatin1String("the result file carries a first line"))
                     || refusal.contains(QLatin1String("holds a CR without LF")),
                 qPrintable(where + ": " + refusal.left(300)));
        // A refused load must leave the instrument's files untouched.
        QCOMPARE(sysroot.tree(), instrumentBefore);
        return;
    }
    bool more = update.FirstStep();
    while (more) {
        // The fields of the step about to run. The loop moves through them with NextStep.
        const QStringList fields = update.scriptLines().at(update.currentLine());
        const QString context = where + QStringLiteral(", line %1: ").arg(update.currentLine())
                                + Kt7Util::UnicodeEscape::nulShown(fields.join(QLatin1Char(';')).left(200));
        // Any tool may fail at any step.
        QMap<QString, int> exitCodes;
        // Exit codes are drawn and set before ExecuteStep, and kept in exitCodes for the nandwrite
        // check below.
        for (const QString& tool : kTools) {
            exitCodes.insert(tool, mutator.exitCode());
            fakes.setExitCode(tool, exitCodes.value(tool));
        }
        deadline.start(context);
        const bool ok = update.ExecuteStep();
        deadline.stop();
        const auto calls = takeCalls(fakes);

        const QString command = matchedCommand(fields);
        const Expectation expected = expectations().value(command, Expectation{0, {}});
        // Unknown commands default to minimumFields 0, so this rule applies only to commands in
        // the table.
        if (fields.size() < expected.minimumFields)
            QVERIFY2(!ok, qPrintable(context));
        QStringList tools;
        for (const auto& call : calls) {
            tools << call.first;
            // Each call's fixed words are checked against the template of the line's matched
            // command.
            QVERIFY2(hasTemplateShape(command, call.first, call.second, sysroot.root()),
                     qPrintable(context + " -> " + call.first + " " + call.second.join(' ').left(200)));
        }
        // Unknown or too-short lines must run no tool. Otherwise the tools run must be a prefix of
        // the expected list. For example, bootlogo may run nothing, flash_erase alone, or
        // flash_erase followed by nandwrite.
        if (command.isEmpty() || fields.size() < expected.minimumFields)
            QVERIFY2(calls.isEmpty(), qPrintable(context));
        else
            QVERIFY2(expected.tools.mid(0, tools.size()) == tools, qPrintable(context + " ran " + tools.join(' ')));
        // The flash is written only after it was erased.
        if (tools.contains(QStringLiteral("nandwrite")))
            QVERIFY2(exitCodes.value(QStringLiteral("flash_erase")) == 0, qPrintable(context));
        more = update.NextStep();
    }
    // A rollback armed by the steps is executed as well. In it, only tar may be called, and every
    // call must have the rollback shape that extracts into the sysroot root.
    if (update.isRollbackArmed()) {
        deadline.start(where + QStringLiteral(", rollback"));
        update.ExecuteRollback();
        deadline.stop();
        for (const auto& call : takeCalls(fakes)) {
            QCOMPARE(call.first, QStringLiteral("tar"));
            QVERIFY2(hasTemplateShape("rollback", call.first, call.second, sysroot.root()),
                     qPrintable(where + " rollback " + call.second.join(' ').left(200)));
        }
    }
    // Whatever the steps and the rollback did, the instrument's tree is compared with its state
    // before the script.
    QCOMPARE(sysroot.tree(), instrumentBefore);
}

QTEST_GUILESS_MAIN(TestUpdateMutation)
#include "tst_updatemutation.moc"
