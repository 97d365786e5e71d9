/*
 * Tests Kt7Util::CommandChain, which runs a list of (program, arguments) steps one after another
 * and reports the outcome once through finished(bool). Each case writes tiny shell scripts into a
 * temporary folder through Scripts, starts a chain, and waits on a QSignalSpy through
 * waitFinished. Marker files written by the scripts show which steps ran and in what order. The
 * cases cover strict sequencing, failures that make the result false without stopping later steps,
 * refusal of a second start while a chain is running, an empty list, and destruction of a running
 * chain.
 */
#include <QSignalSpy>
#include <QtTest>

#include "common/commandchain.h"
#include "tests/support/processlist.h"
#include "tests/support/statewait.h"

namespace {

// Small shell scripts that stand for tools; each is run by its absolute path.
class Scripts
{
public:
    bool isValid() const { return m_dir.isValid(); }

    // Writes the body after a /bin/sh line and returns the script's path, or an empty string if
    // the file cannot be opened.
    QString add(const QString& name, const QByteArray& body)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("#!/bin/sh\n" + body);
        file.close();
        // Owner read, write and execute, so that the chain can run the script directly by its
        // path.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    // Only builds a path inside the temporary folder and creates nothing, so it can also name
    // files that must stay absent.
    QString marker(const QString& name) const { return m_dir.filePath(name); }

private:
    // The folder, with every script and marker in it, is removed when Scripts goes out of scope.
    QTemporaryDir m_dir;
};

// QSignalSpy::wait succeeds only if the signal arrives during the wait. A count other than one
// means finished fired more than once, which also fails. On success, the signal's bool argument is
// stored in *ok.
bool waitFinished(QSignalSpy& spy, bool* ok)
{
    if (!spy.wait(KT7Test::kStateWaitMs) || spy.count() != 1)
        return false;
    *ok = spy.first().first().toBool();
    return true;
}

} // namespace

class TestCommandChain : public QObject
{
    Q_OBJECT
private slots:
    void nextStartsAfterPreviousEnded();
    void failedStepDoesNotStopChain_data();
    void failedStepDoesNotStopChain();
    void secondStartRefusedWhileRunning();
    void emptyChainFinishes();
    void destroyedWhileRunning();
};

void TestCommandChain::nextStartsAfterPreviousEnded()
{
    Scripts scripts;
    QVERIFY(scripts.isValid());
    const QByteArray done = QFile::encodeName(scripts.marker("first-done"));
    // The second tool fails unless the first one has completely finished.
    const QString first = scripts.add("first", "sleep 0.3\n: > '" + done + "'\n");
    const QString second = scripts.add("second", "[ -f '" + done + "' ]\n");
    // The third step records its arguments beside the marker, proving that the last step ran and
    // received the argument list.
    const QString third = scripts.add("third", "echo \"$@\" > '" + done + ".args'\n");

    Kt7Util::CommandChain chain;
    QSignalSpy spy(&chain, &Kt7Util::CommandChain::finished);
    QVERIFY(chain.start({{first, {}}, {second, {}}, {third, {"a b", "c"}}}));
    QVERIFY(chain.isRunning());
    bool ok = false;
    QVERIFY(waitFinished(spy, &ok));
    QVERIFY(ok);
    QVERIFY(!chain.isRunning());

    QFile args(scripts.marker("first-done.args"));
    QVERIFY(args.open(QIODevice::ReadOnly));
    QCOMPARE(args.readAll(), QByteArray("a b c\n"));
}

void TestCommandChain::failedStepDoesNotStopChain_data()
{
    QTest::addColumn<QByteArray>("failingBody");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("timeoutMs");

    // Each row makes the first step fail in a different way: a non-zero exit, SIGKILL, a path with
    // no file behind it, and running past the step limit. The time-out row lowers the limit to
    // 2000 ms, so the 30 s sleep is cut off.
    QTest::newRow("exit code") << QByteArray("exit 3\n") << true << 30000;
    QTest::newRow("killed by signal") << QByteArray("kill -9 $$\n") << true << 30000;
    QTest::newRow("missing tool") << QByteArray() << false << 30000;
    QTest::newRow("time-out") << QByteArray("exec sleep 30\n") << true << 2000;
}

void TestCommandChain::failedStepDoesNotStopChain()
{
    QFETCH(QByteArray, failingBody);
    QFETCH(bool, exists);
    QFETCH(int, timeoutMs);
    Scripts scripts;
    QVERIFY(scripts.isValid());
    const QString failing =
        exists ? scripts.add("failing", failingBody) : scripts.marker("no-such-tool");
    const QString last = scripts.add("last", ": > '" + QFile::encodeName(scripts.marker("last-ran")) + "'\n");

    Kt7Util::CommandChain chain;
    chain.setStepTimeout(timeoutMs);
    QSignalSpy spy(&chain, &Kt7Util::CommandChain::finished);
    // The chain must warn with a line naming the failing step; ignoreMessage fails the test if
    // that warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failing|no-such-tool"));
    QVERIFY(chain.start({{failing, {}}, {last, {}}}));
    // Starts true so that the check for false sees a value delivered by the signal.
    bool ok = true;
    QVERIFY(waitFinished(spy, &ok));
    QVERIFY(!ok);
    QVERIFY(QFileInfo::exists(scripts.marker("last-ran")));

    // The next chain starts clean. The step limit applies to every step, so it
    // goes back to one a loaded machine cannot miss.
    QFile::remove(scripts.marker("last-ran"));
    // Forgets the first run's signal, so that waitFinished's count of one applies to the second
    // run alone.
    spy.clear();
    chain.setStepTimeout(30000);
    QVERIFY(chain.start({{last, {}}}));
    QVERIFY(waitFinished(spy, &ok));
    QVERIFY(ok);
}

void TestCommandChain::secondStartRefusedWhileRunning()
{
    Scripts scripts;
    QVERIFY(scripts.isValid());
    const QString slow = scripts.add("slow", "sleep 0.2\n");
    Kt7Util::CommandChain chain;
    QSignalSpy spy(&chain, &Kt7Util::CommandChain::finished);
    QVERIFY(chain.start({{slow, {}}}));
    // A start while the first step is still sleeping must return false and must not disturb the
    // running chain, which still finishes once, with success.
    QVERIFY(!chain.start({{slow, {}}}));
    bool ok = false;
    QVERIFY(waitFinished(spy, &ok));
    QVERIFY(ok);
    spy.clear();
    QVERIFY(chain.start({{slow, {}}}));
    QVERIFY(waitFinished(spy, &ok));
    QVERIFY(ok);
}

void TestCommandChain::emptyChainFinishes()
{
    Kt7Util::CommandChain chain;
    QSignalSpy spy(&chain, &Kt7Util::CommandChain::finished);
    // Because waitFinished waits for a new signal, finished must come after start returns, not
    // inside it.
    QVERIFY(chain.start({}));
    bool ok = false;
    QVERIFY(waitFinished(spy, &ok));
    QVERIFY(ok);
}

void TestCommandChain::destroyedWhileRunning()
{
    Scripts scripts;
    QVERIFY(scripts.isValid());
    const QString started = scripts.marker("slow-started");
    // The marker is written before exec, so the test knows the slow step is really running before
    // it destroys the chain.
    const QString slow = scripts.add("slow", ": > '" + QFile::encodeName(started) + "'\nexec sleep 30\n");
    const QString after = scripts.add("after", ": > '" + QFile::encodeName(scripts.marker("after-ran")) + "'\n");
    {
        Kt7Util::CommandChain chain;
        QVERIFY(chain.start({{slow, {}}, {after, {}}}));
        // There is no per-step signal, so the test polls for the marker.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), KT7Test::kStateWaitMs);
        // Leaving this block destroys the chain while its first step is still running.
        QVERIFY(chain.isRunning());
    }
    // The chain is gone and left no tool running: nothing can start the next one.
    QCOMPARE(KT7Test::childProcesses(), QList<qint64>());
    QVERIFY(!QFileInfo::exists(scripts.marker("after-ran")));
}

QTEST_GUILESS_MAIN(TestCommandChain)
#include "tst_commandchain.moc"
