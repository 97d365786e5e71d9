/*
 * Tests a SettingsDevice object against an INI file in a fresh temporary directory, plus a GUI
 * settings file in a cfg_user subfolder of that directory, with a test system root in place.
 * Before every test, init resets the system root and the directory. initDevice then points the
 * object at the device file and calls init with a fixed data root, version and module id, and the
 * GUI file path. Tests write raw file content, create one or more objects, and read properties by
 * name through the meta-object system or through getters. They compare the results with expected
 * values and with the bytes left on disk. Some tests wrap writes in helpers that refuse writes or
 * limit free space, and count the critical log lines that follow.
 */
#include <QtTest>

#include <memory>

#include "common/guisettings.h"
#include "common/settingsdevice.h"
#include "tests/support/blockedge/blockedge.h"
#include "tests/support/concurrentrounds.h"
#include "tests/support/fullpartition/fullpartition.h"
#include "tests/support/inifiletext.h"
#include "tests/support/logcapture.h"
#include "tests/support/refusedwrites.h"
#include "tests/support/testsysroot.h"

using KT7Test::iniValueOnDisk;
using KT7Test::LogCapture;
using KT7Test::readTextFile;
using KT7Test::writeTextFile;

namespace {

// Data root passed to init; default paths are expected under the system root followed by this
// folder, e.g. methodFolder becomes root + "/media/sdcard/kt/data/method".
const char kDataRoot[] = "/media/sdcard/kt";
// Passed to init and expected back unchanged as iswVersion; before init that property is empty.
const char kVersion[] = "1.2.0.16677";
// Passed to init and expected back unchanged as iswId.
const char kModuleId[] = "XERA16-SF-0002";

// Stricter than QVariant's operator==, which can convert between types: a property returning int
// 25 must not pass against the expected string "25" for resolution.
bool sameValue(const QVariant& actual, const QVariant& expected)
{
    if (actual.userType() != expected.userType())
        return false;
    return actual == expected;
}

} // namespace

// Each data-driven test feeds rows from its _data slot; the four fields are rebuilt by init, so no
// test sees files left by another.
class TestSettingsDevice : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void propertyNamesAreTheInterface();
    void defaults_data();
    void defaults();
    void beforeInit();
    void propertyWrites_data();
    void propertyWrites();
    void readOnlyProperties_data();
    void readOnlyProperties();
    void filePathPropertyOnlyRepoints();
    void storedValues_data();
    void storedValues();
    void cassetteChecks_data();
    void cassetteChecks();
    void guiControlledWritesGoToGuiFile();
    void deviceControlledWritesStayInDeviceFile();
    void cassetteChecksAnswerWhetherStored_data();
    void cassetteChecksAnswerWhetherStored();
    void cassetteChecksSavedTogether_data();
    void cassetteChecksSavedTogether();
    void languageVersion_data();
    void languageVersion();
    void languageVersionFromDefaultFolder();
    void failedWriteIsLogged();
    void countLimitBelowOneIsRefused_data();
    void countLimitBelowOneIsRefused();
    void filePathWrittenWhileRead();

private:
    void initDevice(SettingsDevice& device) const;

    // Owns the temporary directory holding the device file and, once written, the GUI file.
    QScopedPointer<QTemporaryDir> m_dir;
    // Test system root; path defaults read by SettingsDevice are expected below its root().
    QScopedPointer<KT7Test::TestSysroot> m_sysroot;
    QString m_devicePath;
    QString m_guiPath;
};

void TestSettingsDevice::init()
{
    // The old root goes first: it puts back the environment it found.
    m_sysroot.reset();
    m_sysroot.reset(new KT7Test::TestSysroot);
    QVERIFY(m_sysroot->isValid());
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_devicePath = m_dir->filePath(QStringLiteral("kt7_device.ini"));
    // The cfg_user folder is not created here; several tests check that only a write makes the GUI
    // file appear.
    m_guiPath = m_dir->filePath(QStringLiteral("cfg_user/GuiSettings.cfg"));
}

void TestSettingsDevice::initDevice(SettingsDevice& device) const
{
    // The file path is set before init, so the object never works on the default "thedevice.ini"
    // checked in beforeInit.
    device.setFilePath(m_devicePath);
    device.init(QLatin1String(kDataRoot), QLatin1String(kVersion), QLatin1String(kModuleId),
                m_guiPath);
}

// Declared properties are compared in declaration order, so adding, removing, renaming or
// reordering one in SettingsDevice fails here, and iswId and iswVersion must stay CONSTANT.
void TestSettingsDevice::propertyNamesAreTheInterface()
{
    const QStringList expected = {
        "iswId", "iswVersion", "filePath", "deviceId", "serialNo", "deviceName", "deviceType",
        "resolution", "methodFolder", "methodPath", "resultPath", "initCheckOnStartUp",
        "languagePath", "userDbPath", "cassetteBarcodeCheckEnabled", "orientationCheckEnabled",
        "mathExtensionNameList", "mathExtensionEnabled", "maxCountResult", "maxCountMethod",
        "maxCountEventlog", "maxCountDisplay", "path", "maxCountUser", "languageVersion",
        "cassetteBarcodeCheckControlledByGui", "upperSearchAreaHeight",
        "cassetteBarcodeCompareOptions", "encryptionActive", "printerDebugEnabled"};
    const QMetaObject& meta = SettingsDevice::staticMetaObject;
    QStringList actual;
    // Starting at propertyOffset skips properties inherited from QObject, such as objectName.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        actual << QString::fromLatin1(meta.property(i).name());
    QCOMPARE(actual, expected);
    QVERIFY(meta.property(meta.indexOfProperty("iswId")).isConstant());
    QVERIFY(meta.property(meta.indexOfProperty("iswVersion")).isConstant());
}

void TestSettingsDevice::defaults_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

    // Only languagePath builds its value from this variable; the other rows spell the "<sysroot>"
    // placeholder inline, and defaults() replaces both forms alike.
    const QString sysroot = QStringLiteral("<sysroot>");
    QTest::newRow("iswId") << "iswId" << QVariant(kModuleId);
    QTest::newRow("iswVersion") << "iswVersion" << QVariant(kVersion);
    QTest::newRow("deviceId") << "deviceId" << QVariant(QString());
    QTest::newRow("serialNo") << "serialNo" << QVariant(QString());
    QTest::newRow("deviceName") << "deviceName" << QVariant(QString());
    QTest::newRow("deviceType") << "deviceType" << QVariant(1);
    // resolution is a string, not a number; sameValue makes the type part of the check.
    QTest::newRow("resolution") << "resolution" << QVariant("25");
    QTest::newRow("methodFolder") << "methodFolder" << QVariant("<sysroot>/media/sdcard/kt/data/method");
    QTest::newRow("methodPath") << "methodPath"
                                << QVariant("<sysroot>/media/sdcard/kt/data/method/method.db");
    QTest::newRow("resultPath") << "resultPath"
                                << QVariant("<sysroot>/media/sdcard/kt/data/result/result.db");
    QTest::newRow("userDbPath") << "userDbPath" << QVariant("<sysroot>/media/sdcard/kt/cfg_user/user.db");
    // The language default lies under the system root but outside the data root passed to init.
    QTest::newRow("languagePath") << "languagePath"
                                  << QVariant(sysroot + "/opt/Device/isw/resources");
    QTest::newRow("initCheckOnStartUp") << "initCheckOnStartUp" << QVariant(false);
    QTest::newRow("maxCountMethod") << "maxCountMethod" << QVariant(100);
    QTest::newRow("maxCountResult") << "maxCountResult" << QVariant(300);
    QTest::newRow("mathExtensionNameList") << "mathExtensionNameList" << QVariant(QString());
    QTest::newRow("mathExtensionEnabled") << "mathExtensionEnabled" << QVariant(false);
    QTest::newRow("encryptionActive") << "encryptionActive" << QVariant(true);
    QTest::newRow("maxCountUser") << "maxCountUser" << QVariant(20);
    QTest::newRow("path") << "path" << QVariant("<sysroot>/media/sdcard/kt/event_log/");
    QTest::newRow("maxCountEventlog") << "maxCountEventlog" << QVariant(1000);
    QTest::newRow("maxCountDisplay") << "maxCountDisplay" << QVariant(200);
    QTest::newRow("cassetteBarcodeCheckControlledByGui") << "cassetteBarcodeCheckControlledByGui"
                                                         << QVariant(false);
    QTest::newRow("cassetteBarcodeCheckEnabled") << "cassetteBarcodeCheckEnabled"
                                                 << QVariant(false);
    QTest::newRow("orientationCheckEnabled") << "orientationCheckEnabled" << QVariant(true);
    QTest::newRow("upperSearchAreaHeight") << "upperSearchAreaHeight" << QVariant(1490);
    QTest::newRow("cassetteBarcodeCompareOptions") << "cassetteBarcodeCompareOptions"
                                                   << QVariant(0);
    QTest::newRow("printerDebugEnabled") << "printerDebugEnabled" << QVariant(false);
    QTest::newRow("languageVersion") << "languageVersion" << QVariant(QString());
}

// Reading every default must create neither file, so the getters do not write defaults back.
void TestSettingsDevice::defaults()
{
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    // Only string expectations are rewritten, e.g. "<sysroot>/media/sdcard/kt/event_log/" becomes
    // root + "/media/sdcard/kt/event_log/"; ints and bools pass unchanged.
    if (expected.userType() == QMetaType::QString)
        expected = expected.toString().replace(QStringLiteral("<sysroot>"), m_sysroot->root());

    SettingsDevice device;
    initDevice(device);
    const QVariant actual = device.property(property.toLatin1().constData());
    QVERIFY2(sameValue(actual, expected), qPrintable(actual.toString()));
    QVERIFY(!QFile::exists(m_devicePath));
    QVERIFY(!QFile::exists(m_guiPath));
}

// Without init the paths lack the data root: methodPath is the system-root path of
// "/data/method/method.db" and the event log path is root + "/event_log/". Version strings stay
// empty because init has not supplied them.
void TestSettingsDevice::beforeInit()
{
    SettingsDevice device;
    QCOMPARE(device.filePath(), QStringLiteral("thedevice.ini"));
    device.setFilePath(m_devicePath);
    QCOMPARE(device.methodPath(), m_sysroot->path(QStringLiteral("/data/method/method.db")));
    QCOMPARE(device.getEventLogPath(), m_sysroot->root() + QStringLiteral("/event_log/"));
    QVERIFY(device.languageVersion().isEmpty());
    QVERIFY(device.iswVersion().isEmpty());
}

// Each row gives the property, the value written, the INI key it must land under and the raw text
// expected there. Grouped keys use "Group/key", e.g. maxCountResult goes to Results/maxCount and
// printerDebugEnabled to Printer/PrinterDebugEnabled. Bools are stored as "true"/"false".
void TestSettingsDevice::propertyWrites_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("deviceId") << "deviceId" << QVariant("KT7-0042") << "deviceId"
                              << QByteArray("KT7-0042");
    QTest::newRow("serialNo") << "serialNo" << QVariant("SN123") << "serialNo"
                              << QByteArray("SN123");
    QTest::newRow("deviceName") << "deviceName" << QVariant("Lab2") << "deviceName"
                                << QByteArray("Lab2");
    QTest::newRow("deviceType") << "deviceType" << QVariant(2) << "deviceType" << QByteArray("2");
    QTest::newRow("methodPath") << "methodPath" << QVariant("/x/method.db") << "methodPath"
                                << QByteArray("/x/method.db");
    QTest::newRow("resultPath") << "resultPath" << QVariant("/x/result.db") << "resultPath"
                                << QByteArray("/x/result.db");
    QTest::newRow("initCheckOnStartUp") << "initCheckOnStartUp" << QVariant(true)
                                        << "initCheckOnStartUp" << QByteArray("true");
    QTest::newRow("languagePath") << "languagePath" << QVariant("/x/lang") << "languagePath"
                                  << QByteArray("/x/lang");
    QTest::newRow("cassetteBarcodeCheckEnabled") << "cassetteBarcodeCheckEnabled" << QVariant(true)
                                                 << "Cassette/cassetteBarcodeCheckEnabled"
                                                 << QByteArray("true");
    QTest::newRow("orientationCheckEnabled") << "orientationCheckEnabled" << QVariant(false)
                                             << "Cassette/orientationCheckEnabled"
                                             << QByteArray("false");
    QTest::newRow("mathExtensionNameList") << "mathExtensionNameList" << QVariant("ext1")
                                           << "Results/mathExtensionNameList"
                                           << QByteArray("ext1");
    QTest::newRow("mathExtensionEnabled") << "mathExtensionEnabled" << QVariant(true)
                                          << "Results/mathExtensionEnabled" << QByteArray("true");
    QTest::newRow("maxCountResult") << "maxCountResult" << QVariant(500) << "Results/maxCount"
                                    << QByteArray("500");
    QTest::newRow("maxCountMethod") << "maxCountMethod" << QVariant(50) << "Methods/maxCount"
                                    << QByteArray("50");
    QTest::newRow("maxCountEventlog") << "maxCountEventlog" << QVariant(2000)
                                      << "EventLog/maxCount" << QByteArray("2000");
    QTest::newRow("maxCountDisplay") << "maxCountDisplay" << QVariant(99)
                                     << "EventLog/maxCountDisplay" << QByteArray("99");
    QTest::newRow("path") << "path" << QVariant("/x/log/") << "EventLog/path"
                          << QByteArray("/x/log/");
    QTest::newRow("maxCountUser") << "maxCountUser" << QVariant(5) << "User/maxCount"
                                  << QByteArray("5");
    QTest::newRow("cassetteBarcodeCheckControlledByGui")
        << "cassetteBarcodeCheckControlledByGui" << QVariant(true)
        << "Cassette/cassetteBarcodeCheckControlledByGui" << QByteArray("true");
    QTest::newRow("upperSearchAreaHeight") << "upperSearchAreaHeight" << QVariant(1200)
                                           << "Cassette/upperSearchAreaHeight"
                                           << QByteArray("1200");
    QTest::newRow("cassetteBarcodeCompareOptions") << "cassetteBarcodeCompareOptions"
                                                   << QVariant(1)
                                                   << "Cassette/cassetteBarcodeCompareOptions"
                                                   << QByteArray("1");
    QTest::newRow("encryptionActive") << "encryptionActive" << QVariant(false)
                                      << "Results/encryptionActive" << QByteArray("false");
    QTest::newRow("printerDebugEnabled") << "printerDebugEnabled" << QVariant(true)
                                         << "Printer/PrinterDebugEnabled" << QByteArray("true");
}

// A write must be accepted by setProperty, log no critical message, put the expected bytes under
// the expected key, and be visible to a second object opened on the same file.
void TestSettingsDevice::propertyWrites()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(QString, key);
    QFETCH(QByteArray, stored);

    SettingsDevice writer;
    initDevice(writer);
    const LogCapture log;
    QVERIFY(writer.setProperty(property.toLatin1().constData(), value));
    QCOMPARE(log.count(QtCriticalMsg), 0);
    QCOMPARE(iniValueOnDisk(m_devicePath, key), stored);

    // Nothing is cached: another object on the file reads the new value.
    SettingsDevice reader;
    initDevice(reader);
    const QVariant actual = reader.property(property.toLatin1().constData());
    // Stored paths are read back under the test's system root.
    if (value.userType() == QMetaType::QString && value.toString().startsWith(QLatin1Char('/')))
        value = m_sysroot->root() + value.toString();
    QVERIFY2(sameValue(actual, value), qPrintable(actual.toString()));
}

// Properties declared without a setter; Qt's setProperty returns false for such a property.
void TestSettingsDevice::readOnlyProperties_data()
{
    QTest::addColumn<QString>("property");
    QTest::newRow("iswId") << "iswId";
    QTest::newRow("iswVersion") << "iswVersion";
    QTest::newRow("resolution") << "resolution";
    QTest::newRow("methodFolder") << "methodFolder";
    QTest::newRow("userDbPath") << "userDbPath";
    QTest::newRow("languageVersion") << "languageVersion";
}

// A refused write must leave the read value as it was and must not create the device file.
void TestSettingsDevice::readOnlyProperties()
{
    QFETCH(QString, property);
    SettingsDevice device;
    initDevice(device);
    const QByteArray name = property.toLatin1();
    const QVariant before = device.property(name.constData());
    QVERIFY(!device.setProperty(name.constData(), QStringLiteral("99")));
    QCOMPARE(device.property(name.constData()), before);
    QVERIFY(!QFile::exists(m_devicePath));
}

// Writing filePath only changes which file is read: deviceId comes from other.ini at once, and the
// earlier device file is never created, so nothing is saved on the switch.
void TestSettingsDevice::filePathPropertyOnlyRepoints()
{
    const QString other = m_dir->filePath(QStringLiteral("other.ini"));
    QVERIFY(writeTextFile(other, "[General]\ndeviceId=OTHER\n"));
    SettingsDevice device;
    initDevice(device);
    QVERIFY(device.setProperty("filePath", other));
    QCOMPARE(device.filePath(), other);
    QCOMPARE(device.deviceId(), QStringLiteral("OTHER"));
    QVERIFY(!QFile::exists(m_devicePath));
}

// Rows show how stored text is parsed: numbers that do not parse fall back to the default, "FALSE"
// and "0" read as false while other text such as "yes" reads as true, paths get the system root in
// front, and a key outside its group is ignored.
void TestSettingsDevice::storedValues_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("integer not a number takes the default")
        << QByteArray("[Methods]\nmaxCount=many\n") << "maxCountMethod" << QVariant(100);
    QTest::newRow("device type not a number takes the default")
        << QByteArray("[General]\ndeviceType=x\n") << "deviceType" << QVariant(1);
    QTest::newRow("device type text") << QByteArray("[General]\ndeviceType=7\n") << "deviceType"
                                      << QVariant(7);
    QTest::newRow("bool FALSE") << QByteArray("[Results]\nencryptionActive=FALSE\n")
                                << "encryptionActive" << QVariant(false);
    QTest::newRow("bool 0") << QByteArray("[Results]\nencryptionActive=0\n")
                            << "encryptionActive" << QVariant(false);
    // Only false-like text gives false; "yes" reading as true means unknown text is not treated as
    // an error.
    QTest::newRow("bool other text") << QByteArray("[General]\ninitCheckOnStartUp=yes\n")
                                     << "initCheckOnStartUp" << QVariant(true);
    // resolution, methodFolder and userDbPath cannot be written through properties but are still
    // read from the file.
    QTest::newRow("resolution from file") << QByteArray("[General]\nresolution=50\n")
                                          << "resolution" << QVariant("50");
    QTest::newRow("method folder from file") << QByteArray("[General]\nmethodFolder=/m\n")
                                             << "methodFolder" << QVariant("<sysroot>/m");
    QTest::newRow("user db from file") << QByteArray("[General]\nuserDbPath=/u.db\n")
                                       << "userDbPath" << QVariant("<sysroot>/u.db");
    // maxCount under [General] does not count as Methods/maxCount, so the default 100 stays.
    QTest::newRow("group key outside its group") << QByteArray("[General]\nmaxCount=7\n")
                                                 << "maxCountMethod" << QVariant(100);
}

void TestSettingsDevice::storedValues()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    if (expected.userType() == QMetaType::QString)
        expected = expected.toString().replace(QStringLiteral("<sysroot>"), m_sysroot->root());

    // The file is written before the object exists, so the value comes from disk, not from a
    // setter.
    QVERIFY(writeTextFile(m_devicePath, content));
    SettingsDevice device;
    initDevice(device);
    const QVariant actual = device.property(property.toLatin1().constData());
    QVERIFY2(sameValue(actual, expected), qPrintable(actual.toString()));
}

// A null byte array means that file is not written at all. The GUI file uses ungrouped keys with a
// capital first letter, while the device file uses the Cassette group. With
// cassetteBarcodeCheckControlledByGui unset, the device file wins even when the GUI file says the
// opposite.
void TestSettingsDevice::cassetteChecks_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QByteArray>("gui");
    QTest::addColumn<bool>("barcodeCheck");
    QTest::addColumn<bool>("orientationCheck");

    QTest::newRow("device defaults") << QByteArray() << QByteArray() << false << true;
    QTest::newRow("device values")
        << QByteArray("[Cassette]\ncassetteBarcodeCheckEnabled=true\norientationCheckEnabled=false\n")
        << QByteArray("[General]\nCassetteBarcodeCheckEnabled=false\nOrientationCheckEnabled=true\n")
        << true << false;
    // Both checks move to the GUI file, whose defaults are both on.
    QTest::newRow("gui defaults") << QByteArray("[Cassette]\ncassetteBarcodeCheckControlledByGui=true\n"
                                                "cassetteBarcodeCheckEnabled=false\n"
                                                "orientationCheckEnabled=false\n")
                                  << QByteArray() << true << true;
    // With the flag set, both checks follow the GUI file, even though the device file holds the
    // opposite values.
    QTest::newRow("gui values")
        << QByteArray("[Cassette]\ncassetteBarcodeCheckControlledByGui=true\n"
                      "cassetteBarcodeCheckEnabled=true\norientationCheckEnabled=true\n")
        << QByteArray("[General]\nCassetteBarcodeCheckEnabled=false\nOrientationCheckEnabled=false\n")
        << false << false;
}

void TestSettingsDevice::cassetteChecks()
{
    QFETCH(QByteArray, device);
    QFETCH(QByteArray, gui);
    QFETCH(bool, barcodeCheck);
    QFETCH(bool, orientationCheck);

    // isNull rather than isEmpty: only QByteArray() skips the write, so an empty non-null array
    // would still create an empty file.
    if (!device.isNull())
        QVERIFY(writeTextFile(m_devicePath, device));
    if (!gui.isNull())
        QVERIFY(writeTextFile(m_guiPath, gui));
    SettingsDevice settings;
    initDevice(settings);
    QCOMPARE(settings.getCheckCassetteBarcode(), barcodeCheck);
    QCOMPARE(settings.getOrientationCheckEnabled(), orientationCheck);
    QCOMPARE(settings.property("cassetteBarcodeCheckEnabled").toBool(), barcodeCheck);
    QCOMPARE(settings.property("orientationCheckEnabled").toBool(), orientationCheck);
    // Reading the checks from the GUI file's defaults must not create that file, e.g. the "gui
    // defaults" row leaves it missing.
    QCOMPARE(QFile::exists(m_guiPath), !gui.isNull());
}

void TestSettingsDevice::guiControlledWritesGoToGuiFile()
{
    // The flag alone moves both checks to the GUI file; this content must survive byte for byte.
    const QByteArray deviceContent("[Cassette]\ncassetteBarcodeCheckControlledByGui=true\n");
    QVERIFY(writeTextFile(m_devicePath, deviceContent));
    SettingsDevice device;
    initDevice(device);

    // One check goes through its setter and the other through setProperty, so both routes are
    // covered.
    device.setCheckCassetteBarcode(false);
    QVERIFY(device.setProperty("orientationCheckEnabled", false));

    QCOMPARE(iniValueOnDisk(m_guiPath, QStringLiteral("CassetteBarcodeCheckEnabled")),
             QByteArray("false"));
    QCOMPARE(iniValueOnDisk(m_guiPath, QStringLiteral("OrientationCheckEnabled")),
             QByteArray("false"));
    QCOMPARE(readTextFile(m_devicePath), deviceContent);
    QVERIFY(!device.getCheckCassetteBarcode());
    QVERIFY(!device.getOrientationCheckEnabled());

    // A separate GuiSettings object on the same file reads the new values, so both classes use the
    // same GUI key names.
    GuiSettings gui;
    gui.init(m_guiPath);
    QVERIFY(!gui.getCheckCassetteBarcode());
    QVERIFY(!gui.getOrientationCheckEnabled());
}

// With the flag at its default false, both setters write the Cassette group of the device file and
// never create the GUI file.
void TestSettingsDevice::deviceControlledWritesStayInDeviceFile()
{
    SettingsDevice device;
    initDevice(device);
    device.setCheckCassetteBarcode(true);
    device.setOrientationCheckEnabled(false);
    QCOMPARE(iniValueOnDisk(m_devicePath, QStringLiteral("Cassette/cassetteBarcodeCheckEnabled")),
             QByteArray("true"));
    QCOMPARE(iniValueOnDisk(m_devicePath, QStringLiteral("Cassette/orientationCheckEnabled")),
             QByteArray("false"));
    QVERIFY(!QFile::exists(m_guiPath));
}

void TestSettingsDevice::cassetteChecksAnswerWhetherStored_data()
{
    QTest::addColumn<bool>("controlledByGui");
    QTest::addColumn<bool>("writable");
    QTest::newRow("device file") << false << true;
    QTest::newRow("device file, disk refuses writes") << false << false;
    QTest::newRow("GUI file") << true << true;
    QTest::newRow("GUI file, disk refuses writes") << true << false;
}

// The order mode screen announces the checks only when this says they are stored.
void TestSettingsDevice::cassetteChecksAnswerWhetherStored()
{
    QFETCH(bool, controlledByGui);
    QFETCH(bool, writable);
    // Both files start with both checks true, so a refused write stays visible: afterwards the
    // getters return true when writing failed and false when it succeeded.
    QVERIFY(writeTextFile(m_devicePath, controlledByGui
                                            ? "[Cassette]\ncassetteBarcodeCheckControlledByGui=true\n"
                                            : "[Cassette]\ncassetteBarcodeCheckEnabled=true\norientationCheckEnabled=true\n"));
    QVERIFY(writeTextFile(m_guiPath, "[General]\nCassetteBarcodeCheckEnabled=true\nOrientationCheckEnabled=true\n"));
    SettingsDevice device;
    initDevice(device);
    const LogCapture log;
    {
        // Writes are refused only inside this block; the getters below run after the helper is
        // gone, so they show what was actually stored.
        std::unique_ptr<KT7Test::RefusedWrites> refused;
        if (!writable) {
            refused = std::make_unique<KT7Test::RefusedWrites>();
            QVERIFY(refused->isValid());
        }
        // Each setter's return value must equal whether its value was stored, whichever file holds
        // the checks.
        QCOMPARE(device.setCheckCassetteBarcode(false), writable);
        QCOMPARE(device.setOrientationCheckEnabled(false), writable);
    }
    QCOMPARE(device.getCheckCassetteBarcode(), !writable);
    QCOMPARE(device.getOrientationCheckEnabled(), !writable);
}

void TestSettingsDevice::cassetteChecksSavedTogether_data()
{
    QTest::addColumn<bool>("controlledByGui");
    QTest::addColumn<bool>("roomToSpare");
    QTest::newRow("device file, room for the barcode check only") << false << false;
    QTest::newRow("device file, room to spare") << false << true;
    QTest::newRow("GUI file, room for the barcode check only") << true << false;
    QTest::newRow("GUI file, room to spare") << true << true;
}

// The order mode's two checks are stored in one save of whichever file holds
// them, all or none: with room for the barcode check's save alone, neither is.
void TestSettingsDevice::cassetteChecksSavedTogether()
{
    QFETCH(bool, controlledByGui);
    QFETCH(bool, roomToSpare);
    QVERIFY(writeTextFile(m_devicePath, controlledByGui
                                            ? "[Cassette]\ncassetteBarcodeCheckControlledByGui=true\n"
                                            : "[Cassette]\ncassetteBarcodeCheckEnabled=true\norientationCheckEnabled=true\n"));
    QVERIFY(writeTextFile(m_guiPath, "[General]\nCassetteBarcodeCheckEnabled=true\nOrientationCheckEnabled=true\n"));
    // file holds the checks; otherFile must stay byte-identical whether or not the save succeeds.
    const QString file = controlledByGui ? m_guiPath : m_devicePath;
    const QString otherFile = controlledByGui ? m_devicePath : m_guiPath;
    const QString barcodeKey = controlledByGui ? QStringLiteral("CassetteBarcodeCheckEnabled")
                                               : QStringLiteral("Cassette/cassetteBarcodeCheckEnabled");
    const QString orientationKey = controlledByGui ? QStringLiteral("OrientationCheckEnabled")
                                                   : QStringLiteral("Cassette/orientationCheckEnabled");
    // first is the barcode check's save alone and whole is both checks. BlockEdge sizes the free
    // room between them, so a two-step save would store half.
    const KT7Test::BlockEdge::Values first{{barcodeKey, false}};
    const KT7Test::BlockEdge::Values whole{{barcodeKey, false}, {orientationKey, false}};
    std::unique_ptr<KT7Test::BlockEdge> edge;
    if (!roomToSpare) {
        edge = std::make_unique<KT7Test::BlockEdge>(file, QStringLiteral("Padding"), first, whole);
        QVERIFY2(edge->isValid(), qPrintable(edge->problem()));
        // The premise: with this room the barcode check alone would be stored, with the orientation check not.
        QVERIFY(KT7Test::BlockEdge::landsWith(file, first, edge->room()));
        QVERIFY(!KT7Test::BlockEdge::landsWith(file, whole, edge->room()));
    }
    // Snapshots taken before any object exists, to show that a failed save leaves no partial
    // change.
    const QByteArray before = readTextFile(file);
    const QByteArray otherBefore = readTextFile(otherFile);
    SettingsDevice device;
    initDevice(device);
    const LogCapture log;
    bool saved = false;
    {
        std::unique_ptr<KT7Test::FullPartition> full;
        if (edge)
            full = std::make_unique<KT7Test::FullPartition>(QFileInfo(file).absolutePath(), edge->room());
        saved = device.setCassetteChecks(false, false);
    }
    // setCassetteChecks returns true only when both values were stored.
    QCOMPARE(saved, roomToSpare);
    QCOMPARE(readTextFile(otherFile), otherBefore);
    // What this object and the next start read.
    SettingsDevice fresh;
    initDevice(fresh);
    // The writing object and a new one must agree: both checks stay true after a failed save and
    // are false after a successful one, so no object holds half a save.
    for (const SettingsDevice* reader : {&device, &fresh}) {
        QCOMPARE(reader->getCheckCassetteBarcode(), !roomToSpare);
        QCOMPARE(reader->getOrientationCheckEnabled(), !roomToSpare);
    }
    if (roomToSpare) {
        QCOMPARE(log.count(QtCriticalMsg), 0);
        QCOMPARE(iniValueOnDisk(file, barcodeKey), QByteArray("false"));
        QCOMPARE(iniValueOnDisk(file, orientationKey), QByteArray("false"));
        return;
    }
    // On failure the file is unchanged, so the barcode check was not written by itself.
    QCOMPARE(readTextFile(file), before);
    // One error line, naming the setter that saved and both keys.
    QCOMPARE(log.count(QtCriticalMsg), 1);
    QCOMPARE(log.count(QtCriticalMsg, controlledByGui ? QStringLiteral("GuiSettings::setCassetteChecks")
                                                      : QStringLiteral("SettingsDevice::setCassetteChecks")),
             1);
    // For the device file the text reads "Writing Cassette/cassetteBarcodeCheckEnabled,
    // Cassette/orientationCheckEnabled to".
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Writing %1, %2 to").arg(barcodeKey, orientationKey)), 1);
}

// Rows show how language_version.txt becomes one string. At most two lines are used, each
// simplified, and they are joined by a space whenever a second line exists. So "1.3\n\n" gives
// "1.3 " with a trailing space, while "2.0\n" gives "2.0". CRLF endings are dropped, UTF-8 is
// decoded, and an empty or missing file gives "".
void TestSettingsDevice::languageVersion_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two lines simplified") << QByteArray("  1.3  \nde  en\n") << "1.3 de en";
    QTest::newRow("one line") << QByteArray("2.0") << "2.0";
    QTest::newRow("one line ended") << QByteArray("2.0\n") << "2.0";
    QTest::newRow("empty second line") << QByteArray("1.3\n\n") << "1.3 ";
    QTest::newRow("third line ignored") << QByteArray("1.3\nde\nignored\n") << "1.3 de";
    QTest::newRow("crlf") << QByteArray("1.4\r\nfr\r\n") << "1.4 fr";
    QTest::newRow("utf-8") << QByteArray("1.5\nfran\xc3\xa7" "ais\n")
                           << QString::fromUtf8("1.5 fran\xc3\xa7" "ais");
    QTest::newRow("empty file") << QByteArray("") << "";
    QTest::newRow("missing file") << QByteArray() << "";
}

void TestSettingsDevice::languageVersion()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);

    // The folder lies under the system root and is named by languagePath in the device file, so no
    // default folder is involved.
    const QString languageFolder = m_sysroot->path(QStringLiteral("/lang"));
    QVERIFY(QDir().mkpath(languageFolder));
    if (!content.isNull())
        QVERIFY(writeTextFile(languageFolder + "/language_version.txt", content));
    QVERIFY(writeTextFile(m_devicePath, "[General]\nlanguagePath=" + languageFolder.toUtf8() + "\n"));

    SettingsDevice device;
    initDevice(device);
    QCOMPARE(device.languageVersion(), expected);
    QCOMPARE(device.property("languageVersion").toString(), expected);

    // A file that cannot be read leaves the caller's text alone.
    if (content.isNull()) {
        QString kept = QStringLiteral("kept");
        // Only a missing file reaches this check; it shows the caller's string is not cleared when
        // reading fails.
        device.readLanguageVersion(kept);
        QCOMPARE(kept, QStringLiteral("kept"));
    }
}

// Without languagePath in the file, the version is read from the default folder
// /opt/Device/isw/resources under the system root, matching the languagePath default.
void TestSettingsDevice::languageVersionFromDefaultFolder()
{
    QVERIFY(m_sysroot->writeFile(QStringLiteral("/opt/Device/isw/resources/language_version.txt"),
                                 "3.1\nde en\n"));
    SettingsDevice device;
    initDevice(device);
    QCOMPARE(device.languageVersion(), QStringLiteral("3.1 de en"));
}

void TestSettingsDevice::countLimitBelowOneIsRefused_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("value");
    // Every count property gets rows for 0 and -1, named like "maxCountUser -1".
    for (const char* property :
         {"maxCountResult", "maxCountMethod", "maxCountEventlog", "maxCountDisplay", "maxCountUser"}) {
        QTest::addRow("%s 0", property) << property << 0;
        QTest::addRow("%s -1", property) << property << -1;
    }
}

void TestSettingsDevice::countLimitBelowOneIsRefused()
{
    QFETCH(QString, property);
    QFETCH(int, value);
    SettingsDevice device;
    initDevice(device);
    const QByteArray name = property.toLatin1();
    // A valid 7 is written first so the file exists and a known value is in place to compare
    // against.
    QVERIFY(device.setProperty(name.constData(), 7));
    const QByteArray before = readTextFile(m_devicePath);

    const LogCapture log;
    // The return value of the refused write is not checked; only the kept value, unchanged bytes
    // and one "refused" critical line are.
    device.setProperty(name.constData(), value);
    QCOMPARE(device.property(name.constData()), QVariant(7));
    QCOMPARE(readTextFile(m_devicePath), before);
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("refused")), 1);
}

// A write to a file the disk refuses must log exactly one critical line naming the source file,
// the setter and the QSettings status, while the old value stays on disk.
void TestSettingsDevice::failedWriteIsLogged()
{
    QVERIFY(writeTextFile(m_devicePath, "[General]\ndeviceId=OLD\n"));
    SettingsDevice device;
    initDevice(device);
    const LogCapture log;
    {
        const KT7Test::RefusedWrites refused;
        QVERIFY(refused.isValid());
        device.setDeviceId(QStringLiteral("NEW"));
    }
    QCOMPARE(log.count(QtCriticalMsg), 1);
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("settingsdevice.cpp ")), 1);
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("SettingsDevice::setDeviceId")), 1);
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("failed: QSettings::AccessError")), 1);
    QCOMPARE(iniValueOnDisk(m_devicePath, QStringLiteral("deviceId")), QByteArray("OLD"));
}

// One lambda reads Methods/maxCount while the other repoints filePath between a.ini (even rounds)
// and b.ini (odd rounds). Every read must give 1 or 2; the default 100, or anything else from a
// half-switched file, counts as unexpected.
void TestSettingsDevice::filePathWrittenWhileRead()
{
    const QStringList files = {m_dir->filePath(QStringLiteral("a.ini")), m_dir->filePath(QStringLiteral("b.ini"))};
    QVERIFY(writeTextFile(files[0], "[Methods]\nmaxCount=1\n"));
    QVERIFY(writeTextFile(files[1], "[Methods]\nmaxCount=2\n"));
    SettingsDevice device;
    initDevice(device);
    device.setFilePath(files[0]);

    int unexpected = 0;
    QVERIFY(KT7Test::runConcurrently(
        1000,
        [&](int) {
            const int count = device.getMethodMaxCount();
            // Only the reader lambda touches this counter.
            unexpected += (count == 1 || count == 2) ? 0 : 1;
        },
        [&](int i) { device.setProperty("filePath", QString::fromUtf8(files[i % 2].toUtf8())); }));
    QCOMPARE(unexpected, 0);
}

// Builds a main with a non-GUI application object; the moc include is needed because a Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSettingsDevice)
#include "tst_settingsdevice.moc"
