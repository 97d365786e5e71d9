/*
 * Tests SystemCommand::run, which starts a program and returns whether it finished, succeeded or
 * timed out, with its output and an error text. The outcome rows drive a fake tool whose output,
 * exit code and delay each row sets, covering success, a nonzero exit, a missing program and a
 * timeout. The channel rows run sh to see stdout and stderr merged or kept apart. The stop tests
 * hand run an atomic flag through Options::stop and set it either before the call or while the
 * tool is held running.
 */
#include <QtTest>

#include <atomic>
#include <thread>

#include "common/systemcommand.h"
#include "tests/support/faketools.h"
#include "tests/support/statewait.h"

using Kt7Util::SystemCommand;

class TestSystemCommand : public QObject
{
    Q_OBJECT
private slots:
    void outcome_data();
    void outcome();
    void channels_data();
    void channels();
    void stopKillsTheRunningTool();
    void stopBeforeTheStartRunsNothing();
};

void TestSystemCommand::outcome_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<double>("delaySeconds");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<bool>("timedOut");

    // Output is expected only from a run that finished; the missing-tool and timeout rows expect
    // none.
    QTest::newRow("success") << "kt7tool" << 0 << 0.0 << 30000 << true << true << QString() << false;
    QTest::newRow("exit code") << "kt7tool" << 3 << 0.0 << 30000 << false << true << "exit code 3" << false;
    // A name the fake tools do not provide, so the start fails and finished stays false.
    QTest::newRow("missing tool") << "kt7-no-such-tool" << 0 << 0.0 << 30000 << false << false << QString() << false;
    // A 30 s delay against a 1000 ms timeout, so the run times out long before the tool would end.
    QTest::newRow("too slow") << "kt7tool" << 0 << 30.0 << 1000 << false << false << QString() << true;
}

void TestSystemCommand::outcome()
{
    QFETCH(QString, program);
    QFETCH(int, exitCode);
    QFETCH(double, delaySeconds);
    QFETCH(int, timeoutMs);
    QFETCH(bool, ok);
    QFETCH(bool, finished);
    QFETCH(QString, errorText);
    QFETCH(bool, timedOut);

    // The fake tool exists for the scope of this test; the missing-tool row sets it up but runs
    // another name.
    KT7Test::FakeTools tools({QStringLiteral("kt7tool")});
    QVERIFY(tools.isValid());
    tools.setOutput(QStringLiteral("kt7tool"), "answer\n");
    tools.setExitCode(QStringLiteral("kt7tool"), exitCode);
    tools.setDelaySeconds(QStringLiteral("kt7tool"), delaySeconds);

    const SystemCommand::Result result = SystemCommand::run(program, {QStringLiteral("-x")}, timeoutMs);
    QCOMPARE(result.ok, ok);
    QCOMPARE(result.finished, finished);
    QCOMPARE(result.output, finished ? QByteArray("answer\n") : QByteArray());
    if (!errorText.isEmpty())
        QCOMPARE(result.errorText, errorText);
    // errorText is empty exactly when ok is true, whichever way the run failed.
    QCOMPARE(result.errorText.isEmpty(), ok);
    QCOMPARE(result.timedOut, timedOut);
}

void TestSystemCommand::channels_data()
{
    QTest::addColumn<bool>("merge");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errorOutput");
    QTest::newRow("merged") << true << QByteArray("out\nerr\n") << QByteArray();
    QTest::newRow("separate") << false << QByteArray("out\n") << QByteArray("err\n");
}

void TestSystemCommand::channels()
{
    QFETCH(bool, merge);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errorOutput);

    SystemCommand::Options options;
    options.timeoutMs = 30000;
    options.mergeChannels = merge;
    const SystemCommand::Result result = SystemCommand::run(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo out; sleep 0.1; echo err >&2")}, options);
    QVERIFY(result.ok);
    QCOMPARE(result.output, output);
    // Kept apart, stderr goes to errorOutput; merged, errorOutput stays empty.
    QCOMPARE(result.errorOutput, errorOutput);
}

void TestSystemCommand::stopKillsTheRunningTool()
{
    KT7Test::FakeTools tools({QStringLiteral("kt7tool")});
    QVERIFY(tools.isValid());
    // The tool runs until the test lets it go: only a kill ends it before.
    tools.hold(QStringLiteral("kt7tool"));
    // run gets the flag's address and blocks in the runner thread while this thread sets it, hence
    // atomic.
    std::atomic<bool> stop{false};
    SystemCommand::Options options;
    // Far longer than the test's wait, so only the stop can end the run in time.
    options.timeoutMs = 120000;
    options.stop = &stop;

    SystemCommand::Result result;
    // run blocks until the tool ends, so it runs on its own thread to leave this one free to set
    // the flag.
    std::thread runner([&] {
        result = SystemCommand::run(QStringLiteral("kt7tool"), {}, options);
    });
    // Waits until the tool has been called, so the stop meets a running tool rather than one not
    // yet started.
    QTRY_COMPARE_WITH_TIMEOUT(tools.calls(QStringLiteral("kt7tool")).size(), 1, KT7Test::kStateWaitMs);
    stop = true;
    runner.join();
    // The stop killed the tool while it was still held.
    QCOMPARE(tools.callsPastHold(QStringLiteral("kt7tool")), 0);
    QVERIFY(!result.ok);
    QVERIFY(!result.finished);
    QCOMPARE(result.errorText, QStringLiteral("stopped"));
    // A stop is reported on its own, not as a timeout.
    QVERIFY(!result.timedOut);
}

void TestSystemCommand::stopBeforeTheStartRunsNothing()
{
    KT7Test::FakeTools tools({QStringLiteral("kt7tool")});
    QVERIFY(tools.isValid());
    // The flag is already set when run is called.
    const std::atomic<bool> stop{true};
    SystemCommand::Options options;
    options.stop = &stop;
    const SystemCommand::Result result = SystemCommand::run(QStringLiteral("kt7tool"), {}, options);
    QVERIFY(!result.ok);
    QVERIFY(!result.finished);
    // No call was recorded, so the tool never started.
    QVERIFY(tools.calls(QStringLiteral("kt7tool")).isEmpty());
}

QTEST_GUILESS_MAIN(TestSystemCommand)
#include "tst_systemcommand.moc"
