// The built updater as the instrument program starts it: copied into a
// package folder as "Updater" beside its "update.cfg", run as a child
// process on a private display with systemctl, pidof and the flash tools
// recorded and the instrument's files under a temporary root.
#include <QRandomGenerator>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "tests/support/faketools.h"
#include "tests/support/packagefolder.h"
#include "tests/support/processlist.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"

namespace {

using KT7Test::processesOf;

// Paths inside the test's sysroot, not on the machine running the test.
const char kStartScript[] = "/opt/Device/isw/bin/start_updater.sh";
const char kServiceUnit[] = "/lib/systemd/system/kt7updater.service";
const char kResultFile[] = "/opt/Device/tmp/updateResult.cfg";
const char kProgram[] = "/opt/Device/isw/bin/KT7Main";
// A sanitizer build on a loaded machine takes its time.
constexpr int kProgramWaitMs = 120000;

QStringList joined(const QList<QStringList>& calls)
{
    QStringList lines;
    for (const QStringList& call : calls)
        lines << call.join(QLatin1Char(' '));
    return lines;
}

// Returns 0 when stat fails, so two missing files compare equal.
ino_t inodeOf(const QString& path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// A child that a power cut ends at its first removal of a folder: the
// kernel kills it at that system call, before the folder goes.
class FolderRemovalCut : public QProcess
{
protected:
    // Runs in the child between fork and exec. The seccomp filter survives exec, so it applies to
    // the updater itself.
    void setupChildProcess() override
    {
        // The kill is the cut, not a crash to dump.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // The filter loads the system call number. rmdir jumps to the kill return. unlinkat goes
        // on to load its flags argument and kills the process when AT_REMOVEDIR is set. Every
        // other call reaches the allow return.
        static sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef __NR_rmdir
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rmdir, 4, 0),
#else
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0xffffffff, 4, 0),
#endif
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unlinkat, 0, 2),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, AT_REMOVEDIR, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        };
        // The filter's length is taken from the array, so adding an instruction needs no other
        // change.
        const sock_fprog program{sizeof(filter) / sizeof(filter[0]), filter};
        // Without PR_SET_NO_NEW_PRIVS, an unprivileged process may not install a filter. If either
        // call fails, the child exits with 125 before exec, so run() sees that code and not the
        // updater's.
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
            || ::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0)
            ::_exit(125);
    }
};

// An unpacked package with the built updater in it.
class UpdaterPackage : public KT7Test::PackageFolder
{
public:
    bool install() const
    {
        // The build supplies KT7_UPDATER_PROGRAM. The copy is named "Updater" and made executable
        // for its owner only.
        return QFile::copy(QStringLiteral(KT7_UPDATER_PROGRAM), program())
               && QFile::setPermissions(program(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::ExeOwner);
    }
    QString program() const { return filePath(QStringLiteral("Updater")); }
    QString resultPath() const { return filePath(QStringLiteral("updateResult.cfg")); }

    // Runs the updater in the package folder as the instrument program does;
    // the exit status, or -1 when it did not end normally in time.
    // With cut, the run ends at its first removal of a folder: -2 when it did.
    int run(const QStringList& arguments, QByteArray* output = nullptr, bool cut = false) const
    {
        std::unique_ptr<QProcess> started(cut ? new FolderRemovalCut : new QProcess);
        QProcess& process = *started;
        // Merged channels put stdout and stderr into output in the order they were written.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(path());
        process.start(program(), arguments);
        // Output is read even after a timeout, so a hanging run still shows what it printed.
        const bool finished = process.waitForFinished(kProgramWaitMs);
        if (output)
            *output = process.readAll();
        if (!finished) {
            // A child that outlives the wait is killed and reaped, so none is left behind for the
            // next test.
            process.kill();
            process.waitForFinished();
            return -1;
        }
        // The filter's kill ends the process with SIGSYS. This check relies on QProcess reporting
        // a crash with the signal number as its exit code; -2 thus means the cut happened.
        if (cut && process.exitStatus() == QProcess::CrashExit && process.exitCode() == SIGSYS)
            return -2;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

// The instrument's files under a temporary root, the destructive tools
// faked, and a package for the built updater.
struct UpdaterBench
{
    // The tools are in place and the updater is in its package.
    bool install() const { return tools.isValid() && package.install(); }

    // An installed instrument program that its owner may run.
    bool installProgram() const
    {
        // Owner-only execute permission, so the updater finds a runnable program to stop and later
        // restore.
        return sysroot.writeFile(kProgram, "old program")
               && QFile::setPermissions(sysroot.path(kProgram),
                                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Starts a sleeping child that pidof names as the instrument program:
    // the real kill may end nothing else.
    bool runAsProgram(QProcess& child)
    {
        // The sleeping child stands in for the instrument program. pidof is faked to print its
        // pid, so the updater's kill can reach only this child.
        child.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        // Fails when the child does not start or pidof cannot be faked.
        if (!child.waitForStarted() || !tools.addTool(QStringLiteral("pidof")))
            return false;
        tools.setOutput(QStringLiteral("pidof"), QByteArray::number(child.processId()) + '\n');
        return true;
    }

    const KT7Test::TestSysroot sysroot;
    // Records every tool call across all runs in a test. Tests clear it before a later run whose
    // calls they count.
    KT7Test::FakeTools tools;
    UpdaterPackage package;
};

// A child in a process group of its own, so that killing the group takes its
// tools along, as a power cut does.
class GroupProcess : public QProcess
{
protected:
    // setpgid(0, 0) makes the child's pid its group id, so kill with the negated pid reaches the
    // updater and every tool it started.
    void setupChildProcess() override { ::setpgid(0, 0); }
};

// The writing end of a FIFO that the updater reads: opened once a reader is
// there, it writes the bytes and stays open until the test lets it go, so
// the reader waits for more and never sees the end.
class FifoFeed
{
public:
    // The thread starts here. m_stop is declared before m_thread, so it is initialised before the
    // thread can read it.
    FifoFeed(const QString& path, const QByteArray& bytes)
        : m_thread([this, path, bytes] { feed(path, bytes); })
    {
    }
    // Setting m_stop ends the wait in feed; join then waits until the descriptor is closed.
    ~FifoFeed()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    void feed(const QString& path, const QByteArray& bytes)
    {
        int fd = -1;
        // A non-blocking open of a FIFO's write end fails while no reader has it open. Polling
        // every 20 ms lets m_stop end the wait, where a blocking open could not be interrupted.
        while (!m_stop && fd < 0) {
            fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                QThread::msleep(20);
        }
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        qint64 written = 0;
        while (!m_stop && written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
            // A failed write, for instance after the reader was killed, ends the writing; SIGPIPE
            // is ignored in that test.
            if (n <= 0)
                break;
            written += n;
        }
        // Keeping the descriptor open keeps the reader from ever seeing end of file, so it stays
        // blocked at the chosen point.
        while (!m_stop)
            QThread::msleep(20);
        ::close(fd);
    }

    // Atomic because the test thread sets it and the feeding thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Text that bzip2 packs into many small blocks, so that a part of the
// archive already unpacks to a part of the file.
QByteArray blockyText(int size)
{
    // A fixed seed makes the text the same on every run. Drawing from only eight letters keeps it
    // compressible.
    QRandomGenerator random(7);
    QByteArray text(size, ' ');
    // With bzip2 -1's 100 kB blocks, the 3000000 bytes used below span about 30 blocks, so half
    // the archive already unpacks to a large part of the file.
    for (char& c : text)
        c = char('a' + random.bounded(8));
    return text;
}

qint64 largestFileBelow(const QString& folder)
{
    // Stays -1 for an empty or missing folder. Hidden files and subfolders are included, so staged
    // copies count.
    qint64 largest = -1;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        largest = qMax(largest, QFileInfo(it.next()).size());
    return largest;
}

} // namespace

class TestUpdaterProgram : public QObject
{
    Q_OBJECT
private slots:
    void stopStage_data();
    void stopStage();
    void windowStage_data();
    void windowStage();
    void windowStageArguments_data();
    void windowStageArguments();
    void cutShortUpdateRollsBack_data();
    void cutShortUpdateRollsBack();
    void failedRollbackIsKeptAndRetried_data();
    void failedRollbackIsKeptAndRetried();
    void foreignRecordIsKept_data();
    void foreignRecordIsKept();
    void stopStageStopsWithARecordLeftOver();
    void cutWhileTheBackupIsRemoved_data();
    void cutWhileTheBackupIsRemoved();
};

void TestUpdaterProgram::stopStage_data()
{
    QTest::addColumn<QByteArray>("startScript");
    QTest::addColumn<bool>("serviceUnit");
    QTest::addColumn<QByteArray>("repairedScript");
    QTest::addColumn<bool>("byProcessIds");
    QTest::addColumn<bool>("startsAgain");

    // The broken script has lower-case exit(1) on two lines and EXIT(1) in capitals. The repaired
    // script changes only the lower-case ones.
    const QByteArray broken("#!/bin/sh\n[ -x KT7Main ] || exit(1)\nKT7Main || exit(1)\nEXIT(1)\n");
    const QByteArray repaired("#!/bin/sh\n[ -x KT7Main ] || exit 1\nKT7Main || exit 1\nEXIT(1)\n");
    const QByteArray sound("#!/bin/sh\nKT7Main || exit 1\n");
    // The rows cover three cases. A start script without a unit means stopping by pid. Having a
    // unit means stopping through systemctl. With no start script, systemctl stops the program and
    // the window stage is started again.
    QTest::newRow("start script, no unit: kill") << broken << false << repaired << true << false;
    QTest::newRow("start script and unit: systemctl") << sound << true << sound << false << false;
    QTest::newRow("start script in capitals, unit") << QByteArray("EXIT(1)\n") << true << QByteArray("EXIT(1)\n")
                                                    << false << false;
    QTest::newRow("no start script: systemctl, starts again") << QByteArray() << false << QByteArray() << false
                                                               << true;
    QTest::newRow("no start script, unit: systemctl, starts again") << QByteArray() << true << QByteArray() << false
                                                                     << true;
}

void TestUpdaterProgram::stopStage()
{
    QFETCH(QByteArray, startScript);
    QFETCH(bool, serviceUnit);
    QFETCH(QByteArray, repairedScript);
    QFETCH(bool, byProcessIds);
    QFETCH(bool, startsAgain);

    UpdaterBench bench;
    QVERIFY(bench.sysroot.isValid());
    const QFileDevice::Permissions executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ExeGroup;
    // The rows without a start script leave startScript null, which tells them apart from a script
    // with content.
    if (!startScript.isNull()) {
        QVERIFY(bench.sysroot.writeFile(kStartScript, startScript));
        QVERIFY(QFile::setPermissions(bench.sysroot.path(kStartScript), executable));
    }
    if (serviceUnit)
        QVERIFY(bench.sysroot.writeFile(kServiceUnit, "[Service]\n"));
    // Taken before the run. The test expects a repaired script under a new inode and an untouched
    // one under the same inode.
    const ino_t scriptInode = inodeOf(bench.sysroot.path(kStartScript));

    QProcess dummy;
    QVERIFY(bench.runAsProgram(dummy));
    QVERIFY(bench.install());
    QVERIFY(bench.package.writeScript("version;Pkg;1.5\nautoreset;1\n"));

    QByteArray output;
    // Three arguments ending in -qws run the stop stage. Its output must report the program
    // stopped.
    QCOMPARE(bench.package.run({"English", bench.package.resultPath(), "-qws"}, &output), 0);
    QVERIFY2(output.contains("isw is stopped."), output.constData());

    if (byProcessIds) {
        QCOMPARE(bench.tools.calls(QStringLiteral("pidof")), QList<QStringList>{{"KT7Main"}});
        QVERIFY(dummy.waitForFinished(kProgramWaitMs));
        QCOMPARE(dummy.exitStatus(), QProcess::CrashExit);
    } else {
        QVERIFY(bench.tools.calls(QStringLiteral("pidof")).isEmpty());
        QCOMPARE(dummy.state(), QProcess::Running);
    }
    if (startsAgain) {
        // The window stage, on its own, runs the package's script and ends.
        KT7_TRY_VERIFY(QFileInfo::exists(bench.package.resultPath()), kProgramWaitMs);
        KT7_TRY_VERIFY(processesOf(bench.package.program()).isEmpty(), kProgramWaitMs);
        QCOMPARE(bench.package.readFile(QStringLiteral("updateResult.cfg")), QByteArray("version;Pkg;1.5\n1\n"));
        QVERIFY2(output.contains("true updater is started again."), output.constData());
        // One stop for each stage.
        QCOMPARE(joined(bench.tools.calls(QStringLiteral("systemctl"))), (QStringList{"stop kt7", "stop kt7"}));
    } else {
        QCOMPARE(joined(bench.tools.calls(QStringLiteral("systemctl"))),
                 byProcessIds ? QStringList() : QStringList{"stop kt7"});
        QVERIFY(!output.contains("updater is started again."));
        QVERIFY(!QFileInfo::exists(bench.package.resultPath()));
    }
    // Neither stage may leave an updater process running.
    QVERIFY(processesOf(bench.package.program()).isEmpty());

    QCOMPARE(bench.sysroot.readFile(kStartScript), repairedScript);
    if (!startScript.isNull()) {
        // The executable bits the test set must survive a repair.
        QCOMPARE(QFileInfo(bench.sysroot.path(kStartScript)).permissions() & executable, executable);
        // A script without anything to repair is not written at all.
        QCOMPARE(inodeOf(bench.sysroot.path(kStartScript)) == scriptInode, repairedScript == startScript);
    }
    if (dummy.state() == QProcess::Running) {
        dummy.kill();
        QVERIFY(dummy.waitForFinished());
    }
}

void TestUpdaterProgram::windowStage_data()
{
    QTest::addColumn<bool>("failingStep");
    QTest::newRow("a step fails midway: rollback") << true;
    QTest::newRow("every step succeeds") << false;
}

void TestUpdaterProgram::windowStage()
{
    QFETCH(bool, failingStep);

    UpdaterBench bench;
    QVERIFY(bench.installProgram());
    QVERIFY(bench.sysroot.writeFile("/opt/Device/isw/settings/system.ini", "[System]\nSerial=7\n"));
    QVERIFY(bench.sysroot.mkpath("/opt/Device/tmp"));
    // The link is part of the tree snapshot, so the rollback must restore it as well.
    QVERIFY(QFile::link("bin/KT7Main", bench.sysroot.path("/opt/Device/isw/current")));
    // Taken before install, so the package and its files are not part of the snapshot.
    const QMap<QString, QByteArray> before = bench.sysroot.treeBesideIdleLock();
    QVERIFY(bench.install());
    QVERIFY(bench.package.writeFile("files/KT7Main", "new program"));
    QVERIFY(bench.package.writeFile("files/system.ini", "[System]\nSerial=8\n"));
    QByteArray script = "version;KT7;2.1.0\nreset;0;1\nautoreset;2\n"
                        "backup;isw.tar.bz2;/opt/Device/isw\n"
                        "copy;files/KT7Main;/opt/Device/isw/bin/\n"
                        "copy;files/system.ini;/opt/Device/isw/settings/\n";
    // The failing step comes after the copies and before mkdir, so the rollback has copied files
    // to undo. The mkdir never runs, which lets the tree match exactly.
    if (failingStep)
        script += "execshell;exit 4\n";
    script += "mkdir;/opt/Device/isw/log\n";
    QVERIFY(bench.package.writeScript(script));

    QByteArray output;
    // Returns 255 when a step fails and 0 when all succeed.
    QCOMPARE(bench.package.run({"English", bench.package.resultPath()}, &output), failingStep ? 255 : 0);
    // Whoever started it learns from its output that its window came up.
    QVERIFY2(output.contains("Updater: window shown\n"), output.constData());
    // The result file repeats the script's first line; its second line is 0 on failure and 1 on
    // success.
    QCOMPARE(bench.package.readFile(QStringLiteral("updateResult.cfg")),
             QByteArray(failingStep ? "version;KT7;2.1.0\n0\n" : "version;KT7;2.1.0\n1\n"));
    if (failingStep) {
        // The archive is extracted over the tree: files the update added would stay.
        QCOMPARE(bench.sysroot.treeBesideIdleLock(), before);
    } else {
        // On success, the copies and the new folder are in place.
        QCOMPARE(bench.sysroot.readFile("/opt/Device/isw/bin/KT7Main"), QByteArray("new program"));
        QCOMPARE(bench.sysroot.readFile("/opt/Device/isw/settings/system.ini"), QByteArray("[System]\nSerial=8\n"));
        QVERIFY(QFileInfo(bench.sysroot.path("/opt/Device/isw/log")).isDir());
    }
    // systemctl starts the program detached: its call may come after the updater ends.
    KT7_TRY_COMPARE(joined(bench.tools.calls(QStringLiteral("systemctl"))), (QStringList{"stop kt7", "start kt7"}), kProgramWaitMs);
    QVERIFY(processesOf(bench.package.program()).isEmpty());
}

void TestUpdaterProgram::windowStageArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("writesResult");
    // The first row writes its result into the package folder. The other rows give no result path,
    // yet still run the script.
    QTest::newRow("four, -qws third") << QStringList{"English", "updateResult.cfg", "-qws", "x"} << true;
    QTest::newRow("none") << QStringList() << false;
    QTest::newRow("one") << QStringList{"English"} << false;
}

void TestUpdaterProgram::windowStageArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, writesResult);

    UpdaterBench bench;
    QVERIFY(bench.install());
    QVERIFY(bench.package.writeScript("version;KT7;3\nautoreset;1\n"));

    QCOMPARE(bench.package.run(arguments), 0);
    // The window stage ran the script: it stopped the instrument program first.
    QCOMPARE(joined(bench.tools.calls(QStringLiteral("systemctl"))), QStringList{"stop kt7"});
    // With a result, the folder holds Updater, update.cfg and updateResult.cfg, which makes 3
    // files. Without one, it holds 2.
    QCOMPARE(QFileInfo::exists(bench.package.resultPath()), writesResult);
    QCOMPARE(QDir(bench.package.path()).entryList(QDir::Files).size(), writesResult ? 3 : 2);
    QVERIFY(processesOf(bench.package.program()).isEmpty());
}

void TestUpdaterProgram::cutShortUpdateRollsBack_data()
{
    QTest::addColumn<QString>("point");
    QTest::newRow("during copy") << "copy";
    QTest::newRow("between commands") << "between";
    QTest::newRow("during unpack") << "unpack";
}

void TestUpdaterProgram::cutShortUpdateRollsBack()
{
    QFETCH(QString, point);
    // The killed reader must not end the test through its FIFO.
    std::signal(SIGPIPE, SIG_IGN);

    UpdaterBench bench;
    const QString resultPath = bench.sysroot.path(kResultFile);
    QVERIFY(bench.installProgram());
    QVERIFY(bench.sysroot.writeFile("/opt/Device/isw/lib/libold.so", "old library"));
    QVERIFY(bench.sysroot.writeFile("/opt/Device/isw/share/data.bin", "old data"));
    QVERIFY(QFile::link("bin/KT7Main", bench.sysroot.path("/opt/Device/isw/current")));
    QVERIFY(bench.sysroot.mkpath("/opt/Device/tmp"));
    const QMap<QString, QByteArray> before = bench.sysroot.treeBesideIdleLock();
    QVERIFY(bench.install());
    QVERIFY(bench.package.writeFile("files/libnew.so", "new library"));
    // The program is 300000 bytes. In the copy row, only its first 100000 are fed.
    const QByteArray program(300000, 'n');
    // In the unpack row the program is a plain file, so its copy completes. In the other rows it
    // is a FIFO: the copy row feeds part of it, and the between row feeds nothing, so the run
    // stops before that copy.
    if (point == QLatin1String("unpack")) {
        QVERIFY(bench.package.writeFile("files/KT7Main", program));
    } else {
        QVERIFY(QDir().mkpath(bench.package.filePath("files")));
        QCOMPARE(::mkfifo(QFile::encodeName(bench.package.filePath("files/KT7Main")).constData(), 0600), 0);
    }
    // The archive unpacks share/data.bin over the old one.
    const KT7Test::PackageFolder content;
    QVERIFY(content.writeFile("share/data.bin", blockyText(3000000)));
    const QString archive = bench.package.filePath("app.tar.bz2");
    // The archive is built with bzip2 -1 and read back into memory; the FIFO then takes its name,
    // so only the bytes fed reach the updater.
    QCOMPARE(QProcess::execute("tar", {"-c", "-I", "bzip2 -1", "-f", archive + ".made", "-C", content.path(),
                                       "share"}),
             0);
    QByteArray packed;
    {
        QFile made(archive + ".made");
        QVERIFY(made.open(QIODevice::ReadOnly));
        packed = made.readAll();
    }
    QCOMPARE(::mkfifo(QFile::encodeName(archive).constData(), 0600), 0);
    QVERIFY(bench.package.writeScript("version;KT7;4.0\n"
                                      "backup;isw.tar.bz2;/opt/Device/isw\n"
                                      "copy;files/libnew.so;/opt/Device/isw/lib/\n"
                                      "copy;files/KT7Main;/opt/Device/isw/bin/\n"
                                      "unpack;app.tar.bz2;/opt/Device/isw\n"));

    std::unique_ptr<FifoFeed> feed;
    // The copy row feeds a third of the program; the unpack row feeds half of the archive. Both
    // writers then hold their FIFO open.
    if (point == QLatin1String("copy"))
        feed.reset(new FifoFeed(bench.package.filePath("files/KT7Main"), program.left(100000)));
    else if (point == QLatin1String("unpack"))
        feed.reset(new FifoFeed(archive, packed.left(packed.size() / 2)));

    GroupProcess updater;
    updater.setProcessChannelMode(QProcess::ForwardedChannels);
    updater.setWorkingDirectory(bench.package.path());
    // No -qws is given, so the script runs at once, and its result goes into the sysroot.
    updater.start(bench.package.program(), {"English", resultPath});
    QVERIFY(updater.waitForStarted(kProgramWaitMs));
    // The chosen point: the updater waits there for bytes that never come.
    if (point == QLatin1String("copy")) {
        // Copy point: 100000 bytes of the program are already staged somewhere under bin.
        KT7_TRY_VERIFY(largestFileBelow(bench.sysroot.path("/opt/Device/isw/bin")) >= 100000,
                       kProgramWaitMs);
    } else if (point == QLatin1String("between")) {
        // Between point: libnew.so is installed, and the next copy is waiting on its FIFO.
        KT7_TRY_VERIFY(bench.sysroot.exists("/opt/Device/isw/lib/libnew.so"), kProgramWaitMs);
    } else {
        // Unpack point: the program copy has completed, and the unpack has already written more
        // than 300000 bytes of data.bin.
        KT7_TRY_COMPARE(bench.sysroot.readFile("/opt/Device/isw/bin/KT7Main"), program, kProgramWaitMs);
        // Part of the unpacked file is out, larger than anything installed.
        KT7_TRY_VERIFY(largestFileBelow(bench.sysroot.path("/opt/Device/isw")) > program.size(),
                       kProgramWaitMs);
    }
    // The tree must have changed, so the later comparison proves that a rollback took place.
    QVERIFY(bench.sysroot.treeBesideIdleLock() != before);
    // The negated pid signals the whole group, ending the updater and its tar or cp together, as a
    // power cut would.
    QCOMPARE(::kill(-pid_t(updater.processId()), SIGKILL), 0);
    QVERIFY(updater.waitForFinished(kProgramWaitMs));
    // The feed ends only after the kill, so the updater never saw the end of its input.
    feed.reset();
    // The run was cut before it could write its result.
    QVERIFY(!QFileInfo::exists(resultPath));

    // Started again, the updater finds the run cut short, rolls it back and
    // reports it failed instead of running the script.
    bench.tools.clearCalls();
    QByteArray output;
    // The second run recovers instead of running the script: it exits 255 and reports the
    // cut-short version as failed.
    QCOMPARE(bench.package.run({"English", resultPath}, &output), 255);
    QVERIFY2(output.contains("cut short"), output.constData());
    QCOMPARE(bench.sysroot.readFile(kResultFile), QByteArray("version;KT7;4.0\n0\n"));
    QVERIFY(QFile::remove(resultPath));
    QCOMPARE(bench.sysroot.treeBesideIdleLock(), before);
    KT7_TRY_COMPARE(joined(bench.tools.calls(QStringLiteral("systemctl"))), QStringList{"start kt7"}, kProgramWaitMs);

    // Nothing is left to recover a second time.
    QVERIFY(bench.package.writeScript("version;KT7;4.1\nautoreset;1\n"));
    QCOMPARE(bench.package.run({"English", resultPath}), 0);
    QCOMPARE(bench.sysroot.readFile(kResultFile), QByteArray("version;KT7;4.1\n1\n"));
    QVERIFY(QFile::remove(resultPath));
    QCOMPARE(bench.sysroot.treeBesideIdleLock(), before);
}

void TestUpdaterProgram::failedRollbackIsKeptAndRetried_data()
{
    QTest::addColumn<bool>("roomShort");
    QTest::newRow("backup damaged") << false;
    QTest::newRow("backup whole, too little room") << true;
}

void TestUpdaterProgram::failedRollbackIsKeptAndRetried()
{
    QFETCH(bool, roomShort);
    UpdaterBench bench;
    const QString resultPath = bench.sysroot.path(kResultFile);
    // The backup archive and its ".entries" description, which the updater writes beside it.
    const QString archive = bench.sysroot.path("/opt/Device/tmp/updateBackup/backup1.tar.bz2");
    const QString description = archive + ".entries";
    QVERIFY(bench.sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "old program"));
    QVERIFY(bench.sysroot.mkpath("/opt/Device/tmp"));
    const QMap<QString, QByteArray> before = bench.sysroot.treeBesideIdleLock();
    QVERIFY(bench.install());
    QVERIFY(bench.package.writeFile("files/KT7Main", "new program"));
    // The step before the failing one damages the backup copy, keeping a good one aside.
    QVERIFY(bench.package.writeScript("version;KT7;5.0\nautoreset;1\nbackup;isw.tar.bz2;/opt/Device/isw\n"
                                      "copy;files/KT7Main;/opt/Device/isw/bin/\n"
                                      "execshell;cp /opt/Device/tmp/updateBackup/backup1.tar.bz2 /opt/aside"
                                      " && : > /opt/Device/tmp/updateBackup/backup1.tar.bz2\n"
                                      "execshell;exit 2\n"));

    QByteArray runOutput;
    QCOMPARE(bench.package.run({"English", resultPath}, &runOutput), 255);
    // When the rollback fails, the result's second line is 2. The record stays, and the new
    // program stays installed.
    QVERIFY2(runOutput.contains("rollback failed"), runOutput.constData());
    QCOMPARE(bench.sysroot.readFile(kResultFile), QByteArray("version;KT7;5.0\n2\n"));
    QVERIFY(QFile::remove(resultPath));
    QVERIFY(bench.sysroot.exists("/opt/Device/tmp/updateInProgress.cfg"));
    QCOMPARE(bench.sysroot.readFile("/opt/Device/isw/bin/KT7Main"), QByteArray("new program"));

    // The next start tries again and still cannot: nothing changes, no update runs.
    if (roomShort) {
        QVERIFY(QFile::remove(archive));
        QVERIFY(QFile::copy(bench.sysroot.path("/opt/aside"), archive));
        QVERIFY(QFile::copy(description, bench.sysroot.path("/opt/aside.entries")));
        QString text =
            QString::fromUtf8(bench.sysroot.readFile("/opt/Device/tmp/updateBackup/backup1.tar.bz2.entries"));
        QVERIFY(text.contains(QRegularExpression("size\t[0-9]+ ")));
        text.replace(QRegularExpression("size\t[0-9]+ "), "size\t" + QString::number(Q_INT64_C(1) << 60) + ' ');
        QVERIFY(QFile::remove(description));
        QVERIFY(bench.sysroot.writeFile("/opt/Device/tmp/updateBackup/backup1.tar.bz2.entries", text.toUtf8()));
    }
    // The next start must leave this state exactly as it finds it.
    const QMap<QString, QByteArray> kept = bench.sysroot.treeBesideIdleLock();
    bench.tools.clearCalls();
    QByteArray output;
    QCOMPARE(bench.package.run({"English", resultPath}, &output), 255);
    QVERIFY2(output.contains("cannot run"), output.constData());
    QVERIFY2(output.contains(roomShort ? "free" : "could not be restored"), output.constData());
    QCOMPARE(bench.sysroot.treeBesideIdleLock(), kept);
    KT7_TRY_COMPARE(joined(bench.tools.calls(QStringLiteral("systemctl"))), QStringList{"start kt7"}, kProgramWaitMs);

    // Once it can, a start rolls the update back and reports it failed.
    const QString mended = roomShort ? description : archive;
    QVERIFY(QFile::remove(mended));
    QVERIFY(QFile::rename(bench.sysroot.path(roomShort ? "/opt/aside.entries" : "/opt/aside"), mended));
    QCOMPARE(bench.package.run({"English", resultPath}), 255);
    QCOMPARE(bench.sysroot.readFile(kResultFile), QByteArray("version;KT7;5.0\n0\n"));
    QVERIFY(QFile::remove(resultPath));
    // The return value is ignored because in the damaged row the rename has already moved
    // /opt/aside.
    QFile::remove(bench.sysroot.path("/opt/aside"));
    QCOMPARE(bench.sysroot.treeBesideIdleLock(), before);
}

void TestUpdaterProgram::foreignRecordIsKept_data()
{
    // "@" stands for the instrument's root.
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QByteArray>("description");
    // Each row names a path that the record may not hold for its kind of entry. The backup rows
    // also get a description, so the archive path alone is what is wrong.
    QTest::newRow("temporary naming the program")
        << QByteArray("temporary\t@/opt/Device/isw\n") << QByteArray();
    QTest::newRow("temporary climbing out of a folder")
        << QByteArray("temporary\t@/opt/Device/isw/.kt7staging-copy/../bin\n") << QByteArray();
    QTest::newRow("result naming a settings file")
        << QByteArray("result\t@/opt/Device/isw/settings/system.ini\n") << QByteArray();
    QTest::newRow("backup outside the backup folder")
        << QByteArray("backup\t@/opt/Device/isw/other.tar.bz2\n")
        << QByteArray("extract\t@\nroot\t@/opt/Device/isw\n");
    QTest::newRow("backup covering the record")
        << QByteArray("backup\t@/opt/Device/tmp/updateBackup/backup1.tar.bz2\n")
        << QByteArray("extract\t@\nroot\t@/opt/Device\n");
}

void TestUpdaterProgram::foreignRecordIsKept()
{
    QFETCH(QByteArray, lines);
    QFETCH(QByteArray, description);
    UpdaterBench bench;
    const QByteArray root = QFile::encodeName(bench.sysroot.root());
    QVERIFY(bench.sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "installed program"));
    QVERIFY(bench.sysroot.writeFile("/opt/Device/isw/settings/system.ini", "[System]\nSerial=7\n"));
    // A result line is added unless the row supplies its own.
    QByteArray record = lines.contains("result\t") ? QByteArray() : "result\t@" + QByteArray(kResultFile) + '\n';
    record += "firstline\tversion;Old;1\n" + lines;
    QVERIFY(bench.sysroot.writeFile("/opt/Device/tmp/updateInProgress.cfg", record.replace('@', root)));
    if (!description.isNull()) {
        // lines still holds '@', so this yields the archive's path inside the sysroot, e.g.
        // "/opt/Device/isw/other.tar.bz2".
        const QByteArray archive = lines.mid(lines.indexOf('@') + 1).trimmed();
        QVERIFY(bench.sysroot.writeFile(archive + ".entries", description.replace('@', root)));
    }
    const QMap<QString, QByteArray> before = bench.sysroot.treeBesideIdleLock();
    QVERIFY(bench.install());
    QVERIFY(bench.package.writeFile("files/KT7Main", "new program"));
    QVERIFY(bench.package.writeScript("version;KT7;6\ncopy;files/KT7Main;/opt/Device/isw/bin/\n"));

    QByteArray output;
    // The record is refused: the exit is 255, nothing changes, no step runs, and the program is
    // started again.
    QCOMPARE(bench.package.run({"English", bench.sysroot.path(kResultFile)}, &output), 255);
    QCOMPARE(bench.sysroot.treeBesideIdleLock(), before);
    QVERIFY2(output.contains("not the updater's"), output.constData());
    KT7_TRY_COMPARE(joined(bench.tools.calls(QStringLiteral("systemctl"))), QStringList{"start kt7"}, kProgramWaitMs);
}

void TestUpdaterProgram::stopStageStopsWithARecordLeftOver()
{
    UpdaterBench bench;
    QVERIFY(bench.sysroot.writeFile(kStartScript, "#!/bin/sh\nKT7Main || exit 1\n"));
    QVERIFY(bench.sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "old program"));
    QVERIFY(bench.sysroot.mkpath("/opt/Device/tmp"));
    const QMap<QString, QByteArray> before = bench.sysroot.treeBesideIdleLock();
    // An update cut short while it staged a file.
    QVERIFY(bench.sysroot.writeFile("/opt/Device/isw/bin/.kt7staging-copy/KT7Main", "half a new"));
    QVERIFY(bench.sysroot.writeFile(
        "/opt/Device/tmp/updateInProgress.cfg",
        "result\t" + QFile::encodeName(bench.sysroot.path(kResultFile)) + "\nfirstline\tversion;Old;1\n"
        "temporary\t" + QFile::encodeName(bench.sysroot.path("/opt/Device/isw/bin/.kt7staging-copy")) + '\n'));
    QProcess running;
    QVERIFY(bench.runAsProgram(running));
    QVERIFY(bench.install());
    QVERIFY(bench.package.writeFile("files/KT7Main", "new program"));
    QVERIFY(bench.package.writeScript("version;New;2\ncopy;files/KT7Main;/opt/Device/isw/bin/\n"));

    // The two stages as the instrument program's shell runs them.
    QByteArray output;
    QCOMPARE(bench.package.run({"English", bench.sysroot.path(kResultFile), "-qws"}, &output), 0);
    QVERIFY2(output.contains("true isw is stopped."), output.constData());
    QVERIFY(running.waitForFinished(kProgramWaitMs));
    // The window stage refuses to run the new script while the leftover record is present.
    QCOMPARE(bench.package.run({"English", bench.sysroot.path(kResultFile)}, &output), 255);
    QVERIFY2(output.contains("does not run"), output.constData());

    // The earlier update is reported failed; the new one did not install.
    QCOMPARE(bench.sysroot.readFile(kResultFile), QByteArray("version;Old;1\n0\n"));
    QVERIFY(QFile::remove(bench.sysroot.path(kResultFile)));
    QCOMPARE(bench.sysroot.treeBesideIdleLock(), before);
    KT7_TRY_COMPARE(joined(bench.tools.calls(QStringLiteral("systemctl"))), QStringList{"start kt7"}, kProgramWaitMs);
}

void TestUpdaterProgram::cutWhileTheBackupIsRemoved_data()
{
    QTest::addColumn<QByteArray>("lastStep");
    QTest::addColumn<bool>("recovery");
    QTest::addColumn<QByteArray>("result");
    // The last step decides the outcome. Exit 2 makes the update fail and roll back. No step means
    // success. Killing the parent cuts the first run short, so the second run is a recovery.
    QTest::newRow("a failed update rolled back") << QByteArray("execshell;exit 2\n") << false << QByteArray("0");
    QTest::newRow("a succeeded update") << QByteArray() << false << QByteArray("1");
    // The updater ends mid-run; the next start rolls it back.
    QTest::newRow("the recovery of an update cut short") << QByteArray("execshell;kill -9 $PPID\n") << true
                                                         << QByteArray("0");
}

void TestUpdaterProgram::cutWhileTheBackupIsRemoved()
{
    QFETCH(QByteArray, lastStep);
    QFETCH(bool, recovery);
    QFETCH(QByteArray, result);
    UpdaterBench bench;
    const QString resultPath = bench.sysroot.path(kResultFile);
    QVERIFY(bench.installProgram());
    QVERIFY(bench.sysroot.mkpath("/opt/Device/tmp"));
    QVERIFY(bench.install());
    // No step removes a folder: the first removal is the backup's.
    QVERIFY(bench.package.writeScript("version;KT7;7\nreset;0;1\nautoreset;2\nbackup;isw.tar.bz2;/opt/Device/isw\n"
                                      "execshell;echo new > /opt/Device/isw/bin/KT7Main\n"
                                      + lastStep));
    if (recovery)
        QCOMPARE(bench.package.run({"English", resultPath}), -1);
    QByteArray output;
    // The cut comes before the backup folder is removed. The run still returns -2, which shows the
    // removal is the last thing done.
    QCOMPARE(bench.package.run({"English", resultPath}, &output, true), -2);
    // The kill comes before rmdir or unlinkat removes the folder, so the folder is still there.
    QVERIFY2(bench.sysroot.exists("/opt/Device/tmp/updateBackup"), output.constData());
    // The result is already written when the backup is removed.
    QCOMPARE(bench.sysroot.readFile(kResultFile), "version;KT7;7\n" + result + '\n');
    QVERIFY(QFile::remove(resultPath));
    // "new\n" is the line that echo wrote. A rollback restores the old content.
    const QByteArray program = result == "1" ? "new\n" : "old program";
    QCOMPARE(bench.sysroot.readFile(kProgram), program);

    // The next update runs, and no start blames the earlier one.
    QVERIFY(bench.package.writeScript("version;KT7;8\nautoreset;1\n"));
    // The leftover backup folder neither blocks the next update nor makes it report a rollback.
    QCOMPARE(bench.package.run({"English", resultPath}, &output), 0);
    QVERIFY2(!output.contains("rolled back"), output.constData());
    QCOMPARE(bench.sysroot.readFile(kResultFile), QByteArray("version;KT7;8\n1\n"));
    QVERIFY(QFile::remove(resultPath));
    // The backup folder and the record are gone, and only the program and its folders remain.
    QCOMPARE(bench.sysroot.treeBesideIdleLock(), (QMap<QString, QByteArray>{{"opt", "<dir>"}, {"opt/Device", "<dir>"},
                                                              {"opt/Device/isw", "<dir>"},
                                                              {"opt/Device/isw/bin", "<dir>"},
                                                              {"opt/Device/isw/bin/KT7Main", program},
                                                              {"opt/Device/tmp", "<dir>"}}));
}

QTEST_MAIN(TestUpdaterProgram)
#include "tst_updaterprogram.moc"
