/*
 * Tests KT7Settings, which reads a file-path settings file, derives the paths of the device,
 * system, run number, hardware, calibration and GUI files from it, and then creates and loads the
 * child settings objects. Each test builds a throwaway system root with TestSysroot, and absolute
 * paths in the tests resolve under it. FakeTools stands in for external programs, so "cat" and
 * "uname" return set output and record their arguments. init() clears the recorded calls and sets
 * that output before each test. initSettings always passes the same version, id and program
 * folder.
 */
#include <QtTest>

#include "common/guisettings.h"
#include "common/hardwaresettings.h"
#include "common/instrumentrunnumber.h"
#include "common/kt7settings.h"
#include "common/settings_calibration.h"
#include "common/settings_camera.h"
#include "common/settings_image_processing.h"
#include "common/settings_lighting.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "common/settingsfilepath.h"
#include "tests/support/faketools.h"
#include "tests/support/testsysroot.h"

using KT7Test::FakeTools;
using KT7Test::TestSysroot;

namespace {

// The file-path settings file, as an absolute path inside the test root.
const char kSettingsFile[] = "/opt/Device/isw/settings/filepath.ini";

// "@/x" is /x under the test's system root.
QStringList underRoot(const QStringList& paths, const TestSysroot& root)
{
    // Entries without "@/" pass unchanged. A trailing slash that root.path drops is put back, so
    // "@/media/sdcard/kt/event_log/" still ends in "/".
    QStringList result;
    for (const QString& path : paths) {
        QString real = path.startsWith(QLatin1String("@/")) ? root.path(path.mid(1)) : path;
        if (path.endsWith(QLatin1Char('/')) && !real.endsWith(QLatin1Char('/')))
            real += QLatin1Char('/');
        result << real;
    }
    return result;
}

void initSettings(KT7Settings& settings, const QString& file)
{
    // The last argument is the folder that getFolderPathMathExtension later returns.
    settings.init(file, QStringLiteral("1.2.0.16677"), QStringLiteral("XERA16-SF-0002"),
                  QStringLiteral("/opt/Device/isw/bin"));
}

} // namespace

class TestKT7Settings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void nullBeforeInit();
    void childrenGetDerivedPaths_data();
    void childrenGetDerivedPaths();
    void loadsTheWholeTree();
    void missingFilesGiveDefaults();
    void withoutArgumentUsesWorkingFolder();
    void secondInitKeepsObjects();

private:
    // The system settings run "cat" and "uname" at start.
    FakeTools m_tools{FakeTools::destructiveTools() << QStringLiteral("cat") << QStringLiteral("uname")};
};

void TestKT7Settings::initTestCase()
{
    // The fake tools must be in place before any test makes the settings run them.
    QVERIFY(m_tools.isValid());
}

void TestKT7Settings::init()
{
    // Cleared for each test, so calls("cat") sees only this test's calls.
    m_tools.clearCalls();
    m_tools.setOutput(QStringLiteral("cat"), "20240105\n");
    m_tools.setOutput(QStringLiteral("uname"), "#3 SMP PREEMPT\n");
}

void TestKT7Settings::nullBeforeInit()
{
    const KT7Settings settings;
    // Every child pointer stays null until init.
    QVERIFY(!settings.settingsFilePath());
    QVERIFY(!settings.settingsDevice());
    QVERIFY(!settings.settingsSystem());
    QVERIFY(!settings.runnumber());
    QVERIFY(!settings.hardwareSettings());
    QVERIFY(!settings.guiSettings());
}

void TestKT7Settings::childrenGetDerivedPaths_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file-path settings file at all
    QTest::addColumn<QStringList>("expected"); // device, system, run number, hardware,
                                               // calibration, GUI, event-log folder

    const QStringList defaults{"@/opt/Device/isw/settings/kt7_device.ini",
                               "@/opt/Device/isw/settings/kt7_system.ini",
                               "@/opt/Device/operation_data/Runnumber.cfg",
                               "@/opt/Device/operation_data/kt7_hardware.ini",
                               "@/opt/Device/operation_data/kt7_calibration.ini",
                               "@/media/sdcard/kt/cfg_user/GuiSettings.cfg",
                               "@/media/sdcard/kt/event_log/"};
    // A missing file and an empty file must both give the defaults.
    QTest::newRow("missing file") << QByteArray() << defaults;
    QTest::newRow("no keys") << QByteArray("") << defaults;
    // A NUL byte, a broken section header and keys without values must still fall back to every
    // default.
    QTest::newRow("broken file")
        << (QByteArray("\0", 1) + QByteArray("\xff[[==\n=\n[General\nsdcardFolder\n"))
        << defaults;
    // sdcardFolder moves only the GUI file and the event-log folder: "/data/x" +
    // "/cfg_user/GuiSettings.cfg".
    QTest::newRow("sd card data root")
        << QByteArray("sdcardFolder=/data/x\n")
        << QStringList{defaults.at(0), defaults.at(1), defaults.at(2), defaults.at(3),
                       defaults.at(4), "@/data/x/cfg_user/GuiSettings.cfg", "@/data/x/event_log/"};
    // operationDataFolder moves only the run number, hardware and calibration files.
    QTest::newRow("operation data folder")
        << QByteArray("operationDataFolder=/opt/op\n")
        << QStringList{defaults.at(0), defaults.at(1), "@/opt/op/Runnumber.cfg",
                       "@/opt/op/kt7_hardware.ini", "@/opt/op/kt7_calibration.ini",
                       defaults.at(5), defaults.at(6)};
    // Each named key replaces one path; the event-log folder still follows the default SD card
    // folder.
    QTest::newRow("every file named")
        << QByteArray("filePathDevice=/a/dev.ini\nfilePathSystem=/a/sys.ini\n"
                      "filePathHardware=/a/hw.ini\nRunnumber.cfg=/a/run.cfg\n"
                      "filePathCalibration=/a/cal.ini\nfilePathGuiSettings=/a/gui.cfg\n")
        << QStringList{"@/a/dev.ini", "@/a/sys.ini", "@/a/run.cfg", "@/a/hw.ini",
                       "@/a/cal.ini", "@/a/gui.cfg", defaults.at(6)};
}

void TestKT7Settings::childrenGetDerivedPaths()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);

    const TestSysroot root;
    if (!content.isNull())
        QVERIFY(root.writeFile(QLatin1String(kSettingsFile), content));
    KT7Settings settings;
    initSettings(settings, root.path(QLatin1String(kSettingsFile)));

    const HardwareSettings* hardware = settings.hardwareSettings();
    const QStringList actual{settings.settingsDevice()->filePath(),
                             settings.settingsSystem()->filePath(),
                             InstrumentRunnumber::filePath(),
                             hardware->settingsCamera()->filePath(),
                             hardware->settingsCalibration()->filePath(),
                             settings.guiSettings()->filePath(),
                             settings.settingsDevice()->getEventLogPath()};
    // Absolute paths from the file come back resolved under the test root.
    QCOMPARE(actual, underRoot(expected, root));
    // The lighting and the calibration settings share the calibration file;
    // the image-processing settings read the system file.
    QCOMPARE(hardware->settingsLighting()->filePath(), actual.at(4));
    QCOMPARE(hardware->settingsImageProcessing()->filePath(), actual.at(1));
    QCOMPARE(settings.settingsDevice()->iswVersion(), QStringLiteral("1.2.0.16677"));
    QCOMPARE(settings.settingsDevice()->iswId(), QStringLiteral("XERA16-SF-0002"));
    // Loading creates none of these files (the camera and lighting settings
    // store their starting values in the hardware and calibration files).
    QCOMPARE(root.exists(QLatin1String(kSettingsFile)), !content.isNull());
    // Indices 0, 1, 2 and 5 are the device, system, run number and GUI files.
    for (int i : {0, 1, 2, 5})
        QVERIFY2(!QFileInfo(actual.at(i)).isFile(), qPrintable(actual.at(i)));
}

void TestKT7Settings::loadsTheWholeTree()
{
    const TestSysroot root;
    QVERIFY(root.writeFile(QLatin1String(kSettingsFile),
                           "operationDataFolder=/opt/op\nsdcardFolder=/data/sd\n"));
    QVERIFY(root.writeFile(QStringLiteral("/opt/Device/isw/settings/kt7_device.ini"),
                           "resultPath=/data/sd/r.db\nlanguagePath=/opt/lang\n"));
    // The two lines of this file are joined with a space into "1.4 de en".
    QVERIFY(root.writeFile(QStringLiteral("/opt/lang/language_version.txt"), "1.4\nde en\n"));
    QVERIFY(root.writeFile(QStringLiteral("/opt/Device/isw/settings/kt7_system.ini"),
                           "[CaptureBarcode]\nStepThReadLower=3\n"));
    // No section header, so RunNumber lands in [General] and reads as 41.
    QVERIFY(root.writeFile(QStringLiteral("/opt/op/Runnumber.cfg"), "RunNumber=41\n"));
    // Both the lighting and the camera calibration values come from this one calibration file.
    QVERIFY(root.writeFile(QStringLiteral("/opt/op/kt7_calibration.ini"),
                           "[Lighting]\nRed=17\n[Camera]\nBLC=19\n"));
    QVERIFY(root.writeFile(QStringLiteral("/data/sd/cfg_user/GuiSettings.cfg"),
                           "DateFormat=dd.MM.yy\n"));

    KT7Settings settings;
    initSettings(settings, root.path(QLatin1String(kSettingsFile)));

    QCOMPARE(settings.settingsDevice()->resultPath(), root.path(QStringLiteral("/data/sd/r.db")));
    // The method path is derived from the SD card folder, "/data/sd" + "/data/method/method.db";
    // no file names it.
    QCOMPARE(settings.settingsDevice()->methodPath(),
             root.path(QStringLiteral("/data/sd/data/method/method.db")));
    // cat's "20240105" joined to the first word of uname's output, "#3", gives "20240105#3".
    QCOMPARE(settings.settingsSystem()->linuxVersion(), QStringLiteral("20240105#3"));
    // cat runs once, on the root's /etc/timestamp.
    QCOMPARE(m_tools.calls(QStringLiteral("cat")),
             QList<QStringList>{{root.path(QStringLiteral("/etc/timestamp"))}});
    // Read at start from the language folder that the device file names.
    QCOMPARE(settings.settingsDevice()->languageVersion(), QStringLiteral("1.4 de en"));
    QCOMPARE(settings.settingsSystem()->getStepThReadLower(), 3);
    QCOMPARE(settings.runnumber()->runnumber(), 41);
    QCOMPARE(settings.guiSettings()->dateFormat(), QStringLiteral("dd.MM.yy"));
    QCOMPARE(settings.hardwareSettings()->settingsLighting()->brightnessRed(), 17);
    QCOMPARE(settings.hardwareSettings()->settingsCalibration()->blackLevelCorrection(),
             static_cast<unsigned short>(19));
    QCOMPARE(settings.settingsFilePath()->getFolderPathMathExtension(),
             QStringLiteral("/opt/Device/isw/bin"));
}

void TestKT7Settings::missingFilesGiveDefaults()
{
    const TestSysroot root;
    KT7Settings settings;
    initSettings(settings, root.path(QLatin1String(kSettingsFile)));

    QCOMPARE(settings.settingsFilePath()->filePathGui(),
             root.path(QStringLiteral("/media/sdcard/kt/cfg_user/GuiSettings.cfg")));
    // No run number file gives -1; the GUI user defaults to "ADMIN", and the hardware settings
    // report no load errors.
    QCOMPARE(settings.runnumber()->runnumber(), -1);
    QCOMPARE(settings.guiSettings()->currentUser(), QStringLiteral("ADMIN"));
    QVERIFY(settings.hardwareSettings()->loadErrors().isEmpty());
    // Loading never creates a settings file.
    QVERIFY(!root.exists(QLatin1String(kSettingsFile)));
    QVERIFY(!root.exists(QStringLiteral("/opt/Device/operation_data/Runnumber.cfg")));
}

void TestKT7Settings::withoutArgumentUsesWorkingFolder()
{
    const TestSysroot root;
    const QString previous = QDir::currentPath();
    QVERIFY(root.mkpath(QStringLiteral("/work")));
    // The working folder is restored before any comparison, so a failing QCOMPARE cannot leave it
    // changed for later tests.
    QVERIFY(QDir::setCurrent(root.path(QStringLiteral("/work"))));

    KT7Settings settings;
    initSettings(settings, QString());
    const QString device = settings.settingsFilePath()->filePathDevice();
    const QString images = settings.settingsFilePath()->calibrationFolder();
    QVERIFY(QDir::setCurrent(previous));

    // With an empty path the bare name "filepath.ini" is kept, and derived paths sit in the
    // working folder, such as /work/kt7_device.ini and /work/images.
    QCOMPARE(settings.settingsFilePath()->filePath(), QStringLiteral("filepath.ini"));
    QCOMPARE(device, root.path(QStringLiteral("/work/kt7_device.ini")));
    QCOMPARE(images, root.path(QStringLiteral("/work/images")));
}

void TestKT7Settings::secondInitKeepsObjects()
{
    const TestSysroot root;
    KT7Settings settings;
    initSettings(settings, root.path(QLatin1String(kSettingsFile)));
    SettingsDevice* device = settings.settingsDevice();
    GuiSettings* gui = settings.guiSettings();
    HardwareSettings* hardware = settings.hardwareSettings();

    // The second init must reuse the same child objects and only update their paths.
    QVERIFY(root.writeFile(QLatin1String(kSettingsFile), "sdcardFolder=/data/new\n"));
    initSettings(settings, root.path(QLatin1String(kSettingsFile)));
    QCOMPARE(settings.settingsDevice(), device);
    QCOMPARE(settings.guiSettings(), gui);
    QCOMPARE(settings.hardwareSettings(), hardware);
    QCOMPARE(gui->filePath(), root.path(QStringLiteral("/data/new/cfg_user/GuiSettings.cfg")));
}

QTEST_GUILESS_MAIN(TestKT7Settings)
#include "tst_kt7settings.moc"
