// Script commands with the real file tools, tar and bzip2, in a temporary
// package folder and a temporary instrument root.
#include <QtTest>

#include "tests/support/faketools.h"
#include "tests/support/fullpartition/fullpartition.h"
#include "tests/support/fullpartition/powercut.h"
#include "tests/support/inifiletext.h"
#include "tests/support/logcapture.h"
#include "tests/support/packagefolder.h"
#include "tests/support/refusedwrites.h"
#include "tests/support/testshard.h"
#include "tests/support/testsysroot.h"
#include "tests/updater/runallsteps.h"
#include "updater/update.h"

#include <csignal>
#include <memory>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using KT7Test::PowerCut;
using Updater::Update;

namespace {

const QFileDevice::Permissions kMode777 = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
const QFileDevice::Permissions kMode640 = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
const QFileDevice::Permissions kMode755 = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther;

struct stat statusOf(const QString& path)
{
    struct stat status = {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

QFileDevice::Permissions modeOf(const QString& path)
{
    // Qt adds the user's view of the owner bits; only the file's own bits count.
    return QFileInfo(path).permissions()
           & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// The instrument's files, without a package unpacked in its /tmp.
QMap<QString, QByteArray> instrumentTree(const KT7Test::TestSysroot& sysroot)
{
    QMap<QString, QByteArray> tree = sysroot.tree();
    for (const QString& path : tree.keys()) {
        if (path == QLatin1String("tmp") || path.startsWith(QLatin1String("tmp/")))
            tree.remove(path);
    }
    return tree;
}

bool setModified(const QString& path, const QDateTime& time)
{
    const qint64 ms = time.toMSecsSinceEpoch();
    struct timespec times[2] = {};
    times[0].tv_sec = times[1].tv_sec = ms / 1000;
    times[0].tv_nsec = times[1].tv_nsec = (ms % 1000) * 1000000;
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

bool setStatus(const QString& path, QFileDevice::Permissions mode, const QDateTime& time)
{
    return QFile::setPermissions(path, mode) && setModified(path, time);
}

// A configuration folder as a package brings it below folder: cfg/kt7.ini with
// the defaults and cfg/new.ini, all of mode 755 and from the given time.
bool writePackageConfiguration(const QString& folder, const QDateTime& time)
{
    return QDir(folder).mkpath("cfg") && KT7Test::writeTextFile(folder + "/cfg/kt7.ini", "defaults")
           && KT7Test::writeTextFile(folder + "/cfg/new.ini", "new") && setStatus(folder + "/cfg/kt7.ini", kMode755, time)
           && setStatus(folder + "/cfg/new.ini", kMode755, time) && setStatus(folder + "/cfg", kMode755, time);
}

// The installed configuration below folder: cfg/kt7.ini with the user's values,
// of mode 644 and another owner, in a folder of mode 700 of that owner.
bool writeInstalledConfiguration(const QString& folder, const QDateTime& time)
{
    const QFileDevice::Permissions mode644 =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QFileDevice::Permissions mode700 = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QString ini = folder + "/cfg/kt7.ini";
    return QDir(folder).mkpath("cfg") && KT7Test::writeTextFile(ini, "user values")
           && ::chown(QFile::encodeName(ini).constData(), 4321, 765) == 0
           && ::chown(QFile::encodeName(folder + "/cfg").constData(), 4321, 765) == 0
           && setStatus(ini, mode644, time) && setStatus(folder + "/cfg", mode700, time);
}

// Half a second past, so that times a fraction of a second apart share its second.
const QDateTime kPackageTime(QDate(2020, 1, 1), QTime(12, 0, 0, 500), Qt::UTC);
const QByteArray kDefaults("defaults");
const QByteArray kUserValues("user values");

// The installed configuration below folder/isw (see writeInstalledConfiguration)
// as layout has it: with a second name cfg/kt7.ini.2, as a link cfg to
// ../card/cfg that holds it, as a file cfg with the user's values, or nothing.
bool writeInstalled(const QString& folder, const QString& layout, const QDateTime& time)
{
    const QString isw = folder + "/isw";
    if (!QDir(folder).mkpath("isw") || !QDir(folder).mkpath("card"))
        return false;
    if (layout == QLatin1String("nothing"))
        return true;
    if (layout == QLatin1String("file"))
        return KT7Test::writeTextFile(isw + "/cfg", kUserValues) && setModified(isw + "/cfg", time);
    if (layout == QLatin1String("link to a folder"))
        return writeInstalledConfiguration(folder + "/card", time) && QFile::link("../card/cfg", isw + "/cfg");
    const QByteArray ini = QFile::encodeName(isw + "/cfg/kt7.ini");
    return writeInstalledConfiguration(isw, time)
           && (layout != QLatin1String("second name") || ::link(ini.constData(), (ini + ".2").constData()) == 0);
}

// Below device: the card's cfg/sub with a.ini and b.ini, one byte each, of
// another owner and mode 640, and current.ini, a link to ../kt7.ini; and the
// user's own folder other/ holding c.ini.
bool writeCardSubFolder(const QString& device, const QDateTime& time)
{
    const QString sub = device + "/card/cfg/sub";
    if (!QDir().mkpath(sub) || !KT7Test::writeTextFile(device + "/other/c.ini", "the user's own")
        || !QFile::link("../kt7.ini", sub + "/current.ini"))
        return false;
    for (const QString& name : {QStringLiteral("a.ini"), QStringLiteral("b.ini")}) {
        const QString path = sub + QLatin1Char('/') + name;
        if (!KT7Test::writeTextFile(path, name.left(1).toUtf8())
            || ::chown(QFile::encodeName(path).constData(), 1234, 1234) != 0 || !setStatus(path, kMode640, time))
            return false;
    }
    return ::chown(QFile::encodeName(sub).constData(), 1234, 1234) == 0 && setStatus(sub, kMode755, time)
           && setModified(device + "/card/cfg", time);
}

// A package with the configuration in files/cfg, and with archived in
// app.tar.bz2 too; with installedFile, files/cfg/kt7.ini is a second name of
// that file instead.
bool writePackage(const QString& folder, bool archived, const QString& installedFile)
{
    const QString ini = folder + "/files/cfg/kt7.ini";
    return writePackageConfiguration(folder + "/files", kPackageTime)
           && (!archived
               || QProcess::execute("tar", {"cjf", folder + "/app.tar.bz2", "-C", folder + "/files", "cfg"}) == 0)
           && (installedFile.isEmpty()
               || (QFile::remove(ini)
                   && ::link(QFile::encodeName(installedFile).constData(), QFile::encodeName(ini).constData()) == 0));
}

// A modification time as a failed comparison names it: a date, or the time
// of the run for what the run made or touched.
QString timeText(qint64 nanoseconds)
{
    const qint64 ms = nanoseconds / 1000000;
    if (qAbs(QDateTime::currentMSecsSinceEpoch() - ms) < 3600 * 1000)
        return QStringLiteral("the time of the run");
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// The entries below folder as "path: content, mode owner, time" lines, which
// a failed comparison names; untimed names one whose time is left out, and
// links name their targets from folder's parent.
QStringList entriesOf(const QString& folder, const QString& untimed = QString())
{
    const QMap<QString, QByteArray> contents = KT7Test::folderTree(folder);
    const QMap<QString, QString> modes = KT7Test::folderModes(folder);
    const QMap<QString, qint64> times = KT7Test::folderTimes(folder);
    QStringList lines;
    for (auto it = contents.cbegin(); it != contents.cend(); ++it) {
        // Links name their targets in the folder's own tree.
        QString line = it.key() + QStringLiteral(": ") + QString::fromUtf8(it.value()) + QStringLiteral(", ")
                       + QString(modes.value(it.key())).replace(QFileInfo(folder).path() + QLatin1Char('/'), QString());
        if (it.key() != untimed)
            line += QStringLiteral(", ") + timeText(times.value(it.key()));
        lines << line;
    }
    return lines;
}

// While it lives, no file written (by this process or a tool it runs) grows
// beyond the given bytes, as if the data partition had no more room left: a
// longer write fails.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
        : m_handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        struct rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool isSet() const { return m_set; }

private:
    struct rlimit m_previous = {};
    void (*m_handler)(int);
    bool m_set = false;
};

// The user's settings as the settings steps read them.
const QByteArray kUserSettings("[Group]\nkey=user\n");

// The installed program, and the installed configuration on the card (see
// writeInstalledConfiguration) with the user's settings and, when there is
// one, a file cfg/big.bin of that content, all from ten years before.
bool writeCardSettings(const KT7Test::TestSysroot& sysroot, const QByteArray& big)
{
    const QString cfg = sysroot.path("/opt/Device/card/cfg");
    const QDateTime installedTime = kPackageTime.addYears(-10);
    return sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "old program")
           && writeInstalledConfiguration(sysroot.path("/opt/Device/card"), installedTime)
           && KT7Test::writeTextFile(cfg + "/kt7.ini", kUserSettings) && setModified(cfg + "/kt7.ini", installedTime)
           && (big.isEmpty() || (KT7Test::writeTextFile(cfg + "/big.bin", big) && setModified(cfg + "/big.bin", installedTime)))
           && setModified(cfg, installedTime);
}

// Ends a run of package P 2 whose last step failed: rolled back, or cut
// short there and recovered as the next start does. Empty when the result
// file then reports the failure, else what went wrong.
QString endFailedRun(std::unique_ptr<Update> update, bool cutShort, const KT7Test::TestSysroot& sysroot)
{
    if (!cutShort && !update->ExecuteRollback())
        return QStringLiteral("the rollback failed: ") + update->stepDetails();
    if (!cutShort && !update->journal().finish(false))
        return QStringLiteral("the result was not written");
    update.reset();
    QString why;
    if (cutShort && Kt7Util::UpdateJournal::recover(&why) != Kt7Util::UpdateJournal::Recovery::RolledBack)
        return QStringLiteral("the start rolled nothing back: ") + why;
    const QByteArray result = sysroot.readFile("/opt/Device/tmp/updateResult.cfg");
    return result == "version;P;2\n0\n" ? QString() : QStringLiteral("the result reads ") + QString::fromUtf8(result);
}

// Once the instrument program's start has read the failure (and removed the
// result file), the next update begins and ends.
bool nextUpdateRuns(const KT7Test::PackageFolder& package, const QString& result)
{
    Update next(package.path());
    return QFile::remove(result) && next.journal().begin(result, {"version", "P", "3"}) && next.journal().finish(true);
}

// The outcome of each line of the script.
QList<bool> runScript(const KT7Test::PackageFolder& package, Update& update, const QByteArray& script)
{
    if (!package.writeScript(script) || !update.Load())
        return {};
    return KT7Test::runAllSteps(update);
}

// The card of the rows that fill the data partition: the card settings (see
// writeCardSettings) with a four-page cfg/big.bin, six one-page files in
// cfg/big and, when given, cfg/large/one.bin of that content; isw/cfg a
// link to the card's cfg; the package's configuration.
bool writeRoomCard(const KT7Test::TestSysroot& sysroot, const KT7Test::PackageFolder& package, const QByteArray& large)
{
    if (!writeCardSettings(sysroot, QByteArray(4 * 4096, 'b')))
        return false;
    for (int i = 0; i < 6; ++i) {
        if (!sysroot.writeFile(QStringLiteral("/opt/Device/card/cfg/big/%1.bin").arg(i), QByteArray(4096, 'p')))
            return false;
    }
    return (large.isEmpty() || sysroot.writeFile("/opt/Device/card/cfg/large/one.bin", large))
           && QFile::link("../card/cfg", sysroot.path("/opt/Device/isw/cfg")) && writePackage(package.path(), false, QString());
}

// A run of package P 2 that has backed up isw and run the lines before,
// with room to spare; none when one failed.
std::unique_ptr<Update> beginRoomRun(const KT7Test::TestSysroot& sysroot, const KT7Test::PackageFolder& package,
                                     const QByteArray& before)
{
    auto update = std::make_unique<Update>(package.path());
    const QByteArray script = "backup;isw.tar.bz2;/opt/Device/isw\n" + (before.isEmpty() ? before : before + "\n");
    if (!update->journal().begin(sysroot.path("/opt/Device/tmp/updateResult.cfg"), {"version", "P", "2"})
        || runScript(package, *update, script) != QVector<bool>(before.isEmpty() ? 1 : 2, true).toList())
        return nullptr;
    return update;
}

} // namespace

class TestUpdateTools : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void mkdirMakesEveryFolder();
    void rmOfMissingPathSucceeds();
    void lnOntoLinkToFolderFails();
    void mode();
    void copy();
    void packUnpackRoundTrip();
    void execshell_data();
    void execshell();
    void noCommandRuns_data();
    void noCommandRuns();
    void absolutePathsNameTheInstrument();
    void backupAndRollbackRestoreTheTree_data();
    void backupAndRollbackRestoreTheTree();
    void laterFailedBackupKeepsTheFirst_data();
    void laterFailedBackupKeepsTheFirst();
    void ownFilesStayOutOfBackupAndRemoval_data();
    void ownFilesStayOutOfBackupAndRemoval();
    void ownFolderThatIsALinkStaysInPlace_data();
    void ownFolderThatIsALinkStaysInPlace();
    void optionWords_data();
    void optionWords();
    void existingFilesAsTheToolAloneLeavesThem_data();
    void existingFilesAsTheToolAloneLeavesThem();
    void copyKeepsWhatCpKept_data();
    void copyKeepsWhatCpKept();
    void unpackReplacesLinkInTheWayOfAFolder();
    void rollbackReachesThroughLinks_data();
    void rollbackReachesThroughLinks();
    void stepThatCannotKeepWritesNothing_data();
    void stepThatCannotKeepWritesNothing();
    void recoveryFollowsWhatTheRunKept_data();
    void recoveryFollowsWhatTheRunKept();
    void statusStepKeepsNoContent_data();
    void statusStepKeepsNoContent();
    void failureIsReportedWhateverRoomIsLeft_data();
    void failureIsReportedWhateverRoomIsLeft();
    void cutInTheRollbackLeavesTheCardWhole_data();
    void cutInTheRollbackLeavesTheCardWhole();
    void cutAtASaveLeavesNothingOfIt_data();
    void cutAtASaveLeavesNothingOfIt();
    void entryThatCannotBePutBackIsSetAside_data();
    void entryThatCannotBePutBackIsSetAside();
    void recordIsReadAsWritten_data();
    void recordIsReadAsWritten();
    void nothingBeyondTheCardIsWritten_data();
    void nothingBeyondTheCardIsWritten();

private:
    void checkRefusedAndRolledBack(QByteArray line, bool linkedOwnFolder);
    // The body of recoveryFollowsWhatTheRunKept; link: where a link laid
    // beforehand in the device folder's etc/sub leads, or nothing.
    void checkCutShortRunRecovered(const QString& target, const QByteArray& line, const QString& link);

    // Every row of every function, in the order they run.
    int m_case = 0;
};

void TestUpdateTools::init()
{
    // Each case runs in one part of the suite: the file tools, tar and
    // bzip2 take long on a busy machine.
    if (!KT7Test::TestShard::current().takes(m_case++))
        QSKIP("run by another part of the suite");
}

void TestUpdateTools::mkdirMakesEveryFolder()
{
    const KT7Test::PackageFolder package;
    Update update(package.path());
    QCOMPARE(runScript(package, update, "mkdir;one two/three;\n"), QList<bool>{true});
    QVERIFY(QFileInfo(package.filePath("one")).isDir());
    QVERIFY(QFileInfo(package.filePath("two/three")).isDir());
    QCOMPARE(modeOf(package.filePath("one")), kMode777);
    QCOMPARE(modeOf(package.filePath("two/three")), kMode777);
}

void TestUpdateTools::rmOfMissingPathSucceeds()
{
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeFile("data/a/b.txt", "b"));
    Update update(package.path());
    QCOMPARE(runScript(package, update, "rm;gone\nrm;gone data\n"), (QList<bool>{true, true}));
    QVERIFY(!QFileInfo::exists(package.filePath("data")));
}

void TestUpdateTools::lnOntoLinkToFolderFails()
{
    const KT7Test::PackageFolder package;
    QVERIFY(QDir(package.path()).mkpath("release-1"));
    QVERIFY(QDir(package.path()).mkpath("release-2"));
    QVERIFY(QFile::link("release-1", package.filePath("current")));
    Update update(package.path());
    // -n: the existing link is a file to replace, and ln does not replace without -f.
    QCOMPARE(runScript(package, update, "ln;release-2;current\nln;release-2;next\n"), (QList<bool>{false, true}));
    QVERIFY(QDir(package.filePath("release-1")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QCOMPARE(QFile::symLinkTarget(package.filePath("current")), package.filePath("release-1"));
    QCOMPARE(QFile::symLinkTarget(package.filePath("next")), package.filePath("release-2"));
    QCOMPARE(update.currentCommand(), 9);
}

void TestUpdateTools::mode()
{
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeFile("a.txt", "a"));
    QVERIFY(package.writeFile("b.txt", "b"));
    Update update(package.path());
    QCOMPARE(runScript(package, update, "mode;640;a.txt b.txt\nmode;640;missing.txt\n"), (QList<bool>{true, false}));
    QCOMPARE(modeOf(package.filePath("a.txt")), kMode640);
    QCOMPARE(modeOf(package.filePath("b.txt")), kMode640);
}

void TestUpdateTools::copy()
{
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeFile("files/x.txt", "x"));
    QVERIFY(package.writeFile("files/y.txt", "y"));
    QVERIFY(package.writeFile("files/z.log", "z"));
    QVERIFY(package.writeFile("out/y.txt", "old"));
    Update update(package.path());
    QCOMPARE(runScript(package, update, "copy;files/x.txt;single.txt\ncopy;files/*.txt;out\n"),
             (QList<bool>{true, true}));
    QCOMPARE(package.readFile("single.txt"), QByteArray("x"));
    QCOMPARE(KT7Test::folderTree(package.filePath("out")), (QMap<QString, QByteArray>{{"x.txt", "x"}, {"y.txt", "y"}}));

    // The tool's own words tell the operator's log what went wrong.
    QCOMPARE(runScript(package, update, "copy;missing.txt;out\n"), QList<bool>{false});
    QVERIFY2(update.stepDetails().contains("missing.txt"), qPrintable(update.stepDetails()));
}

void TestUpdateTools::packUnpackRoundTrip()
{
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeFile("data/bin/tool", "#!/bin/sh\n"));
    QVERIFY(package.writeFile("data/notes/readme.txt", "notes"));
    QVERIFY(QFile::setPermissions(package.filePath("data/bin/tool"), kMode755));
    Update update(package.path());
    QCOMPARE(runScript(package, update, "pack;data.tar.bz2;data\nmkdir;restored\nunpack;data.tar.bz2;restored\n"),
             (QList<bool>{true, true, true}));
    QCOMPARE(KT7Test::folderTree(package.filePath("restored/data")), KT7Test::folderTree(package.filePath("data")));
    QCOMPARE(modeOf(package.filePath("restored/data/bin/tool")), kMode755);
    QVERIFY(!update.isRollbackArmed());
}

void TestUpdateTools::execshell_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("made");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("second of two fails") << "true && false" << false << QString() << QByteArray();
    QTest::newRow("errors printed, exit 0") << "echo x >&2; exit 0" << true << QString() << QByteArray();
    QTest::newRow("exit 1, nothing printed") << "exit 1" << false << QString() << QByteArray();
    QTest::newRow("runs in the package folder") << "test -f update.cfg && touch ran" << true << QString()
                                                << QByteArray();
    // Absolute paths name the instrument, here the test's root, as in every other command.
    const QString folder = QStringLiteral("/opt/Device/kt7-execshell");
    QTest::newRow("paths as words") << "cp " + folder + "/in.txt " + folder + "/out.txt" << true
                                    << folder + "/out.txt" << QByteArray("in\n");
    QTest::newRow("paths after redirections") << "cat <" + folder + "/in.txt >" + folder + "/out.txt" << true
                                              << folder + "/out.txt" << QByteArray("in\n");
    QTest::newRow("paths in quotes and assignments")
        << "F=" + folder + "/in.txt && test -f \"$F\" && echo ok > '" + folder + "/out.txt'" << true
        << folder + "/out.txt" << QByteArray("ok\n");
}

void TestUpdateTools::execshell()
{
    QFETCH(QString, command);
    QFETCH(bool, ok);
    QFETCH(QString, made);
    QFETCH(QByteArray, content);
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/kt7-execshell/in.txt", "in\n"));
    const KT7Test::PackageFolder package;
    Update update(package.path());
    QCOMPARE(runScript(package, update, "execshell;" + command.toUtf8()), QList<bool>{ok});
    QCOMPARE(update.currentCommand(), 5);
    if (!made.isEmpty())
        QCOMPARE(sysroot.readFile(made), content);
}

void TestUpdateTools::noCommandRuns_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("dollar and parentheses") << "$(touch x)";
    QTest::newRow("back quotes") << "`touch x`";
    QTest::newRow("separator") << "a; touch x";
    QTest::newRow("and") << "a && touch x";
}

void TestUpdateTools::noCommandRuns()
{
    QFETCH(QString, field);
    KT7Test::FakeTools fakes({QStringLiteral("touch")});
    QVERIFY(fakes.isValid());
    const KT7Test::PackageFolder package;
    Update update(package.path());
    runScript(package, update, "mkdir;" + field.toUtf8() + "\n");
    QVERIFY(fakes.calls("touch").isEmpty());
    // The words are names of folders at most, never a file made by a command.
    QVERIFY(!QFileInfo(package.filePath("x")).isFile());
}

void TestUpdateTools::absolutePathsNameTheInstrument()
{
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/conf/a.ini", "a"));
    QVERIFY(sysroot.writeFile("/opt/Device/isw/conf/b.ini", "b"));
    QVERIFY(sysroot.writeFile("/opt/Device/isw/conf/c.txt", "c"));
    const KT7Test::PackageFolder package;
    Update update(package.path());
    QCOMPARE(runScript(package, update,
                       "mkdir;/opt/Device/isw/new\ncopy;/opt/Device/isw/conf/*.ini;/opt/Device/isw/new\n"
                       "rm;/../opt/Device/isw/conf\n"),
             (QList<bool>{true, true, true}));
    QCOMPARE(KT7Test::folderTree(sysroot.path("/opt/Device/isw")),
             (QMap<QString, QByteArray>{{"new", "<dir>"}, {"new/a.ini", "a"}, {"new/b.ini", "b"}}));
}

void TestUpdateTools::backupAndRollbackRestoreTheTree_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("absolute") << "/opt/Device/isw";
    // The package lies in <root>/tmp.
    QTest::newRow("relative to the package") << "../../opt/Device/isw";
}

void TestUpdateTools::backupAndRollbackRestoreTheTree()
{
    QFETCH(QString, folder);
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "program"));
    QVERIFY(QFile::setPermissions(sysroot.path("/opt/Device/isw/bin/KT7Main"), kMode755));
    QVERIFY(sysroot.writeFile("/opt/Device/isw/settings/system.ini", "[System]\nSerial=1\n"));
    QVERIFY(sysroot.writeFile("/opt/Device/isw/data/results.db", QByteArray(100000, 'r')));
    QVERIFY(QFile::link("bin/KT7Main", sysroot.path("/opt/Device/isw/current")));
    QVERIFY(sysroot.writeFile("/opt/Device/keep.txt", "outside the backup"));
    const QMap<QString, QByteArray> before = sysroot.tree();

    QVERIFY(sysroot.mkpath("/tmp"));
    const KT7Test::PackageFolder package(sysroot.path("/tmp"));
    QVERIFY(package.writeFile("new/KT7Main", "new program"));
    QVERIFY(package.writeFile("new/libnew.so", "new library"));
    QVERIFY(package.writeFile("new/plugins/imageformats/libqnew.so", "new plug-in"));
    QVERIFY(package.writeScript("version;Pkg;2\n"
                                "backup;isw-backup.tar.bz2;" + folder.toUtf8() + "\n"
                                "rm;/opt/Device/isw/settings /opt/Device/isw/current\n"
                                "copy;new/KT7Main;/opt/Device/isw/bin/KT7Main\n"
                                "mode;640;/opt/Device/isw/bin/KT7Main\n"
                                "copy;new/libnew.so;/opt/Device/isw/bin/\n"
                                "copy;-r new/plugins;/opt/Device/isw\n"
                                "mkdir;/opt/Device/isw/settings/new\n"
                                "execshell;exit 3\n"
                                "mkdir;never\n"));
    Update update(package.path());
    QVERIFY(update.Load());
    QVERIFY(update.FirstStep());
    QVERIFY(update.ExecuteStep());
    bool failed = false;
    update.FirstStep();
    while (!failed && update.NextStep())
        failed = !update.ExecuteStep();
    QVERIFY(failed);
    QCOMPARE(update.currentLine(), 8);
    QVERIFY(update.isRollbackArmed());
    QCOMPARE(update.armedRollback().arguments, (QStringList{"backup", "isw-backup.tar.bz2", folder}));
    QVERIFY(instrumentTree(sysroot) != before);

    QVERIFY(update.ExecuteRollback());
    QCOMPARE(instrumentTree(sysroot), before);
    QCOMPARE(modeOf(sysroot.path("/opt/Device/isw/bin/KT7Main")), kMode755);
    QVERIFY(QFileInfo(sysroot.path("/opt/Device/isw/current")).isSymLink());
    QVERIFY(!QFileInfo::exists(package.filePath("never")));
}

void TestUpdateTools::laterFailedBackupKeepsTheFirst_data()
{
    QTest::addColumn<QByteArray>("secondBackup");
    QTest::newRow("backup that fails") << QByteArray("backup;second.tar.bz2;/opt/Device/missing");
    QTest::newRow("too few fields") << QByteArray("backup;second.tar.bz2");
    QTest::newRow("no archive name") << QByteArray("BACKUP;;/opt/Device/isw");
}

void TestUpdateTools::laterFailedBackupKeepsTheFirst()
{
    QFETCH(QByteArray, secondBackup);
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/a.txt", "a"));
    const QMap<QString, QByteArray> before = sysroot.tree();
    const KT7Test::PackageFolder package;
    Update update(package.path());
    QCOMPARE(runScript(package, update, "backup;first.tar.bz2;/opt/Device/isw\n"), QList<bool>{true});
    QVERIFY(update.isRollbackArmed());
    QCOMPARE(runScript(package, update, secondBackup + "\nrm;/opt/Device/isw/a.txt\n"), (QList<bool>{false, true}));
    QCOMPARE(update.currentCommand(), 8);
    // The last good backup stays armed and restores what it holds.
    QVERIFY(update.isRollbackArmed());
    QCOMPARE(update.armedRollback().arguments, (QStringList{"backup", "first.tar.bz2", "/opt/Device/isw"}));
    QVERIFY(update.ExecuteRollback());
    QCOMPARE(sysroot.tree(), before);
}

void TestUpdateTools::ownFilesStayOutOfBackupAndRemoval_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("backup of the folder holding the record") << QByteArray("backup;all.tar.bz2;/opt/Device");
    QTest::newRow("backup of the record's folder") << QByteArray("backup;all.tar.bz2;/opt/Device/tmp");
    QTest::newRow("backup of the backup folder") << QByteArray("backup;all.tar.bz2;/opt/Device/tmp/updateBackup");
    QTest::newRow("backup through a link to it") << QByteArray("backup;all.tar.bz2;/opt/alias");
    QTest::newRow("backup written over the record")
        << QByteArray("backup;/opt/Device/tmp/updateInProgress.cfg;/opt/Device/isw");
    QTest::newRow("archive packed over the record") << QByteArray("pack;/opt/Device/tmp/updateInProgress.cfg;files");
    QTest::newRow("copy onto the record") << QByteArray("copy;files/KT7Main;/opt/Device/tmp/updateInProgress.cfg");
    QTest::newRow("unpack into the backup folder") << QByteArray("unpack;own.tar.bz2;/opt/Device");
    QTest::newRow("removal of the backup") << QByteArray("rm;/opt/Device/tmp/updateBackup");
    QTest::newRow("removal of a folder holding it") << QByteArray("rm;/opt/Device/isw/../tmp");
    QTest::newRow("removal of the package folder") << QByteArray("rm;../@package");
    // The package lies in <root>/tmp: relative words reach the same files.
    QTest::newRow("relative backup of the folder holding the record")
        << QByteArray("backup;device.tar.bz2;../../opt/Device");
    QTest::newRow("relative backup of the backup folder, beside another")
        << QByteArray("backup;all.tar.bz2;../../opt/Device/isw ../../opt/Device/tmp/updateBackup");
    QTest::newRow("relative backup through a link") << QByteArray("backup;all.tar.bz2;../../opt/alias/tmp");
    QTest::newRow("relative backup of the package") << QByteArray("backup;all.tar.bz2;files");
    QTest::newRow("relative backup written over the record")
        << QByteArray("backup;../../opt/Device/tmp/updateInProgress.cfg;/opt/Device/isw");
    QTest::newRow("relative archive packed over the record")
        << QByteArray("pack;../../opt/Device/tmp/updateInProgress.cfg;files");
    QTest::newRow("relative copy onto the record")
        << QByteArray("copy;files/KT7Main;../../opt/Device/tmp/updateInProgress.cfg");
    QTest::newRow("relative unpack into the backup folder") << QByteArray("unpack;own.tar.bz2;../../opt/Device");
    QTest::newRow("relative removal of the backup") << QByteArray("rm;../../opt/Device/tmp/updateBackup");
    QTest::newRow("link forced over the record") << QByteArray("ln;-f files/KT7Main;/opt/Device/tmp/updateInProgress.cfg");
    QTest::newRow("relative link forced into the backup folder")
        << QByteArray("ln;-f files/KT7Main;../../opt/Device/tmp/updateBackup/backup1.tar.bz2");
    QTest::newRow("settings file written into the backup folder")
        << QByteArray("updatekey;/opt/Device/tmp/updateBackup/keys.ini;Group key 1");
    // A link into a folder takes the target's name.
    QTest::newRow("link forced into the record's folder as the record")
        << QByteArray("ln;-f files/updateInProgress.cfg;/opt/Device/tmp");
    QTest::newRow("link forced into the record's folder as the lock")
        << QByteArray("ln;-f files/updateInProgress.lock;/opt/Device/tmp");
    QTest::newRow("links forced through a link into the record's folder, the record second")
        << QByteArray("ln;-sfn files/KT7Main files/updateInProgress.cfg;/opt/alias/tmp");
    QTest::newRow("link forced into a folder named by an option")
        << QByteArray("ln;-f -t /opt/Device/tmp;files/updateInProgress.cfg");
    QTest::newRow("copy into a folder named by an option")
        << QByteArray("copy;-t /opt/Device/tmp files/updateInProgress.lock;files/KT7Main");
    QTest::newRow("archive packed with a snapshot over the lock")
        << QByteArray("pack;files.tar.bz2 -g /opt/Device/tmp/updateInProgress.lock;files");
    QTest::newRow("unpack into a folder named by an option")
        << QByteArray("unpack;own.tar.bz2;/opt/Device/isw -C /opt/Device");
    QTest::newRow("line ends converted into the lock")
        << QByteArray("dos2unix;-n files/updateInProgress.lock /opt/Device/tmp/updateInProgress.lock");
    QTest::newRow("line ends of the lock converted") << QByteArray("dos2unix;../../opt/Device/tmp/updateInProgress.lock");
    // The package's "list" names the record.
    QTest::newRow("backup of a member list") << QByteArray("backup;all.tar.bz2;--files-from=list ../../opt/Device/isw");
    QTest::newRow("backup of a member list named in the archive field")
        << QByteArray("backup;all.tar.bz2 -T list;/opt/Device/isw");
    QTest::newRow("backup of the record named in the archive field")
        << QByteArray("backup;all.tar.bz2 ../../opt/Device/tmp/updateInProgress.cfg;/opt/Device/isw");
    // After "--" every word is a name; the package has a folder "-".
    QTest::newRow("removal of the backup named after --")
        << QByteArray("rm;-- -/../../../opt/Device/tmp/updateBackup");
    QTest::newRow("line ends converted into the record named after --")
        << QByteArray("dos2unix;-n -- files/rec.txt -/../../../opt/Device/tmp/updateInProgress.cfg");
    QTest::newRow("backup of the record named after --")
        << QByteArray("backup;all.tar.bz2;-- -/../../../opt/Device/tmp/updateInProgress.cfg");
    QTest::newRow("copy onto the record named after --")
        << QByteArray("copy;-- -/../files/KT7Main;-/../../../opt/Device/tmp/updateInProgress.cfg");
    QTest::newRow("link forced over the record named after --")
        << QByteArray("ln;-f -- files/KT7Main;-/../../../opt/Device/tmp/updateInProgress.cfg");
    QTest::newRow("folder made in the place of the result file named after --")
        << QByteArray("mkdir;-- -/../../../opt/Device/tmp/updateResult.cfg");
    QTest::newRow("folder made in the place of the result file")
        << QByteArray("mkdir;/opt/Device/tmp/updateResult.cfg");
    QTest::newRow("link made in the place of the result file")
        << QByteArray("ln;/opt/Device/isw/version;/opt/Device/tmp/updateResult.cfg");
    QTest::newRow("copy onto the result file") << QByteArray("copy;files/KT7Main;/opt/Device/tmp/updateResult.cfg");
    // "isw-bin" is a link to /opt/Device/isw/bin: ".." after it leads up from there.
    QTest::newRow("removal of the backup through a link and ..") << QByteArray("rm;isw-bin/../../tmp/updateBackup");
}

void TestUpdateTools::ownFilesStayOutOfBackupAndRemoval()
{
    QFETCH(QByteArray, line);
    checkRefusedAndRolledBack(line, false);
}

void TestUpdateTools::ownFolderThatIsALinkStaysInPlace_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("link forced over it") << QByteArray("ln;-f files;/opt/Device/tmp");
    QTest::newRow("link forced over it by a relative name") << QByteArray("ln;-fT files;../../opt/Device/tmp");
    QTest::newRow("folder unpacked in its place") << QByteArray("unpack;tmp.tar.bz2;/opt/Device");
    QTest::newRow("removal") << QByteArray("rm;/opt/Device/tmp");
}

void TestUpdateTools::ownFolderThatIsALinkStaysInPlace()
{
    QFETCH(QByteArray, line);
    checkRefusedAndRolledBack(line, true);
}

// Runs a backup, then line, which must fail, and a rollback: the instrument,
// the update's own files and the package are as before, and the outcome is
// written. With linkedOwnFolder, the record's folder is a link.
void TestUpdateTools::checkRefusedAndRolledBack(QByteArray line, bool linkedOwnFolder)
{
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "old program"));
    if (linkedOwnFolder) {
        QVERIFY(sysroot.mkpath("/opt/data/tmp"));
        QVERIFY(QFile::link(sysroot.path("/opt/data/tmp"), sysroot.path("/opt/Device/tmp")));
    } else {
        QVERIFY(sysroot.mkpath("/opt/Device/tmp"));
    }
    QVERIFY(sysroot.mkpath("/tmp"));
    const KT7Test::PackageFolder package(sysroot.path("/tmp"));
    QVERIFY(package.isValid());
    line.replace("@package", QFile::encodeName(QFileInfo(package.path()).fileName()));
    QVERIFY(QFile::link(sysroot.path("/opt/Device"), sysroot.path("/opt/alias")));
    QVERIFY(package.writeFile("files/KT7Main", "new program"));
    QVERIFY(package.writeFile("files/updateInProgress.lock", "not a lock"));
    QVERIFY(package.writeFile("list", "../../opt/Device/tmp/updateInProgress.cfg\n"));
    QVERIFY(package.writeFile("files/rec.txt", "outcome\t1\r\n"));
    QVERIFY(QDir(package.path()).mkpath("-"));
    QVERIFY(QFile::link(sysroot.path("/opt/Device/isw/bin"), package.filePath("isw-bin")));
    const KT7Test::PackageFolder own;
    QVERIFY(own.writeFile("tmp/updateBackup/backup1.tar.bz2", "not a backup"));
    QVERIFY(own.writeFile("other/tmp/notes.txt", "notes"));
    QCOMPARE(QProcess::execute("tar", {"cjf", package.filePath("own.tar.bz2"), "-C", own.path(), "tmp"}), 0);
    QCOMPARE(QProcess::execute("tar", {"cjf", package.filePath("tmp.tar.bz2"), "-C", own.filePath("other"), "tmp"}), 0);
    Update update(package.path());
    const QString result = sysroot.path("/opt/Device/tmp/updateResult.cfg");
    QVERIFY(update.journal().begin(result, {"version", "P", "2"}));
    QCOMPARE(runScript(package, update, "backup;isw.tar.bz2;/opt/Device/isw\n"), QList<bool>{true});
    const QMap<QString, QByteArray> before = instrumentTree(sysroot);

    QCOMPARE(runScript(package, update, line + "\ncopy;files/KT7Main;/opt/Device/isw/bin/\n"), (QList<bool>{false, true}));
    QCOMPARE(update.armedRollback().arguments, (QStringList{"backup", "isw.tar.bz2", "/opt/Device/isw"}));
    QVERIFY(update.ExecuteRollback());
    QCOMPARE(instrumentTree(sysroot), before);
    QVERIFY(QFileInfo::exists(package.filePath("update.cfg")));
    if (linkedOwnFolder)
        QCOMPARE(QFile::symLinkTarget(sysroot.path("/opt/Device/tmp")), sysroot.path("/opt/data/tmp"));
    QVERIFY(update.journal().finish(false));
    QVERIFY(!QFileInfo(result).isSymLink());
    QCOMPARE(sysroot.readFile("/opt/Device/tmp/updateResult.cfg"), QByteArray("version;P;2\n0\n"));
}

void TestUpdateTools::optionWords_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("accepted");
    // An instrument path the accepted line makes, checked when not empty.
    QTest::addColumn<QString>("made");
    // Words that name no other file and change no destination.
    QTest::newRow("unpack --strip-components=") << QByteArray("unpack;app.tar.bz2 --strip-components=1;/opt/Device/isw")
                                                << "--strip-components=1" << true << "/opt/Device/isw/share/data.bin";
    for (const char* word : {"-m", "--touch", "--overwrite", "--no-same-permissions", "--keep-old-files",
                             "--skip-old-files", "--no-overwrite-dir", "--warning=no-timestamp"})
        QTest::addRow("unpack %s", word) << "unpack;app.tar.bz2;/opt/Device/isw " + QByteArray(word) << word << true
                                         << "/opt/Device/isw/top/share/data.bin";
    QTest::newRow("copy --parents") << QByteArray("copy;--parents files/KT7Main;/opt/Device/isw") << "--parents"
                                    << true << "/opt/Device/isw/files/KT7Main";
    for (const char* word : {"--sparse=always", "--reflink=auto", "--strip-trailing-slashes"})
        QTest::addRow("copy %s", word) << "copy;" + QByteArray(word) + " files/KT7Main;/opt/Device/isw/bin/" << word
                                       << true << QString();
    for (const char* word : {"--one-file-system", "--ignore-failed-read", "--warning=no-file-changed",
                             "--exclude-caches"}) {
        QTest::addRow("backup %s", word) << "backup;isw.tar.bz2;" + QByteArray(word) + " /opt/Device/isw" << word
                                         << true << QString();
        QTest::addRow("pack %s", word) << "pack;files.tar.bz2;" + QByteArray(word) + " files" << word << true
                                       << QString();
    }
    // Words that name a file, change the destination or follow links.
    QTest::newRow("unpack -C") << QByteArray("unpack;app.tar.bz2;/opt/Device/isw -C /opt/Device") << "-C" << false
                               << QString();
    QTest::newRow("unpack -C in the archive field") << QByteArray("unpack;app.tar.bz2 -C /opt/Device;/opt/Device/isw")
                                                    << "-C" << false << QString();
    QTest::newRow("unpack -- before the folder") << QByteArray("unpack;app.tar.bz2 --;/opt/Device/isw") << "--"
                                                 << false << QString();
    QTest::newRow("backup -T") << QByteArray("backup;isw.tar.bz2;-T list /opt/Device/isw") << "-T" << false
                               << QString();
    QTest::newRow("pack --files-from=") << QByteArray("pack;files.tar.bz2;--files-from=list files")
                                        << "--files-from=list" << false << QString();
    QTest::newRow("backup -h") << QByteArray("backup;isw.tar.bz2;-h /opt/Device/isw") << "-h" << false << QString();
    QTest::newRow("copy -t") << QByteArray("copy;-t /opt/Device/isw/bin files/KT7Main;files/other") << "-t" << false
                             << QString();
    QTest::newRow("copy -s") << QByteArray("copy;-s files/KT7Main;/opt/Device/isw/bin/") << "-s" << false << QString();
    QTest::newRow("copy -b") << QByteArray("copy;-b files/KT7Main;/opt/Device/isw/bin/") << "-b" << false << QString();
    // tar would take the next word for the value, the guards for a name.
    QTest::newRow("backup --exclude with a separate value")
        << QByteArray("backup;isw.tar.bz2;--exclude bin /opt/Device/isw") << "--exclude" << false << QString();
    QTest::newRow("unpack --strip-components with a separate value")
        << QByteArray("unpack;app.tar.bz2;/opt/Device/isw --strip-components 1") << "--strip-components" << false
        << QString();
}

void TestUpdateTools::optionWords()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, word);
    QFETCH(bool, accepted);
    QFETCH(QString, made);
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "old program"));
    const KT7Test::PackageFolder content;
    QVERIFY(content.writeFile("top/share/data.bin", "data"));
    const KT7Test::PackageFolder package;
    QCOMPARE(QProcess::execute("tar", {"cjf", package.filePath("app.tar.bz2"), "-C", content.path(), "top"}), 0);
    QVERIFY(package.writeFile("files/KT7Main", "new program"));
    QVERIFY(package.writeFile("list", "/opt/Device/isw/bin/KT7Main\n"));
    const QMap<QString, QByteArray> before = sysroot.tree();
    Update update(package.path());

    QCOMPARE(runScript(package, update, line + '\n'), QList<bool>{accepted});
    if (accepted) {
        QVERIFY2(update.stepDetails().isEmpty(), qPrintable(update.stepDetails()));
        if (!made.isEmpty())
            QVERIFY(sysroot.exists(made));
        return;
    }
    QVERIFY2(update.stepDetails().contains(QStringLiteral("option %1 is not allowed").arg(word))
                 || update.stepDetails().contains(QStringLiteral("\"%1\"").arg(word)),
             qPrintable(update.stepDetails()));
    QCOMPARE(sysroot.tree(), before);
}

void TestUpdateTools::existingFilesAsTheToolAloneLeavesThem_data()
{
    QTest::addColumn<QString>("tool");
    // The words of the first field: after the archive for tar, all of it for cp.
    QTest::addColumn<QString>("words");
    // What follows the installed folder in the second field.
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QDateTime>("installedTime");
    // What is installed in the place of cfg (see writeInstalled).
    QTest::addColumn<QString>("installed");
    // What the tool alone leaves in cfg/kt7.ini.
    QTest::addColumn<QByteArray>("toolLeaves");
    // The update fails and writes nothing where the tool alone writes
    // through a link to a folder outside the folder it was given.
    QTest::addColumn<bool>("refused");
    const QDateTime older = kPackageTime.addYears(-10);
    const QDateTime newer = kPackageTime.addYears(10);
    const QDateTime between = kPackageTime.addMSecs(kPackageTime.msecsTo(QDateTime::currentDateTimeUtc()) / 2);
    const QDateTime fractionEarlier = kPackageTime.addMSecs(-400);
    const QDateTime fractionLater = kPackageTime.addMSecs(400);
    const QString none;
    const QString secondName("second name");
    const QString link("link to a folder");
    const QString file("file");
    const QString nothing("nothing");
    const QString packageFile("package file");
    QTest::newRow("unpack") << "tar" << "" << "" << older << none << kDefaults << false;
    QTest::newRow("unpack -k") << "tar" << "-k" << "" << older << none << kUserValues << false;
    QTest::newRow("unpack --keep-old-files") << "tar" << "--keep-old-files" << "" << older << none << kUserValues
                                             << false;
    QTest::newRow("unpack -vk") << "tar" << "-vk" << "" << older << none << kUserValues << false;
    QTest::newRow("unpack --skip-old-files") << "tar" << "--skip-old-files" << "" << older << none << kUserValues
                                             << false;
    QTest::newRow("unpack --skip-old-files after the folder")
        << "tar" << "" << " --skip-old-files" << older << none << kUserValues << false;
    QTest::newRow("unpack --no-overwrite-dir") << "tar" << "--no-overwrite-dir" << "" << older << none << kDefaults
                                               << false;
    QTest::newRow("unpack --no-same-owner") << "tar" << "--no-same-owner" << "" << older << none << kDefaults
                                            << false;
    QTest::newRow("unpack onto a file with a second name") << "tar" << "" << "" << older << secondName << kDefaults
                                                           << false;
    QTest::newRow("unpack --overwrite") << "tar" << "--overwrite" << "" << older << none << kDefaults << false;
    QTest::newRow("unpack --overwrite onto a file with a second name")
        << "tar" << "--overwrite" << "" << older << secondName << kDefaults << false;
    QTest::newRow("unpack --overwrite --no-same-owner onto a file with a second name")
        << "tar" << "--overwrite --no-same-owner" << "" << older << secondName << kDefaults << false;
    QTest::newRow("unpack into a folder without cfg") << "tar" << "" << "" << older << nothing << kDefaults << false;
    QTest::newRow("unpack onto a link in the place of cfg") << "tar" << "" << "" << older << link << kDefaults
                                                            << false;
    QTest::newRow("unpack onto a file in the place of cfg") << "tar" << "" << "" << older << file << kDefaults
                                                            << false;
    QTest::newRow("unpack --skip-old-files onto a link in the place of cfg")
        << "tar" << "--skip-old-files" << "" << older << link << kUserValues << true;
    QTest::newRow("unpack -k onto a link in the place of cfg") << "tar" << "-k" << "" << older << link << kUserValues
                                                               << true;
    QTest::newRow("unpack --skip-old-files onto a file in the place of cfg")
        << "tar" << "--skip-old-files" << "" << older << file << QByteArray() << false;
    QTest::newRow("unpack -k onto a file in the place of cfg") << "tar" << "-k" << "" << older << file
                                                               << QByteArray() << false;
    QTest::newRow("copy -r") << "cp" << "-r files/cfg" << "" << older << none << kDefaults << false;
    QTest::newRow("copy -n") << "cp" << "-n files/cfg/kt7.ini" << "/cfg/" << older << none << kUserValues << false;
    QTest::newRow("copy -rn") << "cp" << "-rn files/cfg" << "" << older << none << kUserValues << false;
    QTest::newRow("copy --no-clobber") << "cp" << "--no-clobber files/cfg/kt7.ini" << "/cfg/kt7.ini" << older << none
                                       << kUserValues << false;
    QTest::newRow("copy -u onto an older file") << "cp" << "-u files/cfg/kt7.ini" << "/cfg/kt7.ini" << older << none
                                                << kDefaults << false;
    QTest::newRow("copy -u onto a newer file") << "cp" << "-u files/cfg/kt7.ini" << "/cfg/kt7.ini" << newer << none
                                               << kUserValues << false;
    QTest::newRow("copy -u onto a file dated between the package's and now")
        << "cp" << "-u files/cfg/kt7.ini" << "/cfg/kt7.ini" << between << none << kUserValues << false;
    QTest::newRow("copy -ru onto a file dated between the package's and now")
        << "cp" << "-ru files/cfg" << "" << between << none << kUserValues << false;
    QTest::newRow("copy -u onto a file older by a fraction of a second")
        << "cp" << "-u files/cfg/kt7.ini" << "/cfg/kt7.ini" << fractionEarlier << none << kDefaults << false;
    QTest::newRow("copy -u onto a file newer by a fraction of a second")
        << "cp" << "-u files/cfg/kt7.ini" << "/cfg/kt7.ini" << fractionLater << none << kUserValues << false;
    QTest::newRow("copy -u -- onto a newer file") << "cp" << "-u -- files/cfg/kt7.ini" << "/cfg/kt7.ini" << newer
                                                  << none << kUserValues << false;
    QTest::newRow("copy --update -r onto a newer file") << "cp" << "--update -r files/cfg" << "" << newer << none
                                                        << kUserValues << false;
    QTest::newRow("copy -ru --no-preserve=timestamps onto an older file")
        << "cp" << "-ru --no-preserve=timestamps files/cfg" << "" << older << none << kDefaults << false;
    QTest::newRow("copy -p") << "cp" << "-p files/cfg/kt7.ini" << "/cfg/kt7.ini" << older << none << kDefaults
                             << false;
    QTest::newRow("copy -a") << "cp" << "-a files/cfg" << "" << older << none << kDefaults << false;
    QTest::newRow("copy -a into a folder without cfg") << "cp" << "-a files/cfg" << "" << older << nothing
                                                       << kDefaults << false;
    QTest::newRow("copy -r into a folder without cfg") << "cp" << "-r files/cfg" << "" << older << nothing
                                                       << kDefaults << false;
    QTest::newRow("copy -r --preserve=timestamps") << "cp" << "-r --preserve=timestamps files/cfg" << "" << older
                                                   << none << kDefaults << false;
    QTest::newRow("copy --preserve=mode") << "cp" << "--preserve=mode files/cfg/kt7.ini" << "/cfg/" << older << none
                                          << kDefaults << false;
    QTest::newRow("copy -rp --no-preserve=mode") << "cp" << "-rp --no-preserve=mode files/cfg" << "" << older
                                                 << none << kDefaults << false;
    QTest::newRow("copy -r --preserve=ownership") << "cp" << "-r --preserve=ownership files/cfg" << "" << older
                                                  << none << kDefaults << false;
    QTest::newRow("copy onto a file with a second name") << "cp" << "files/cfg/kt7.ini" << "/cfg/" << older
                                                         << secondName << kDefaults << false;
    QTest::newRow("copy -p onto a file with a second name") << "cp" << "-p files/cfg/kt7.ini" << "/cfg/" << older
                                                            << secondName << kDefaults << false;
    QTest::newRow("copy --remove-destination onto a file with a second name")
        << "cp" << "--remove-destination files/cfg/kt7.ini" << "/cfg/" << older << secondName << kDefaults << false;
    QTest::newRow("copy -r onto a link in the place of cfg") << "cp" << "-r files/cfg" << "" << older << link
                                                             << kUserValues << false;
    QTest::newRow("copy -a onto a link in the place of cfg") << "cp" << "-a files/cfg" << "" << older << link
                                                             << kUserValues << false;
    QTest::newRow("copy -rn onto a link in the place of cfg") << "cp" << "-rn files/cfg" << "" << older << link
                                                              << kUserValues << false;
    QTest::newRow("copy -r onto a file in the place of cfg") << "cp" << "-r files/cfg" << "" << older << file
                                                             << QByteArray() << false;
    // cp compares the files it reads with the ones it writes, by absolute or relative names.
    QTest::newRow("copy of a package file that is the installed file's second name")
        << "cp" << "files/cfg/kt7.ini" << "/cfg/" << older << packageFile << kUserValues << false;
    QTest::newRow("copy -r of a package folder holding the installed file's second name")
        << "cp" << "-r files/cfg" << "" << older << packageFile << kUserValues << false;
    QTest::newRow("copy of a package file by its absolute name that is the installed file's second name")
        << "cp" << "@package/files/cfg/kt7.ini" << "/cfg/" << older << packageFile << kUserValues << false;
    QTest::newRow("copy -r of a package file that is the installed file's second name")
        << "cp" << "-r @package/files/cfg" << "" << older << packageFile << kUserValues << false;
    QTest::newRow("copy -n of a package file that is the installed file's second name")
        << "cp" << "-n @package/files/cfg/kt7.ini" << "/cfg/" << older << packageFile << kUserValues << false;
}

// The update's step and the tool alone run with the same words on the same
// installed files: both leave the same files with the same content, modes,
// owners and times, and both succeed or both fail.
void TestUpdateTools::existingFilesAsTheToolAloneLeavesThem()
{
    QFETCH(QString, tool);
    QFETCH(QString, words);
    QFETCH(QString, destination);
    QFETCH(QDateTime, installedTime);
    QFETCH(QString, installed);
    QFETCH(QByteArray, toolLeaves);
    QFETCH(bool, refused);
    const KT7Test::TestSysroot sysroot;
    const QString device = sysroot.path("/opt/Device");
    const KT7Test::PackageFolder alone;
    QVERIFY(sysroot.mkpath("/tmp"));
    const KT7Test::PackageFolder package(sysroot.path("/tmp"));
    const KT7Test::PackageFolder toolPackage;
    QVERIFY(writeInstalled(device, installed, installedTime));
    QVERIFY(writeInstalled(alone.path(), installed, installedTime));
    const bool linkedPackageFile = installed == QLatin1String("package file");
    const bool archived = tool == QLatin1String("tar");
    QVERIFY(writePackage(package.path(), archived, linkedPackageFile ? device + "/isw/cfg/kt7.ini" : QString()));
    QVERIFY(writePackage(toolPackage.path(), archived,
                         linkedPackageFile ? alone.filePath("isw/cfg/kt7.ini") : QString()));

    // "@package" is the package folder, by an absolute name.
    const QString toolWords = QString(words).replace("@package", toolPackage.path());
    words.replace("@package", "/tmp/" + QFileInfo(package.path()).fileName());
    const QStringList fieldWords = toolWords.split(' ', Qt::SkipEmptyParts);
    QStringList arguments;
    QByteArray line;
    if (tool == QLatin1String("tar")) {
        arguments << "xpjf" << "app.tar.bz2" << fieldWords << "-C";
        line = "unpack;app.tar.bz2 " + words.toUtf8() + ";";
    } else {
        arguments << "-f" << fieldWords;
        line = "copy;" + words.toUtf8() + ";";
    }
    arguments << (alone.filePath("isw") + destination).split(' ', Qt::SkipEmptyParts);
    line += "/opt/Device/isw" + destination.toUtf8() + "\n";
    // The folder the step names held its staging folder for a while: its own
    // time is the move's, which the tool alone may have left as it was.
    QString named = destination.section(' ', 0, 0);
    if (!named.endsWith('/'))
        named = named.section('/', 0, -2);
    const QString untimed = QDir::cleanPath(named).mid(1);
    QProcess process;
    process.setWorkingDirectory(toolPackage.path());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(tool, arguments);
    QVERIFY(process.waitForFinished(-1));
    const bool toolSucceeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    QCOMPARE(KT7Test::readTextFile(alone.filePath("isw/cfg/kt7.ini")), toolLeaves);
    const QStringList cardBefore = entriesOf(device + "/card");
    Update update(package.path());

    QCOMPARE(runScript(package, update, line), QList<bool>{toolSucceeded && !refused});
    QCOMPARE(entriesOf(device + "/isw", untimed), entriesOf(alone.filePath("isw"), untimed));
    QCOMPARE(entriesOf(device + "/card"), refused ? cardBefore : entriesOf(alone.filePath("card")));
}

void TestUpdateTools::copyKeepsWhatCpKept_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("link to the program: its target replaced") << "link" << true;
    QTest::newRow("another owner and mode") << "owner" << true;
    QTest::newRow("a second hard link") << "hardlink" << true;
    QTest::newRow("a link to nothing") << "dangling" << false;
}

void TestUpdateTools::copyKeepsWhatCpKept()
{
    QFETCH(QString, kind);
    QFETCH(bool, succeeds);
    const KT7Test::TestSysroot sysroot;
    const QString target = sysroot.path("/opt/Device/isw/bin/KT7Main-1");
    const QString destination = sysroot.path("/opt/Device/isw/bin/KT7Main");
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main-1", "old program"));
    QVERIFY(QFile::setPermissions(target, kMode755));
    if (kind == QLatin1String("owner")) {
        QVERIFY(QFile::rename(target, destination));
        QCOMPARE(::chown(QFile::encodeName(destination).constData(), 4321, 765), 0);
        QVERIFY(QFile::setPermissions(destination, kMode640));
    } else if (kind == QLatin1String("hardlink")) {
        QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(destination).constData()), 0);
    } else {
        QVERIFY(QFile::link(kind == QLatin1String("link") ? "KT7Main-1" : "KT7Main-0", destination));
    }
    const struct stat old = statusOf(destination);
    const QMap<QString, QByteArray> before = sysroot.tree();
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeFile("files/KT7Main", "new program"));
    QVERIFY(QFile::setPermissions(package.filePath("files/KT7Main"), kMode640));
    Update update(package.path());

    QCOMPARE(runScript(package, update, "copy;files/KT7Main;/opt/Device/isw/bin/\n"), QList<bool>{succeeds});
    if (!succeeds) {
        QCOMPARE(sysroot.tree(), before);
        return;
    }
    const struct stat now = statusOf(destination);
    QCOMPARE(now.st_mode, old.st_mode);
    QCOMPARE(now.st_uid, old.st_uid);
    QCOMPARE(now.st_gid, old.st_gid);
    QCOMPARE(sysroot.readFile("/opt/Device/isw/bin/KT7Main"), QByteArray("new program"));
    if (kind != QLatin1String("owner")) {
        QCOMPARE(sysroot.readFile("/opt/Device/isw/bin/KT7Main-1"), QByteArray("new program"));
        QCOMPARE(modeOf(target), kMode755);
    }
    QCOMPARE(QDir(sysroot.path("/opt/Device/isw/bin")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
             kind == QLatin1String("owner") ? 1 : 2);
}

void TestUpdateTools::unpackReplacesLinkInTheWayOfAFolder()
{
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "old program"));
    QVERIFY(sysroot.writeFile("/opt/outside/keep.txt", "outside"));
    QVERIFY(QFile::link(sysroot.path("/opt/outside"), sysroot.path("/opt/Device/isw/share")));
    const QMap<QString, QByteArray> before = sysroot.tree();
    const KT7Test::PackageFolder content;
    QVERIFY(content.writeFile("share/data.bin", "new data"));
    const KT7Test::PackageFolder package;
    QCOMPARE(QProcess::execute("tar", {"cjf", package.filePath("app.tar.bz2"), "-C", content.path(), "share"}), 0);
    Update update(package.path());

    QCOMPARE(runScript(package, update,
                       "backup;isw.tar.bz2;/opt/Device/isw\nunpack;app.tar.bz2;/opt/Device/isw\nexecshell;exit 3\n"),
             (QList<bool>{true, true, false}));
    // Nothing reaches the folder the link named; the link made way for the folder.
    QCOMPARE(KT7Test::folderTree(sysroot.path("/opt/outside")), (QMap<QString, QByteArray>{{"keep.txt", "outside"}}));
    QVERIFY(!QFileInfo(sysroot.path("/opt/Device/isw/share")).isSymLink());
    QCOMPARE(sysroot.readFile("/opt/Device/isw/share/data.bin"), QByteArray("new data"));

    QVERIFY(update.ExecuteRollback());
    QCOMPARE(sysroot.tree(), before);
    QVERIFY(QFileInfo(sysroot.path("/opt/Device/isw/share")).isSymLink());
}

void TestUpdateTools::rollbackReachesThroughLinks_data()
{
    QTest::addColumn<QByteArray>("line");
    // What leads out of the backed-up isw: "folder link" isw/cfg to the
    // card's cfg, "file link" isw/cfg/kt7.ini to the card's file, "link to
    // nothing" isw/cfg/kt7.ini to the card's cfg/added.ini, not there.
    QTest::addColumn<QString>("layout");
    // The step writes onto the card through the link; otherwise the card is
    // as the step left it, as no backup held it.
    QTest::addColumn<bool>("throughLink");
    // The run ends before its rollback; the next start recovers it.
    QTest::addColumn<bool>("cutShort");
    const QString folderLink("folder link");
    const QString fileLink("file link");
    // A folder link, the card's cfg/sub holding a.ini, b.ini and a link, and
    // the user's own folder other/ beside the card.
    const QString subFolder("folder link, sub-folder");
    const QString subFolderHoldingAFolder("folder link, sub-folder holding a folder");
    const QString linksToNothing("folder link, climbing links to nothing");
    const struct {
        const char* name;
        const char* line;
        QString layout;
        bool throughLink;
    } cases[] = {
        {"copy into a folder link onto a file there", "copy;files/cfg/kt7.ini;/opt/Device/isw/cfg/", folderLink, true},
        {"copy into a folder link as a new file", "copy;files/cfg/new.ini;/opt/Device/isw/cfg/", folderLink, true},
        {"copy -p into a folder link by the file's name", "copy;-p files/cfg/kt7.ini;/opt/Device/isw/cfg/kt7.ini",
         folderLink, true},
        {"copy -r of a new folder into a folder link", "copy;-r files/cfg;/opt/Device/isw/cfg/", folderLink, true},
        {"copy into a folder link named through ..", "copy;files/cfg/kt7.ini;/opt/Device/isw/bin/../cfg/", folderLink,
         true},
        {"copy onto a link to a file", "copy;files/cfg/kt7.ini;/opt/Device/isw/cfg/", fileLink, true},
        {"copy -r onto a link to a file", "copy;-r files/cfg;/opt/Device/isw", fileLink, true},
        {"unpack into a folder link", "unpack;conf.tar.bz2;/opt/Device/isw/cfg", folderLink, true},
        {"unpack --overwrite into a folder link", "unpack;conf.tar.bz2 --overwrite;/opt/Device/isw/cfg", folderLink,
         true},
        {"unpack of a new folder into a folder link", "unpack;app.tar.bz2;/opt/Device/isw/cfg", folderLink, true},
        // The link itself is replaced, inside the backup.
        {"copy --remove-destination onto a link to a file",
         "copy;--remove-destination files/cfg/kt7.ini;/opt/Device/isw/cfg/", fileLink, false},
        {"copy into the card's folder by its own name", "copy;files/cfg/kt7.ini;/opt/Device/card/cfg/", folderLink,
         false},
        // The other steps that write where a link leads them.
        {"updatekey through a folder link", "updatekey;/opt/Device/isw/cfg/kt7.ini;Group key 1", folderLink, true},
        {"updatekey onto a link to a file", "updatekey;/opt/Device/isw/cfg/kt7.ini;Group key 1", fileLink, true},
        {"removekey onto a link to a file", "removekey;/opt/Device/isw/cfg/kt7.ini;Group key", fileLink, true},
        {"updatekey of a new file through a folder link", "updatekey;/opt/Device/isw/cfg/added.ini;Group key 1",
         folderLink, true},
        {"rm through a folder link", "rm;/opt/Device/isw/cfg/kt7.ini", folderLink, true},
        {"rm of the folder a link names", "rm;/opt/Device/isw/cfg/", folderLink, true},
        {"mode onto a link to a file", "mode;600;/opt/Device/isw/cfg/kt7.ini", fileLink, true},
        {"mode -R of a folder link", "mode;-R 600;/opt/Device/isw/cfg", folderLink, true},
        {"mkdir through a folder link", "mkdir;/opt/Device/isw/cfg/new/sub", folderLink, true},
        {"ln through a folder link", "ln;/opt/Device/isw/bin/KT7Main;/opt/Device/isw/cfg/program", folderLink, true},
        {"dos2unix through a folder link", "dos2unix;/opt/Device/isw/cfg/kt7.ini", folderLink, true},
        {"pack into a folder link", "pack;/opt/Device/isw/cfg/files.tar.bz2;files", folderLink, true},
        // Where the place written is not the path's last name as it stands.
        {"mkdir with .. after a folder link", "mkdir;../../opt/Device/isw/cfg/new/../new2", folderLink, true},
        {"updatekey onto a link to nothing", "updatekey;/opt/Device/isw/cfg/kt7.ini;Group key 1",
         QStringLiteral("link to nothing"), true},
        // The card's cfg/sub holds a link and a file shorter than the package's.
        {"rm -rf of a card folder holding a link", "rm;-rf /opt/Device/isw/cfg/sub", subFolder, true},
        {"copy onto a card file shorter than the package's", "copy;files/cfg/kt7.ini;/opt/Device/isw/cfg/sub/a.ini",
         subFolder, true},
        // A later step lays a link to the user's folder holding c.ini, or a
        // file, where the kept card folder was.
        {"a link laid where a kept card folder was",
         "copy;files/cfg/new.ini;/opt/Device/isw/cfg/sub/c.ini\nrm;-rf /opt/Device/isw/cfg/sub\n"
         "ln;../../other;/opt/Device/isw/cfg/sub",
         subFolder, true},
        {"a file laid where a kept card folder was",
         "copy;files/cfg/new.ini;/opt/Device/isw/cfg/sub/c.ini\nrm;-rf /opt/Device/isw/cfg/sub\n"
         "copy;files/cfg/kt7.ini;/opt/Device/isw/cfg/sub",
         subFolder, true},
        // The card's cfg/sub also holds an empty folder, made again inside
        // sub once the link laid in sub's place is gone.
        {"a link laid where a kept card folder holding a folder was",
         "rm;-rf /opt/Device/isw/cfg/sub\nln;../../other;/opt/Device/isw/cfg/sub", subFolderHoldingAFolder, true},
        // Links to nothing in the card's cfg whose targets climb: from the
        // folder the link lies in, not from isw, and up from what a link in
        // the target names, into other/.
        {"pack onto a link to nothing climbing out of its folder", "pack;/opt/Device/isw/cfg/gone.tar.bz2;files",
         linksToNothing, true},
        {"pack onto a link to nothing climbing out of a link it names",
         "pack;/opt/Device/isw/cfg/through.tar.bz2;files", linksToNothing, true},
        {"updatekey onto a link to nothing climbing out of a link it names",
         "updatekey;/opt/Device/isw/cfg/through.ini;General key 1", linksToNothing, true},
        // No file to remove a key from: nothing is written, neither place.
        {"removekey onto a link to nothing climbing out of a link it names",
         "removekey;/opt/Device/isw/cfg/through.ini;General key", linksToNothing, false},
    };
    for (const auto& one : cases) {
        QTest::addRow("%s, rolled back", one.name) << QByteArray(one.line) << one.layout << one.throughLink << false;
        QTest::addRow("%s, cut short", one.name) << QByteArray(one.line) << one.layout << one.throughLink << true;
    }
}

// A step writes through a link in the path it names onto the card, outside
// the backed-up folder, and a later step fails: the rollback, or the recovery at
// the next start after a cut, leaves the card's files as before, with their
// modes, owners and times, and removes what the step made there.
void TestUpdateTools::rollbackReachesThroughLinks()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, layout);
    QFETCH(bool, throughLink);
    QFETCH(bool, cutShort);
    const KT7Test::TestSysroot sysroot;
    const QString device = sysroot.path("/opt/Device");
    QVERIFY(writeCardSettings(sysroot, QByteArray()));
    if (layout.startsWith(QLatin1String("folder link"))) {
        QVERIFY(QFile::link("../card/cfg", device + "/isw/cfg"));
    } else {
        QVERIFY(sysroot.mkpath("/opt/Device/isw/cfg"));
        QVERIFY(QFile::link(layout == QLatin1String("file link") ? "../../card/cfg/kt7.ini" : "../../card/cfg/added.ini",
                            device + "/isw/cfg/kt7.ini"));
    }
    if (layout.startsWith(QLatin1String("folder link, sub-folder")))
        QVERIFY(writeCardSubFolder(device, kPackageTime.addYears(-10)));
    if (layout == QLatin1String("folder link, sub-folder holding a folder")) {
        QVERIFY(sysroot.mkpath("/opt/Device/card/cfg/sub/inner"));
        QVERIFY(setStatus(device + "/card/cfg/sub/inner", kMode755, kPackageTime.addYears(-10)));
        QVERIFY(setModified(device + "/card/cfg/sub", kPackageTime.addYears(-10)));
    }
    if (layout == QLatin1String("folder link, climbing links to nothing")) {
        QVERIFY(sysroot.mkpath("/opt/Device/other/deep"));
        QVERIFY(QFile::link("../absent.tar.bz2", device + "/card/cfg/gone.tar.bz2"));
        QVERIFY(QFile::link("../../other/deep", device + "/card/cfg/deep"));
        QVERIFY(QFile::link("deep/../absent.tar.bz2", device + "/card/cfg/through.tar.bz2"));
        QVERIFY(QFile::link("deep/../absent.ini", device + "/card/cfg/through.ini"));
    }
    QVERIFY(sysroot.mkpath("/tmp"));
    const KT7Test::PackageFolder package(sysroot.path("/tmp"));
    QVERIFY(writePackage(package.path(), true, QString()));
    QCOMPARE(QProcess::execute("tar", {"cjf", package.filePath("conf.tar.bz2"), "-C", package.filePath("files/cfg"),
                                       "kt7.ini", "new.ini"}),
             0);
    const QStringList cardBefore = entriesOf(device + "/card");
    const QStringList iswBefore = entriesOf(device + "/isw");
    const QStringList otherBefore = entriesOf(device + "/other");
    QList<bool> stepsOk = QVector<bool>(line.count('\n') + 3, true).toList();
    stepsOk.last() = false;
    const QString result = sysroot.path("/opt/Device/tmp/updateResult.cfg");
    auto update = std::make_unique<Update>(package.path());
    QVERIFY(update->journal().begin(result, {"version", "P", "2"}));
    QCOMPARE(runScript(package, *update, "backup;isw.tar.bz2;/opt/Device/isw\n" + line + "\nexecshell;exit 3\n"),
             stepsOk);
    const QStringList cardAfterStep = entriesOf(device + "/card");
    if (throughLink)
        QVERIFY(cardAfterStep != cardBefore);
    QCOMPARE(endFailedRun(std::move(update), cutShort, sysroot), QString());
    if (throughLink)
        QCOMPARE(KT7Test::readTextFile(device + "/card/cfg/kt7.ini"), kUserSettings);
    QCOMPARE(entriesOf(device + "/card"), throughLink ? cardBefore : cardAfterStep);
    QCOMPARE(entriesOf(device + "/isw"), iswBefore);
    QCOMPARE(entriesOf(device + "/other"), otherBefore);
    QVERIFY(!sysroot.exists("/opt/Device/tmp/updateBackup"));
}

void TestUpdateTools::stepThatCannotKeepWritesNothing_data()
{
    QTest::addColumn<QByteArray>("line");
    // What keeps the copy from being made.
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("a file in the place of the folder for the copies")
        << QByteArray("copy;files/cfg/kt7.ini;/opt/Device/isw/cfg/") << QString("file");
    // The copies of a card folder larger than the room left: the one cut
    // short goes at once, and the failure is reported.
    QTest::newRow("copies larger than the room left")
        << QByteArray("rm;-rf /opt/Device/isw/cfg/big") << QString("room");
}

// What a step would change through a link cannot be kept: the step fails
// before it writes a file, leaves no copy cut short, and the rollback and the
// failed result follow.
void TestUpdateTools::stepThatCannotKeepWritesNothing()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, obstacle);
    const KT7Test::TestSysroot sysroot;
    const QString device = sysroot.path("/opt/Device");
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "old program"));
    QVERIFY(writeInstalledConfiguration(device + "/card", kPackageTime.addYears(-10)));
    // Files far larger than the room the writes below leave.
    const qint64 room = 16 * 1024;
    for (int i = 0; i < 3; ++i)
        QVERIFY(sysroot.writeFile(QStringLiteral("/opt/Device/card/cfg/big/%1.bin").arg(i), QByteArray(4 * room, 'b')));
    QVERIFY(QFile::link("../card/cfg", device + "/isw/cfg"));
    QVERIFY(sysroot.mkpath("/tmp"));
    const KT7Test::PackageFolder package(sysroot.path("/tmp"));
    QVERIFY(writePackage(package.path(), false, QString()));
    const QStringList cardBefore = entriesOf(device + "/card");
    const QMap<QString, QByteArray> cardFiles = KT7Test::folderTree(device + "/card");
    const QString result = sysroot.path("/opt/Device/tmp/updateResult.cfg");
    const QString keptCopies = sysroot.path("/opt/Device/tmp/updateBackup/backup1.tar.bz2.kept");
    Update update(package.path());
    QVERIFY(update.journal().begin(result, {"version", "P", "2"}));
    if (obstacle == QLatin1String("file"))
        QVERIFY(KT7Test::writeTextFile(keptCopies, "in the way"));
    {
        std::unique_ptr<KT7Test::RefusedWrites> full;
        if (obstacle == QLatin1String("room")) {
            full.reset(new KT7Test::RefusedWrites(room));
            QVERIFY(full->isValid());
        }
        QCOMPARE(runScript(package, update, "backup;isw.tar.bz2;/opt/Device/isw\n" + line + "\n"),
                 (QList<bool>{true, false}));
        QVERIFY2(update.stepDetails().contains("cannot be kept"), qPrintable(update.stepDetails()));
        QCOMPARE(KT7Test::folderTree(device + "/card"), cardFiles);
        if (obstacle == QLatin1String("room"))
            QCOMPARE(KT7Test::folderTree(keptCopies), (QMap<QString, QByteArray>()));
        // The folder's time, changed by the staging folder, comes back too.
        QVERIFY(update.ExecuteRollback());
        QVERIFY(update.journal().finish(false));
    }
    QCOMPARE(entriesOf(device + "/card"), cardBefore);
    QCOMPARE(KT7Test::readTextFile(result), QByteArray("version;P;2\n0\n"));
}

void TestUpdateTools::recoveryFollowsWhatTheRunKept_data()
{
    // What the link isw/etc names: a folder of the device folder, the
    // folder of the update's own files, or the root.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("line");
    const struct {
        const char* name;
        const char* target;
        const char* line;
    } cases[] = {
        {"mode -R through a link to a folder of the device folder", "../etc", "mode;-R 750;/opt/Device/isw/etc"},
        {"mode through a link to a folder of the device folder", "../etc", "mode;640;/opt/Device/isw/etc"},
        {"rm -rf through a link to a folder of the device folder", "../etc", "rm;-rf /opt/Device/isw/etc/"},
        {"rm through a link to the own files' folder", "../tmp", "rm;/opt/Device/isw/etc/old.log"},
        {"mode through a link to the own files' folder", "../tmp", "mode;640;/opt/Device/isw/etc/old.log"},
        {"mode -R through a link to the own files' folder", "../tmp", "mode;-R 750;/opt/Device/isw/etc"},
        {"rm through a link to the root", "../../..", "rm;/opt/Device/isw/etc/junk"},
        {"mkdir through a link to the root", "../../..", "mkdir;/opt/Device/isw/etc/made"},
    };
    for (const auto& one : cases)
        QTest::newRow(one.name) << QString(one.target) << QByteArray(one.line);
}

// A step through a link keeps a folder that holds the update's own files (or
// the root) and the run is cut short: the next start restores what the
// step changed and reports the failure, and the next update runs.
void TestUpdateTools::recoveryFollowsWhatTheRunKept()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, line);
    checkCutShortRunRecovered(target, line, QString());
}

void TestUpdateTools::checkCutShortRunRecovered(const QString& target, const QByteArray& line, const QString& link)
{
    const KT7Test::TestSysroot sysroot;
    const QDateTime installedTime = kPackageTime.addYears(-10);
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "old program"));
    QVERIFY(sysroot.writeFile("/opt/Device/etc/kt7.conf", "settings"));
    QVERIFY(sysroot.writeFile("/opt/Device/tmp/old.log", "log"));
    QVERIFY(sysroot.writeFile("/junk", "junk"));
    QVERIFY(QFile::link(target, sysroot.path("/opt/Device/isw/etc")));
    if (!link.isEmpty()) {
        QVERIFY(sysroot.mkpath("/opt/Device/etc/sub"));
        QVERIFY(QFile::link(sysroot.path(link), sysroot.path("/opt/Device/etc/sub/dev")));
        QVERIFY(setModified(sysroot.path("/opt/Device/etc/sub"), installedTime));
    }
    QVERIFY(sysroot.mkpath("/tmp"));
    const KT7Test::PackageFolder package(sysroot.path("/tmp"));
    QVERIFY(package.writeScript("backup;isw.tar.bz2;/opt/Device/isw\n" + line + "\nexecshell;exit 3\n"));
    for (const char* path : {"/opt/Device/etc/kt7.conf", "/opt/Device/etc", "/opt/Device/tmp/old.log", "/junk",
                             "/opt/Device", "/"})
        QVERIFY(setModified(sysroot.path(path), installedTime));
    // The instrument but the package and the update's own files, which the
    // run writes; the time of their folder with them.
    const auto instrument = [&sysroot]() {
        QStringList lines;
        for (const QString& entry : entriesOf(sysroot.root(), "opt/Device/tmp")) {
            if (!entry.startsWith("tmp") && !entry.startsWith("opt/Device/tmp/update"))
                lines << entry;
        }
        return lines;
    };
    const QStringList before = instrument();
    const QString result = sysroot.path("/opt/Device/tmp/updateResult.cfg");
    auto update = std::make_unique<Update>(package.path());
    QVERIFY(update->journal().begin(result, {"version", "P", "2"}));
    QVERIFY(update->Load());
    QCOMPARE(KT7Test::runAllSteps(*update), (QList<bool>{true, true, false}));
    QVERIFY(instrument() != before);

    QCOMPARE(endFailedRun(std::move(update), true, sysroot), QString());
    QCOMPARE(instrument(), before);
    QVERIFY(nextUpdateRuns(package, result));
}

void TestUpdateTools::statusStepKeepsNoContent_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("steps");
    // The run ends before its rollback; the next start recovers it.
    QTest::addColumn<bool>("cutShort");
    const struct {
        const char* name;
        const char* lines;
        int steps;
    } cases[] = {
        {"mode -R of a folder link", "mode;-R 600;/opt/Device/isw/cfg", 1},
        {"mode of a file through a folder link", "mode;600;/opt/Device/isw/cfg/big.bin", 1},
        // A step that writes the file later keeps its content too.
        {"mode, then the file written", "mode;600;/opt/Device/isw/cfg/kt7.ini\nupdatekey;/opt/Device/isw/cfg/kt7.ini;Group key 1", 2},
    };
    for (const auto& one : cases) {
        QTest::addRow("%s, rolled back", one.name) << QByteArray(one.lines) << one.steps << false;
        QTest::addRow("%s, cut short", one.name) << QByteArray(one.lines) << one.steps << true;
    }
}

// chmod changes no content: a mode step through a link keeps the status of
// what it changes, not its content, so it runs where the data partition has
// less room than the card folder holds; the rollback, or the recovery after
// a cut, puts the modes back.
void TestUpdateTools::statusStepKeepsNoContent()
{
    QFETCH(QByteArray, lines);
    QFETCH(int, steps);
    QFETCH(bool, cutShort);
    const KT7Test::TestSysroot sysroot;
    const QString device = sysroot.path("/opt/Device");
    QVERIFY(writeCardSettings(sysroot, QByteArray(256 * 1024, 'b')));
    QVERIFY(QFile::link("../card/cfg", device + "/isw/cfg"));
    QVERIFY(sysroot.mkpath("/tmp"));
    const KT7Test::PackageFolder package(sysroot.path("/tmp"));
    const QStringList cardBefore = entriesOf(device + "/card");
    QList<bool> outcomes;
    for (int i = 0; i < steps; ++i)
        outcomes << true;
    auto update = std::make_unique<Update>(package.path());
    QVERIFY(update->journal().begin(sysroot.path("/opt/Device/tmp/updateResult.cfg"), {"version", "P", "2"}));
    {
        // Less room than the card's big file needs.
        const FileSizeLimit room(64 * 1024);
        QVERIFY(room.isSet());
        QCOMPARE(runScript(package, *update, "backup;isw.tar.bz2;/opt/Device/isw\n" + lines + "\nexecshell;exit 3\n"),
                 QList<bool>{true} + outcomes + QList<bool>{false});
    }
    QVERIFY(entriesOf(device + "/card") != cardBefore);
    QCOMPARE(endFailedRun(std::move(update), cutShort, sysroot), QString());
    QCOMPARE(entriesOf(device + "/card"), cardBefore);
}

void TestUpdateTools::failureIsReportedWhateverRoomIsLeft_data()
{
    // Run with room to spare after the backup.
    QTest::addColumn<QByteArray>("before");
    // The steps, with only room left on the data partition; the last fails.
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("room");
    // The run ends before its rollback; the next start recovers it.
    QTest::addColumn<bool>("cutShort");
    const int page = 4096;
    const struct {
        const char* name;
        const char* before;
        const char* lines;
        int room;
    } cases[] = {
        // The card's cfg/big holds six pages, cfg/big.bin four.
        {"a card folder removed through the link, its next file not keepable", "", "rm;-rf /opt/Device/isw/cfg/big",
         3 * page},
        {"one copy filling the room, the record cannot name it", "", "rm;/opt/Device/isw/cfg/big.bin", 4 * page},
        {"rm -rf of a card folder, then a copy whose keep takes the last page", "rm;-rf /opt/Device/isw/cfg/big",
         "copy;files/cfg/kt7.ini;/opt/Device/isw/cfg/", page},
        {"mode, then rm of a file that fills the room", "mode;600;/opt/Device/isw/cfg/big.bin",
         "rm;/opt/Device/isw/cfg/big.bin", 4 * page},
        // The copies of cfg/big stay until the outcome is written: only the
        // room the run has held since its start is left for it.
        {"rm -rf of a card folder, then a shell line that takes the last pages", "rm;-rf /opt/Device/isw/cfg/big",
         "execshell;printf %8192s x > /opt/Device/tmp/filled\nexecshell;exit 3", 2 * page},
    };
    for (const auto& one : cases) {
        for (const bool cutShort : {false, true})
            QTest::addRow("%s, %s", one.name, cutShort ? "cut short" : "rolled back")
                << QByteArray(one.before) << QByteArray(one.lines) << one.room << cutShort;
    }
}

// What a step keeps through a link, or what a shell line writes, leaves the
// data partition without a free block: the last step fails, and the
// rollback, or the recovery at the next start, still reports the failure and
// leaves nothing of the run there.
void TestUpdateTools::failureIsReportedWhateverRoomIsLeft()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, lines);
    QFETCH(int, room);
    QFETCH(bool, cutShort);
    const KT7Test::TestSysroot sysroot;
    const QString device = sysroot.path("/opt/Device");
    QVERIFY(sysroot.mkpath("/tmp"));
    const KT7Test::PackageFolder package(sysroot.path("/tmp"));
    QVERIFY(writeRoomCard(sysroot, package, QByteArray()));
    const QStringList cardBefore = entriesOf(device + "/card");
    auto update = beginRoomRun(sysroot, package, before);
    QVERIFY(update);
    {
        const KT7Test::FullPartition full(device + "/tmp", room);
        QList<bool> outcomes = QVector<bool>(lines.count('\n') + 1, true).toList();
        outcomes.last() = false;
        QCOMPARE(runScript(package, *update, lines + "\n"), outcomes);
        QCOMPARE(endFailedRun(std::move(update), cutShort, sysroot), QString());
    }
    QCOMPARE(entriesOf(device + "/card"), cardBefore);
    // Besides what the shell line wrote.
    QStringList left = sysroot.treeBesideIdleLock().keys().filter("opt/Device/tmp/");
    left.removeOne(QStringLiteral("opt/Device/tmp/filled"));
    QCOMPARE(left, QStringList{"opt/Device/tmp/updateResult.cfg"});
}

void TestUpdateTools::cutInTheRollbackLeavesTheCardWhole_data()
{
    // Run with room to spare after the backup.
    QTest::addColumn<QByteArray>("before");
    // The steps, the last fails; with room, only that room is left for them
    // on the data partition.
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("room");
    // The card file, below the device folder, and the write into it that the power is cut before.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("write");
    // The record names the file's copy: the rollback rewrites the file.
    QTest::addColumn<bool>("named");
    const int page = 4096;
    // cfg/large/one.bin: written back in two writes of 1 MiB at most.
    const int large = (1 << 20) + page;
    const struct {
        const char* name;
        const char* before;
        const char* lines;
        int room;
        const char* file;
        int writes;
        bool named;
    } cases[] = {
        {"rm -rf of a card folder whose one file's copy fills the room", "", "rm;-rf /opt/Device/isw/cfg/large", large,
         "card/cfg/large/one.bin", 2, false},
        {"rm -rf of a card folder, then a copy whose keep of kt7.ini takes the last page", "rm;-rf /opt/Device/isw/cfg/big",
         "copy;files/cfg/kt7.ini;/opt/Device/isw/cfg/", page, "card/cfg/kt7.ini", 1, false},
        {"mode, then rm of a file whose keep fills the room", "mode;600;/opt/Device/isw/cfg/large/one.bin",
         "rm;/opt/Device/isw/cfg/large/one.bin", large, "card/cfg/large/one.bin", 2, false},
        // The record names it: the start writes it again.
        {"rm -rf of a card folder with room to keep it", "", "rm;-rf /opt/Device/isw/cfg/large\nexecshell;exit 3", 0,
         "card/cfg/large/one.bin", 2, true},
    };
    for (const auto& one : cases) {
        for (int write = 1; write <= one.writes; ++write)
            QTest::addRow("%s, cut at write %d", one.name, write) << QByteArray(one.before) << QByteArray(one.lines)
                                                                  << one.room << QString(one.file) << write << one.named;
    }
}

// The power fails while the rollback writes a card file back: the next
// start leaves every card file as it was before the run, also where a step
// failed before it ran because the record could not name what it keeps.
void TestUpdateTools::cutInTheRollbackLeavesTheCardWhole()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, lines);
    QFETCH(int, room);
    QFETCH(QString, file);
    QFETCH(int, write);
    QFETCH(bool, named);
    const KT7Test::TestSysroot sysroot;
    const QString device = sysroot.path("/opt/Device");
    QVERIFY(sysroot.mkpath("/tmp"));
    const KT7Test::PackageFolder package(sysroot.path("/tmp"));
    // Each page tells where it stands.
    QByteArray large((1 << 20) + 4096, 'l');
    for (int i = 0; i < large.size(); i += 4096)
        large[i] = char('a' + i / 4096 % 26);
    QVERIFY(writeRoomCard(sysroot, package, large));
    const QStringList cardBefore = entriesOf(device + "/card");
    auto update = beginRoomRun(sysroot, package, before);
    QVERIFY(update);
    QList<bool> outcomes = QVector<bool>(lines.count('\n') + 1, true).toList();
    outcomes.last() = false;
    {
        std::unique_ptr<KT7Test::FullPartition> full;
        if (room > 0)
            full.reset(new KT7Test::FullPartition(device + "/tmp", room));
        QCOMPARE(runScript(package, *update, lines + "\n"), outcomes);
        // The updater's rollback and its end, as a process the power leaves.
        Update* updater = update.get();
        const PowerCut::Outcome cut = PowerCut::run(PowerCut::At::Write, device + '/' + file, write, [updater]() {
            updater->ExecuteRollback();
            updater->journal().finish(false);
        });
        QVERIFY(cut != PowerCut::Outcome::Failed);
        if (named)
            QCOMPARE(cut, PowerCut::Outcome::Cut);
        update.reset();
        // The next start.
        QString why;
        QCOMPARE(Kt7Util::UpdateJournal::recover(&why), cut == PowerCut::Outcome::Cut
                                                            ? Kt7Util::UpdateJournal::Recovery::RolledBack
                                                            : Kt7Util::UpdateJournal::Recovery::Nothing);
    }
    QCOMPARE(entriesOf(device + "/card"), cardBefore);
    QCOMPARE(sysroot.readFile("/opt/Device/tmp/updateResult.cfg"), QByteArray("version;P;2\n0\n"));
    QCOMPARE(sysroot.treeBesideIdleLock().keys().filter("opt/Device/tmp/"), QStringList{"opt/Device/tmp/updateResult.cfg"});
}

void TestUpdateTools::cutAtASaveLeavesNothingOfIt_data()
{
    // The save of the record that the power is cut at, as its new file
    // takes the name (the first, which makes the record, replaces none).
    QTest::addColumn<int>("save");
    QTest::newRow("naming the backup") << 1;
    QTest::newRow("naming the staging folder") << 2;
    QTest::newRow("dropping the staging folder") << 3;
    QTest::newRow("with the outcome") << 4;
}

// The power fails as the run saves its record, between the writing of the
// new file and its rename: the next start rolls the run back and leaves
// nothing of it on the data partition but the result.
void TestUpdateTools::cutAtASaveLeavesNothingOfIt()
{
    QFETCH(int, save);
    const KT7Test::TestSysroot sysroot;
    const QString device = sysroot.path("/opt/Device");
    QVERIFY(writeCardSettings(sysroot, QByteArray()));
    QVERIFY(sysroot.mkpath("/tmp"));
    const KT7Test::PackageFolder package(sysroot.path("/tmp"));
    QVERIFY(writePackage(package.path(), false, QString()));
    QVERIFY(package.writeScript("backup;isw.tar.bz2;/opt/Device/isw\ncopy;files/cfg/new.ini;/opt/Device/isw/\n"
                                "execshell;exit 3\n"));
    const QStringList iswBefore = entriesOf(device + "/isw");
    const QString result = sysroot.path("/opt/Device/tmp/updateResult.cfg");
    const QString folder = package.path();
    const PowerCut::Outcome cut = PowerCut::run(PowerCut::At::Rename, Kt7Util::UpdateJournal::recordPath(), save,
                                                [&folder, &result]() {
                                                    Update update(folder);
                                                    if (update.journal().begin(result, {"version", "P", "2"})
                                                        && update.Load())
                                                        KT7Test::runAllSteps(update);
                                                    update.ExecuteRollback();
                                                    update.journal().finish(false);
                                                });
    QCOMPARE(cut, PowerCut::Outcome::Cut);
    QString why;
    QCOMPARE(Kt7Util::UpdateJournal::recover(&why), Kt7Util::UpdateJournal::Recovery::RolledBack);
    QCOMPARE(entriesOf(device + "/isw"), iswBefore);
    QCOMPARE(sysroot.readFile("/opt/Device/tmp/updateResult.cfg"), QByteArray("version;P;2\n0\n"));
    QCOMPARE(sysroot.treeBesideIdleLock().keys().filter("opt/Device/tmp/"), QStringList{"opt/Device/tmp/updateResult.cfg"});
}

void TestUpdateTools::entryThatCannotBePutBackIsSetAside_data()
{
    QTest::addColumn<QByteArray>("lines");
    // The kept entry that cannot be put back, and the content of its kept copy.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("copy");
    // The run ends before its rollback; the next start recovers it.
    QTest::addColumn<bool>("cutShort");
    const struct {
        const char* name;
        const char* lines;
        const char* entry;
        const char* copy;
    } cases[] = {
        {"a file whose status alone is kept, removed by the card's own path",
         "mode;600;/opt/Device/isw/cfg/kt7.ini\nexecshell;rm /opt/Device/card/cfg/kt7.ini", "card/cfg/kt7.ini", ""},
        {"a card folder above the kept entries replaced by a link",
         "rm;/opt/Device/isw/cfg/sub/a.ini\n"
         "execshell;mv /opt/Device/card/cfg /opt/Device/card/moved && ln -s ../other /opt/Device/card/cfg",
         "card/cfg/sub/a.ini", "a"},
    };
    for (const auto& one : cases) {
        QTest::addRow("%s, rolled back", one.name) << QByteArray(one.lines) << QString(one.entry) << QByteArray(one.copy) << false;
        QTest::addRow("%s, cut short", one.name) << QByteArray(one.lines) << QString(one.entry) << QByteArray(one.copy) << true;
    }
}

// A kept entry that the rollback, or the recovery at the next start, cannot
// put back holds no later update: the failure is reported, the log names
// the entry, its kept copy is set aside for service, and the next update runs.
void TestUpdateTools::entryThatCannotBePutBackIsSetAside()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, entry);
    QFETCH(QByteArray, copy);
    QFETCH(bool, cutShort);
    const KT7Test::TestSysroot sysroot;
    const QString device = sysroot.path("/opt/Device");
    QVERIFY(writeCardSettings(sysroot, QByteArray()));
    QVERIFY(writeCardSubFolder(device, kPackageTime.addYears(-10)));
    QVERIFY(QFile::link("../card/cfg", device + "/isw/cfg"));
    QVERIFY(sysroot.mkpath("/tmp"));
    const KT7Test::PackageFolder package(sysroot.path("/tmp"));
    const QString result = sysroot.path("/opt/Device/tmp/updateResult.cfg");
    auto update = std::make_unique<Update>(package.path());
    QVERIFY(update->journal().begin(result, {"version", "P", "2"}));
    const KT7Test::LogCapture log;
    QCOMPARE(runScript(package, *update, "backup;isw.tar.bz2;/opt/Device/isw\n" + lines + "\nexecshell;exit 3\n"),
             (QList<bool>{true, true, true, false}));
    QCOMPARE(endFailedRun(std::move(update), cutShort, sysroot), QString());
    const QString path = device + QLatin1Char('/') + entry;
    QVERIFY2(log.count(QtCriticalMsg, path + " cannot be put back") == 1, qPrintable(log.messages(QtCriticalMsg).join('\n')));
    // What it was and its copy, for service.
    const QMap<QString, QByteArray> aside = KT7Test::folderTree(sysroot.path("/opt/Device/tmp/updateAside"));
    QCOMPARE(aside.keys().filter(QRegularExpression("/entries$")).size(), 1);
    QVERIFY(aside.value(aside.keys().filter(QRegularExpression("/entries$")).first()).endsWith(QFile::encodeName(path) + '\n'));
    QCOMPARE(aside.values().contains(copy), !copy.isEmpty());
    QVERIFY(!sysroot.exists("/opt/Device/tmp/updateBackup"));
    QVERIFY(nextUpdateRuns(package, result));
}

void TestUpdateTools::recordIsReadAsWritten_data()
{
    // As recoveryFollowsWhatTheRunKept; link: where a link the card's
    // etc/sub holds beforehand leads.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("link");
    QTest::newRow("ln through a folder link to the device folder")
        << QString("../etc") << QByteArray("ln;/opt/Device;/opt/Device/isw/etc/dev") << QString();
    QTest::newRow("ln through a folder link to the own files' folder")
        << QString("../etc") << QByteArray("ln;/opt/Device/tmp;/opt/Device/isw/etc/dev") << QString();
    QTest::newRow("ln through a folder link to the root")
        << QString("../etc") << QByteArray("ln;/;/opt/Device/isw/etc/dev") << QString();
    QTest::newRow("ln -f through a folder link re-pointing a link to the device folder")
        << QString("../etc") << QByteArray("ln;-f /opt/Device;/opt/Device/isw/etc/sub/dev") << QString("/junk");
    QTest::newRow("rm -rf through a folder link of a folder holding a link to the device folder")
        << QString("../etc") << QByteArray("rm;-rf /opt/Device/isw/etc/sub") << QString("/opt/Device");
}

// A kept entry is its place as it was kept, a kept link the link: a step
// that makes a link there to a folder holding the update's own files, or
// removes one, is kept, and after a cut the start restores it, reports the
// failure, and the next update runs.
void TestUpdateTools::recordIsReadAsWritten()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, line);
    QFETCH(QString, link);
    checkCutShortRunRecovered(target, line, link);
}

void TestUpdateTools::nothingBeyondTheCardIsWritten_data()
{
    QTest::addColumn<QByteArray>("lines");
    // The first line's step is refused: what it would change cannot be kept.
    QTest::addColumn<bool>("refused");
    // The run ends before its rollback; the next start recovers it.
    QTest::addColumn<bool>("cutShort");
    const struct {
        const char* name;
        const char* lines;
        bool refused;
    } cases[] = {
        // isw/beyond names a folder that is not the instrument's.
        {"a step through a link off the instrument", "rm;/opt/Device/isw/beyond/kept.txt", true},
        // A file kept in the card's cfg/sub, then cfg replaced by the card's
        // own path, so not kept, with a link to the user's folder.
        {"kept entries below a card folder a link replaced",
         "copy;files/cfg/new.ini;/opt/Device/isw/cfg/sub/a.ini\nrm;-rf /opt/Device/card/cfg\n"
         "ln;../other;/opt/Device/card/cfg",
         false},
    };
    for (const auto& one : cases) {
        QTest::addRow("%s, rolled back", one.name) << QByteArray(one.lines) << one.refused << false;
        // A refused step leaves nothing for a recovery to follow.
        if (!one.refused)
            QTest::addRow("%s, cut short", one.name) << QByteArray(one.lines) << one.refused << true;
    }
}

// Where a link leads a step off the instrument, or a link now stands above
// what was kept, the run ends (rolled back, or recovered at the next start
// after a cut) without a write beyond the card: what cannot be put back
// stays as the steps left it, whatever the outcome reads.
void TestUpdateTools::nothingBeyondTheCardIsWritten()
{
    QFETCH(QByteArray, lines);
    QFETCH(bool, refused);
    QFETCH(bool, cutShort);
    const KT7Test::TestSysroot sysroot;
    const QString device = sysroot.path("/opt/Device");
    QVERIFY(writeCardSettings(sysroot, QByteArray()));
    QVERIFY(QFile::link("../card/cfg", device + "/isw/cfg"));
    QVERIFY(writeCardSubFolder(device, kPackageTime.addYears(-10)));
    const QTemporaryDir beyond;
    QVERIFY(beyond.isValid());
    QVERIFY(KT7Test::writeTextFile(beyond.filePath("kept.txt"), "not the instrument's"));
    QVERIFY(QFile::link(beyond.path(), device + "/isw/beyond"));
    QVERIFY(sysroot.mkpath("/tmp"));
    const KT7Test::PackageFolder package(sysroot.path("/tmp"));
    QVERIFY(writePackage(package.path(), false, QString()));
    const QStringList iswBefore = entriesOf(device + "/isw");
    const QStringList otherBefore = entriesOf(device + "/other");
    const QStringList beyondBefore = entriesOf(beyond.path());
    QList<bool> stepsOk = QVector<bool>(lines.count('\n') + 3, true).toList();
    stepsOk.last() = false;
    if (refused)
        stepsOk[1] = false;
    auto update = std::make_unique<Update>(package.path());
    QVERIFY(update->journal().begin(sysroot.path("/opt/Device/tmp/updateResult.cfg"), {"version", "P", "2"}));
    QCOMPARE(runScript(package, *update, "backup;isw.tar.bz2;/opt/Device/isw\n" + lines + "\nexecshell;exit 3\n"),
             stepsOk);
    QCOMPARE(entriesOf(beyond.path()), beyondBefore);
    const QStringList cardAfterSteps = entriesOf(device + "/card");
    if (cutShort) {
        update.reset();
        Kt7Util::UpdateJournal::recover();
    } else {
        update->ExecuteRollback();
        update->journal().finish(false);
    }
    QCOMPARE(entriesOf(beyond.path()), beyondBefore);
    QCOMPARE(entriesOf(device + "/other"), otherBefore);
    QCOMPARE(entriesOf(device + "/card"), cardAfterSteps);
    QCOMPARE(entriesOf(device + "/isw"), iswBefore);
}

QTEST_GUILESS_MAIN(TestUpdateTools)
#include "tst_updatetools.moc"
