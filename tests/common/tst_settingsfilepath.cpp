/*
 * Tests that SettingsFilePath resolves each instrument file and folder from an INI file of paths.
 * Unset keys fall back to defaults beside that file, under the test's system root, or in the
 * application folder given to init. Each test builds a TestSysroot, points the object at a paths
 * file with setFilePath and only then calls init, the order every test here keeps. Data rows
 * compare whole path lists at once. Other tests check that property writes reach the file, that a
 * refused write leaves the in-memory value as stored, and how plug-in and data folders are judged.
 */
#include <QtTest>

#include "common/settingsfilepath.h"
#include "tests/support/logcapture.h"
#include "tests/support/refusedwrites.h"
#include "tests/support/testsysroot.h"

using KT7Test::TestSysroot;

namespace {

// "@/x" is /x under the test's system root, "~/x" is x beside the file-path settings file;
// the application folder ("/app") is where the program runs and stays as it is.
QString expand(const QString& value, const TestSysroot& root, const QString& folder)
{
    // mid(1) keeps the leading slash, so "@/opt/op/kt7_hardware.ini" becomes
    // root.path("/opt/op/kt7_hardware.ini").
    if (value.startsWith(QLatin1String("@/")))
        return root.path(value.mid(1));
    // Here too the slash stays: with folder ".../etc/app", "~/images" gives ".../etc/app/images".
    if (value.startsWith(QLatin1String("~/")))
        return folder + value.mid(1);
    // Anything without a marker, such as the application folder "/app", is compared unchanged.
    return value;
}

} // namespace

// Each slot is one test case; a slot with a _data twin runs once for every row that twin adds.
class TestSettingsFilePath : public QObject
{
    Q_OBJECT
private slots:
    void paths_data();
    void paths();
    void emptyPathKeepsBareNames();
    void fileOutsideSysrootKeepsItsFolder();
    void calibrationFilePath();
    void propertyWritesKey();
    void unstoredPathKeepsStoredPath();
    void sdcardFolderIsReadOnly();
    void pluginsOnlyFromTheInstalledFolder_data();
    void pluginsOnlyFromTheInstalledFolder();
    void dataFolders_data();
    void dataFolders();
};

void TestSettingsFilePath::paths_data()
{
    // Raw bytes written as the paths file; an empty array gives a file with no keys, so every
    // value takes its default.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected"); // device, system, hardware, runnumber,
                                               // calibration, gui, calibration folder,
                                               // sd card data root, math extension

    QTest::newRow("no keys")
        << QByteArray()
        << QStringList{"~/kt7_device.ini", "~/kt7_system.ini",
                       "@/opt/Device/operation_data/kt7_hardware.ini",
                       "@/opt/Device/operation_data/Runnumber.cfg",
                       "@/opt/Device/operation_data/kt7_calibration.ini",
                       "@/media/sdcard/kt/cfg_user/GuiSettings.cfg", "~/images",
                       "@/media/sdcard/kt", "/app"};
    // Only the SD card data root and the GUI settings file below its cfg_user folder follow
    // sdcardFolder; every other path keeps its default.
    QTest::newRow("sd card data root moves the GUI settings")
        << QByteArray("sdcardFolder=/data/x\n")
        << QStringList{"~/kt7_device.ini", "~/kt7_system.ini",
                       "@/opt/Device/operation_data/kt7_hardware.ini",
                       "@/opt/Device/operation_data/Runnumber.cfg",
                       "@/opt/Device/operation_data/kt7_calibration.ini",
                       "@/data/x/cfg_user/GuiSettings.cfg", "~/images", "@/data/x", "/app"};
    // The hardware, run number and calibration files follow operationDataFolder; the GUI settings
    // and data root do not.
    QTest::newRow("operation data folder moves three files")
        << QByteArray("operationDataFolder=/opt/op\n")
        << QStringList{"~/kt7_device.ini", "~/kt7_system.ini", "@/opt/op/kt7_hardware.ini",
                       "@/opt/op/Runnumber.cfg", "@/opt/op/kt7_calibration.ini",
                       "@/media/sdcard/kt/cfg_user/GuiSettings.cfg", "~/images",
                       "@/media/sdcard/kt", "/app"};
    // sdcardFolder is left out, so the data root stays at /media/sdcard/kt. The run number comes
    // from the key named Runnumber.cfg, and the calibration folder from the Calibration group.
    QTest::newRow("every key set")
        << QByteArray("filePathDevice=/a/dev.ini\nfilePathSystem=/a/sys.ini\n"
                      "filePathHardware=/a/hw.ini\nRunnumber.cfg=/a/run.cfg\n"
                      "filePathCalibration=/a/cal.ini\nfilePathGuiSettings=/a/gui.cfg\n"
                      "folderPathMathExtension=/a/plugins\n"
                      "[Calibration]\nCalibrationFolder=/a/images\n")
        << QStringList{"@/a/dev.ini", "@/a/sys.ini", "@/a/hw.ini", "@/a/run.cfg",
                       "@/a/cal.ini", "@/a/gui.cfg", "@/a/images", "@/media/sdcard/kt",
                       "@/a/plugins"};
}

void TestSettingsFilePath::paths()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);

    const TestSysroot root;
    QVERIFY(root.writeFile(QStringLiteral("/etc/app/paths.ini"), content));
    // The paths file sits in /etc/app under the root, so "~/" defaults resolve beside it.
    const QString folder = root.path(QStringLiteral("/etc/app"));

    SettingsFilePath paths;
    paths.setFilePath(folder + QStringLiteral("/paths.ini"));
    // init must follow setFilePath, since it reads the file set there; "/app" is returned as the
    // math extension default.
    paths.init(QStringLiteral("/app"));

    // The getter order must match the expected column, or QCOMPARE reports the lists as different.
    const QStringList actual{paths.filePathDevice(),      paths.filePathSystem(),
                             paths.filePathHardware(),    paths.filePathRunnumber(),
                             paths.filePathCalibration(), paths.filePathGui(),
                             paths.calibrationFolder(),   paths.sdcardFolderName(),
                             paths.getFolderPathMathExtension()};
    QStringList wanted;
    for (const QString& value : expected)
        wanted << expand(value, root, folder);
    QCOMPARE(actual, wanted);
    // No row sets a key for the SD card device, mount point or temp folder, so all three stay
    // under the system root.
    QCOMPARE(paths.sdCardLocation(), root.path(QStringLiteral("/dev/mmcblk0p3")));
    QCOMPARE(paths.sdCardMountPoint(), root.path(QStringLiteral("/media/sdcard")));
    QCOMPARE(paths.sdCardTempFolder(), root.path(QStringLiteral("/media/sdcard/tmp")));
    // Reading writes nothing.
    QCOMPARE(root.readFile(QStringLiteral("/etc/app/paths.ini")), content);
}

void TestSettingsFilePath::emptyPathKeepsBareNames()
{
    const TestSysroot root;
    SettingsFilePath paths;
    // Without setFilePath there is no folder to join, so the file-relative defaults come back as
    // bare names.
    paths.init(QStringLiteral("/app"));
    QCOMPARE(paths.filePathDevice(), QStringLiteral("kt7_device.ini"));
    QCOMPARE(paths.filePathSystem(), QStringLiteral("kt7_system.ini"));
    QCOMPARE(paths.filePathHardware(), QStringLiteral("kt7_hardware.ini"));
    QCOMPARE(paths.calibrationFolder(), QStringLiteral("images"));
}

void TestSettingsFilePath::fileOutsideSysrootKeepsItsFolder()
{
    // As on a desktop run: the file lies in a real folder, the instrument's
    // fixed folders are under the sysroot.
    const TestSysroot root;
    // A real folder outside the sysroot stands for the desktop install folder.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString file = elsewhere.filePath(QStringLiteral("filepath.ini"));
    SettingsFilePath paths;
    paths.setFilePath(file);
    // The application folder is the temp folder too, so the math extension default equals
    // elsewhere.path().
    paths.init(elsewhere.path());

    QCOMPARE(paths.filePathDevice(), elsewhere.filePath(QStringLiteral("kt7_device.ini")));
    QCOMPARE(paths.filePathSystem(), elsewhere.filePath(QStringLiteral("kt7_system.ini")));
    QCOMPARE(paths.calibrationFolder(), elsewhere.filePath(QStringLiteral("images")));
    QCOMPARE(paths.getFolderPathMathExtension(), elsewhere.path());
    // Defaults without a "~/" form still resolve under the sysroot even though the paths file is
    // elsewhere.
    QCOMPARE(paths.filePathHardware(),
             root.path(QStringLiteral("/opt/Device/operation_data/kt7_hardware.ini")));
    QCOMPARE(paths.filePathGui(),
             root.path(QStringLiteral("/media/sdcard/kt/cfg_user/GuiSettings.cfg")));
}

void TestSettingsFilePath::calibrationFilePath()
{
    const TestSysroot root;
    QVERIFY(root.writeFile(QStringLiteral("/etc/paths.ini"),
                           "[Calibration]\nCalibrationFolder=/opt/x/images\n"));
    SettingsFilePath paths;
    paths.setFilePath(root.path(QStringLiteral("/etc/paths.ini")));
    // An empty application folder suffices; only the calibration folder is read here.
    paths.init(QString());
    // A relative name is joined to the calibration folder: "gain.png" gives
    // root.path("/opt/x/images/gain.png").
    QCOMPARE(paths.getCalibrationFilePath(QStringLiteral("gain.png")),
             root.path(QStringLiteral("/opt/x/images/gain.png")));
    const QString absolute = root.path(QStringLiteral("/elsewhere/gain.png"));
    // An absolute path is returned unchanged rather than joined.
    QCOMPARE(paths.getCalibrationFilePath(absolute), absolute);
}

void TestSettingsFilePath::propertyWritesKey()
{
    const TestSysroot root;
    // No file exists here yet; the property writes below create it.
    const QString file = root.path(QStringLiteral("/etc/paths.ini"));
    SettingsFilePath paths;
    paths.setFilePath(file);
    paths.init(QString());

    // setProperty returns true only for a declared Q_PROPERTY whose write was accepted.
    QVERIFY(paths.setProperty("filePathDevice", QStringLiteral("/b/device.ini")));
    QVERIFY(paths.setProperty("filePathGuiSettings", QStringLiteral("/b/gui.cfg")));
    QVERIFY(paths.setProperty("folderPathMathExtension", QStringLiteral("/b/plugins")));
    // Reading maps the stored "/b/device.ini" under the system root.
    QCOMPARE(paths.filePathDevice(), root.path(QStringLiteral("/b/device.ini")));
    // A folder that is set is an instrument path like the others.
    QCOMPARE(paths.getFolderPathMathExtension(), root.path(QStringLiteral("/b/plugins")));

    // The file holds each value exactly as given, without the root prefix.
    const QSettings stored(file, QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("filePathDevice")).toString(), QStringLiteral("/b/device.ini"));
    QCOMPARE(stored.value(QStringLiteral("filePathGuiSettings")).toString(), QStringLiteral("/b/gui.cfg"));
    QCOMPARE(stored.value(QStringLiteral("folderPathMathExtension")).toString(),
             QStringLiteral("/b/plugins"));
}

// A path the file did not take is not used: the program would look for its
// files where a restart does not.
void TestSettingsFilePath::unstoredPathKeepsStoredPath()
{
    const TestSysroot root;
    SettingsFilePath paths;
    paths.setFilePath(root.path(QStringLiteral("/etc/paths.ini")));
    paths.init(QString());
    const QMetaObject* meta = paths.metaObject();
    int checked = 0;
    // Starting at propertyOffset skips properties inherited from QObject, such as objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // The file's own path is the owner's to give, in memory only.
        if (!property.isWritable() || qstrcmp(property.name(), "filePath") == 0)
            continue;
        const QVariant before = property.read(&paths);
        {
            // Both guards end at the closing brace, so file writes are refused and log output is
            // captured only for this one write.
            const KT7Test::RefusedWrites refused;
            QVERIFY(refused.isValid());
            const KT7Test::LogCapture log;
            // The property write itself still reports success; what matters is that the read value
            // is unchanged.
            QVERIFY(property.write(&paths, QStringLiteral("/b/elsewhere")));
        }
        // The property name is the failure message, so a failing row names the property.
        QVERIFY2(property.read(&paths) == before, property.name());
        ++checked;
    }
    // Pins the number of writable properties other than filePath; adding one means raising this
    // count.
    QCOMPARE(checked, 11);
}

void TestSettingsFilePath::sdcardFolderIsReadOnly()
{
    const TestSysroot root;
    SettingsFilePath paths;
    paths.setFilePath(root.path(QStringLiteral("/etc/paths.ini")));
    paths.init(QString());
    const QString before = paths.sdcardFolderName();
    // sdcardFolder does not accept a write through the property system, and the failed attempt
    // creates no paths file.
    QVERIFY(!paths.setProperty("sdcardFolder", QStringLiteral("/elsewhere")));
    QCOMPARE(paths.sdcardFolderName(), before);
    QVERIFY(!root.exists(QStringLiteral("/etc/paths.ini")));
}

void TestSettingsFilePath::pluginsOnlyFromTheInstalledFolder_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("complaint");
    QTest::newRow("no folder set") << QByteArray() << false;
    QTest::newRow("folder in tmp") << QByteArray("folderPathMathExtension=/tmp\n") << true;
    QTest::newRow("folder in the data folder")
        << QByteArray("folderPathMathExtension=/media/sdcard/kt/plugins\n") << true;
}

void TestSettingsFilePath::pluginsOnlyFromTheInstalledFolder()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, complaint);
    const TestSysroot root;
    QTemporaryDir installed;
    QVERIFY(installed.isValid());
    // The "[General]" header puts the key in the general group, as a hand-written file would.
    QVERIFY(root.writeFile(QStringLiteral("/etc/paths.ini"), "[General]\n" + content));
    SettingsFilePath paths;
    paths.setFilePath(root.path(QStringLiteral("/etc/paths.ini")));
    // The installed temp folder is the only place plug-ins may load from, whatever the file says.
    paths.init(installed.path());

    // Created after init, so only messages from pluginFolder are counted.
    const KT7Test::LogCapture log;
    QCOMPARE(paths.pluginFolder(), installed.path());
    // A configured folder, whether /tmp or inside the data folder, is ignored and named once in a
    // critical message; no folder means no message.
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Plug-ins are loaded from")), complaint ? 1 : 0);
}

void TestSettingsFilePath::dataFolders_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inside");
    QTest::newRow("data card file") << "/media/sdcard/kt/data/method/other.db" << true;
    QTest::newRow("operation data file") << "/opt/Device/operation_data/kt7_hardware.ini" << true;
    // The data folder itself is not inside it; only paths below it count.
    QTest::newRow("data folder itself") << "/media/sdcard/kt" << false;
    QTest::newRow("bare name") << "80" << false;
    // Without a leading slash the path is not taken as absolute, so it counts as outside.
    QTest::newRow("relative in the folder") << "media/sdcard/kt/x.db" << false;
    QTest::newRow("tmp") << "/tmp/x.db" << false;
    // It starts with the data folder but climbs out through "..", so it counts as outside.
    QTest::newRow("up and out") << "/media/sdcard/kt/../../../tmp/x.db" << false;
    // Folders are matched by whole name, so a plain string-prefix match would wrongly accept
    // "ktx".
    QTest::newRow("neighbour with the same start") << "/media/sdcard/ktx/x.db" << false;
}

void TestSettingsFilePath::dataFolders()
{
    QFETCH(QString, path);
    QFETCH(bool, inside);
    const TestSysroot root;
    SettingsFilePath paths;
    paths.setFilePath(root.path(QStringLiteral("/etc/paths.ini")));
    paths.init(QString());
    // The path is passed raw, not mapped through root.path.
    QCOMPARE(paths.isInDataFolders(path), inside);
}

// Builds main on a non-GUI application; the .moc include supplies meta-object code for the
// Q_OBJECT class declared in this source file.
QTEST_GUILESS_MAIN(TestSettingsFilePath)
#include "tst_settingsfilepath.moc"
