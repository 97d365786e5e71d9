/*
 * Tests SettingsSystem, which keeps device settings in an ini file, exposes most of them as Qt
 * properties and runs system tools for version and clock work. Each case builds a Fixture, made of
 * a sysroot, fake tools and a settings path under that root. It then calls makeSystem, which sets
 * the file path before init. The object is checked through its getters, through the meta-object by
 * property name, and through a separate QSettings on the same file. Fakes record every tool call,
 * LogCapture and QTest::ignoreMessage check the logged failures, and RefusedWrites makes file
 * writes fail while it exists.
 */
#include <QDeadlineTimer>
#include <QMetaProperty>
#include <QSettings>
#include <QtTest>

#include <functional>

#include "common/settings_system.h"
#include "common/systempath.h"
#include "tests/support/concurrentrounds.h"
#include "tests/support/faketools.h"
#include "tests/support/logcapture.h"
#include "tests/support/refusedwrites.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"

using Change = std::function<void(SettingsSystem&)>;
using Reading = std::function<QVariant(const SettingsSystem&)>;
// Registering both function types lets a QTest data column hold lambdas, so
// unstoredPathKeepsStoredValue_data can pair each setter with the getter that must not change.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Reading)

using KT7Test::FakeTools;
using KT7Test::LogCapture;
using KT7Test::TestSysroot;

namespace {

// The path is relative to the sysroot. Fixture resolves it through root.path, while tests that
// write raw ini text pass it straight to root.writeFile.
const QString kSettingsFile = QStringLiteral("/settings/kt7_system.ini");

// Adds cat and uname to the destructive tools, so the version lookup during init runs fakes whose
// output, exit code and delay linuxVersion can set per row.
QStringList toolsWithVersionFakes()
{
    // FakeTools takes this list in its constructor, so a tool missing from it would not be faked
    // for any test.
    return FakeTools::destructiveTools() << QStringLiteral("cat") << QStringLiteral("uname");
}

// A sysroot, fakes for every tool the object may run and a settings file path.
struct Fixture
{
    // Declared first, because file below is built from root.path and members are initialised in
    // declaration order.
    TestSysroot root;
    FakeTools tools{toolsWithVersionFakes()};
    // Absolute path of the settings file inside this fixture's sysroot. Every SettingsSystem made
    // from this fixture shares it, which is how tests check that a value survives into a new
    // object.
    QString file = root.path(kSettingsFile);

    // Each case checks this first, so a failed sysroot or fake setup stops the case before any
    // SettingsSystem is built.
    bool isValid() const { return root.isValid() && tools.isValid(); }

    // The path is set before init because the values seen right after init already come from that
    // file; the file path is the only setting made here.
    void makeSystem(SettingsSystem& system) const
    {
        system.setFilePath(file);
        system.init();
    }
};

} // namespace

// Slots with a matching _data slot run once per data row; every case builds its own Fixture, so no
// state carries over between rows.
class TestSettingsSystem : public QObject
{
    Q_OBJECT
private slots:
    void propertyInterface();
    void defaultsWithoutFile_data();
    void defaultsWithoutFile();
    void generalDefaults();
    void propertyWritesKey_data();
    void propertyWritesKey();
    void networkFilePathsStayInMemory();
    void certificatePassphraseIsNoProperty();
    void updatePublicKeyIsNoProperty();
    void readOnlyProperties();
    void reloadPicksUpOtherWriters();
    void badValuesFallBack();
    void filePathWrittenDuringReload();
    void failedWriteIsReported();
    void unstoredPropertyKeepsStoredValue_data();
    void unstoredPropertyKeepsStoredValue();
    void unstoredPathKeepsStoredValue_data();
    void unstoredPathKeepsStoredValue();
    void linuxVersion_data();
    void linuxVersion();
    void setCurrentTime_data();
    void setCurrentTime();
    void setCurrentTimeRefusesBadInput();
    void currentTimeUsesFormat();
    void sslCertificateFilePath();
    void sslCertificateMissing();
};

// Iteration starts at propertyOffset, so inherited QObject properties such as objectName are left
// out and only the names SettingsSystem declares are compared.
void TestSettingsSystem::propertyInterface()
{
    // Remote commands address these by name and the order is the meta-object's.
    const QStringList expected{
        "filePath", "osVersion", "macAddress", "currentTime", "linuxVersion",
        "brightnessFilePath", "staticIpFilePath", "dhcpFilePath", "connectSSLCertificatePath",
        "stepThReadLower", "stepThReadUpper", "stepThFindLower", "stepThFindUpper",
        "integrationTime", "brightnessRed", "brightnessGreen", "brightnessBlue", "barcodeROI_X",
        "barcodeROI_Y", "barcodeROI_W", "barcodeROI_H", "fixedTimeCapt", "prefCellSize",
        "OptionExternalTemperatureSensor", "replaceMethod", "deleteWithLowerLotNumber"};
    const QMetaObject& meta = SettingsSystem::staticMetaObject;
    QStringList names;
    // propertyCount includes the inherited properties, so the range covers exactly the class's own
    // declarations, in declaration order.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        names << QString::fromLatin1(meta.property(i).name());
    QCOMPARE(names, expected);
}

// One row per property read on a fresh object with no settings file, giving the built-in value.
// The empty string for osVersion is its default.
void TestSettingsSystem::defaultsWithoutFile_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

    // Paths come back resolved under the sysroot, so they are given relative to it.
    QTest::newRow("brightnessFilePath") << "brightnessFilePath"
                                        << QVariant("/sys/class/backlight/backlight/brightness");
    QTest::newRow("staticIpFilePath") << "staticIpFilePath"
                                      << QVariant("/lib/systemd/network/10-eth0.network");
    QTest::newRow("dhcpFilePath") << "dhcpFilePath"
                                  << QVariant("/lib/systemd/network/90-dhcp-default.network");
    QTest::newRow("connectSSLCertificatePath")
        << "connectSSLCertificatePath" << QVariant("/opt/Device/cfg_factory/ssl/ZuvKt7Connect.pfx");
    QTest::newRow("stepThReadLower") << "stepThReadLower" << QVariant(8);
    QTest::newRow("stepThReadUpper") << "stepThReadUpper" << QVariant(8);
    QTest::newRow("stepThFindLower") << "stepThFindLower" << QVariant(5);
    QTest::newRow("stepThFindUpper") << "stepThFindUpper" << QVariant(5);
    QTest::newRow("integrationTime") << "integrationTime" << QVariant(30);
    QTest::newRow("brightnessRed") << "brightnessRed" << QVariant(32);
    QTest::newRow("brightnessGreen") << "brightnessGreen" << QVariant(32);
    QTest::newRow("brightnessBlue") << "brightnessBlue" << QVariant(32);
    QTest::newRow("barcodeROI_X") << "barcodeROI_X" << QVariant(180);
    QTest::newRow("barcodeROI_Y") << "barcodeROI_Y" << QVariant(20);
    QTest::newRow("barcodeROI_W") << "barcodeROI_W" << QVariant(2240);
    QTest::newRow("barcodeROI_H") << "barcodeROI_H" << QVariant(1400);
    QTest::newRow("fixedTimeCapt") << "fixedTimeCapt" << QVariant(true);
    QTest::newRow("prefCellSize") << "prefCellSize" << QVariant(9);
    QTest::newRow("OptionExternalTemperatureSensor")
        << "OptionExternalTemperatureSensor" << QVariant(false);
    QTest::newRow("replaceMethod") << "replaceMethod" << QVariant(false);
    QTest::newRow("deleteWithLowerLotNumber") << "deleteWithLowerLotNumber" << QVariant(false);
    QTest::newRow("osVersion") << "osVersion" << QVariant(QString());
}

// Each row gets a new fixture, so no earlier row's write can leave a file behind that would hide a
// default.
void TestSettingsSystem::defaultsWithoutFile()
{
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    Fixture fx;
    QVERIFY(fx.isValid());
    SettingsSystem system;
    fx.makeSystem(system);

    // Properties are looked up by name through the meta-object, the same way a remote command
    // reaches them.
    QVariant value = system.property(property.toLatin1().constData());
    // QObject::property returns an invalid QVariant for an unknown name, so a misspelled row fails
    // here rather than in the value comparison.
    QVERIFY(value.isValid());
    // Only strings starting with '/' are mapped through root.path, so the empty osVersion row is
    // compared as it stands. For example, "/sys/class/backlight/backlight/brightness" becomes the
    // sysroot path followed by that text.
    if (expected.type() == QVariant::String && expected.toString().startsWith(QLatin1Char('/')))
        expected = fx.root.path(expected.toString());
    QCOMPARE(value, expected);
    // Reading never creates the file.
    QVERIFY(!QFileInfo::exists(fx.file));
}

// dateTimeFormat, sslDir and logDir have getters but are not among the properties listed in
// propertyInterface, so their defaults and overrides are checked through the getters directly.
void TestSettingsSystem::generalDefaults()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    SettingsSystem system;
    fx.makeSystem(system);
    QCOMPARE(system.dateTimeFormat(), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    QCOMPARE(system.sslDir(), fx.root.path("/opt/Device/cfg_factory/ssl"));
    QCOMPARE(system.logDir(), fx.root.path("/media/sdcard/kt/logs"));

    // Keys in the file win over the defaults.
    QSettings settings(fx.file, QSettings::IniFormat);
    settings.setValue("dateTimeFormat", "yyyy-MM-dd HH:mm");
    settings.setValue("sslDir", "/opt/ssl");
    settings.setValue("logDir", "/data/logs");
    settings.setValue("staticIpFilePath", "/etc/net/static.network");
    // sync flushes the keys to disk before the second object reads them, and the NoError status
    // confirms the write landed.
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
    // A second object on the same fixture reads the file at init; the first object is left as it
    // was.
    SettingsSystem fromFile;
    fx.makeSystem(fromFile);
    QCOMPARE(fromFile.dateTimeFormat(), QStringLiteral("yyyy-MM-dd HH:mm"));
    // Folder values from the file are also resolved under the sysroot: "/opt/ssl" comes back as
    // root.path("/opt/ssl"), while the file keeps the bare text.
    QCOMPARE(fromFile.sslDir(), fx.root.path("/opt/ssl"));
    QCOMPARE(fromFile.logDir(), fx.root.path("/data/logs"));
    QCOMPARE(fromFile.getStaticIpFilePath(), fx.root.path("/etc/net/static.network"));

    // The two folder setters write their keys.
    fromFile.setLogDir(QStringLiteral("/data/other"));
    fromFile.setSSLDir(QStringLiteral("/opt/other"));
    // A fresh QSettings reads the file as written by the setters, rather than the values cached in
    // the earlier settings object.
    QSettings check(fx.file, QSettings::IniFormat);
    QCOMPARE(check.value("logDir").toString(), QStringLiteral("/data/other"));
    QCOMPARE(check.value("sslDir").toString(), QStringLiteral("/opt/other"));
    QCOMPARE(fromFile.logDir(), fx.root.path("/data/other"));
}

// Maps each writable property to the ini key it is stored under: numbers go to the CaptureBarcode
// group and options to Option. Every value differs from its default, such as 0 against the default
// 20 for barcodeROI_Y, which unstoredPropertyKeepsStoredValue relies on.
void TestSettingsSystem::propertyWritesKey_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("brightnessFilePath") << "brightnessFilePath" << "brightnessFilePath"
                                        << QVariant("/sys/class/backlight/other/brightness");
    // This property is stored under connectSSLCertificate, not under its own name, so the key
    // column cannot be derived from the property name.
    QTest::newRow("connectSSLCertificatePath") << "connectSSLCertificatePath"
                                               << "connectSSLCertificate"
                                               << QVariant("/opt/ssl/other.pfx");
    QTest::newRow("stepThReadLower") << "stepThReadLower" << "CaptureBarcode/StepThReadLower"
                                     << QVariant(11);
    QTest::newRow("stepThReadUpper") << "stepThReadUpper" << "CaptureBarcode/StepThReadUpper"
                                     << QVariant(12);
    QTest::newRow("stepThFindLower") << "stepThFindLower" << "CaptureBarcode/StepThFindLower"
                                     << QVariant(13);
    QTest::newRow("stepThFindUpper") << "stepThFindUpper" << "CaptureBarcode/StepThFindUpper"
                                     << QVariant(14);
    QTest::newRow("integrationTime") << "integrationTime" << "CaptureBarcode/IntegrationTime"
                                     << QVariant(15);
    QTest::newRow("brightnessRed") << "brightnessRed" << "CaptureBarcode/BrightnessRed"
                                   << QVariant(16);
    QTest::newRow("brightnessGreen") << "brightnessGreen" << "CaptureBarcode/BrightnessGreen"
                                     << QVariant(17);
    QTest::newRow("brightnessBlue") << "brightnessBlue" << "CaptureBarcode/BrightnessBlue"
                                    << QVariant(18);
    QTest::newRow("barcodeROI_X") << "barcodeROI_X" << "CaptureBarcode/BarcodeROI_X" << QVariant(19);
    QTest::newRow("barcodeROI_Y") << "barcodeROI_Y" << "CaptureBarcode/BarcodeROI_Y" << QVariant(0);
    QTest::newRow("barcodeROI_W") << "barcodeROI_W" << "CaptureBarcode/BarcodeROI_W"
                                  << QVariant(2592);
    QTest::newRow("barcodeROI_H") << "barcodeROI_H" << "CaptureBarcode/BarcodeROI_H"
                                  << QVariant(1944);
    QTest::newRow("fixedTimeCapt") << "fixedTimeCapt" << "CaptureBarcode/FixedTimeCapture"
                                   << QVariant(false);
    QTest::newRow("prefCellSize") << "prefCellSize" << "CaptureBarcode/PrefCellSize"
                                  << QVariant(7);
    QTest::newRow("OptionExternalTemperatureSensor") << "OptionExternalTemperatureSensor"
                                                     << "Option/ExternalTemperatureSensor"
                                                     << QVariant(true);
    QTest::newRow("replaceMethod") << "replaceMethod" << "Option/ReplaceMethod" << QVariant(true);
    QTest::newRow("deleteWithLowerLotNumber") << "deleteWithLowerLotNumber"
                                              << "Option/DeleteWithLowerLotNumber"
                                              << QVariant(true);
}

// Checks, for each row, the in-memory value, the single key written to the file and the value a
// new object reads back.
void TestSettingsSystem::propertyWritesKey()
{
    QFETCH(QString, property);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    Fixture fx;
    QVERIFY(fx.isValid());
    SettingsSystem system;
    fx.makeSystem(system);
    const QByteArray name = property.toLatin1();

    // For a declared property with a setter, setProperty returns true once the value is handed to
    // the setter.
    QVERIFY(system.setProperty(name.constData(), value));

    QVariant expected = value;
    // String values come back resolved under the sysroot, while the file keeps the unresolved text
    // that is compared below.
    if (value.type() == QVariant::String)
        expected = fx.root.path(value.toString());
    QCOMPARE(system.property(name.constData()), expected);

    QSettings file(fx.file, QSettings::IniFormat);
    QVERIFY(file.contains(key));
    // Compared as text because an ini value is read back as a string. For example, QVariant(false)
    // and the stored value both give "false", and 7 gives "7".
    QCOMPARE(file.value(key).toString(), value.toString());
    // Only that key was written.
    QCOMPARE(file.allKeys(), QStringList{key});

    // A new object reads it back from the file.
    SettingsSystem again;
    // A second object on the same file must see the value after its own init; the first object's
    // memory plays no part here.
    fx.makeSystem(again);
    QCOMPARE(again.property(name.constData()), expected);
}

// The passphrase has a getter and a setter returning bool, but it is not a declared property.
void TestSettingsSystem::certificatePassphraseIsNoProperty()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    SettingsSystem system;
    fx.makeSystem(system);
    // No built-in value: a file without the key gives an empty pass phrase.
    QCOMPARE(system.connectSSLCertificatePassphrase(), QString());

    // Spaces, a semicolon, an equals sign and quotes all have meaning in ini syntax, so this value
    // checks that it round-trips through the file unchanged.
    QVERIFY(system.setConnectSSLCertificatePassphrase(QStringLiteral("pass word;=\"x\"")));
    QCOMPARE(system.connectSSLCertificatePassphrase(), QStringLiteral("pass word;=\"x\""));
    // Exactly one key exists afterwards, named differently from the certificate path's
    // connectSSLCertificate key.
    QCOMPARE(QSettings(fx.file, QSettings::IniFormat).allKeys(),
             QStringList{QStringLiteral("connectSSLCertificatePassphrase")});
    // Remote commands go through the properties; none of them reaches it.
    for (const char* name : {"connectSSLCertificatePassphrase", "ConnectSSLCertificatePassphrase"})
        QVERIFY(!system.property(name).isValid());
}

// Checks that the update key path can be changed only through its own setter, never by property
// name.
void TestSettingsSystem::updatePublicKeyIsNoProperty()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    SettingsSystem system;
    fx.makeSystem(system);
    QCOMPARE(system.updatePublicKeyPath(), fx.root.path("/opt/Device/cfg_factory/update/update_public.pem"));

    // A studio peer changes settings by property name; the signing key must stay out of reach.
    for (const char* name : {"updatePublicKey", "updatePublicKeyPath", "UpdatePublicKey"}) {
        // Each name is checked before the setProperty call in the same pass, so the dynamic
        // property that call may add cannot make this read valid.
        QVERIFY(!system.property(name).isValid());
        // QObject::setProperty returns false for a name not declared in the meta-object and stores
        // a dynamic property instead. So false means no declared property took the path, and the
        // getter afterwards confirms the path is unchanged.
        QVERIFY(!system.setProperty(name, QStringLiteral("/tmp/peer.pem")));
    }
    QCOMPARE(system.updatePublicKeyPath(), fx.root.path("/opt/Device/cfg_factory/update/update_public.pem"));
    // The settings file still does not exist, so none of the attempts wrote a key.
    QVERIFY(!QFileInfo::exists(fx.file));

    // Only this dedicated setter writes the updatePublicKey key. The getter then returns that text
    // resolved under the sysroot.
    system.setUpdatePublicKeyPath(QStringLiteral("/opt/keys/update.pem"));
    QCOMPARE(QSettings(fx.file, QSettings::IniFormat).value("updatePublicKey").toString(),
             QStringLiteral("/opt/keys/update.pem"));
    QCOMPARE(system.updatePublicKeyPath(), fx.root.path("/opt/keys/update.pem"));
}

// staticIpFilePath and dhcpFilePath set by property change only the object's memory. The file
// keeps the preset dhcp key and gains no static key.
void TestSettingsSystem::networkFilePathsStayInMemory()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    QSettings settings(fx.file, QSettings::IniFormat);
    settings.setValue("dhcpFilePath", "/etc/net/dhcp.network");
    settings.sync();
    SettingsSystem system;
    fx.makeSystem(system);

    QVERIFY(system.setProperty("staticIpFilePath", "/tmp/static.network"));
    QVERIFY(system.setProperty("dhcpFilePath", "/tmp/dhcp.network"));
    QCOMPARE(system.getStaticIpFilePath(), fx.root.path("/tmp/static.network"));
    QCOMPARE(system.getDhcpFilePath(), fx.root.path("/tmp/dhcp.network"));

    QSettings check(fx.file, QSettings::IniFormat);
    QVERIFY(!check.contains("staticIpFilePath"));
    QCOMPARE(check.value("dhcpFilePath").toString(), QStringLiteral("/etc/net/dhcp.network"));

    // Setting filePath only repoints the object: the new file is neither written nor created.
    QVERIFY(system.setProperty("filePath", fx.root.path("/other.ini")));
    QCOMPARE(system.filePath(), fx.root.path("/other.ini"));
    QVERIFY(!QFileInfo::exists(fx.root.path("/other.ini")));
}

// These three properties have no setter, so setProperty must return false and leave both the
// values and the file untouched.
void TestSettingsSystem::readOnlyProperties()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    SettingsSystem system;
    fx.makeSystem(system);
    // The version and MAC address are captured first, since their values depend on the fakes and
    // the machine; only a change after the refused writes matters.
    const QString version = system.linuxVersion();
    const QString mac = system.macAddress();
    for (const char* name : {"osVersion", "macAddress", "linuxVersion"})
        QVERIFY2(!system.setProperty(name, QStringLiteral("x")), name);
    QCOMPARE(system.osVersion(), QString());
    QCOMPARE(system.linuxVersion(), version);
    QCOMPARE(system.macAddress(), mac);
    // No file exists, so the refused writes did not fall through to any key.
    QVERIFY(!QFileInfo::exists(fx.file));
}

// Shows the two read paths: Option keys are read from the file on each getter call, while the
// CaptureBarcode group is held in memory until reloadImgProcSettings.
void TestSettingsSystem::reloadPicksUpOtherWriters()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    SettingsSystem system;
    fx.makeSystem(system);
    // This write creates the file with ROI_X 300, which the other QSettings then overwrites with
    // 400.
    system.setBarcodeROI_X(300);
    QCOMPARE(system.getBarcodeROI_X(), 300);

    // A second QSettings on the same file stands for another process writing settings.
    QSettings other(fx.file, QSettings::IniFormat);
    other.setValue("CaptureBarcode/BarcodeROI_X", 400);
    other.setValue("CaptureBarcode/FixedTimeCapture", false);
    other.setValue("Option/ReplaceMethod", true);
    other.sync();

    // Options are read on every call; the barcode group only on reload.
    QCOMPARE(system.getReplaceMethod(), true);
    QCOMPARE(system.getBarcodeROI_X(), 300);
    QCOMPARE(system.getFixedTimeCapt(), true);
    // Reloading replaces the cached group: ROI_X goes from 300 to 400, and FixedTimeCapture from
    // its default true to the false written by the other writer.
    system.reloadImgProcSettings();
    QCOMPARE(system.getBarcodeROI_X(), 400);
    QCOMPARE(system.getFixedTimeCapt(), false);
}

// A remote command repoints the file while the worker reloads the barcode group.
void TestSettingsSystem::filePathWrittenDuringReload()
{
    // Two files that differ only in ROI_X, 111 and 222, so any other value read after a reload
    // shows a read from neither file whole.
    Fixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.root.writeFile(QStringLiteral("/settings/a.ini"), "[CaptureBarcode]\nBarcodeROI_X=111\n"));
    QVERIFY(fx.root.writeFile(QStringLiteral("/settings/b.ini"), "[CaptureBarcode]\nBarcodeROI_X=222\n"));
    SettingsSystem system;
    fx.makeSystem(system);
    const QStringList files = {fx.root.path(QStringLiteral("/settings/a.ini")),
                               fx.root.path(QStringLiteral("/settings/b.ini"))};
    system.setFilePath(files[0]);

    // Only the reload callable writes this counter; it stays zero when every read matches one of
    // the two files.
    int unexpected = 0;
    QVERIFY(KT7Test::runConcurrently(
        20000,
        [&](int) {
            system.reloadImgProcSettings();
            const int x = system.getBarcodeROI_X();
            unexpected += (x == 111 || x == 222) ? 0 : 1;
        },
        // A path made anew each time, as a remote command's would be.
        [&](int i) { system.setProperty("filePath", QString::fromUtf8(files[i % 2].toUtf8())); }));
    QCOMPARE(unexpected, 0);
    // After both callables finish, the path must be one of the two given, never a mangled mix.
    QVERIFY(files.contains(system.filePath()));
}

// Bad entries are replaced by defaults with a warning, and good ones are taken as written. "wide"
// becomes 2240 and the empty IntegrationTime becomes 30, while 1000 is kept. FixedTimeCapture=0
// reads as false, ReplaceMethod=FALSE as false and ExternalTemperatureSensor=1 as true.
void TestSettingsSystem::badValuesFallBack()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.root.writeFile(kSettingsFile, "[CaptureBarcode]\n"
                                             "BarcodeROI_W=wide\n"
                                             "IntegrationTime=\n"
                                             "BarcodeROI_H=1000\n"
                                             "FixedTimeCapture=0\n"
                                             "[Option]\n"
                                             "ReplaceMethod=FALSE\n"
                                             "ExternalTemperatureSensor=1\n"));
    // Registered before makeSystem because init emits the warnings. Each expected message must
    // then appear, or QTest fails the case.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid value.*BarcodeROI_W"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid value.*IntegrationTime"));
    SettingsSystem system;
    fx.makeSystem(system);
    QCOMPARE(system.getBarcodeROI_W(), 2240);
    QCOMPARE(system.getIntegrationTime(), 30);
    QCOMPARE(system.getBarcodeROI_H(), 1000);
    QCOMPARE(system.getFixedTimeCapt(), false);
    QCOMPARE(system.getReplaceMethod(), false);
    QCOMPARE(system.getOptionExternalTemperatureSensor(), true);
}

// While refused exists, the object's writes fail, each failure is logged as critical, and the
// getter keeps its earlier value.
void TestSettingsSystem::failedWriteIsReported()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    SettingsSystem system;
    fx.makeSystem(system);
    const KT7Test::RefusedWrites refused;
    QVERIFY(refused.isValid());

    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Writing.*StepThReadLower.*failed"));
    system.setStepThReadLower(3);
    // The refused write leaves the default of 8 in place instead of 3.
    QCOMPARE(system.getStepThReadLower(), 8);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Writing.*ReplaceMethod.*failed"));
    // setProperty still returns true, since the setter was reached. The failure shows only in the
    // log and in the unchanged getter.
    QVERIFY(system.setProperty("replaceMethod", true));
    QCOMPARE(system.getReplaceMethod(), false);
}

// Reuses the writable-property rows, whose values all differ from the defaults.
void TestSettingsSystem::unstoredPropertyKeepsStoredValue_data()
{
    propertyWritesKey_data();
}

// A value the file did not take is not used either: the barcode capture of
// the next measurement reads what a restart would read.
void TestSettingsSystem::unstoredPropertyKeepsStoredValue()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    Fixture fx;
    QVERIFY(fx.isValid());
    SettingsSystem system;
    fx.makeSystem(system);
    const QByteArray name = property.toLatin1();
    const QVariant stored = system.property(name.constData());
    // An unchanged read proves something only when the row's value differs from the stored one.
    QVERIFY(stored != value);

    {
        // Writes are refused only inside this block. The read after it runs with the RefusedWrites
        // gone, so it shows memory, not a new write attempt.
        const KT7Test::RefusedWrites refused;
        QVERIFY(refused.isValid());
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Writing.*failed"));
        QVERIFY(system.setProperty(name.constData(), value));
    }
    QCOMPARE(system.property(name.constData()), stored);
}

// Pairs each setting without a property with the getter that must keep its value when that
// setter's write fails.
void TestSettingsSystem::unstoredPathKeepsStoredValue_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<Reading>("reading");

    QTest::newRow("SSL folder") << Change([](SettingsSystem& s) { s.setSSLDir(QStringLiteral("/opt/other")); })
                                << Reading([](const SettingsSystem& s) { return QVariant(s.sslDir()); });
    QTest::newRow("log folder") << Change([](SettingsSystem& s) { s.setLogDir(QStringLiteral("/data/other")); })
                                << Reading([](const SettingsSystem& s) { return QVariant(s.logDir()); });
    QTest::newRow("update key") << Change([](SettingsSystem& s) { s.setUpdatePublicKeyPath(QStringLiteral("/tmp/k.pem")); })
                                << Reading([](const SettingsSystem& s) { return QVariant(s.updatePublicKeyPath()); });
    QTest::newRow("update package limit")
        << Change([](SettingsSystem& s) { s.setUpdatePackageLimitMiB(4096); })
        << Reading([](const SettingsSystem& s) { return QVariant(s.updatePackageLimitMiB()); });
}

void TestSettingsSystem::unstoredPathKeepsStoredValue()
{
    QFETCH(Change, change);
    QFETCH(Reading, reading);
    Fixture fx;
    QVERIFY(fx.isValid());
    SettingsSystem system;
    fx.makeSystem(system);
    // Read before the refused write, so the comparison at the end shows the setter did not change
    // memory on failure.
    const QVariant stored = reading(system);

    {
        const KT7Test::RefusedWrites refused;
        QVERIFY(refused.isValid());
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Writing.*failed"));
        change(system);
    }
    QCOMPARE(reading(system), stored);
}

// The expected text is the cat output cut at the newline or NUL, followed by the first word of the
// uname -v output. uname runs only after cat succeeds in time, and a failed or late uname leaves
// the cat part alone.
void TestSettingsSystem::linuxVersion_data()
{
    QTest::addColumn<QByteArray>("catOutput");
    QTest::addColumn<int>("catExit");
    QTest::addColumn<double>("catDelay");
    QTest::addColumn<QByteArray>("unameOutput");
    QTest::addColumn<int>("unameExit");
    QTest::addColumn<double>("unameDelay");
    QTest::addColumn<bool>("unameRuns");
    QTest::addColumn<QString>("expected");

    // A tool that answers only after 2 s is past the one-second limit however
    // idle the machine is; one that never answers is ended by the limit.
    QTest::newRow("both") << QByteArray("20240105123000\n") << 0 << 0.0
                          << QByteArray("#1 SMP PREEMPT Fri Jan 5 12:30:00 UTC 2024\n") << 0
                          << 0.0 << true << "20240105123000#1";
    // The bytes after the NUL, including "junk", are dropped, so only the text before it is joined
    // to the uname word.
    QTest::newRow("nul ends output") << QByteArray("2024\0junk\n", 10) << 0 << 0.0
                                     << QByteArray("#7 SMP\n") << 0 << 0.0 << true << "2024#7";
    // A failing cat yields an empty version and skips uname, as unameRuns false records.
    QTest::newRow("cat fails") << QByteArray("cat: /etc/timestamp: No such file\n") << 1 << 0.0
                               << QByteArray("#1 SMP\n") << 0 << 0.0 << false << "";
    QTest::newRow("cat hangs") << QByteArray("2024\n") << 0 << 60.0 << QByteArray("#1 SMP\n")
                               << 0 << 0.0 << false << "";
    QTest::newRow("cat answers after 2 s") << QByteArray("2024\n") << 0 << 2.0
                                           << QByteArray("#1 SMP\n") << 0 << 0.0 << false << "";
    QTest::newRow("uname fails") << QByteArray("20240105\n") << 0 << 0.0
                                 << QByteArray("uname: broken\n") << 2 << 0.0 << true
                                 << "20240105";
    QTest::newRow("uname hangs") << QByteArray("20240105\n") << 0 << 0.0
                                 << QByteArray("#1 SMP\n") << 0 << 60.0 << true << "20240105";
    QTest::newRow("uname answers after 2 s") << QByteArray("20240105\n") << 0 << 0.0
                                             << QByteArray("#1 SMP\n") << 0 << 2.0 << true
                                             << "20240105";
}

void TestSettingsSystem::linuxVersion()
{
    QFETCH(QByteArray, catOutput);
    QFETCH(int, catExit);
    QFETCH(double, catDelay);
    QFETCH(QByteArray, unameOutput);
    QFETCH(int, unameExit);
    QFETCH(double, unameDelay);
    QFETCH(bool, unameRuns);
    QFETCH(QString, expected);
    const QString cat = QStringLiteral("cat /etc/timestamp failed: ");
    const QString uname = QStringLiteral("uname -v failed: ");

    // A busy machine may not run a tool within the one-second limit, not even
    // one that answers at once or as far as noting its call; the object then
    // rightly reports it as hung, which says nothing about the row. Such a
    // read is done again with fresh tools, within the bound for a state.
    QDeadlineTimer bound(KT7Test::kStateWaitMs);
    // Each pass builds a fresh fixture, fakes, log capture and object, so a retried read starts
    // with no calls or messages from the pass before.
    for (;;) {
        Fixture fx;
        QVERIFY(fx.isValid());
        fx.tools.setOutput("cat", catOutput);
        fx.tools.setExitCode("cat", catExit);
        if (catDelay > 0)
            fx.tools.setDelaySeconds("cat", catDelay);
        fx.tools.setOutput("uname", unameOutput);
        fx.tools.setExitCode("uname", unameExit);
        if (unameDelay > 0)
            fx.tools.setDelaySeconds("uname", unameDelay);
        LogCapture log;
        SettingsSystem system;
        fx.makeSystem(system);

        // A timeout is taken as caused by load when the row gave the tool no delay, or when the
        // fake never recorded its call. In either case the row itself did not ask for a hang.
        const auto cutEarly = [&](const QString& failed, const char* tool, double delay) {
            return log.count(QtCriticalMsg, failed + QStringLiteral("Process operation timed out")) > 0
                   && (delay == 0 || fx.tools.calls(tool).isEmpty());
        };
        // Retries only until bound expires. After that the comparisons run and report whatever the
        // last pass produced.
        if ((cutEarly(cat, "cat", catDelay) || cutEarly(uname, "uname", unameDelay)) && !bound.hasExpired())
            continue;
        QCOMPARE(system.linuxVersion(), expected);
        // cat is called exactly once, with the timestamp path resolved under the sysroot.
        QCOMPARE(fx.tools.calls("cat"), (QList<QStringList>{{fx.root.path("/etc/timestamp")}}));
        QCOMPARE(fx.tools.calls("uname"), unameRuns ? QList<QStringList>{{"-v"}} : QList<QStringList>());
        // One critical message for cat whenever it fails or is delayed, since both the 2 s and the
        // 60 s delays exceed the limit.
        QCOMPARE(log.count(QtCriticalMsg, cat), catExit != 0 || catDelay > 0 ? 1 : 0);
        // uname is logged only in rows where it runs and then fails or is delayed.
        QCOMPARE(log.count(QtCriticalMsg, uname), unameRuns && (unameExit != 0 || unameDelay > 0) ? 1 : 0);
        return;
    }
}

// order lists the expected tool calls in sequence: hwclock is skipped when date fails, and the
// result is false when either tool fails.
void TestSettingsSystem::setCurrentTime_data()
{
    QTest::addColumn<int>("dateExit");
    QTest::addColumn<int>("hwclockExit");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QStringList>("order");

    const QString date = QStringLiteral("date --set 2024-03-05 14:07:09");
    const QString hwclock = QStringLiteral("hwclock --systohc");
    QTest::newRow("both succeed") << 0 << 0 << true << QStringList{date, hwclock};
    QTest::newRow("date fails") << 1 << 0 << false << QStringList{date};
    QTest::newRow("hwclock fails") << 0 << 1 << false << QStringList{date, hwclock};
}

void TestSettingsSystem::setCurrentTime()
{
    QFETCH(int, dateExit);
    QFETCH(int, hwclockExit);
    QFETCH(bool, expected);
    QFETCH(QStringList, order);
    Fixture fx;
    QVERIFY(fx.isValid());
    SettingsSystem system;
    fx.makeSystem(system);
    // init already ran cat and uname, so their calls are cleared before the order is checked.
    fx.tools.clearCalls();
    fx.tools.setExitCode("date", dateExit);
    fx.tools.setExitCode("hwclock", hwclockExit);
    if (dateExit != 0)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Set date failed: "));
    if (hwclockExit != 0)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Set hwclock failed: "));

    // date receives this time as "--set" with the date and time joined by a space, as the expected
    // order and arguments show.
    const QDateTime time(QDate(2024, 3, 5), QTime(14, 7, 9));
    QCOMPARE(system.setCurrentTime(time), expected);
    QCOMPARE(fx.tools.callOrder(), order);
    // value(0) takes the first recorded date call, so the check holds even in rows where hwclock
    // never ran.
    QCOMPARE(fx.tools.calls("date").value(0),
             (QStringList{"--set", "2024-03-05 14:07:09"}));

    // The same through the property, as text in the date-time format.
    fx.tools.clearCalls();
    if (dateExit != 0)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Set date failed: "));
    if (hwclockExit != 0)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Set hwclock failed: "));
    // The text must match the default dateTimeFormat. setProperty is true in every row, because it
    // reports only that the setter was reached; the recorded tool order shows the outcome.
    QVERIFY(system.setProperty("currentTime", QStringLiteral("05.03.2024 14:07:09")));
    QCOMPARE(fx.tools.callOrder(), order);
}

// An invalid QDateTime, text in another format, a day the month does not have, and empty text are
// all refused before any tool runs.
void TestSettingsSystem::setCurrentTimeRefusesBadInput()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    SettingsSystem system;
    fx.makeSystem(system);
    fx.tools.clearCalls();
    QVERIFY(!system.setCurrentTime(QDateTime()));
    QVERIFY(!system.setCurrentTime(QStringLiteral("2024-03-05 14:07:09")));
    QVERIFY(!system.setCurrentTime(QStringLiteral("31.02.2024 10:00:00")));
    QVERIFY(!system.setCurrentTime(QString()));
    QVERIFY(fx.tools.callOrder().isEmpty());
}

// With the format set to yyyy, the text is just the year. Reading the year before and after the
// call accepts a run that crosses into a new year.
void TestSettingsSystem::currentTimeUsesFormat()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.root.writeFile(kSettingsFile, "[General]\ndateTimeFormat=yyyy\n"));
    SettingsSystem system;
    fx.makeSystem(system);
    const QString before = QString::number(QDate::currentDate().year());
    const QString text = system.currentTime();
    const QString after = QString::number(QDate::currentDate().year());
    QVERIFY2(text == before || text == after, qPrintable(text));
    // The property returns the same formatted text, four characters long for yyyy.
    QCOMPARE(system.property("currentTime").toString().size(), 4);
}

// Only .pem files count, so c.txt is ignored. With two certificates, the last in the order below
// is returned, with a warning.
void TestSettingsSystem::sslCertificateFilePath()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    const QString folder = QStringLiteral("/opt/Device/cfg_factory/ssl");
    QVERIFY(fx.root.writeFile(folder + "/a.pem", "a"));
    QVERIFY(fx.root.writeFile(folder + "/B.pem", "b"));
    QVERIFY(fx.root.writeFile(folder + "/c.txt", "c"));
    SettingsSystem system;
    fx.makeSystem(system);

    // Case-insensitive order: "B.pem" comes after "a.pem".
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("Warning: There are more than one SSL certificates!"));
    QCOMPARE(system.sslCertificateFilePath(), fx.root.path(folder + "/B.pem"));

    // With a.pem gone, B.pem is the only certificate left and is still the one returned.
    QVERIFY(QFile::remove(fx.root.path(folder + "/a.pem")));
    QCOMPARE(system.sslCertificateFilePath(), fx.root.path(folder + "/B.pem"));
}

// A missing SSL folder and an empty one both give an empty path and a critical message.
void TestSettingsSystem::sslCertificateMissing()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    SettingsSystem system;
    fx.makeSystem(system);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("No SSL certificate found!"));
    QCOMPARE(system.sslCertificateFilePath(), QString());
    // The folder is created empty, which checks the case with no certificate files, as distinct
    // from no folder.
    QVERIFY(fx.root.mkpath("/opt/Device/cfg_factory/ssl"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("No SSL certificate found!"));
    QCOMPARE(system.sslCertificateFilePath(), QString());
}

// Runs the slots with a QCoreApplication and no GUI. The .moc include below supplies the
// meta-object code for the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestSettingsSystem)
#include "tst_settings_system.moc"
