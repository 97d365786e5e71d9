#include <QtTest>

#include "common/guisettings.h"
#include "common/hardwaresettings.h"
#include "common/instrumentrunnumber.h"
#include "common/kt7settings.h"
#include "common/settings_calibration.h"
#include "common/settings_lighting.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "common/settingsfilepath.h"
#include "tests/support/testsysroot.h"

using KT7Test::TestSysroot;

namespace {

const char kSettingsFile[] = "/opt/Device/isw/settings/filepath.ini";

void initSettings(KT7Settings& settings, const QString& file)
{
    settings.init(file, QStringLiteral("1.2.0.16677"), QStringLiteral("XERA16-SF-0002"),
                  QStringLiteral("/opt/Device/isw/bin"));
}

} // namespace

class TestKT7Settings : public QObject
{
    Q_OBJECT
private slots:
    void nullBeforeInit();
    void loadsTheWholeTree();
    void missingFilesGiveDefaults();
    void withoutArgumentUsesWorkingFolder();
    void secondInitKeepsObjects();
};

void TestKT7Settings::nullBeforeInit()
{
    const KT7Settings settings;
    QVERIFY(!settings.settingsFilePath());
    QVERIFY(!settings.settingsDevice());
    QVERIFY(!settings.settingsSystem());
    QVERIFY(!settings.runnumber());
    QVERIFY(!settings.hardwareSettings());
    QVERIFY(!settings.guiSettings());
}

void TestKT7Settings::loadsTheWholeTree()
{
    const TestSysroot root;
    QVERIFY(root.writeFile(QLatin1String(kSettingsFile),
                           "operationDataFolder=/opt/op\nsdcardFolder=/data/sd\n"));
    QVERIFY(root.writeFile(QStringLiteral("/opt/Device/isw/settings/kt7_device.ini"),
                           "resultPath=/data/sd/r.db\n"));
    QVERIFY(root.writeFile(QStringLiteral("/opt/Device/isw/settings/kt7_system.ini"),
                           "[CaptureBarcode]\nStepThReadLower=3\n"));
    QVERIFY(root.writeFile(QStringLiteral("/opt/op/Runnumber.cfg"), "RunNumber=41\n"));
    QVERIFY(root.writeFile(QStringLiteral("/opt/op/kt7_calibration.ini"),
                           "[Lighting]\nRed=17\n[Camera]\nBLC=19\n"));
    QVERIFY(root.writeFile(QStringLiteral("/data/sd/cfg_user/GuiSettings.cfg"),
                           "CurrentUser=anna\n"));

    KT7Settings settings;
    initSettings(settings, root.path(QLatin1String(kSettingsFile)));

    QCOMPARE(settings.settingsDevice()->resultPath(), root.path(QStringLiteral("/data/sd/r.db")));
    QCOMPARE(settings.settingsDevice()->methodPath(),
             root.path(QStringLiteral("/data/sd/data/method/method.db")));
    QCOMPARE(settings.settingsSystem()->getStepThReadLower(), 3);
    QCOMPARE(settings.runnumber()->runnumber(), 41);
    QCOMPARE(settings.guiSettings()->currentUser(), QStringLiteral("anna"));
    QCOMPARE(settings.hardwareSettings()->settingsLighting()->brightnessRed(), 17);
    QCOMPARE(settings.hardwareSettings()->settingsCalibration()->blackLevelCorrection(),
             static_cast<unsigned short>(19));
    QCOMPARE(settings.settingsFilePath()->getFolderPathMathExtension(),
             root.path(QStringLiteral("/opt/Device/isw/bin")));
}

void TestKT7Settings::missingFilesGiveDefaults()
{
    const TestSysroot root;
    KT7Settings settings;
    initSettings(settings, root.path(QLatin1String(kSettingsFile)));

    QCOMPARE(settings.settingsFilePath()->filePathGui(),
             root.path(QStringLiteral("/media/sdcard/kt/cfg_user/GuiSettings.cfg")));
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
    QVERIFY(QDir::setCurrent(root.path(QStringLiteral("/work"))));

    KT7Settings settings;
    initSettings(settings, QString());
    const QString device = settings.settingsFilePath()->filePathDevice();
    const QString images = settings.settingsFilePath()->calibrationFolder();
    QVERIFY(QDir::setCurrent(previous));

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

    QVERIFY(root.writeFile(QLatin1String(kSettingsFile), "sdcardFolder=/data/new\n"));
    initSettings(settings, root.path(QLatin1String(kSettingsFile)));
    QCOMPARE(settings.settingsDevice(), device);
    QCOMPARE(settings.guiSettings(), gui);
    QCOMPARE(settings.hardwareSettings(), hardware);
    QCOMPARE(gui->filePath(), root.path(QStringLiteral("/data/new/cfg_user/GuiSettings.cfg")));
}

QTEST_GUILESS_MAIN(TestKT7Settings)
#include "tst_kt7settings.moc"
