/*
 * Checks which settings a client may write over the link, through SYS:SETT and the dedicated name,
 * serial, id and type commands. Refused rows share one bench that cleanup drops after any failed
 * row. Each refused row reseeds the identity and port, snapshots the files and every property
 * value, and expects "Err:" with both unchanged. Allowed and unstored rows each build a fresh
 * bench. The unstored rows fill the card with FullPartition and expect "Err:" with files and
 * read-back value unchanged. The last slot shows that rewriting a value the file already holds is
 * still answered "Ok:" on a full card.
 */
#include <QtTest>

#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "common/settingsfilepath.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/fullpartition/fullpartition.h"
#include "tests/support/inifiletext.h"
#include "tests/support/scpibench/scpibench.h"

using KT7Test::ScpiBench;

namespace {

// Builds the SYS:SETT line with an empty second field; value goes in unquoted-checked, as given.
QString setting(const char* object, const char* property, const QString& value)
{
    return QStringLiteral("SYS:SETT \"%1\",\"\",\"%2\",\"%3\"")
        .arg(QLatin1String(object), QLatin1String(property), value);
}

// Every writable settings value a client can name, as read back (the clock aside).
QMap<QString, QString> settingValues(ScpiBench& bench)
{
    // Collects every own property of the four objects as "object.property" mapped to its value as
    // text, so one map comparison covers every value in memory; lighting is not among these
    // objects.
    KT7Settings* settings = bench.services().settings();
    const struct {
        const char* name;
        const QObject* object;
    } objects[] = {{"system", settings->settingsSystem()}, {"filepath", settings->settingsFilePath()},
                   {"device", settings->settingsDevice()}, {"gui", settings->guiSettings()}};
    QMap<QString, QString> values;
    for (const auto& object : objects) {
        const QMetaObject* meta = object.object->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // currentTime is skipped because it reads the clock and would differ between the
            // before and after snapshots.
            if (qstrcmp(property.name(), "currentTime") != 0)
                values.insert(QStringLiteral("%1.%2").arg(QLatin1String(object.name), QLatin1String(property.name())),
                              property.read(object.object).toString());
        }
    }
    return values;
}

QString tooLong()
{
    // 257 characters, one more than the 256 the "name at the limit" row shows being taken.
    return QString(257, QLatin1Char('n'));
}

} // namespace

// What a studio client may write into the settings, over the link and
// through the real dispatcher.
class TestScpiSettingsWrite : public QObject
{
    Q_OBJECT
private slots:
    void refusedWriteChangesNothing_data();
    void refusedWriteChangesNothing();
    void allowedWrite_data();
    void allowedWrite();
    void unstoredWriteAnsweredAsError_data();
    void unstoredWriteAnsweredAsError();
    void unchangedWriteOnFullCardIsStored();
    void cleanup();
    void cleanupTestCase() { m_refusingBench.reset(); }

private:
    // Shared by the refused writes: a refused write changes nothing, which
    // each row checks, so the next row finds the state its premise needs.
    std::unique_ptr<ScpiBench> m_refusingBench;
};

// Runs after every row of every slot, but only a failed row resets the shared bench; the next
// refused row then builds a new one in refusedWriteChangesNothing.
void TestScpiSettingsWrite::cleanup()
{
    // A row that failed may have left a change behind: the next one starts afresh.
    if (QTest::currentTestFailed())
        m_refusingBench.reset();
}

void TestScpiSettingsWrite::refusedWriteChangesNothing_data()
{
    QTest::addColumn<QString>("line");

    // Rights and access.
    QTest::newRow("role") << setting("gui", "CurrentRole", "Administrator");
    QTest::newRow("user access control off") << setting("gui", "UacActive", "false");
    QTest::newRow("ssh on") << setting("gui", "SshServiceDisabled", "false");
    QTest::newRow("default administrator password") << setting("device", "defaultAdminPassword", "1");
    // Limits that would delete what is stored.
    QTest::newRow("result limit 1") << setting("device", "maxCountResult", "1");
    QTest::newRow("result limit 0") << setting("device", "maxCountResult", "0");
    QTest::newRow("result limit -1") << setting("device", "maxCountResult", "-1");
    QTest::newRow("result limit no number") << setting("device", "maxCountResult", "many");
    QTest::newRow("event log limit 1") << setting("device", "maxCountEventlog", "1");
    QTest::newRow("method limit 0") << setting("device", "maxCountMethod", "0");
    QTest::newRow("user limit 0") << setting("device", "maxCountUser", "0");
    QTest::newRow("display count 0") << setting("device", "maxCountDisplay", "0");
    // Paths out of the data folders, and the plug-in folder at all.
    QTest::newRow("method database as a bare name") << setting("device", "methodPath", "80");
    QTest::newRow("method database in tmp") << setting("device", "methodPath", "/tmp/method.db");
    QTest::newRow("method database up and out")
        << setting("device", "methodPath", "/media/sdcard/kt/../../../tmp/method.db");
    QTest::newRow("result database in tmp") << setting("device", "resultPath", "/tmp/result.db");
    QTest::newRow("event log folder in tmp") << setting("device", "path", "/tmp/");
    QTest::newRow("device file in tmp") << setting("device", "filePath", "/tmp/device.ini");
    QTest::newRow("static address file") << setting("system", "staticIpFilePath", "/tmp/10-eth0.network");
    QTest::newRow("plug-in folder in tmp") << setting("filepath", "folderPathMathExtension", "/tmp");
    QTest::newRow("plug-in folder in the data folder")
        << setting("filepath", "folderPathMathExtension", "/media/sdcard/kt/plugins");
    QTest::newRow("GUI settings file in tmp") << setting("filepath", "filePathGuiSettings", "/tmp/gui.cfg");
    QTest::newRow("data card device") << setting("filepath", "sdCardLocation", "/dev/sda");
    // Rights, switches that weaken the instrument, and the signed-in user.
    QTest::newRow("automatic log-off off") << setting("gui", "UserLogOutMode", "false");
    QTest::newRow("studio link switch") << setting("gui", "StudioCommunicationDisabled", "false");
    QTest::newRow("export encryption off") << setting("device", "encryptionActive", "false");
    QTest::newRow("signed-in user") << setting("gui", "CurrentUser", "mallory");
    // The identity, once set: an empty serial number lifts the SSH and studio-link switches.
    QTest::newRow("serial number emptied") << setting("device", "serialNo", "");
    QTest::newRow("serial number changed") << setting("device", "serialNo", "KT7-0001");
    QTest::newRow("device id emptied") << setting("device", "deviceId", "");
    QTest::newRow("serial number command emptied") << QStringLiteral("SYS:SER \"\"");
    QTest::newRow("serial number command changed") << QStringLiteral("SYS:SER \"KT7-0001\"");
    QTest::newRow("id command emptied") << QStringLiteral("SYS:ID \"\"");
    // No path at all, not even one inside the data folders: it could name
    // any other file of the instrument.
    const QString resultDb = QStringLiteral("/media/sdcard/kt/data/result/result.db");
    QTest::newRow("backlight onto the result database") << setting("system", "brightnessFilePath", resultDb);
    QTest::newRow("static address file onto the result database") << setting("system", "staticIpFilePath", resultDb);
    QTest::newRow("DHCP file onto the result database") << setting("system", "dhcpFilePath", resultDb);
    QTest::newRow("certificate in the data folder")
        << setting("system", "connectSSLCertificatePath", "/media/sdcard/kt/own.pfx");
    QTest::newRow("system file onto the result database") << setting("system", "filePath", resultDb);
    QTest::newRow("device file onto the result database") << setting("device", "filePath", resultDb);
    QTest::newRow("method database onto the result database") << setting("device", "methodPath", resultDb);
    QTest::newRow("result database in the data folder")
        << setting("device", "resultPath", "/media/sdcard/kt/data/result/other.db");
    QTest::newRow("event log folder in the data folder") << setting("device", "path", "/media/sdcard/kt/data/");
    QTest::newRow("language folder in the data folder") << setting("device", "languagePath", "/media/sdcard/kt/lang");
    // addRow's %s gives one row per key, such as "file paths: filePath", each pointing that
    // filepath entry at the result database.
    for (const char* key : {"filePath", "filePathDevice", "filePathSystem", "filePathHardware", "sdCardLocation",
                            "sdCardMountPoint", "sdCardTempFolder", "filePathRunnumber", "filePathCalibration",
                            "filePathGuiSettings", "folderPathMathExtension", "calibrationFolder"})
        QTest::addRow("file paths: %s", key) << setting("filepath", key, resultDb);
    // Date formats that would put text of their own into every exported date.
    QTest::newRow("date format with a formula") << setting("gui", "DateFormat", "'=cmd|'' /C calc''!A0'");
    QTest::newRow("date format with a time") << setting("gui", "DateFormat", "yyyy-MM-dd hh:mm");
    // Texts past the limit.
    QTest::newRow("long name") << QStringLiteral("SYS:NAM \"%1\"").arg(tooLong());
    QTest::newRow("long serial number") << QStringLiteral("SYS:SER \"%1\"").arg(tooLong());
    QTest::newRow("long id") << QStringLiteral("SYS:ID \"%1\"").arg(tooLong());
    QTest::newRow("long profile name") << QStringLiteral("SYS:CONF:LIG:STOPRO \"%1\"").arg(tooLong());
    QTest::newRow("long setting text") << setting("device", "deviceName", tooLong());
}

void TestScpiSettingsWrite::refusedWriteChangesNothing()
{
    QFETCH(QString, line);
    // Built lazily, so the first refused row, or the first after a failure, starts from a fresh
    // instrument.
    if (!m_refusingBench)
        m_refusingBench = std::make_unique<ScpiBench>();
    ScpiBench& bench = *m_refusingBench;
    QVERIFY(bench.isValid());
    GuiSettings* gui = bench.services().settings()->guiSettings();
    // Files with content of their own, so that a rewrite would show.
    SettingsDevice* device = bench.services().settings()->settingsDevice();
    // Reseeded on each row before the snapshot; on a shared bench where nothing changed, this
    // rewrites the same values.
    device->setDeviceName(QStringLiteral("Bench 7"));
    device->setSerialNo(QStringLiteral("KT7-0042"));
    device->setDeviceId(QStringLiteral("7"));
    gui->setConnectPort(4711);
    const QMap<QString, QByteArray> before = KT7Test::configurationFiles(bench.bench().root().root());
    // The device file must hold content of its own, or the byte comparison could not tell a
    // rewrite from nothing.
    QVERIFY(!before.value(bench.services().settings()->settingsFilePath()->filePathDevice()).isEmpty());
    const QMap<QString, QString> valuesBefore = settingValues(bench);

    QCOMPARE(bench.ask(line).left(4), QStringLiteral("Err:"));
    const QMap<QString, QByteArray> after = KT7Test::configurationFiles(bench.bench().root().root());
    // Walks the files present afterwards; a file created by the write is looked up in before as an
    // empty array, so any content in it fails the check.
    for (auto it = after.constBegin(); it != after.constEnd(); ++it)
        QVERIFY2(before.value(it.key()) == it.value(), qPrintable(it.key()));
    QCOMPARE(settingValues(bench), valuesBefore);
    // Direct checks of the role, signed-in user and result limit that some rows target; 300 is the
    // bench's stored result limit, as the unstored rows also read back.
    QCOMPARE(gui->currentRole(), QString());
    QCOMPARE(gui->currentUser(), QStringLiteral("ADMIN"));
    QCOMPARE(device->getResultMaxCount(), 300);
}

void TestScpiSettingsWrite::allowedWrite_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");

    QTest::newRow("result limit raised") << setting("device", "maxCountResult", "500")
                                         << "SYS:SETT? \"device\",\"\",\"maxCountResult\"" << "Ok:500";
    QTest::newRow("event log limit at its lowest") << setting("device", "maxCountEventlog", "100")
                                                   << "SYS:SETT? \"device\",\"\",\"maxCountEventlog\"" << "Ok:100";
    // 256 characters are taken and read back whole by SYS:NAM?.
    QTest::newRow("name at the limit") << QStringLiteral("SYS:NAM \"%1\"").arg(QString(256, QLatin1Char('n')))
                                       << "SYS:NAM?" << QStringLiteral("Ok:") + QString(256, QLatin1Char('n'));
    // The identity of an instrument not set up yet.
    QTest::newRow("first serial number") << QStringLiteral("SYS:SER \"KT7-0042\"") << "SYS:SER?" << "Ok:KT7-0042";
    // Written as a device setting but read back through SYS:ID?, so both paths must share one
    // value.
    QTest::newRow("first device id") << setting("device", "deviceId", "7") << "SYS:ID?" << "Ok:7";
    QTest::newRow("date format of the screen") << setting("gui", "DateFormat", "yyyyMMdd")
                                               << "SYS:SETT? \"gui\",\"\",\"DateFormat\"" << "Ok:yyyyMMdd";
    QTest::newRow("port") << setting("gui", "ConnectPort", "4711") << "SYS:SETT? \"gui\",\"\",\"ConnectPort\""
                          << "Ok:4711";
}

void TestScpiSettingsWrite::allowedWrite()
{
    QFETCH(QString, line);
    QFETCH(QString, query);
    QFETCH(QString, expected);
    // A fresh bench per row, so no row depends on what another wrote.
    ScpiBench bench;
    QVERIFY(bench.isValid());
    QCOMPARE(bench.ask(line), QStringLiteral("Ok:"));
    QCOMPARE(bench.ask(query), expected);
}

void TestScpiSettingsWrite::unstoredWriteAnsweredAsError_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("stored");

    // The stored column is what the seeded or initial files hold: port 8080, order mode read back
    // as 0 after the FAILSAFE seed, result limit 300, name "Bench 7", an empty serial and type 4.
    QTest::newRow("port") << setting("gui", "ConnectPort", "4711") << "SYS:SETT? \"gui\",\"\",\"ConnectPort\""
                          << "Ok:8080";
    QTest::newRow("order mode by name") << setting("gui", "WorkflowOrderMode", "FASTTRACK")
                                        << "SYS:SETT? \"gui\",\"\",\"WorkflowOrderMode\"" << "Ok:0";
    QTest::newRow("result limit") << setting("device", "maxCountResult", "500")
                                  << "SYS:SETT? \"device\",\"\",\"maxCountResult\"" << "Ok:300";
    QTest::newRow("system switch") << setting("system", "replaceMethod", "true")
                                   << "SYS:SETT? \"system\",\"\",\"replaceMethod\"" << "Ok:false";
    QTest::newRow("name command") << QStringLiteral("SYS:NAM \"Bench 8\"") << "SYS:NAM?" << "Ok:Bench 7";
    QTest::newRow("first serial number") << QStringLiteral("SYS:SER \"KT7-0042\"") << "SYS:SER?" << "Ok:";
    QTest::newRow("type command") << QStringLiteral("SYS:TYPE 3") << "SYS:TYPE?" << "Ok:4";
    // Values the measurement takes from memory: the value in use stays the stored one.
    const struct {
        const char* row;
        const char* property;
        const char* value;
        const char* stored;
    } cached[] = {
        {"barcode read threshold", "stepThReadLower", "3", "Ok:8"},
        {"barcode find threshold", "stepThFindUpper", "7", "Ok:5"},
        {"barcode integration time", "integrationTime", "50", "Ok:30"},
        {"barcode brightness", "brightnessGreen", "40", "Ok:32"},
        {"barcode region x", "barcodeROI_X", "200", "Ok:180"},
        {"barcode region height", "barcodeROI_H", "1000", "Ok:1400"},
        {"barcode cell size", "prefCellSize", "12", "Ok:9"},
        {"fixed-time capture", "fixedTimeCapt", "false", "Ok:true"},
    };
    // Each cached row writes a system property and reads it back through SYS:SETT?, expecting the
    // stored value and not the one sent.
    for (const auto& row : cached)
        QTest::newRow(row.row) << setting("system", row.property, QLatin1String(row.value))
                               << QStringLiteral("SYS:SETT? \"system\",\"\",\"%1\"").arg(QLatin1String(row.property))
                               << QString::fromLatin1(row.stored);
}

// A write the settings could not store is answered as an error, and the
// value stays what the file holds.
void TestScpiSettingsWrite::unstoredWriteAnsweredAsError()
{
    QFETCH(QString, line);
    QFETCH(QString, query);
    QFETCH(QString, stored);
    ScpiBench bench;
    QVERIFY(bench.isValid());
    KT7Settings* settings = bench.services().settings();
    settings->settingsDevice()->setDeviceName(QStringLiteral("Bench 7"));
    settings->settingsDevice()->setDeviceType(4);
    // The setters report whether they stored; a seed that failed would make the stored column
    // wrong.
    QVERIFY(settings->guiSettings()->setConnectPort(8080));
    QVERIFY(settings->guiSettings()->setWorkflowOrderMode(Global::FAILSAFE));
    // Taken after seeding, so it reflects exactly what the full card must keep.
    const QMap<QString, QByteArray> before = KT7Test::configurationFiles(bench.bench().root().root());
    {
        // The card holding every settings file has no room left.
        const KT7Test::FullPartition full(bench.bench().root().root(), 0);
        QCOMPARE(bench.ask(line).left(4), QStringLiteral("Err:"));
    }
    QCOMPARE(KT7Test::configurationFiles(bench.bench().root().root()), before);
    // The value in memory must also have stayed the stored one, not the one the failed write
    // carried.
    QCOMPARE(bench.ask(query), stored);
}

// A value the file holds already needs no room: the write is stored, and
// the value stays in use.
void TestScpiSettingsWrite::unchangedWriteOnFullCardIsStored()
{
    ScpiBench bench;
    QVERIFY(bench.isValid());
    const QString root = bench.bench().root().root();
    // On a card with room, these writes leave the file holding 8 and true, the same values the
    // cached rows read back as stored.
    QCOMPARE(bench.ask(setting("system", "stepThReadLower", "8")), QStringLiteral("Ok:"));
    QCOMPARE(bench.ask(setting("system", "fixedTimeCapt", "true")), QStringLiteral("Ok:"));
    const QMap<QString, QByteArray> before = KT7Test::configurationFiles(root);
    const QString query = QStringLiteral("SYS:SETT? \"system\",\"\",\"%1\"");
    {
        const KT7Test::FullPartition full(root, 0);
        // The same values again on a full card: the write must succeed without needing room, and
        // the byte comparison after the block shows nothing was rewritten.
        QCOMPARE(bench.ask(setting("system", "stepThReadLower", "8")), QStringLiteral("Ok:"));
        QCOMPARE(bench.ask(setting("system", "fixedTimeCapt", "true")), QStringLiteral("Ok:"));
    }
    QCOMPARE(KT7Test::configurationFiles(root), before);
    QCOMPARE(bench.ask(query.arg(QLatin1String("stepThReadLower"))), QStringLiteral("Ok:8"));
    QCOMPARE(bench.ask(query.arg(QLatin1String("fixedTimeCapt"))), QStringLiteral("Ok:true"));
}

QTEST_MAIN(TestScpiSettingsWrite)
#include "tst_scpisettingswrite.moc"
