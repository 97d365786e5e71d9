#include <csignal>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "common/cameralock.h"
#include "common/systempath.h"
#include "tests/support/cameraholder.h"
#include "tests/support/childerrorcapture.h"
#include "tests/support/faketools.h"
#include "tests/support/mutationseed.h"
#include "tests/support/processlist.h"
#include "tests/support/programprocess.h"
#include "tests/support/refusedwrites.h"
#include "tests/support/refusingtools/destructivetools.h"
#include "tests/support/statewait.h"
#include "tests/support/testshard.h"
#include "tests/support/testsysroot.h"

using KT7Test::CameraHolder;
using KT7Test::FakeTools;
using KT7Test::TestSysroot;

// Each private slot is one Qt Test function; a slot ending in _data fills the rows that the slot
// of the same name without that suffix runs once per row.
class TestTestSupport : public QObject
{
    Q_OBJECT
private slots:
    void sysrootRedirectsAndRestores();
    void fakeRecordsArgumentsAndAnswers();
    void fakeKeepsCallOrder();
    void fakesLeavePathOnDestruction();
    void childProcessesListsAChildUntilReaped();
    void programStartsWithDefaultSignals_data();
    void programStartsWithDefaultSignals();
    void heldFakeRunsUntilLetGo_data();
    void heldFakeRunsUntilLetGo();
    void refusingStandInsAnswerFirst_data();
    void refusingStandInsAnswerFirst();
    void fakesInUnwritableFolder_data();
    void fakesInUnwritableFolder();
    void shadowedFakeIsInvalid();
    void childErrorCaptureReadsDetachedChildren();
    void shardTakesItsPart_data();
    void shardTakesItsPart();
    void shardsTogetherTakeEveryCaseOnce();
    void cameraHolderHoldsAsAsked();
    void mutationProgramLeavesHangsToItsDeadlines_data();
    void mutationProgramLeavesHangsToItsDeadlines();
    void mutationSettingsAreRead_data();
    void mutationSettingsAreRead();
    void mutationProgramPassesEveryCountItAccepts_data();
    void mutationProgramPassesEveryCountItAccepts();
    void badMutationSettingFailsTheProgramAtOnce_data();
    void badMutationSettingFailsTheProgramAtOnce();
};

namespace {

// Restores an environment variable when the test ends, however it ends.
class EnvironmentGuard
{
public:
    // Both the value and whether it was set are kept, because qgetenv gives an empty array both
    // for an unset variable and for one set to an empty value.
    explicit EnvironmentGuard(const char* name)
        : m_name(name)
        , m_value(qgetenv(name))
        , m_wasSet(qEnvironmentVariableIsSet(name))
    {
    }
    // A variable that was unset before is unset again, so a test that put a value in leaves none
    // behind.
    ~EnvironmentGuard()
    {
        if (m_wasSet)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept; every caller here passes a string literal, which outlives the
    // guard.
    const char* m_name;
    QByteArray m_value;
    bool m_wasSet;
};

// Empty when the variable is unset; the tests that use it check for that first.
QString refusingToolsFolder()
{
    return QFile::decodeName(qgetenv(KT7Test::refusingToolsVariable()));
}

// This program as a script's "&" or nohup leaves it, until the test ends:
// the signals given ignored, and blocked as well.
class IgnoredSignals
{
public:
    // Each signal's previous action is saved as it is set to SIG_IGN, then all are blocked in one
    // sigprocmask call that saves the previous mask.
    explicit IgnoredSignals(std::initializer_list<int> numbers)
        : m_numbers(numbers)
    {
        // Zero-initialised, so sa_flags is 0 and only the handler and mask matter.
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int number : m_numbers) {
            // The slot is added first so that back() receives the previous action; m_previous[i]
            // then belongs to m_numbers[i], which the destructor relies on.
            m_previous.emplace_back();
            ::sigaction(number, &ignore, &m_previous.back());
            sigaddset(&blocked, number);
        }
        ::sigprocmask(SIG_BLOCK, &blocked, &m_previousMask);
    }
    // The mask goes back before the actions, while the signals are still ignored, so a signal that
    // arrived while blocked is dropped on unblocking rather than delivered under its restored
    // action.
    ~IgnoredSignals()
    {
        ::sigprocmask(SIG_SETMASK, &m_previousMask, nullptr);
        for (size_t i = 0; i < m_numbers.size(); ++i)
            ::sigaction(m_numbers[i], &m_previous[i], nullptr);
    }
    // A copy would restore the same saved state a second time, possibly after other changes.
    IgnoredSignals(const IgnoredSignals&) = delete;
    IgnoredSignals& operator=(const IgnoredSignals&) = delete;

private:
    std::vector<int> m_numbers;
    std::vector<struct sigaction> m_previous;
    sigset_t m_previousMask;
};

// A seeded mutation program run to its end as a hunt runs it: its fixed
// seed, default rounds and no limit per test function, but for the settings
// given. Its exit code, or -1 when it crashed or did not end in time; its
// output and errors in output.
int runMutationProgram(const QString& program, const QStringList& arguments,
                       const QMap<QString, QByteArray>& settings, QString& output)
{
    // The three variables are removed so that the program runs with its own defaults unless the
    // settings put one back; the loop after this overrides anything else inherited.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QTEST_FUNCTION_TIMEOUT", "KT7_MUTATION_SEED", "KT7_MUTATION_ROUNDS"})
        environment.remove(QLatin1String(name));
    for (auto setting = settings.begin(); setting != settings.end(); ++setting)
        environment.insert(setting.key(), QString::fromLatin1(setting.value()));
    QProcess child;
    child.setProcessEnvironment(environment);
    // Merged, so output holds standard output and errors in the order the child wrote them.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, arguments);
    // Its default rounds, far below any limit.
    const bool ended = child.waitForFinished(10 * KT7Test::kStateWaitMs);
    output = QString::fromLocal8Bit(child.readAll());
    // A normal exit returns its code, 0 included; a crash or a run that did not end within the
    // wait gives -1, which every caller treats as failure.
    return ended && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

} // namespace

// A file written through the root must be what SystemPath::resolve leads to, and KT7_SYSROOT must
// be back to its earlier value once the root is gone.
void TestTestSupport::sysrootRedirectsAndRestores()
{
    const QByteArray before = qgetenv("KT7_SYSROOT");
    {
        const TestSysroot root;
        QVERIFY(root.isValid());
        // The absolute system path is written through the root, and resolve on the same path must
        // reach that file rather than the real one.
        QVERIFY(root.writeFile(QStringLiteral("/etc/timestamp"), "20261212\n"));
        QFile file(Kt7Util::SystemPath::resolve(QStringLiteral("/etc/timestamp")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("20261212\n"));
        QVERIFY(root.exists(QStringLiteral("/etc/timestamp")));
    }
    QCOMPARE(qgetenv("KT7_SYSROOT"), before);
}

// The fake answers with the exit code and output set for it and records each argument exactly.
void TestTestSupport::fakeRecordsArgumentsAndAnswers()
{
    FakeTools tools;
    QVERIFY(tools.isValid());
    tools.setOutput(QStringLiteral("hwclock"), "fake clock\n");
    tools.setExitCode(QStringLiteral("hwclock"), 3);

    QProcess process;
    // A blank, a line feed and an empty string are arguments a shell script could easily split,
    // join or drop.
    process.start(QStringLiteral("hwclock"), {QStringLiteral("-w"), QStringLiteral("two words"),
                                              QStringLiteral("line\nfeed"), QString()});
    QVERIFY(process.waitForFinished(KT7Test::kStateWaitMs));
    QCOMPARE(process.exitCode(), 3);
    QCOMPARE(process.readAllStandardOutput(), QByteArray("fake clock\n"));

    // One list of arguments per call; one call was made.
    const QList<QStringList> calls = tools.calls(QStringLiteral("hwclock"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first(), (QStringList{"-w", "two words", "line\nfeed", ""}));
}

void TestTestSupport::fakeKeepsCallOrder()
{
    FakeTools tools;
    QVERIFY(tools.isValid());
    for (const QString& tool : {QStringLiteral("systemctl"), QStringLiteral("reboot")}) {
        QProcess process;
        process.start(tool, tool == QLatin1String("reboot") ? QStringList()
                                                             : QStringList{"restart", "x"});
        QVERIFY(process.waitForFinished(KT7Test::kStateWaitMs));
        QCOMPARE(process.exitCode(), 0);
    }
    // Each call appears as the tool's name followed by its arguments joined by blanks, in the
    // order the calls were made.
    QCOMPARE(tools.callOrder(), (QStringList{"systemctl restart x", "reboot"}));
    // A call without arguments is recorded as one empty list, not as no call.
    QCOMPARE(tools.calls(QStringLiteral("reboot")), (QList<QStringList>{QStringList()}));
    tools.clearCalls();
    QVERIFY(tools.callOrder().isEmpty());
}

// While the fakes live, their folder is first on PATH; afterwards PATH must be byte for byte what
// it was.
void TestTestSupport::fakesLeavePathOnDestruction()
{
    const QByteArray before = qgetenv("PATH");
    {
        FakeTools tools({QStringLiteral("opkg")});
        QVERIFY(qgetenv("PATH").startsWith(QFile::encodeName(tools.binDir())));
    }
    QCOMPARE(qgetenv("PATH"), before);
}

void TestTestSupport::heldFakeRunsUntilLetGo_data()
{
    QTest::addColumn<bool>("byRelease");
    QTest::newRow("released") << true;
    QTest::newRow("fakes destroyed") << false;
}

// A held fake records its call and keeps running until it is released or its FakeTools is
// destroyed; callsPastHold counts the calls that got past the hold.
void TestTestSupport::heldFakeRunsUntilLetGo()
{
    QFETCH(bool, byRelease);

    auto tools = std::make_unique<FakeTools>();
    QVERIFY(tools->isValid());
    tools->setOutput(QStringLiteral("hwclock"), "after the hold\n");
    tools->hold(QStringLiteral("hwclock"));
    QProcess process;
    process.start(QStringLiteral("hwclock"), {QStringLiteral("-s")});
    // The stand-in can note its call before this process has seen it start.
    QVERIFY(process.waitForStarted(KT7Test::kStateWaitMs));
    // Polls, since the fake notes its call some time after the process starts.
    QTRY_COMPARE_WITH_TIMEOUT(tools->calls(QStringLiteral("hwclock")).size(), 1, KT7Test::kStateWaitMs);
    QCOMPARE(process.state(), QProcess::Running);
    QCOMPARE(tools->callsPastHold(QStringLiteral("hwclock")), 0);

    // In the destroyed case the held process must still end, or the wait below fails.
    if (byRelease)
        tools->release(QStringLiteral("hwclock"));
    else
        tools.reset();
    QVERIFY(process.waitForFinished(KT7Test::kStateWaitMs));
    // Only the release row checks output and counts, since after reset tools holds nothing to ask.
    if (byRelease) {
        QCOMPARE(process.readAllStandardOutput(), QByteArray("after the hold\n"));
        QCOMPARE(tools->callsPastHold(QStringLiteral("hwclock")), 1);
    }
}

// One row per destructive tool name.
void TestTestSupport::refusingStandInsAnswerFirst_data()
{
    QTest::addColumn<QString>("tool");
    for (const QString& tool : KT7Test::destructiveToolNames())
        QTest::newRow(qPrintable(tool)) << tool;
}

// No FakeTools here: what a test reaches by name is a stand-in that refuses.
void TestTestSupport::refusingStandInsAnswerFirst()
{
    QFETCH(QString, tool);
    QVERIFY(!refusingToolsFolder().isEmpty());
    // findExecutable searches PATH, so this proves the refusing folder comes before any folder
    // holding the real tool.
    QCOMPARE(QStandardPaths::findExecutable(tool), refusingToolsFolder() + QLatin1Char('/') + tool);

    QProcess process;
    process.start(tool, {QStringLiteral("--help")});
    QVERIFY(process.waitForFinished(KT7Test::kStateWaitMs));
    QCOMPARE(process.exitCode(), KT7Test::refusedExitCode);
    // Each refusal begins its errors with "refused: " and the tool's name.
    QVERIFY(process.readAllStandardError().startsWith("refused: " + tool.toLatin1()));
}

// Two ways the fakes' folder cannot be made: TMPDIR under a regular file, or a RefusedWrites held
// for the scope.
void TestTestSupport::fakesInUnwritableFolder_data()
{
    QTest::addColumn<bool>("unusableTemp");
    QTest::newRow("temporary folder inside a file") << true;
    QTest::newRow("no byte can be written") << false;
}

// Fakes that cannot be made say so, and the real tool stays out of reach.
void TestTestSupport::fakesInUnwritableFolder()
{
    QFETCH(bool, unusableTemp);
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A regular file; any path below it can never be a directory.
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    QFile file(notAFolder);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    {
        // Declared before TMPDIR changes, so the variable is restored at the closing brace even
        // when a check returns early.
        const EnvironmentGuard tmpdir("TMPDIR");
        std::unique_ptr<KT7Test::RefusedWrites> refused;
        if (unusableTemp) {
            qputenv("TMPDIR", QFile::encodeName(notAFolder + QStringLiteral("/tmp")));
        } else {
            refused.reset(new KT7Test::RefusedWrites);
            QVERIFY(refused->isValid());
        }
        const FakeTools tools;
        QVERIFY(!tools.isValid());
        QCOMPARE(QStandardPaths::findExecutable(QStringLiteral("reboot")),
                 refusingToolsFolder() + QStringLiteral("/reboot"));
    }
}

// Another program of the same name earlier on PATH makes the fakes invalid.
void TestTestSupport::shadowedFakeIsInvalid()
{
    // isValid is checked again after a second FakeTools puts its own "date" earlier on PATH: the
    // first set, valid when made, must then report itself invalid.
    FakeTools tools({QStringLiteral("opkg"), QStringLiteral("date")});
    QVERIFY(tools.isValid());
    const FakeTools shadow({QStringLiteral("date")});
    QVERIFY(shadow.isValid());
    QVERIFY(!tools.isValid());
}

void TestTestSupport::childErrorCaptureReadsDetachedChildren()
{
    // The outer shell backgrounds the inner one and exits at once, so the inner shell has no
    // parent that reads its errors.
    const KT7Test::ChildErrorCapture capture;
    QVERIFY(capture.isValid());
    // A detached child of a detached child, as the updater's window stage is.
    QVERIFY(QProcess::startDetached(QStringLiteral("sh"),
                                    {QStringLiteral("-c"), QStringLiteral("sh -c 'echo inner line >&2' &")}));
    // Polls, since the inner shell may write after startDetached has returned.
    QTRY_VERIFY_WITH_TIMEOUT(capture.text().contains("inner line\n"), KT7Test::kStateWaitMs);
}

// Part k of n takes the indices whose remainder by n is k - 1: "3/3" over 0 to 6 gives 2 and 5.
void TestTestSupport::shardTakesItsPart_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QList<int>>("taken");
    const QList<int> all{0, 1, 2, 3, 4, 5, 6};
    QTest::newRow("unset") << QByteArray() << all;
    QTest::newRow("first of three") << QByteArray("1/3") << QList<int>{0, 3, 6};
    QTest::newRow("last of three") << QByteArray("3/3") << QList<int>{2, 5};
    QTest::newRow("one part") << QByteArray("1/1") << all;
    // Anything else runs the whole suite rather than none of it.
    QTest::newRow("part 0") << QByteArray("0/3") << all;
    QTest::newRow("part beyond") << QByteArray("4/3") << all;
    QTest::newRow("no count") << QByteArray("2") << all;
    QTest::newRow("words") << QByteArray("a/b") << all;
    QTest::newRow("zero parts") << QByteArray("1/0") << all;
}

void TestTestSupport::shardTakesItsPart()
{
    QFETCH(QByteArray, setting);
    QFETCH(QList<int>, taken);
    const EnvironmentGuard guard("KT7_TEST_SHARD");
    // The "unset" row's QByteArray() is null, so the variable is removed rather than set to an
    // empty value.
    if (setting.isNull())
        qunsetenv("KT7_TEST_SHARD");
    else
        qputenv("KT7_TEST_SHARD", setting);
    const KT7Test::TestShard shard = KT7Test::TestShard::current();
    QList<int> found;
    for (int index = 0; index < 7; ++index) {
        if (shard.takes(index))
            found << index;
    }
    QCOMPARE(found, taken);
}

// Twenty-three indices over four parts: every index must be taken exactly once even though the
// parts cannot be of equal size.
void TestTestSupport::shardsTogetherTakeEveryCaseOnce()
{
    const EnvironmentGuard guard("KT7_TEST_SHARD");
    QVector<int> takers(23, 0);
    for (int part = 1; part <= 4; ++part) {
        qputenv("KT7_TEST_SHARD", QByteArray::number(part) + "/4");
        const KT7Test::TestShard shard = KT7Test::TestShard::current();
        for (int index = 0; index < takers.size(); ++index)
            takers[index] += shard.takes(index) ? 1 : 0;
    }
    QCOMPARE(takers, QVector<int>(23, 1));
}

// Needs this process to have no other children at the start; after kill and waitForFinished the
// child is reaped and must leave the list.
void TestTestSupport::childProcessesListsAChildUntilReaped()
{
    QCOMPARE(KT7Test::childProcesses(), QList<qint64>());
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    QVERIFY(sleeper.waitForStarted(KT7Test::kStateWaitMs));
    QCOMPARE(KT7Test::childProcesses(), QList<qint64>{sleeper.processId()});
    sleeper.kill();
    QVERIFY(sleeper.waitForFinished(KT7Test::kStateWaitMs));
    QCOMPARE(KT7Test::childProcesses(), QList<qint64>());
}

// The three signals that end a program started from a terminal, by a service manager or by a
// closed session.
void TestTestSupport::programStartsWithDefaultSignals_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl-C") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("hang-up") << int(SIGHUP);
}

// A test that ends its program with a signal has that end whether the suite
// was started from a terminal, in the background or under nohup.
void TestTestSupport::programStartsWithDefaultSignals()
{
    QFETCH(int, signal);
    // Set up before the start, so the child inherits ignored and blocked signals unless
    // ProgramProcess resets them.
    const IgnoredSignals ignored({SIGHUP, SIGINT, SIGQUIT, SIGTERM});
    KT7Test::ProgramProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    QVERIFY(sleeper.waitForStarted(KT7Test::kStateWaitMs));
    // kill returns 0 when the signal was sent.
    QCOMPARE(::kill(pid_t(sleeper.processId()), signal), 0);
    QVERIFY2(sleeper.waitForFinished(KT7Test::kStateWaitMs), "the signal was ignored or held back");
    // On a crash exit QProcess gives the signal's number as the exit code.
    QCOMPARE(sleeper.exitStatus(), QProcess::CrashExit);
    QCOMPARE(sleeper.exitCode(), signal);
}

// As a studio message it holds in a studio message's form or not at all,
// never as a measurement step in its place.
void TestTestSupport::cameraHolderHoldsAsAsked()
{
    {
        // A hold as a studio message shows in heldByStudio; a hold as an instrument does not.
        CameraHolder studio(CameraHolder::As::StudioMessage);
        QVERIFY(studio.hold());
        QVERIFY(Kt7Util::CameraLock::heldByStudio());
    }
    {
        CameraHolder step(CameraHolder::As::Instrument);
        QVERIFY(step.hold());
        QVERIFY(!Kt7Util::CameraLock::heldByStudio());
    }
    // The waiting line is filled to MaxWaitingStudioMessages turns, so a further studio message
    // has no place in it.
    std::vector<std::unique_ptr<Kt7Util::CameraLock::StudioTurn>> line;
    for (int i = 0; i < Kt7Util::CameraLock::MaxWaitingStudioMessages; ++i)
        line.push_back(Kt7Util::CameraLock::StudioTurn::take());
    CameraHolder late(CameraHolder::As::StudioMessage);
    // The late holder fails, and the lock must still be free to take, so the failure did not fall
    // back to holding it another way.
    QVERIFY(!late.hold());
    QVERIFY(Kt7Util::CameraLock(std::try_to_lock).ownsLock());
}

void TestTestSupport::mutationProgramLeavesHangsToItsDeadlines_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    // QTEST_FUNCTION_TIMEOUT as the caller sets it, none when empty.
    QTest::addColumn<QByteArray>("callerLimit");
    // Qt Test's limit per test function that the program runs under, in ms.
    QTest::addColumn<int>("limit");
    // The limit expected when the caller sets none: int's largest value.
    const int longest = std::numeric_limits<int>::max();
    const QStringList oneScript{QStringLiteral("mutatedScripts:script 0")};
    QTest::newRow("updater scripts, run directly") << KT7_UPDATE_MUTATION << oneScript << QByteArray() << longest;
    QTest::newRow("updater scripts, under CTest's limit")
        << KT7_UPDATE_MUTATION << oneScript << QByteArray("870000") << 870000;
    QTest::newRow("IPM store requests, run directly") << KT7_IPM_STORE_FUZZ << QStringList() << QByteArray() << longest;
}

// A hunt run directly, as the README tells, runs all its rounds in one test
// function: Qt Test's default limit of 300 s per function would end it with a
// stack dump that names no round, and would end a step that hangs before the
// step's own deadline names its seed and line. The program leaves hangs to
// that deadline unless its caller set a limit, as CTest does.
void TestTestSupport::mutationProgramLeavesHangsToItsDeadlines()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, callerLimit);
    QFETCH(int, limit);
    QMap<QString, QByteArray> settings;
    // Without a caller limit the variable is absent altogether, since runMutationProgram also
    // drops any inherited one.
    if (!callerLimit.isEmpty())
        settings.insert(QStringLiteral("QTEST_FUNCTION_TIMEOUT"), callerLimit);
    QString output;
    QVERIFY2(runMutationProgram(program, arguments, settings, output) == 0, qPrintable(output.right(2000)));
    // Each program prints the limit it runs under in this form; the number is compared with the
    // row's.
    const QRegularExpressionMatch reported =
        QRegularExpression(QStringLiteral("Qt Test's limit per test function: (\\d+) ms")).match(output);
    QVERIFY2(reported.hasMatch(), qPrintable(output.left(2000)));
    QCOMPARE(reported.captured(1).toLongLong(), qint64(limit));
}

// Each row sets both variables and gives the defaults the program would fall back on.
void TestTestSupport::mutationSettingsAreRead_data()
{
    QTest::addColumn<QByteArray>("seed");
    QTest::addColumn<QByteArray>("rounds");
    // The fewest rounds the test's closing checks hold for.
    QTest::addColumn<int>("leastRounds");
    // The seed and rounds read; a fresh seed stands as -1. The problem is
    // named when it is not empty.
    QTest::addColumn<qint64>("expectedSeed");
    QTest::addColumn<int>("expectedRounds");
    QTest::addColumn<QString>("problem");
    const qint64 fresh = -1;
    // Empty values give the defaults passed in below: seed 17 and 5 rounds.
    QTest::newRow("empty: the defaults") << QByteArray() << QByteArray() << 1 << qint64(17) << 5 << QString();
    // 4294967295 is the largest 32-bit value and is accepted; the row with 4294967296 is refused.
    QTest::newRow("a seed and rounds") << QByteArray("4294967295") << QByteArray("2000") << 1 << qint64(4294967295u)
                                       << 2000
                                       << QString();
    QTest::newRow("seed 0") << QByteArray("0") << QByteArray("1") << 1 << qint64(0) << 1 << QString();
    QTest::newRow("random") << QByteArray("random") << QByteArray() << 1 << fresh << 5 << QString();
    QTest::newRow("random in capitals") << QByteArray("Random") << QByteArray() << 1 << fresh << 5 << QString();
    QTest::newRow("RANDOM") << QByteArray("RANDOM") << QByteArray() << 1 << fresh << 5 << QString();
    const QString noSeed = QStringLiteral("KT7_MUTATION_SEED=%1: the seed is neither a number nor \"random\"");
    QTest::newRow("seed of letters") << QByteArray("abc") << QByteArray() << 1 << qint64() << 0 << noSeed.arg("abc");
    QTest::newRow("seed with a tail") << QByteArray("12x") << QByteArray() << 1 << qint64() << 0 << noSeed.arg("12x");
    QTest::newRow("negative seed") << QByteArray("-1") << QByteArray() << 1 << qint64() << 0 << noSeed.arg("-1");
    QTest::newRow("seed past 32 bits") << QByteArray("4294967296") << QByteArray() << 1 << qint64() << 0
                                       << noSeed.arg("4294967296");
    QTest::newRow("seed with a blank") << QByteArray(" 7") << QByteArray() << 1 << qint64() << 0 << noSeed.arg(" 7");
    QTest::newRow("randomly") << QByteArray("randomly") << QByteArray() << 1 << qint64() << 0 << noSeed.arg("randomly");
    const QString noRounds = QStringLiteral("KT7_MUTATION_ROUNDS=%1: the number of rounds is no positive number");
    QTest::newRow("rounds of letters") << QByteArray() << QByteArray("abc") << 1 << qint64() << 0
                                       << noRounds.arg("abc");
    QTest::newRow("no rounds") << QByteArray() << QByteArray("0") << 1 << qint64() << 0 << noRounds.arg("0");
    QTest::newRow("negative rounds") << QByteArray() << QByteArray("-3") << 1 << qint64() << 0 << noRounds.arg("-3");
    QTest::newRow("rounds past int") << QByteArray() << QByteArray("2147483648") << 1 << qint64() << 0
                                     << noRounds.arg("2147483648");
    const QString tooFew = QStringLiteral("KT7_MUTATION_ROUNDS=%1: this test needs at least 600 rounds");
    QTest::newRow("the least rounds") << QByteArray() << QByteArray("600") << 600 << qint64(17) << 600 << QString();
    QTest::newRow("below the least rounds") << QByteArray() << QByteArray("599") << 600 << qint64() << 0
                                            << tooFew.arg("599");
    QTest::newRow("both bad") << QByteArray("x") << QByteArray("y") << 1 << qint64() << 0
                              << noSeed.arg("x") + QStringLiteral("; ") + noRounds.arg("y");
}

// A value that cannot be meant as a seed or a count is named, never read as
// 0 (seed 0, or no rounds at all).
void TestTestSupport::mutationSettingsAreRead()
{
    QFETCH(QByteArray, seed);
    QFETCH(QByteArray, rounds);
    QFETCH(int, leastRounds);
    QFETCH(qint64, expectedSeed);
    QFETCH(int, expectedRounds);
    QFETCH(QString, problem);
    const EnvironmentGuard seedGuard("KT7_MUTATION_SEED");
    const EnvironmentGuard roundsGuard("KT7_MUTATION_ROUNDS");
    // An empty value is set as empty, not unset; the "empty: the defaults" row shows it is read as
    // no setting.
    qputenv("KT7_MUTATION_SEED", seed);
    qputenv("KT7_MUTATION_ROUNDS", rounds);

    // The problem text is compared first; when there is one, seed and rounds are not asked for.
    QCOMPARE(KT7Test::mutationSettingsProblem(leastRounds), problem);
    if (!problem.isEmpty())
        return;
    if (expectedSeed >= 0) {
        QCOMPARE(qint64(KT7Test::mutationSeed(17)), expectedSeed);
    } else {
        // The fresh seed of this run, whatever the case of the word.
        const quint32 given = KT7Test::mutationSeed(17);
        qputenv("KT7_MUTATION_SEED", "random");
        QCOMPARE(KT7Test::mutationSeed(17), given);
        QCOMPARE(KT7Test::mutationSeed(23), given);
    }
    // 5 is the default count; the least count is the row's.
    QCOMPARE(KT7Test::mutationRounds(5, leastRounds), expectedRounds);
}

// Each row names a mutation program and the test case name it prints.
void TestTestSupport::mutationProgramPassesEveryCountItAccepts_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("testCase");
    // Whether one round is too few for the program's closing checks.
    QTest::addColumn<bool>("oneTooFew");
    QTest::newRow("updater scripts") << KT7_UPDATE_MUTATION << "TestUpdateMutation" << false;
    QTest::newRow("IPM store requests") << KT7_IPM_STORE_FUZZ << "TestIpmStoreCommandsFuzz" << true;
}

// A developer narrowing a seed down runs fewer rounds: a count the program
// accepts passes its checks over all rounds, a smaller one is refused before
// the first round, naming the least count.
void TestTestSupport::mutationProgramPassesEveryCountItAccepts()
{
    QFETCH(QString, program);
    QFETCH(QString, testCase);
    QFETCH(bool, oneTooFew);
    const QString rounds = QStringLiteral("KT7_MUTATION_ROUNDS");
    QString output;
    // One round is tried first; a program for which that is enough must pass.
    const int one = runMutationProgram(program, QStringList(), {{rounds, "1"}}, output);
    if (!oneTooFew) {
        QVERIFY2(one == 0, qPrintable(output.right(2000)));
        return;
    }
    const QString refusal = QStringLiteral("%1=%2: this test needs at least %3 rounds");
    // The expected FAIL line of initTestCase, with "(\\d+)" where the least count stands, so that
    // count is read from the program's own message.
    const QRegularExpressionMatch refused =
        QRegularExpression(QStringLiteral("FAIL!  : %1::initTestCase\\(\\) ").arg(testCase)
                           + refusal.arg(rounds, QStringLiteral("1"), QStringLiteral("(\\d+)")))
            .match(output);
    QVERIFY2(one > 0 && refused.hasMatch(), qPrintable(output.right(2000)));
    // With a least count of 600, a run of 599 must fail naming 599 and 600, and a run of 600 must
    // pass.
    const int least = refused.captured(1).toInt();
    QVERIFY(least > 1);
    // Just below the least, and at it.
    QVERIFY2(runMutationProgram(program, QStringList(), {{rounds, QByteArray::number(least - 1)}}, output) > 0,
             qPrintable(output.right(2000)));
    // arg fills the lowest placeholder left each time: %1 with the variable, then %2 with least -
    // 1, then %3 with least.
    QVERIFY2(output.contains(refusal.arg(rounds).arg(least - 1).arg(least)),
             qPrintable(output.right(2000)));
    // No test function named with "mutated" ran, so the refusal came before the first round.
    QVERIFY2(!output.contains(testCase + QLatin1String("::mutated")), qPrintable(output.right(2000)));
    QVERIFY2(runMutationProgram(program, QStringList(), {{rounds, QByteArray::number(least)}}, output) == 0,
             qPrintable(output.right(2000)));
}

// Each row gives a program, one variable set to a mistyped value, and the test case name to expect
// in the failure line.
void TestTestSupport::badMutationSettingFailsTheProgramAtOnce_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QByteArray>("value");
    // The test case's name, as Qt Test prints it.
    QTest::addColumn<QString>("testCase");
    const QString updater = QStringLiteral("TestUpdateMutation");
    const QString store = QStringLiteral("TestIpmStoreCommandsFuzz");
    QTest::newRow("updater scripts, seed") << KT7_UPDATE_MUTATION << "KT7_MUTATION_SEED" << QByteArray("Randm") << updater;
    QTest::newRow("updater scripts, rounds") << KT7_UPDATE_MUTATION << "KT7_MUTATION_ROUNDS" << QByteArray("abc")
                                             << updater;
    QTest::newRow("updater scripts, no rounds") << KT7_UPDATE_MUTATION << "KT7_MUTATION_ROUNDS" << QByteArray("0")
                                                << updater;
    QTest::newRow("IPM store requests, seed") << KT7_IPM_STORE_FUZZ << "KT7_MUTATION_SEED" << QByteArray("12x")
                                              << store;
    QTest::newRow("IPM store requests, rounds") << KT7_IPM_STORE_FUZZ << "KT7_MUTATION_ROUNDS" << QByteArray("abc")
                                                << store;
    QTest::newRow("IPM store requests, negative rounds")
        << KT7_IPM_STORE_FUZZ << "KT7_MUTATION_ROUNDS" << QByteArray("-3") << store;
}

// A hunt started with a mistyped value stops before its first round, saying
// which variable holds what, instead of running seed 0 or no rounds.
void TestTestSupport::badMutationSettingFailsTheProgramAtOnce()
{
    QFETCH(QString, program);
    QFETCH(QString, variable);
    QFETCH(QByteArray, value);
    QFETCH(QString, testCase);
    QString output;
    // A Qt Test program's exit code is the number of failed checks, so above 0 means it failed
    // while still ending normally.
    QVERIFY2(runMutationProgram(program, QStringList(), {{variable, value}}, output) > 0,
             qPrintable(output.right(2000)));
    // For example "KT7_MUTATION_SEED=Randm:", the start of the problem text checked in
    // mutationSettingsAreRead.
    const QString named = QStringLiteral("%1=%2:").arg(variable, QString::fromLatin1(value));
    QVERIFY2(output.contains(QStringLiteral("FAIL!  : %1::initTestCase() %2").arg(testCase, named)),
             qPrintable(output.right(2000)));
    // No round ran.
    QVERIFY2(!output.contains(testCase + QLatin1String("::mutated")), qPrintable(output.right(2000)));
}

// Runs the test functions under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestTestSupport)
#include "tst_testsupport.moc"
