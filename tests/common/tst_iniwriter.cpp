/*
 * Tests IniWriter::write, which stores a list of key/value pairs into an INI file and returns
 * whether that worked, and SettingsRoi, which maps a rectangle to four settings keys. The byte
 * content of the written file is checked, so section layout is fixed. A failed write must return
 * false with exactly one error in the program log caught by ProgramLogCapture. A file with
 * unparsable lines must still receive the values, with one warning. ROI values must round-trip
 * through a file, and the default rectangle must come back when the keys are absent.
 */
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "common/iniwriter.h"
#include "common/settingsroi.h"
#include "tests/support/programlogcapture.h"

class TestIniWriter : public QObject
{
    Q_OBJECT
private slots:
    void writesAndSharesWithOpenSettings();
    void unwritableFile();
    void malformedLinesAreRewritten();
    void regionKeys();
};

void TestIniWriter::writesAndSharesWithOpenSettings()
{
    QTemporaryDir dir;
    // The "sub" folder does not exist beforehand; the write must still succeed.
    const QString path = dir.filePath(QStringLiteral("sub/settings.ini"));
    // held is opened and read once before the write, so the later read shows that an already open
    // QSettings sees the new value.
    const QSettings held(path, QSettings::IniFormat);
    QCOMPARE(held.value("A/x", 1).toInt(), 1);

    QVERIFY(IniWriter::write(path, { { "A/x", 5 }, { "B/y", 2.5 }, { "z", "text" } }));
    // An open QSettings on the same file sees the values without a reload.
    QCOMPARE(held.value("A/x").toInt(), 5);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY2(content.contains("[A]\nx=5\n"), content.constData());
    QVERIFY2(content.contains("[B]\ny=2.5\n"), content.constData());
    // A key with no section part, such as "z", lands in the [General] group.
    QVERIFY2(content.contains("[General]\nz=text\n"), content.constData());
}

void TestIniWriter::unwritableFile()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file named blocker stands where a folder is needed, so the target path cannot be
    // created.
    const QString path = blocker.fileName() + QStringLiteral("/settings.ini");

    KT7Test::ProgramLogCapture log;
    QVERIFY(!IniWriter::write(path, { { "Camera/BLC", 12 } }));
    // The single error line names the key that was being written and the target path.
    QCOMPARE(log.errors(), QStringList { QStringLiteral("IniWriter: Could not write Camera/BLC to %1").arg(path) });
}

// Qt rewrites a file with unparsable lines; the values did reach it.
void TestIniWriter::malformedLinesAreRewritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("garbage line\n[Camera]\nBLC=3\n");
    file.close();

    KT7Test::ProgramLogCapture log;
    QVERIFY(IniWriter::write(path, { { "Camera/GainRed", 9 } }));
    // Exactly one warning about the malformed file, and no error.
    QCOMPARE(log.lines("warning").size(), 1);
    QVERIFY(log.errors().isEmpty());
    const QSettings check(path, QSettings::IniFormat);
    QCOMPARE(check.value("Camera/GainRed").toInt(), 9);
    // BLC=3, already in the file, survives the rewrite.
    QCOMPARE(check.value("Camera/BLC").toInt(), 3);
}

void TestIniWriter::regionKeys()
{
    const SettingsRoi roi(QStringLiteral("G/Roi"), QStringLiteral("Pos"));
    // Position fields take prefix, axis letter and suffix, as "G/Roi" + "X" + "Pos"; width and
    // height take no suffix.
    QCOMPARE(roi.key(&cv::Rect_<int>::x), QStringLiteral("G/RoiXPos"));
    QCOMPARE(roi.key(&cv::Rect_<int>::y), QStringLiteral("G/RoiYPos"));
    QCOMPARE(roi.key(&cv::Rect_<int>::width), QStringLiteral("G/RoiWidth"));
    QCOMPARE(roi.key(&cv::Rect_<int>::height), QStringLiteral("G/RoiHeight"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("roi.ini"));
    QVERIFY(IniWriter::write(path, roi.values(cv::Rect_<int>(1, 2, 3, 4))));
    const QSettings settings(path, QSettings::IniFormat);
    // All four keys were written, so none of the 9 defaults shows through.
    QCOMPARE(roi.read(settings, cv::Rect_<int>(9, 9, 9, 9)), cv::Rect_<int>(1, 2, 3, 4));
    const SettingsRoi absent(QStringLiteral("H/Roi"), QStringLiteral("Position"));
    // No H/Roi keys exist in the file, so the default rectangle comes back unchanged.
    QCOMPARE(absent.read(settings, cv::Rect_<int>(9, 8, 7, 6)), cv::Rect_<int>(9, 8, 7, 6));
}

QTEST_GUILESS_MAIN(TestIniWriter)
#include "tst_iniwriter.moc"
