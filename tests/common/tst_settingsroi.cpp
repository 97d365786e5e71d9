/*
 * Checks SettingsRoi, which builds the four INI keys of a rectangle from a prefix and a suffix
 * (only x and y carry the suffix) and writes and reads the rectangle through them.
 */
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "common/settingsinifile.h"
#include "common/settingsroi.h"

class TestSettingsRoi : public QObject
{
    Q_OBJECT
private slots:
    void regionKeys();
};

void TestSettingsRoi::regionKeys()
{
    const SettingsRoi roi(QStringLiteral("G/Roi"), QStringLiteral("Pos"));
    QCOMPARE(roi.key(&cv::Rect_<int>::x), QStringLiteral("G/RoiXPos"));
    QCOMPARE(roi.key(&cv::Rect_<int>::y), QStringLiteral("G/RoiYPos"));
    QCOMPARE(roi.key(&cv::Rect_<int>::width), QStringLiteral("G/RoiWidth"));
    QCOMPARE(roi.key(&cv::Rect_<int>::height), QStringLiteral("G/RoiHeight"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("roi.ini"));
    QVERIFY(Kt7Util::SettingsIniFile(path).writeOrLog(roi.values(cv::Rect_<int>(1, 2, 3, 4))));
    const QSettings settings(path, QSettings::IniFormat);
    QCOMPARE(roi.read(settings, cv::Rect_<int>(9, 9, 9, 9)), cv::Rect_<int>(1, 2, 3, 4));
    // No key with this prefix is in the file, so read returns the fallback rectangle unchanged.
    const SettingsRoi absent(QStringLiteral("H/Roi"), QStringLiteral("Position"));
    QCOMPARE(absent.read(settings, cv::Rect_<int>(9, 8, 7, 6)), cv::Rect_<int>(9, 8, 7, 6));
}

QTEST_GUILESS_MAIN(TestSettingsRoi)
#include "tst_settingsroi.moc"
