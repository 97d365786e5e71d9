#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "common/settingsinifile.h"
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
    void malformedLinesAreRewritten();
    void malformedFileThatCannotBeWritten();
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

// Qt rewrites a file with unparsable lines; the values did reach it.
void TestSettingsIniFile::malformedLinesAreRewritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QVERIFY(writeTextFile(path, "garbage line\n[Camera]\nBLC=3\n"));

    KT7Test::ProgramLogCapture log;
    QVERIFY(Kt7Util::SettingsIniFile(path, Kt7Util::SettingsIniFile::ProgramLog).writeOrLog({ { "Camera/GainRed", 9 } }));
    QCOMPARE(log.lines("warning").size(), 1);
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

QTEST_GUILESS_MAIN(TestSettingsIniFile)
#include "tst_settingsinifile.moc"
