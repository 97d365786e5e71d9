#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>

#include "common/settingsinifile.h"
#include "tests/support/fullpartition/coarsetimes.h"
#include "tests/support/fullpartition/fullpartition.h"
#include "tests/support/fullpartition/powercut.h"
#include "tests/support/fullpartition/shortroom.h"
#include "tests/support/inifiletext.h"
#include "tests/support/logcapture.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/refusedwrites.h"

using KT7Test::readTextFile;
using KT7Test::writeTextFile;

class TestSettingsIniFile : public QObject
{
    Q_OBJECT
private slots:
    void writesAndSharesWithOpenSettings();
    void unwritableFile();
    void unreadLinesAreNamed_data();
    void unreadLinesAreNamed();
    void malformedFileThatCannotBeWritten();
    void savedWholeOrNotAtAll_data();
    void savedWholeOrNotAtAll();
    void sameValuesWriteNothing();
    void cardThatTakesNoNewName_data();
    void cardThatTakesNoNewName();
    void copyWithoutHardLinksNamesTheReason();
    void lockFolderHoldsNoWrite();
    void leftoverOfACutSaveGoes_data();
    void leftoverOfACutSaveGoes();
    void coarseTimesShowTheSave();
    void savedFileKeepsItsMode();
};

void TestSettingsIniFile::writesAndSharesWithOpenSettings()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/settings.ini"));
    const QSettings held(path, QSettings::IniFormat);
    QCOMPARE(held.value("A/x", 1).toInt(), 1);

    QVERIFY(Kt7Util::SettingsIniFile(path).writeOrLog({ { "A/x", 5 }, { "B/y", 2.5 }, { "z", "text" } }));
    // An open QSettings on the same file sees the values without a reload.
    QCOMPARE(held.value("A/x").toInt(), 5);

    const QByteArray content = readTextFile(path);
    QVERIFY2(content.contains("[A]\nx=5\n"), content.constData());
    QVERIFY2(content.contains("[B]\ny=2.5\n"), content.constData());
    QVERIFY2(content.contains("[General]\nz=text\n"), content.constData());
}

// The failure goes to the log the file was made for, once per write.
void TestSettingsIniFile::unwritableFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    const KT7Test::RefusedWrites refused;
    QVERIFY(refused.isValid());

    KT7Test::ProgramLogCapture programLog;
    const KT7Test::LogCapture qtLog;
    QVERIFY(!Kt7Util::SettingsIniFile(path, Kt7Util::SettingsIniFile::ProgramLog).writeOrLog({ { "Camera/BLC", 12 } }));
    QCOMPARE(programLog.errors(),
             QStringList { QStringLiteral("Could not write Camera/BLC to the settings file %1 (status AccessError)")
                               .arg(path) });
    QCOMPARE(qtLog.count(QtCriticalMsg), 0);

    programLog.clear();
    QCOMPARE(Kt7Util::SettingsIniFile(path).write(QStringLiteral("Camera/BLC"), 12), QSettings::AccessError);
    QVERIFY(!Kt7Util::SettingsIniFile(path).writeOrLog(QStringLiteral("Camera/BLC"), 12, "setBlackLevel"));
    QCOMPARE(qtLog.count(QtCriticalMsg), 1);
    QCOMPARE(qtLog.count(QtCriticalMsg,
                         QStringLiteral("setBlackLevel Writing Camera/BLC to %1 failed: QSettings::AccessError")
                             .arg(path)),
             1);

    // A writer that gives its own location is named by file, line and function.
    const int line = __LINE__ + 1;
    QVERIFY(!Kt7Util::SettingsIniFile(path).writeOrLog(QStringLiteral("Camera/BLC"), 12, KT7_SOURCE_LOCATION));
    QCOMPARE(qtLog.count(QtCriticalMsg,
                         QStringLiteral("tst_settingsinifile.cpp %1 void TestSettingsIniFile::unwritableFile() "
                                        "Writing Camera/BLC to %2 failed: QSettings::AccessError")
                             .arg(line)
                             .arg(path)),
             1);
    QVERIFY(programLog.errors().isEmpty());
}

// Qt rewrites a file with lines it cannot read without them; the values did
// reach it, and the warning names what was left out.
void TestSettingsIniFile::unreadLinesAreNamed_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("leftOut");
    QTest::newRow("a line without =") << QByteArray("garbage line\n[Camera]\nBLC=3\n")
                                      << QStringList{"line 1: \"garbage line\""};
    QTest::newRow("# lines") << QByteArray("[Camera]\n# set at the factory\nBLC=3\n  #\n")
                             << QStringList{"line 2: \"# set at the factory\"", "line 4: \"#\""};
    QTest::newRow("a header without ]") << QByteArray("[Camera]\nBLC=3\n[Light\n")
                                        << QStringList{"line 3: \"[Light\""};
    QTest::newRow("a line without = after a quoted line end")
        << QByteArray("[Camera]\nName=\"two\nlines\"\ngarbage ; x=1\nBLC=3\n") << QStringList{"line 4: \"garbage\""};
    QTest::newRow("no INI") << QByteArray("{\n  \"Camera\": 3\n}\n[Camera]\nBLC=3\n")
                            << QStringList{"line 1: \"{\"", "line 2: \"\"Camera\": 3\"", "line 3: \"}\""};
    // What Qt reads is no loss.
    QTest::newRow("; comments") << QByteArray("; kept by hand\n[Camera]\nBLC=3 ; three\n") << QStringList();
    QTest::newRow("a quoted line end") << QByteArray("[Camera]\nName=\"two\nlines\"\nBLC=3\n") << QStringList();
    QTest::newRow("a line end after a backslash") << QByteArray("[Camera]\nName=two\\\nlines\nBLC=3\n")
                                                  << QStringList();
}

void TestSettingsIniFile::unreadLinesAreNamed()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, leftOut);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QVERIFY(writeTextFile(path, before));
    {
        // The rows' premise: Qt's reader refuses just these files.
        QSettings check(path, QSettings::IniFormat);
        check.allKeys();
        QCOMPARE(check.status() == QSettings::FormatError, !leftOut.isEmpty());
    }

    KT7Test::ProgramLogCapture log;
    QVERIFY(Kt7Util::SettingsIniFile(path, Kt7Util::SettingsIniFile::ProgramLog).writeOrLog({ { "Camera/GainRed", 9 } }));
    QCOMPARE(log.lines("warning"),
             leftOut.isEmpty() ? QStringList()
                               : QStringList{QStringLiteral("%1 had lines that could not be read; the save left them out: %2")
                                                 .arg(path, leftOut.join(QLatin1String(", ")))});
    QVERIFY(log.errors().isEmpty());
    const QSettings check(path, QSettings::IniFormat);
    QCOMPARE(check.value("Camera/GainRed").toInt(), 9);
    QCOMPARE(check.value("Camera/BLC").toInt(), 3);
}

// A QSettings keeps only its first error: the parse error of a broken
// section header must not hide that the rewrite itself failed.
void TestSettingsIniFile::malformedFileThatCannotBeWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    const QByteArray content("[Camera\nBLC=3\n");
    QVERIFY(writeTextFile(path, content));

    KT7Test::ProgramLogCapture log;
    {
        const KT7Test::RefusedWrites refused;
        QVERIFY(refused.isValid());
        QVERIFY(!Kt7Util::SettingsIniFile(path, Kt7Util::SettingsIniFile::ProgramLog).writeOrLog({ { "Camera/GainRed", 9 } }));
    }
    QCOMPARE(log.errors().size(), 1);
    QCOMPARE(readTextFile(path), content);
}

// A write on a nearly full card or temporary folder lands whole or is
// reported failed with the file as it was; never a short file reported saved.
void TestSettingsIniFile::savedWholeOrNotAtAll_data()
{
    KT7Test::ShortRoom::addRows();
}

void TestSettingsIniFile::savedWholeOrNotAtAll()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, temporaryShort);
    QFETCH(qint64, room);
    QFETCH(bool, lands);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("card"));
    const QString path = folder + QStringLiteral("/gui.ini");
    QVERIFY(writeTextFile(path, before));
    // A QSettings the program holds open sees what the write left.
    const QSettings held(path, QSettings::IniFormat);
    QCOMPARE(held.value("Group/key000").toString(), QStringLiteral("value of key 0 with some words"));

    const QString value = QStringLiteral("a value longer than the one it replaces");
    bool saved = false;
    KT7Test::ProgramLogCapture log;
    {
        const KT7Test::ShortRoom shortRoom(folder, dir.path(), temporaryShort, room);
        QVERIFY(shortRoom.isValid());
        saved = Kt7Util::SettingsIniFile(path, Kt7Util::SettingsIniFile::ProgramLog)
                    .writeOrLog({{"Group/key000", value}, {"Group/added", 1}});
    }
    QVERIFY(saved || !lands);
    QCOMPARE(log.errors().size(), saved ? 0 : 1);
    // The file system's own reason.
    if (!saved) {
        QCOMPARE(log.lines("warning").size(), 1);
        QVERIFY2(log.lines("warning").first().endsWith(QLatin1String(": No space left on device")),
                 qPrintable(log.lines("warning").first()));
    }
    // The save's copy is gone, whole or failed.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/.gui.ini.save")));
    const QString mismatch = KT7Test::settingsSaveMismatch(
        path, before, {{"Group/key000", value.toLatin1()}, {"Group/added", "1"}}, saved);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(held.value("Group/key000").toString(), saved ? value : QStringLiteral("value of key 0 with some words"));
}

// Values the file holds already, as text or as the numbers a program sets,
// write nothing: the file keeps its inode and time, also with no room left.
void TestSettingsIniFile::sameValuesWriteNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    const QByteArray content("[Camera]\nBLC=3\nGain=1.5\nOn=true\nName=front\n");
    QVERIFY(writeTextFile(path, content));
    QCOMPARE(QProcess::execute("touch", {"-d", "2020-01-01", path}), 0);
    const auto status = [&path] {
        struct stat info = {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return QStringLiteral("inode %1, time %2").arg(info.st_ino).arg(info.st_mtim.tv_sec);
    };
    const QString before = status();
    {
        const KT7Test::FullPartition full(dir.path(), 0);
        QVERIFY(Kt7Util::SettingsIniFile(path).writeOrLog(
            {{"Camera/BLC", 3}, {"Camera/Gain", 1.5}, {"Camera/On", true}, {"Camera/Name", "front"}}));
    }
    QCOMPARE(status(), before);
    QCOMPARE(readTextFile(path), content);

    // A value of the same text in another type is no change; another text is.
    QVERIFY(Kt7Util::SettingsIniFile(path).writeOrLog({{"Camera/BLC", "3"}}));
    QCOMPARE(status(), before);
    QVERIFY(Kt7Util::SettingsIniFile(path).writeOrLog({{"Camera/BLC", "03"}}));
    QCOMPARE(KT7Test::iniValueOnDisk(path, "Camera/BLC"), QByteArray("03"));
}

// A card with no free block takes no new folder, a read-only one no new
// name, and one without hard links no second name of the file: a save of the
// values it holds makes nothing there and is stored; another fails with the
// file system's reason, the file as it was.
void TestSettingsIniFile::cardThatTakesNoNewName_data()
{
    QTest::addColumn<int>("refused");
    QTest::addColumn<bool>("hardLinks");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no free block") << ENOSPC << true << "No space left on device";
    QTest::newRow("read-only") << EROFS << true << "Read-only file system";
    QTest::newRow("no hard links and no room") << 0 << false << "No space left on device";
}

void TestSettingsIniFile::cardThatTakesNoNewName()
{
    QFETCH(int, refused);
    QFETCH(bool, hardLinks);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString card = dir.filePath(QStringLiteral("card"));
    const QString path = card + QStringLiteral("/gui.ini");
    const QByteArray content("[Camera]\nBLC=3\nName=front\n");
    QVERIFY(writeTextFile(path, content));
    QCOMPARE(QProcess::execute("touch", {"-d", "2020-01-01", path}), 0);
    const QDateTime time = QFileInfo(path).lastModified();
    const Kt7Util::SettingsIniFile file(path, Kt7Util::SettingsIniFile::ProgramLog);
    KT7Test::ProgramLogCapture log;
    {
        KT7Test::FullPartition full(card, 0);
        if (refused != 0)
            full.refuseNewNames(refused);
        if (!hardLinks)
            full.refuseHardLinks();
        QVERIFY(file.writeOrLog({{"Camera/BLC", 3}, {"Camera/Name", "front"}}));
        QVERIFY(log.lines("warning").isEmpty());
        QVERIFY(!file.writeOrLog({{"Camera/BLC", 4}}));
    }
    QCOMPARE(QDir(card).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"gui.ini"});
    QCOMPARE(readTextFile(path), content);
    QCOMPARE(QFileInfo(path).lastModified(), time);
    QCOMPARE(log.errors().size(), 1);
    QCOMPARE(log.lines("warning").size(), 1);
    QVERIFY2(log.lines("warning").first().endsWith(QStringLiteral(": ") + reason),
             qPrintable(log.lines("warning").first()));
}

// Where the file system has no hard links, the save starts from a copy; a
// copy cut short by the room left names the file system's reason.
void TestSettingsIniFile::copyWithoutHardLinksNamesTheReason()
{
    QTemporaryDir dir;
    const QString card = dir.filePath(QStringLiteral("card"));
    const QString path = card + QStringLiteral("/gui.ini");
    QByteArray content("[Group]\n");
    for (int key = 0; key < 400; ++key)
        content += QStringLiteral("key%1=value of key %1 with some words\n").arg(key, 3, 10, QLatin1Char('0')).toLatin1();
    QVERIFY(writeTextFile(path, content));
    QVERIFY(content.size() > 3 * 4096);
    KT7Test::ProgramLogCapture log;
    {
        KT7Test::FullPartition full(card, 4096);
        full.refuseHardLinks();
        QVERIFY(!Kt7Util::SettingsIniFile(path, Kt7Util::SettingsIniFile::ProgramLog).writeOrLog({{"Group/key000", 1}}));
    }
    QCOMPARE(readTextFile(path), content);
    QVERIFY(!QFileInfo::exists(card + QStringLiteral("/.gui.ini.save")));
    QCOMPARE(log.lines("warning").size(), 1);
    QVERIFY2(log.lines("warning").first().contains(QLatin1String("could not be copied")), qPrintable(log.lines("warning").first()));
    QVERIFY2(log.lines("warning").first().endsWith(QLatin1String(": No space left on device")),
             qPrintable(log.lines("warning").first()));
}

// A folder where QSettings would lay its lock file, which it can neither take
// nor remove, holds no write.
void TestSettingsIniFile::lockFolderHoldsNoWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QVERIFY(writeTextFile(path, "[Camera]\nBLC=3\n"));
    QVERIFY(QDir().mkpath(path + QStringLiteral(".lock")));
    QCOMPARE(QProcess::execute("touch", {"-d", "2020-01-01", path + QStringLiteral(".lock")}), 0);
    QVERIFY(Kt7Util::SettingsIniFile(path).writeOrLog({{"Camera/BLC", 4}}));
    QCOMPARE(KT7Test::iniValueOnDisk(path, "Camera/BLC"), QByteArray("4"));
}

// What a save cut by a kill or a power cut left beside the file goes with
// the next save of that file, which lands; a link in its place leads nowhere.
void TestSettingsIniFile::leftoverOfACutSaveGoes_data()
{
    QTest::addColumn<QString>("leftover");
    QTest::newRow("cut before the file is replaced") << "cut";
    QTest::newRow("a copy and a lock folder") << "folder";
    QTest::newRow("a file in the folder's place") << "file";
    QTest::newRow("a link to another folder in its place") << "link";
}

void TestSettingsIniFile::leftoverOfACutSaveGoes()
{
    QFETCH(QString, leftover);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("card/gui.ini"));
    const QString place = dir.filePath(QStringLiteral("card/.gui.ini.save"));
    const QString other = dir.filePath(QStringLiteral("other"));
    QVERIFY(writeTextFile(path, "[Camera]\nBLC=3\n"));
    QVERIFY(writeTextFile(other + QStringLiteral("/kept.ini"), "[Camera]\nBLC=1\n"));
    const Kt7Util::SettingsIniFile file(path);
    if (leftover == QLatin1String("cut")) {
        const KT7Test::PowerCut::Outcome cut = KT7Test::PowerCut::run(
            KT7Test::PowerCut::At::Rename, path, 1, [&file] { file.writeOrLog({{"Camera/BLC", 4}}); });
        QCOMPARE(cut, KT7Test::PowerCut::Outcome::Cut);
        QVERIFY(QFileInfo(place).isDir());
        QVERIFY(!QDir(place).isEmpty());
    } else if (leftover == QLatin1String("folder")) {
        QVERIFY(writeTextFile(place + QStringLiteral("/1234-1.written"), "[Camera]\nBL"));
        QVERIFY(QDir().mkpath(place + QStringLiteral("/1234-2.edit.lock")));
    } else if (leftover == QLatin1String("file")) {
        QVERIFY(writeTextFile(place, "cut"));
    } else {
        QVERIFY(QFile::link(other, place));
    }
    QCOMPARE(KT7Test::iniValueOnDisk(path, "Camera/BLC"), QByteArray("3"));

    QVERIFY(file.writeOrLog({{"Camera/BLC", 5}}));
    QCOMPARE(KT7Test::iniValueOnDisk(path, "Camera/BLC"), QByteArray("5"));
    QVERIFY(!QFileInfo(place).exists() && !QFileInfo(place).isSymLink());
    QCOMPARE(QDir(other).entryList(QDir::Files), QStringList{"kept.ini"});
}

// A file system that keeps whole seconds gives the saved file the time of the
// one it replaced; with the same size, Qt would keep showing the old values.
void TestSettingsIniFile::coarseTimesShowTheSave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    const KT7Test::CoarseTimes coarse(dir.path());
    QVERIFY(writeTextFile(path, "[Camera]\nBLC=3\n"));
    QCOMPARE(QFileInfo(path).lastModified(), KT7Test::CoarseTimes::standingTime());
    const qint64 size = QFileInfo(path).size();
    QSettings held(path, QSettings::IniFormat);
    QCOMPARE(held.value("Camera/BLC").toInt(), 3);

    for (int value = 4; value <= 6; ++value) {
        QVERIFY(Kt7Util::SettingsIniFile(path).writeOrLog({{"Camera/BLC", value}}));
        QCOMPARE(KT7Test::iniValueOnDisk(path, "Camera/BLC"), QByteArray::number(value));
        QCOMPARE(QFileInfo(path).size(), size);
        QCOMPARE(held.value("Camera/BLC").toInt(), value);
        held.sync();
        QCOMPARE(held.value("Camera/BLC").toInt(), value);
        QCOMPARE(Kt7Util::SettingsIniFile(path).integer("Camera/BLC", 0), value);
    }
}

// The saved file has the mode the one it replaced had, and a new one the mode
// QSettings' own save gives it.
void TestSettingsIniFile::savedFileKeepsItsMode()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    const QString added = dir.filePath(QStringLiteral("added.ini"));
    QVERIFY(writeTextFile(path, "[Camera]\nBLC=3\n"));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    QVERIFY(Kt7Util::SettingsIniFile(path).writeOrLog({{"Camera/BLC", 4}}));
    QVERIFY(Kt7Util::SettingsIniFile(added).writeOrLog({{"Camera/BLC", 4}}));
    {
        QSettings own(dir.filePath(QStringLiteral("own.ini")), QSettings::IniFormat);
        own.setValue("Camera/BLC", 4);
    }
    const auto mode = [](const QString& file) {
        struct stat status = {};
        ::stat(QFile::encodeName(file).constData(), &status);
        return status.st_mode & 07777;
    };
    QCOMPARE(mode(path), mode_t(0640));
    QCOMPARE(mode(added), mode(dir.filePath(QStringLiteral("own.ini"))));
    QCOMPARE(KT7Test::iniValueOnDisk(path, "Camera/BLC"), QByteArray("4"));
}

QTEST_GUILESS_MAIN(TestSettingsIniFile)
#include "tst_settingsinifile.moc"
