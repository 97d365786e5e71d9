// The script interpreter: reading and dispatching lines, the handlers that
// only keep values or edit settings files, and the tools it hands fields to,
// recorded by fakes.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextCodec>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/faketools.h"
#include "tests/support/fullpartition/fullpartition.h"
#include "tests/support/fullpartition/powercut.h"
#include "tests/support/fullpartition/shortroom.h"
#include "tests/support/inifiletext.h"
#include "tests/support/logcapture.h"
#include "tests/support/packagefolder.h"
#include "tests/support/refusedwrites.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"
#include "tests/updater/runallsteps.h"
#include "updater/update.h"

using KT7Test::runAllSteps;
using Updater::Update;

namespace {

// "@" at the start of an expected argument stands for the instrument's root.
QStringList withRoot(QStringList arguments, const QString& root)
{
    // Only a leading "@" is replaced: "@/tmp/update/x.ipk" with root "/r" becomes
    // "/r/tmp/update/x.ipk".
    for (QString& argument : arguments) {
        if (argument.startsWith(QLatin1Char('@')))
            argument.replace(0, 1, root);
    }
    return arguments;
}

} // namespace

// Each test builds its own sysroot and package folder and writes a script. It then drives Update
// through Load(), FirstStep(), ExecuteStep() and NextStep(), directly or through runAllSteps().
class TestUpdate : public QObject
{
    Q_OBJECT
private slots:
    void parseAndDispatch_data();
    void parseAndDispatch();
    void missingScript();
    void commandTable();
    void unknownCommandIsLogged_data();
    void unknownCommandIsLogged();
    void valueLines_data();
    void valueLines();
    void checkversion_data();
    void checkversion();
    void checkversionKeepsLastRead();
    void settingsKeys_data();
    void settingsKeys();
    void settingsKeysBesideALockFolder_data();
    void settingsKeysBesideALockFolder();
    void pipeHoldsNoStep_data();
    void pipeHoldsNoStep();
    void scriptOnAPipe();
    void settingsKeysRefusedWrite_data();
    void settingsKeysRefusedWrite();
    void settingsKeysWholeOrNotAtAll_data();
    void settingsKeysWholeOrNotAtAll();
    void settingsEditThatChangesNothing_data();
    void settingsEditThatChangesNothing();
    void settingsEditOnACardThatTakesNoNewName_data();
    void settingsEditOnACardThatTakesNoNewName();
    void settingsKeysOnUnreadLines_data();
    void settingsKeysOnUnreadLines();
    void settingsKeysAfterACutSave_data();
    void settingsKeysAfterACutSave();
    void recordedTools_data();
    void recordedTools();
    void bootlogo_data();
    void bootlogo();
    void terminateWaits();
    void endActionsDoNotWait_data();
    void endActionsDoNotWait();
};

void TestUpdate::parseAndDispatch_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QList<QStringList>>("lines");
    QTest::addColumn<QList<bool>>("results");
    // finalCommand is the position in commands() of the last command a line matched, and stays 0
    // when none matched. In that table 0 is version and 2 is reset. packageName comes from the
    // second field of the version line.
    QTest::addColumn<int>("finalCommand");
    QTest::addColumn<QString>("packageName");

    // The parse expected by the two rows below: lines starting with "*" leave no line, and the CR
    // of a CRLF does not reach the last field.
    const QList<QStringList> versionAndReset{{"version", "P", "1"}, {"reset", "2"}};
    QTest::newRow("comments skipped, not counted")
        << QByteArray("*head\nversion;P;1\n*between\nreset;2\n") << true << versionAndReset << QList<bool>{true, true}
        << 2 << "P";
    QTest::newRow("CRLF parses like LF") << QByteArray("*head\r\nversion;P;1\r\nreset;2\r\n") << true
                                         << versionAndReset << QList<bool>{true, true} << 2 << "P";
    // Only "*" as the first byte makes a comment. " *x" stays a line; it matches no command, still
    // succeeds, and leaves finalCommand at 0.
    QTest::newRow("blank before star is a line") << QByteArray(" *x\n") << true << QList<QStringList>{{" *x"}}
                                                 << QList<bool>{true} << 0 << "";
    // An empty line is kept as one empty field and counts as a step that succeeds.
    QTest::newRow("empty line is a step") << QByteArray("version;P;1\n\nreset;2\n") << true
                                          << QList<QStringList>{{"version", "P", "1"}, {""}, {"reset", "2"}}
                                          << QList<bool>{true, true, true} << 2 << "P";
    // A trailing ";" gives one more, empty field.
    QTest::newRow("trailing separator, empty last field")
        << QByteArray("version;P;1;") << true << QList<QStringList>{{"version", "P", "1", ""}} << QList<bool>{true}
        << 0 << "P";
    // Command names match regardless of case. VERSION runs version, so the last command is 0 and
    // the package name is "Pkg".
    QTest::newRow("capitals run version") << QByteArray("reset;2\nVERSION;Pkg;7\n") << true
                                          << QList<QStringList>{{"reset", "2"}, {"VERSION", "Pkg", "7"}}
                                          << QList<bool>{true, true} << 0 << "Pkg";
    // Matches nothing: no folder is made and the command of the line before stays current.
    QTest::newRow("blank before the name matches nothing")
        << QByteArray("reset;2\n mkdir;made\n") << true << QList<QStringList>{{"reset", "2"}, {" mkdir", "made"}}
        << QList<bool>{true, true} << 2 << "";
    // Empty fields between separators are kept, so the package name is the empty second field.
    QTest::newRow("empty fields between separators") << QByteArray("version;;;x\n") << true
                                                     << QList<QStringList>{{"version", "", "", "x"}}
                                                     << QList<bool>{true} << 0 << "";
    // An empty script does not load and gives no lines.
    QTest::newRow("empty file") << QByteArray() << false << QList<QStringList>{} << QList<bool>{} << 0 << "";
    // The record and the result file carry the first line, to the byte.
    const QByteArray carried = "version;P;" + QByteArray(509 - 10, '1');
    // carried is "version;P;" (10 bytes) plus 499 ones, a first line of 509 bytes, and it loads.
    // The next row adds one byte, making 510, and the whole script is refused before any step.
    QTest::newRow("first line as long as a result carries")
        << QByteArray(carried + "\nreset;2\n") << true << QList<QStringList>{QString::fromLatin1(carried).split(QLatin1Char(';')), {"reset", "2"}}
        << QList<bool>{true, true} << 2 << "P";
    QTest::newRow("first line longer than a result carries")
        << QByteArray(carried + "1\nreset;2\n") << false << QList<QStringList>{} << QList<bool>{} << 0 << "";
    // 10 + 590 = 600 bytes, past that limit, so this script is refused too.
    QTest::newRow("first line of 600 bytes") << QByteArray("version;P;" + QByteArray(590, '1') + "\nreset;2\n")
                                             << false << QList<QStringList>{} << QList<bool>{} << 0 << "";
    // A UTF-16 script is refused at load, with or without a byte-order mark.
    QTest::newRow("saved as UTF-16")
        << QTextCodec::codecForName("UTF-16")->fromUnicode(QStringLiteral("*head\nversion;P;1\nreset;2\n")) << false
        << QList<QStringList>{} << QList<bool>{} << 0 << "";
    QTest::newRow("saved as UTF-16 without a mark")
        << QTextCodec::codecForName("UTF-16LE")->fromUnicode(QStringLiteral("version;P;1\nreset;2\n")) << false
        << QList<QStringList>{} << QList<bool>{} << 0 << "";
    // A line end the lines are not split at would leave the script one
    // line, the version's, run as if it were all: refused before any step.
    QTest::newRow("CR line ends") << QByteArray("version;P;1\rmkdir;made\rreset;2\r") << false
                                  << QList<QStringList>{} << QList<bool>{} << 0 << "";
    // Also refused when the last line has no CR of its own.
    QTest::newRow("CR line ends, the last one without")
        << QByteArray("version;P;1\rmkdir;made") << false << QList<QStringList>{} << QList<bool>{} << 0 << "";
    // A single CR anywhere, in a later line or in a comment, refuses the whole script, not only
    // its line.
    QTest::newRow("CR inside a later line") << QByteArray("version;P;1\nmkdir;ma\rde\n") << false
                                            << QList<QStringList>{} << QList<bool>{} << 0 << "";
    QTest::newRow("CR inside a comment") << QByteArray("*a\rb\nversion;P;1\nmkdir;made\n") << false
                                         << QList<QStringList>{} << QList<bool>{} << 0 << "";
    // CR CR LF is refused, while a single CRLF parses.
    QTest::newRow("two CRs before the LF") << QByteArray("version;P;1\r\r\nmkdir;made\r\n") << false
                                           << QList<QStringList>{} << QList<bool>{} << 0 << "";
    // CRLF ends with a bare last line still parse like versionAndReset.
    QTest::newRow("CRLF, the last line without")
        << QByteArray("version;P;1\r\nreset;2") << true << versionAndReset << QList<bool>{true, true} << 2 << "P";
    // Comments alone load but give no line, so FirstStep() fails.
    QTest::newRow("comments only") << QByteArray("*a\n*b\n") << true << QList<QStringList>{} << QList<bool>{} << 0
                                   << "";
    // A lone LF gives one empty line, not zero lines.
    QTest::newRow("a line feed alone is one empty line")
        << QByteArray("\n") << true << QList<QStringList>{{""}} << QList<bool>{true} << 0 << "";
}

void TestUpdate::parseAndDispatch()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, loads);
    QFETCH(QList<QStringList>, lines);
    QFETCH(QList<bool>, results);
    QFETCH(int, finalCommand);
    QFETCH(QString, packageName);

    const KT7Test::PackageFolder package;
    QVERIFY(package.writeScript(script));
    Update update(package.path());
    QCOMPARE(update.Load(), loads);
    QCOMPARE(update.scriptLines(), lines);
    // runAllSteps() calls FirstStep() again, so the results only match if a second call starts
    // over at the first line.
    QCOMPARE(update.FirstStep(), !lines.isEmpty());
    QCOMPARE(runAllSteps(update), results);
    QCOMPARE(update.currentCommand(), finalCommand);
    QCOMPARE(update.packageName(), packageName);
    // Afterwards the package folder must hold only the script, update.cfg. No step, such as the
    // unmatched " mkdir;made", may have made anything there.
    QCOMPARE(QDir(package.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("update.cfg")});
}

void TestUpdate::missingScript()
{
    const KT7Test::PackageFolder package;
    QVERIFY(package.isValid());
    Update update(package.path());
    // Without a script nothing starts: loading, stepping, executing and rollback all report false,
    // and no rollback is armed.
    QVERIFY(!update.Load());
    QVERIFY(!update.FirstStep());
    QVERIFY(!update.NextStep());
    QVERIFY(!update.ExecuteStep());
    QVERIFY(!update.isRollbackArmed());
    QVERIFY(!update.ExecuteRollback());
}

void TestUpdate::commandTable()
{
    // The command table comes from the constructor alone, so a folder that does not exist is
    // enough.
    const Update update(QStringLiteral("/nonexistent"));
    QStringList names;
    for (const Updater::Command& command : update.commands()) {
        names << command.name;
        QVERIFY(command.handler);
        QVERIFY(command.arguments.isEmpty());
    }
    // The order is part of what is checked. currentCommand() reports positions in this list, so 1
    // is checkversion, 9 ln and 18 systemctl, as the error texts below confirm.
    QCOMPARE(names, (QStringList{"version", "checkversion", "reset", "autoreset", "backup", "execshell", "dos2unix",
                                 "mkdir", "rm", "ln", "mode", "opkg", "copy", "unpack", "pack", "bootlogo",
                                 "updatekey", "removekey", "systemctl", "journalctl"}));
    QCOMPARE(update.commands().at(1).errorText, QStringLiteral("Error: Version mismatch"));
    QCOMPARE(update.commands().at(9).errorText, QStringLiteral("Error: link failed"));
    QCOMPARE(update.commands().at(18).errorText, QStringLiteral("Error: system control failed"));
    QVERIFY(update.commands().at(0).errorText.isEmpty());
    // Values before any line runs: countdown 10, reset mode 0, no automatic end.
    QCOMPARE(update.countdown(), 10);
    QCOMPARE(update.resetMode(), 0);
    QCOMPARE(update.automaticEnd(), 0);
}

void TestUpdate::unknownCommandIsLogged_data()
{
    QTest::addColumn<QByteArray>("line");
    // As the log shows the line.
    QTest::addColumn<QString>("logged");
    // Lines with NUL bytes need an explicit length. "frob\0nicate;x\0y" is 15 bytes, and a
    // QByteArray made from the bare pointer would stop at "frob".
    QTest::newRow("plain") << QByteArray("frobnicate;x") << "frobnicate;x";
    // The log line would end at the NUL: it shows as \0 and the line goes on.
    QTest::newRow("NUL in the name and a field") << QByteArray("frob\0nicate;x\0y", 15) << "frob\\0nicate;x\\0y";
}

void TestUpdate::unknownCommandIsLogged()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, logged);
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeScript("version;P;1\n*comment\n" + line + "\n\n"));
    Update update(package.path());
    QVERIFY(update.Load());
    // Capture starts after Load(), so only messages from stepping are counted.
    KT7Test::LogCapture log;
    QCOMPARE(runAllSteps(update), (QList<bool>{true, true, true}));
    // The line number is the file's, comments counted; the empty line leaves no trace.
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("line 3")), 1);
    QCOMPARE(log.messages(QtWarningMsg), QStringList{"Update: line 3 names no command: " + logged});
}

void TestUpdate::valueLines_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QList<bool>>("results");
    QTest::addColumn<int>("resetMode");
    QTest::addColumn<int>("countdown");
    QTest::addColumn<int>("automaticEnd");

    // The word TRUE gives mode 1; "reset;yes;0" below shows another word giving 0.
    QTest::newRow("reset TRUE reboots") << QByteArray("reset;TRUE") << QList<bool>{true} << 1 << 10 << 0;
    // A countdown that is not a number leaves the default 10.
    QTest::newRow("reset 2, countdown no number") << QByteArray("reset;2;x") << QList<bool>{true} << 2 << 10 << 0;
    // Mode 5 is kept as given, although no end action belongs to it.
    QTest::newRow("reset 5: no end action") << QByteArray("reset;5") << QList<bool>{true} << 5 << 10 << 0;
    QTest::newRow("reset with countdown") << QByteArray("reset;1;3") << QList<bool>{true} << 1 << 3 << 0;
    // A reset line without a countdown field restores 10; the 3 from the first line does not carry
    // over.
    QTest::newRow("later reset restores countdown 10")
        << QByteArray("reset;1;3\nreset;0") << QList<bool>{true, true} << 0 << 10 << 0;
    // Any word other than TRUE reads as mode 0, and the countdown 0 is taken as given.
    QTest::newRow("reset word other than true") << QByteArray("reset;yes;0") << QList<bool>{true} << 0 << 0 << 0;
    // A negative countdown is kept as is.
    QTest::newRow("reset negative countdown") << QByteArray("reset;2;-4") << QList<bool>{true} << 2 << -4 << 0;
    // A reset line with no mode field fails and leaves mode 2 and countdown 5 from the line
    // before.
    QTest::newRow("reset too few fields keeps values")
        << QByteArray("reset;2;5\nreset") << QList<bool>{true, false} << 2 << 5 << 0;
    QTest::newRow("autoreset 2") << QByteArray("autoreset;2") << QList<bool>{true} << 0 << 10 << 2;
    // A value that is not a number reads as 0, and the step still succeeds.
    QTest::newRow("autoreset no number") << QByteArray("autoreset;1\nautoreset;x") << QList<bool>{true, true} << 0
                                         << 10 << 0;
    // AUTORESET alone lacks its field, so it fails and the earlier 1 stays.
    QTest::newRow("autoreset too few fields") << QByteArray("autoreset;1\nAUTORESET") << QList<bool>{true, false}
                                              << 0 << 10 << 1;
    // version needs a third field; with only two the step fails.
    QTest::newRow("version too few fields") << QByteArray("version;P") << QList<bool>{false} << 0 << 10 << 0;
}

void TestUpdate::valueLines()
{
    QFETCH(QByteArray, script);
    QFETCH(QList<bool>, results);

    const KT7Test::PackageFolder package;
    QVERIFY(package.writeScript(script));
    Update update(package.path());
    QVERIFY(update.Load());
    QCOMPARE(runAllSteps(update), results);
    // QTEST compares with the row's column of that name.
    QTEST(update.resetMode(), "resetMode");
    QTEST(update.countdown(), "countdown");
    QTEST(update.automaticEnd(), "automaticEnd");
}

void TestUpdate::checkversion_data()
{
    QTest::addColumn<QByteArray>("installed");
    QTest::addColumn<QString>("accepted");
    QTest::addColumn<bool>("matches");

    // The accepted field is a blank-separated list. The installed version, the first line of the
    // file, must equal one entry exactly.
    QTest::newRow("second of two") << QByteArray("1.2.3\n") << "1.2.2 1.2.3" << true;
    QTest::newRow("first of two") << QByteArray("1.2.2\n") << "1.2.2 1.2.3" << true;
    // Only the line end is stripped, so a trailing blank stays part of the installed version.
    QTest::newRow("trailing blank fails") << QByteArray("1.2.3 \n") << "1.2.2 1.2.3" << false;
    QTest::newRow("case counts") << QByteArray("V1\n") << "v1" << false;
    QTest::newRow("no line end") << QByteArray("1.0") << "1.0" << true;
    // The CR of a CRLF line is stripped together with the LF.
    QTest::newRow("CRLF line") << QByteArray("1.0\r\nnext\r\n") << "1.0" << true;
    QTest::newRow("only the first line") << QByteArray("1.0\n2.0\n") << "2.0" << false;
    // A missing file, read first, compares an empty installed version.
    QTest::newRow("missing file, no empty part") << QByteArray() << "1.0 2.0" << false;
    QTest::newRow("missing file, empty field") << QByteArray() << "" << true;
    // Two blanks, a leading blank or a trailing blank each make an empty entry, which an empty
    // installed version matches. One blank between two versions makes no empty entry.
    QTest::newRow("missing file, two blanks") << QByteArray() << "1.0  2.0" << true;
    QTest::newRow("missing file, leading blank") << QByteArray() << " 1.0" << true;
    QTest::newRow("missing file, trailing blank") << QByteArray() << "1.0 " << true;
}

void TestUpdate::checkversion()
{
    QFETCH(QByteArray, installed);
    QFETCH(QString, accepted);
    QFETCH(bool, matches);

    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.isValid());
    // A null row leaves the version file missing.
    if (!installed.isNull())
        QVERIFY(sysroot.writeFile(QStringLiteral("/opt/Device/isw/version.txt"), installed));
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeScript("checkversion;/opt/Device/isw/version.txt;" + accepted.toUtf8() + "\n"));
    Update update(package.path());
    QVERIFY(update.Load());
    QVERIFY(update.FirstStep());
    QCOMPARE(update.ExecuteStep(), matches);
    // 1 is the place of checkversion in the command table.
    QCOMPARE(update.currentCommand(), 1);
    // Step details are set exactly when the versions do not match.
    QCOMPARE(update.stepDetails().isEmpty(), matches);
}

void TestUpdate::checkversionKeepsLastRead()
{
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile(QStringLiteral("/opt/Device/isw/version.txt"), "3.1\n"));
    QVERIFY(sysroot.writeFile(QStringLiteral("/opt/Device/isw/empty.txt"), ""));
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeScript("checkversion;/opt/Device/isw/version.txt;3.1\n"
                                "checkversion;/opt/Device/isw/missing.txt;3.1\n"
                                "checkversion;/opt/Device/isw/empty.txt;3.1\n"
                                "checkversion;/opt/Device/isw/empty.txt;\n"
                                "checkversion;/opt/Device/isw/version.txt\n"));
    Update update(package.path());
    QVERIFY(update.Load());
    QCOMPARE(runAllSteps(update), (QList<bool>{true, true, true, false, false}));
    QCOMPARE(update.installedVersion(), QStringLiteral("3.1"));
}

void TestUpdate::settingsKeys_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("onDisk");

    const QByteArray network("[Network]\nhost=old\nport=1\n");
    // The third field is group, key and value in blank-separated words. Every word after the key
    // forms the value, so "two words" is stored with its blank.
    QTest::newRow("update: four words, value of two") << QByteArray() << "updatekey;@;Network host two words" << true
                                                       << "Network/host" << QByteArray("two words");
    QTest::newRow("update: replaces") << network << "updatekey;@;Network host new" << true << "Network/host"
                                      << QByteArray("new");
    QTest::newRow("update: keeps the sibling") << network << "updatekey;@;Network host new" << true << "Network/port"
                                               << QByteArray("1");
    // Without a value word the key is stored with an empty value, which differs from removing it.
    QTest::newRow("update: no value stores empty") << network << "updatekey;@;Network host" << true
                                                   << "Network/host" << QByteArray("");
    QTest::newRow("update: no key fails") << network << "updatekey;@;Network" << false << "Network/host"
                                          << QByteArray("old");
    QTest::newRow("update: too few fields") << network << "updatekey;@" << false << "Network/host"
                                            << QByteArray("old");
    // A null onDisk means the key must be absent from the file.
    QTest::newRow("remove: key goes") << network << "removekey;@;Network host" << true << "Network/host"
                                      << QByteArray();
    QTest::newRow("remove: sibling stays") << network << "removekey;@;Network host" << true << "Network/port"
                                           << QByteArray("1");
    // Removing a key that is not there succeeds and leaves the file's values as they were.
    QTest::newRow("remove: absent key is no error") << network << "removekey;@;Network none" << true
                                                    << "Network/host" << QByteArray("old");
    QTest::newRow("remove: no key part fails") << network << "removekey;@;Network" << false << "Network/host"
                                               << QByteArray("old");
    // An empty key would wipe the whole group.
    QTest::newRow("remove: empty key part fails") << network << "removekey;@;Network " << false << "Network/port"
                                                  << QByteArray("1");
}

void TestUpdate::settingsKeys()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, field);
    QFETCH(bool, ok);
    QFETCH(QString, key);
    QFETCH(QByteArray, onDisk);

    const KT7Test::TestSysroot sysroot;
    const QString file = QStringLiteral("/opt/Device/isw/settings/network.ini");
    // A null before leaves only the folder, so updatekey must create the file.
    if (!before.isNull())
        QVERIFY(sysroot.writeFile(file, before));
    else
        QVERIFY(sysroot.mkpath(QStringLiteral("/opt/Device/isw/settings")));
    const KT7Test::PackageFolder package;
    // "@" in the row becomes the file's instrument path. The value is then read from that path
    // under the sysroot.
    QVERIFY(package.writeScript(field.replace(QLatin1Char('@'), file).toUtf8()));
    Update update(package.path());
    QVERIFY(update.Load());
    QVERIFY(update.FirstStep());
    QCOMPARE(update.ExecuteStep(), ok);
    const QByteArray value = KT7Test::iniValueOnDisk(sysroot.path(file), key);
    QCOMPARE(value, onDisk);
    // QByteArray equality treats null and empty alike, so nullness is checked on its own: an empty
    // stored value is not an absent key.
    QCOMPARE(value.isNull(), onDisk.isNull());
}

// What stands where QSettings would lay its lock file, a folder it can
// neither take nor remove, holds no step.
void TestUpdate::settingsKeysBesideALockFolder_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("updatekey") << "updatekey;/opt/Device/isw/a.ini;Main key new" << QByteArray("[Main]\nkey=new\n");
    QTest::newRow("removekey") << "removekey;/opt/Device/isw/a.ini;Main key" << QByteArray();
}

void TestUpdate::settingsKeysBesideALockFolder()
{
    QFETCH(QString, line);
    QFETCH(QByteArray, after);
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile(QStringLiteral("/opt/Device/isw/a.ini"), "[Main]\nkey=old\n"));
    QVERIFY(sysroot.mkpath(QStringLiteral("/opt/Device/isw/a.ini.lock")));
    // Old enough to count as stale, which QLockFile then tries to remove.
    QCOMPARE(QProcess::execute("touch", {"-d", "2020-01-01", sysroot.path(QStringLiteral("/opt/Device/isw/a.ini.lock"))}),
             0);
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeScript(line.toUtf8()));
    Update update(package.path());
    QVERIFY(update.Load());
    QVERIFY(update.FirstStep());
    // The edit succeeds and lands even so, and the lock folder is left as it was found.
    QVERIFY(update.ExecuteStep());
    QCOMPARE(sysroot.readFile(QStringLiteral("/opt/Device/isw/a.ini")), after);
    QVERIFY(QFileInfo(sysroot.path(QStringLiteral("/opt/Device/isw/a.ini.lock"))).isDir());
}

// A pipe in a settings file's place would hold the read without end.
void TestUpdate::pipeHoldsNoStep_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("details");
    QTest::newRow("updatekey") << "updatekey;/opt/Device/isw/a.ini;Main key new"
                               << "/opt/Device/isw/a.ini could not be written";
    QTest::newRow("checkversion") << "checkversion;/opt/Device/isw/a.ini;1.0"
                                  << "installed version \"\" is not one of \"1.0\"";
}

void TestUpdate::pipeHoldsNoStep()
{
    QFETCH(QString, script);
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.mkpath(QStringLiteral("/opt/Device/isw")));
    // A FIFO with no writer stands in the settings file's place. A plain open for reading would
    // block until a writer came.
    QCOMPARE(QProcess::execute("mkfifo", {sysroot.path(QStringLiteral("/opt/Device/isw/a.ini"))}), 0);
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeScript(script.toUtf8()));
    Update update(package.path());
    QVERIFY(update.Load());
    QVERIFY(update.FirstStep());
    // The step must fail instead of blocking. checkversion reads the FIFO as an empty installed
    // version.
    QVERIFY(!update.ExecuteStep());
    QTEST(update.stepDetails(), "details");
}

void TestUpdate::scriptOnAPipe()
{
    const KT7Test::PackageFolder package;
    // The script itself is a FIFO, and Load() must return false instead of waiting for a writer.
    QCOMPARE(QProcess::execute("mkfifo", {package.filePath(QString::fromLatin1(Update::ScriptName))}), 0);
    Update update(package.path());
    QVERIFY(!update.Load());
}

void TestUpdate::settingsKeysRefusedWrite_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("updatekey") << "updatekey;/opt/Device/isw/a.ini;Main key value";
    QTest::newRow("removekey") << "removekey;/opt/Device/isw/a.ini;Main key";
}

void TestUpdate::settingsKeysRefusedWrite()
{
    QFETCH(QString, line);
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile(QStringLiteral("/opt/Device/isw/a.ini"), "[Main]\nkey=old\n"));
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeScript(line.toUtf8()));
    Update update(package.path());
    QVERIFY(update.Load());
    QVERIFY(update.FirstStep());
    {
        // Writes are refused only while this object lives, so the setup before and the reads after
        // are unaffected.
        const KT7Test::RefusedWrites refused;
        QVERIFY(refused.isValid());
        QVERIFY(!update.ExecuteStep());
    }
    QVERIFY(!update.stepDetails().isEmpty());
    // A refused save reports details and leaves the file's bytes as they were.
    QCOMPARE(sysroot.readFile(QStringLiteral("/opt/Device/isw/a.ini")), QByteArray("[Main]\nkey=old\n"));
}

// A settings edit on a nearly full card or temporary folder lands whole or
// fails with the file as it was; it never leaves the file short.
void TestUpdate::settingsKeysWholeOrNotAtAll_data()
{
    KT7Test::ShortRoom::addRows();
}

void TestUpdate::settingsKeysWholeOrNotAtAll()
{
    // Rows come from ShortRoom::addRows(): the file's content, whether the temporary side is the
    // short one, the room left, and whether the edit must land.
    QFETCH(QByteArray, before);
    QFETCH(bool, temporaryShort);
    QFETCH(qint64, room);
    QFETCH(bool, lands);
    const struct
    {
        QString line;
        QString key;
        QByteArray value;
    } edits[] = {
        {"updatekey;/opt/Device/isw/cfg/kt7.ini;Group key000 a value longer than the one it replaces",
         "Group/key000", "a value longer than the one it replaces"},
        {"removekey;/opt/Device/isw/cfg/kt7.ini;Group key001", "Group/key001", QByteArray()},
    };
    // Each edit gets its own sysroot and package, so both start from the same before content.
    for (const auto& edit : edits) {
        const KT7Test::TestSysroot sysroot;
        const QString file = sysroot.path(QStringLiteral("/opt/Device/isw/cfg/kt7.ini"));
        QVERIFY(sysroot.writeFile(QStringLiteral("/opt/Device/isw/cfg/kt7.ini"), before));
        const KT7Test::PackageFolder package;
        QVERIFY(package.writeScript(edit.line.toUtf8()));
        Update update(package.path());
        QVERIFY(update.Load());
        QVERIFY(update.FirstStep());
        bool done = false;
        KT7Test::LogCapture log;
        {
            // Room is limited only while the step runs, both for the file's folder and for the
            // sysroot's /work folder.
            const KT7Test::ShortRoom shortRoom(QFileInfo(file).path(), sysroot.path(QStringLiteral("/work")),
                                               temporaryShort, room);
            QVERIFY(shortRoom.isValid());
            done = update.ExecuteStep();
        }
        // When the row says the edit fits, it must succeed. Otherwise either outcome is allowed,
        // and the checks below hold in both cases.
        QVERIFY2(done || !lands, qPrintable(edit.line + QStringLiteral(": ") + update.stepDetails()));
        // The file system's own reason.
        QCOMPARE(log.count(QtWarningMsg, QStringLiteral(": No space left on device")), done ? 0 : 1);
        // The hidden save place beside the file is gone after either outcome.
        QVERIFY(!QFileInfo::exists(QFileInfo(file).path() + QStringLiteral("/.kt7.ini.save")));
        // The file on disk is compared with before, with this edit applied when done is true; an
        // empty result means they match.
        const QString mismatch = KT7Test::settingsSaveMismatch(file, before, {{edit.key, edit.value}}, done);
        QVERIFY2(mismatch.isEmpty(), qPrintable(edit.line + QStringLiteral(": ") + mismatch));
    }
}

// An edit that leaves every value as it is writes nothing: the file keeps its
// inode, owner, time and second name, also on a card with no room left.
void TestUpdate::settingsEditThatChangesNothing_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("removekey of an absent key") << "removekey;/opt/Device/isw/cfg/kt7.ini;Group absent";
    QTest::newRow("removekey of an absent group") << "removekey;/opt/Device/isw/cfg/kt7.ini;Other key";
    QTest::newRow("updatekey of the value it holds") << "updatekey;/opt/Device/isw/cfg/kt7.ini;Group key old value";
}

void TestUpdate::settingsEditThatChangesNothing()
{
    QFETCH(QString, line);
    const KT7Test::TestSysroot sysroot;
    const QString file = sysroot.path(QStringLiteral("/opt/Device/isw/cfg/kt7.ini"));
    QVERIFY(sysroot.writeFile(QStringLiteral("/opt/Device/isw/cfg/kt7.ini"), "[Group]\nkey=old value\n"));
    // A set owner, an old time and a hard link give status() things a rewrite would change. A file
    // written anew and renamed into place would have another inode and a single link.
    QCOMPARE(QProcess::execute("chown", {"4321:765", file}), 0);
    QCOMPARE(QProcess::execute("touch", {"-d", "2020-01-01", file}), 0);
    QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(file + QStringLiteral(".second")).constData()),
             0);
    const auto status = [&file] {
        struct stat info = {};
        ::stat(QFile::encodeName(file).constData(), &info);
        return QStringLiteral("inode %1, %2:%3, %4 links, time %5")
            .arg(info.st_ino)
            .arg(info.st_uid)
            .arg(info.st_gid)
            .arg(info.st_nlink)
            .arg(info.st_mtim.tv_sec);
    };
    const QString before = status();
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeScript(line.toUtf8()));
    Update update(package.path());
    QVERIFY(update.Load());
    QVERIFY(update.FirstStep());
    {
        // No room is left in the file's folder while the step runs, yet an edit that changes
        // nothing must still succeed.
        const KT7Test::FullPartition full(QFileInfo(file).path(), 0);
        QVERIFY2(update.ExecuteStep(), qPrintable(update.stepDetails()));
    }
    // Inode, owner, link count and time all match the state before the step.
    QCOMPARE(status(), before);
    QCOMPARE(sysroot.readFile(QStringLiteral("/opt/Device/isw/cfg/kt7.ini")), QByteArray("[Group]\nkey=old value\n"));
}

// A card with no free block takes no new folder, a read-only one no new
// name: an edit that leaves every value as it is makes nothing there and the
// step succeeds; one that changes a value fails it with the file system's
// reason, the file as it was.
void TestUpdate::settingsEditOnACardThatTakesNoNewName_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("refused");
    QTest::addColumn<bool>("done");
    const struct
    {
        const char* name;
        const char* line;
        bool changes;
    } edits[] = {
        {"removekey of an absent key", "removekey;/opt/Device/isw/cfg/kt7.ini;Group absent", false},
        {"removekey of an absent group", "removekey;/opt/Device/isw/cfg/kt7.ini;Other key", false},
        {"updatekey of the value it holds", "updatekey;/opt/Device/isw/cfg/kt7.ini;Group key old value", false},
        {"updatekey of another value", "updatekey;/opt/Device/isw/cfg/kt7.ini;Group key new value", true},
        {"removekey of a held key", "removekey;/opt/Device/isw/cfg/kt7.ini;Group key", true},
    };
    const struct
    {
        const char* name;
        // The errno each card gives when asked for a new name.
        int error;
    } cards[] = {{"no free block", ENOSPC}, {"read-only", EROFS}};
    // Two cards times five edits gives ten rows. The three edits that change nothing must succeed,
    // and the two that change a value must fail.
    for (const auto& card : cards) {
        for (const auto& edit : edits)
            QTest::addRow("%s, %s", card.name, edit.name) << edit.line << card.error << !edit.changes;
    }
}

void TestUpdate::settingsEditOnACardThatTakesNoNewName()
{
    QFETCH(QString, line);
    QFETCH(int, refused);
    QFETCH(bool, done);
    const KT7Test::TestSysroot sysroot;
    const QString file = sysroot.path(QStringLiteral("/opt/Device/isw/cfg/kt7.ini"));
    const QByteArray content("[Group]\nkey=old value\n");
    QVERIFY(sysroot.writeFile(QStringLiteral("/opt/Device/isw/cfg/kt7.ini"), content));
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeScript(line.toUtf8()));
    Update update(package.path());
    QVERIFY(update.Load());
    QVERIFY(update.FirstStep());
    KT7Test::LogCapture log;
    {
        KT7Test::FullPartition full(QFileInfo(file).path(), 0);
        // Any new name in the file's folder now fails with the row's errno.
        full.refuseNewNames(refused);
        QCOMPARE(update.ExecuteStep(), done);
    }
    // Hidden entries are listed too, so no save folder or temporary copy may remain beside
    // kt7.ini.
    QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"kt7.ini"});
    QCOMPARE(sysroot.readFile(QStringLiteral("/opt/Device/isw/cfg/kt7.ini")), content);
    // The text strerror gives for that errno, which the warning carries after ": ".
    const QString reason = QString::fromLocal8Bit(std::strerror(refused));
    // Exactly one such warning when the step fails, none when it succeeds.
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral(": ") + reason), done ? 0 : 1);
}

// A file with lines QSettings cannot read fails the step, naming the line,
// and stays as it was: the save would drop the lines.
void TestUpdate::settingsKeysOnUnreadLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("details");
    const struct
    {
        const char* name;
        QByteArray before;
        const char* details;
    } files[] = {
        {"a # line", "[Group]\n# set by the factory\nkey=old\n", "line 2: \"# set by the factory\""},
        {"a line without =", "[Group]\nkey=old\nkey2\n", "line 3: \"key2\""},
        {"no INI", "<settings>\n  <key>old</key>\n</settings>\n", "line 1: \"<settings>\" (and 2 more)"},
    };
    // Three files times two commands gives six rows. Details name the first unreadable line,
    // counted from 1, plus how many more follow. The XML file has three unreadable lines, hence
    // "(and 2 more)".
    for (const auto& file : files) {
        for (const char* command : {"updatekey", "removekey"}) {
            QTest::addRow("%s, %s", command, file.name)
                << file.before
                << QStringLiteral("%1;/opt/Device/isw/cfg/kt7.ini;Group key new").arg(QLatin1String(command))
                << QStringLiteral("/opt/Device/isw/cfg/kt7.ini has a line that cannot be read, %1")
                       .arg(QString::fromUtf8(file.details));
        }
    }
}

void TestUpdate::settingsKeysOnUnreadLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, details);
    QFETCH(QString, line);
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile(QStringLiteral("/opt/Device/isw/cfg/kt7.ini"), before));
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeScript(line.toUtf8()));
    Update update(package.path());
    QVERIFY(update.Load());
    QVERIFY(update.FirstStep());
    QVERIFY(!update.ExecuteStep());
    QCOMPARE(update.stepDetails(), details);
    // Neither updatekey nor removekey touches the file, and no save place is left behind.
    QCOMPARE(sysroot.readFile(QStringLiteral("/opt/Device/isw/cfg/kt7.ini")), before);
    QVERIFY(!QFileInfo::exists(sysroot.path(QStringLiteral("/opt/Device/isw/cfg/.kt7.ini.save"))));
}

// What a step cut by a power cut left beside the settings file goes with the
// next edit of that file, which lands.
void TestUpdate::settingsKeysAfterACutSave_data()
{
    QTest::addColumn<bool>("planted");
    QTest::newRow("cut before the file is replaced") << false;
    QTest::newRow("a copy and a lock folder") << true;
}

void TestUpdate::settingsKeysAfterACutSave()
{
    QFETCH(bool, planted);
    const KT7Test::TestSysroot sysroot;
    const QString file = sysroot.path(QStringLiteral("/opt/Device/isw/cfg/kt7.ini"));
    const QString place = sysroot.path(QStringLiteral("/opt/Device/isw/cfg/.kt7.ini.save"));
    QVERIFY(sysroot.writeFile(QStringLiteral("/opt/Device/isw/cfg/kt7.ini"), "[Group]\nkey=old\n"));
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeScript("updatekey;/opt/Device/isw/cfg/kt7.ini;Group key cut\n"
                                "updatekey;/opt/Device/isw/cfg/kt7.ini;Group key new\n"));
    Update update(package.path());
    QVERIFY(update.Load());
    QVERIFY(update.FirstStep());
    // With planted, a partial copy and a lock folder are put into the save place by hand and the
    // first line never runs. Otherwise the first line runs and power is cut at the rename that
    // would replace the file.
    if (planted) {
        QVERIFY(sysroot.writeFile(QStringLiteral("/opt/Device/isw/cfg/.kt7.ini.save/99-1.written"), "[Group]\nke"));
        QVERIFY(sysroot.mkpath(QStringLiteral("/opt/Device/isw/cfg/.kt7.ini.save/99-2.edit.lock")));
    } else {
        const KT7Test::PowerCut::Outcome cut =
            KT7Test::PowerCut::run(KT7Test::PowerCut::At::Rename, file, 1, [&update] { update.ExecuteStep(); });
        QCOMPARE(cut, KT7Test::PowerCut::Outcome::Cut);
    }
    // Either way the save place is not empty and the file still holds old.
    QVERIFY(!QDir(place).isEmpty());
    QCOMPARE(KT7Test::iniValueOnDisk(file, "Group/key"), QByteArray("old"));

    // The second line edits the same file. It must clear the leftovers, land, and leave no save
    // place.
    QVERIFY(update.NextStep());
    QVERIFY2(update.ExecuteStep(), qPrintable(update.stepDetails()));
    QCOMPARE(KT7Test::iniValueOnDisk(file, "Group/key"), QByteArray("new"));
    QVERIFY(!QFileInfo::exists(place));
}

void TestUpdate::recordedTools_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");

    // The fields after the tool's name are split into words and passed in order.
    QTest::newRow("opkg, words of both fields")
        << "opkg;install;pkg.ipk --force-depends" << 0 << true << "opkg"
        << QStringList{"install", "pkg.ipk", "--force-depends"};
    // OPKG matches opkg, and an absolute path word gets the instrument's root in front.
    QTest::newRow("opkg, absolute path on the instrument")
        << "OPKG;install;/tmp/update/x.ipk" << 0 << true << "opkg" << QStringList{"install", "@/tmp/update/x.ipk"};
    // A non-zero exit fails the step.
    QTest::newRow("opkg fails") << "opkg;remove;x" << 1 << false << "opkg" << QStringList{"remove", "x"};
    QTest::newRow("systemctl") << "systemctl;restart;kt7 kt7updater" << 0 << true << "systemctl"
                               << QStringList{"restart", "kt7", "kt7updater"};
    // Blanks around words and an empty last field add no arguments.
    QTest::newRow("systemctl, blanks around words") << "systemctl; daemon-reload ;" << 0 << true << "systemctl"
                                                    << QStringList{"daemon-reload"};
    QTest::newRow("journalctl") << "journalctl;--vacuum-size=10M;--rotate" << 0 << true << "journalctl"
                                << QStringList{"--vacuum-size=10M", "--rotate"};
    // A tab separates words like a blank.
    QTest::newRow("dos2unix, two files") << "dos2unix;a.sh\tb.sh" << 0 << true << "dos2unix"
                                         << QStringList{"a.sh", "b.sh"};
    QTest::newRow("dos2unix fails") << "dos2unix;a.sh" << 2 << false << "dos2unix" << QStringList{"a.sh"};
}

void TestUpdate::recordedTools()
{
    QFETCH(QString, line);
    QFETCH(int, exitCode);
    QFETCH(bool, ok);
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);

    const KT7Test::TestSysroot sysroot;
    KT7Test::FakeTools fakes;
    QVERIFY(fakes.addTool(QStringLiteral("journalctl")));
    QVERIFY(fakes.addTool(QStringLiteral("dos2unix")));
    QVERIFY(fakes.isValid());
    // Only the row's tool gets the exit code and the output.
    fakes.setExitCode(tool, exitCode);
    fakes.setOutput(tool, "tool says why\n");
    const KT7Test::PackageFolder package;
    // A line with too few fields runs nothing.
    QVERIFY(package.writeScript(line.toUtf8() + "\n" + line.section(QLatin1Char(';'), 0, 0).toUtf8() + "\n"));
    Update update(package.path());
    QVERIFY(update.Load());
    QCOMPARE(runAllSteps(update), (QList<bool>{ok, false}));
    QCOMPARE(fakes.calls(tool), QList<QStringList>{withRoot(arguments, sysroot.root())});
    // One call in all shows that the second line ran nothing.
    QCOMPARE(fakes.callOrder().size(), 1);
    update.FirstStep();
    QCOMPARE(update.ExecuteStep(), ok);
    QCOMPARE(update.stepDetails().contains(QStringLiteral("tool says why")), !ok);
}

void TestUpdate::bootlogo_data()
{
    QTest::addColumn<bool>("devicePresent");
    QTest::addColumn<bool>("imagePresent");
    QTest::addColumn<int>("eraseExit");
    QTest::addColumn<int>("writeExit");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("calls");

    // "@" marks the root in the expected calls; flash_erase must come before nandwrite.
    const QString erase = QStringLiteral("flash_erase @/dev/mtd4 0 0");
    const QString write = QStringLiteral("nandwrite -a -p @/dev/mtd4 @/opt/Device/isw/logo.bin");
    QTest::newRow("erase then write") << true << true << 0 << 0 << true << QStringList{erase, write};
    // A missing image or a missing device fails before any tool runs.
    QTest::newRow("image missing") << true << false << 0 << 0 << false << QStringList{};
    QTest::newRow("device missing") << false << true << 0 << 0 << false << QStringList{};
    // A failed erase stops the step before the write.
    QTest::newRow("failed erase, no write") << true << true << 1 << 0 << false << QStringList{erase};
    QTest::newRow("failed write") << true << true << 0 << 1 << false << QStringList{erase, write};
}

void TestUpdate::bootlogo()
{
    QFETCH(bool, devicePresent);
    QFETCH(bool, imagePresent);
    QFETCH(int, eraseExit);
    QFETCH(int, writeExit);
    QFETCH(bool, ok);
    QFETCH(QStringList, calls);

    const KT7Test::TestSysroot sysroot;
    if (devicePresent)
        QVERIFY(sysroot.writeFile(QStringLiteral("/dev/mtd4"), "flash"));
    if (imagePresent)
        QVERIFY(sysroot.writeFile(QStringLiteral("/opt/Device/isw/logo.bin"), "logo"));
    KT7Test::FakeTools fakes;
    QVERIFY(fakes.isValid());
    fakes.setExitCode(QStringLiteral("flash_erase"), eraseExit);
    fakes.setExitCode(QStringLiteral("nandwrite"), writeExit);
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeScript("bootlogo;/dev/mtd4;/opt/Device/isw/logo.bin\nbootlogo;/dev/mtd4\n"));
    Update update(package.path());
    QVERIFY(update.Load());
    QCOMPARE(runAllSteps(update), (QList<bool>{ok, false}));
    // Here every "@" is replaced, not only a leading one, because the write call holds two paths.
    for (QString& call : calls)
        call.replace(QLatin1Char('@'), sysroot.root());
    QCOMPARE(fakes.callOrder(), calls);
}

void TestUpdate::terminateWaits()
{
    KT7Test::FakeTools fakes;
    QVERIFY(fakes.isValid());
    // TerminateApplication() needs no package, so a folder that does not exist is enough.
    Update update(QStringLiteral("/nonexistent"));
    fakes.setDelaySeconds(QStringLiteral("systemctl"), 1);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(update.TerminateApplication());
    // The stop is awaited: no sooner than the fake's own delay.
    QVERIFY(timer.elapsed() >= 1000);
    QCOMPARE(fakes.calls(QStringLiteral("systemctl")), (QList<QStringList>{{"stop", "kt7"}}));

    // Then a stop that fails without delay makes TerminateApplication() return false.
    fakes.setDelaySeconds(QStringLiteral("systemctl"), 0);
    fakes.setExitCode(QStringLiteral("systemctl"), 1);
    QVERIFY(!update.TerminateApplication());
}

void TestUpdate::endActionsDoNotWait_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("arguments");
    // action chooses the call: 0 StartApplication(), 1 ResetInstrument(), 2 StopInstrument(). Each
    // row gives the systemctl arguments that call must pass.
    QTest::newRow("start") << 0 << QStringList{"start", "kt7"};
    QTest::newRow("reboot") << 1 << QStringList{"--force", "--force", "reboot"};
    QTest::newRow("halt") << 2 << QStringList{"--force", "--force", "poweroff"};
}

void TestUpdate::endActionsDoNotWait()
{
    QFETCH(int, action);
    QFETCH(QStringList, arguments);

    KT7Test::FakeTools fakes;
    QVERIFY(fakes.isValid());
    // The tool runs until the test lets it go: a caller that waited for it
    // would only return once the fake gave up its hold.
    fakes.hold(QStringLiteral("systemctl"));
    Update update(QStringLiteral("/nonexistent"));
    const bool started = action == 0 ? update.StartApplication()
                         : action == 1 ? update.ResetInstrument()
                                       : update.StopInstrument();
    // The call returned true while the tool was still held and no call had passed the hold, so it
    // did not wait for the tool.
    QVERIFY(started);
    QCOMPARE(fakes.callsPastHold(QStringLiteral("systemctl")), 0);
    // The detached tool may be recorded some time after the call returned, so this polls up to
    // kStateWaitMs.
    QTRY_COMPARE_WITH_TIMEOUT(fakes.calls(QStringLiteral("systemctl")), QList<QStringList>{arguments},
                              KT7Test::kStateWaitMs);
    // Let go, as the detached tool holds the test's output open.
    fakes.release(QStringLiteral("systemctl"));
    // Waits until the released tool has passed its hold, so it has finished before the test ends.
    QTRY_COMPARE_WITH_TIMEOUT(fakes.callsPastHold(QStringLiteral("systemctl")), 1, KT7Test::kStateWaitMs);
}

QTEST_GUILESS_MAIN(TestUpdate)
#include "tst_update.moc"
