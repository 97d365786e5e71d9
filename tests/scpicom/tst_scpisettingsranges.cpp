/*
 * Checks that every number a client writes into the settings over the link is range-checked by the
 * real dispatcher, using one ScpiBench built in initTestCase and shared by every slot.
 * initTestCase seeds a device name, cell size 12 and port 4711 so that the configuration files
 * have content of their own. Each refused row snapshots those files, expects an "Err:" answer and
 * compares files and two in-memory values afterwards. QtTest runs slots in declaration order, so
 * the refused rows see the seeded values before inRangeIsTaken overwrites cell size and search
 * band. The last slot walks the settings objects' meta-properties and sends both ends of the
 * 32-bit integers to each numeric one.
 */
#include <QtTest>

#include <memory>

#include <QMetaProperty>

#include "common/guisettings.h"
#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/settings_lighting.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "common/settingsfilepath.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/inifiletext.h"
#include "tests/support/scpibench/scpibench.h"

using KT7Test::ScpiBench;

namespace {

// Quotes all four fields and leaves the second one empty, so write("system", "prefCellSize", "0")
// gives SYS:SETT "system","","prefCellSize","0"; value goes in as given, with nothing escaped.
QString write(const char* object, const char* property, const QString& value)
{
    return QStringLiteral("SYS:SETT \"%1\",\"\",\"%2\",\"%3\"").arg(QLatin1String(object), QLatin1String(property), value);
}

// The read-back form of write(): the same object and property fields, with no value field.
QString query(const char* object, const char* property)
{
    return QStringLiteral("SYS:SETT? \"%1\",\"\",\"%2\"").arg(QLatin1String(object), QLatin1String(property));
}

// The settings objects a client writes by name.
QList<QPair<const char*, QObject*>> linkObjects(KT7Settings& settings)
{
    // The first member of each pair is the object name sent in the first field; lighting is
    // reached through the hardware settings, and a null object is caught by QVERIFY in the slot
    // that walks this list.
    return {{"system", settings.settingsSystem()},
            {"filepath", settings.settingsFilePath()},
            {"device", settings.settingsDevice()},
            {"gui", settings.guiSettings()},
            {"lighting", settings.hardwareSettings()->settingsLighting()}};
}

// Enum properties are left out even though they hold integers; of the rest, only int, uint, 64-bit
// integers and double count as numbers, so float, short, bool and text properties are not probed.
bool isWritableNumber(const QMetaProperty& property)
{
    if (!property.isWritable() || property.isEnumType())
        return false;
    const int type = property.userType();
    return type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
        || type == QMetaType::ULongLong || type == QMetaType::Double;
}

} // namespace

// The numbers a studio client writes into the settings: each has a range,
// over the link and through the real dispatcher. One instrument for all
// rows: a refused write leaves it as it was, the taken ones write a
// property each.
class TestScpiSettingsRanges : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void outOfRangeIsRefused_data();
    void outOfRangeIsRefused();
    void inRangeIsTaken_data();
    void inRangeIsTaken();
    void noNumberTakesTheIntegerLimits();

private:
    // Built in initTestCase and released in cleanupTestCase; every row of every slot talks to this
    // same instrument, so each slot's rows see what earlier slots left.
    std::unique_ptr<ScpiBench> m_bench;
};

void TestScpiSettingsRanges::initTestCase()
{
    m_bench = std::make_unique<ScpiBench>();
    QVERIFY(m_bench->isValid());
    // Files with content of their own, so that a rewrite would show.
    KT7Settings* settings = m_bench->services().settings();
    // These values differ from the bench's own, so a refused write that rewrote a file would
    // change its bytes; outOfRangeIsRefused later checks that cell size is still 12.
    settings->settingsDevice()->setDeviceName(QStringLiteral("Bench 7"));
    settings->settingsSystem()->setPrefCellSize(12);
    settings->guiSettings()->setConnectPort(4711);
}

void TestScpiSettingsRanges::cleanupTestCase()
{
    m_bench.reset();
}

void TestScpiSettingsRanges::outOfRangeIsRefused_data()
{
    QTest::addColumn<QString>("line");

    // Sizes the image code computes from.
    QTest::newRow("cell size at the integer limit") << write("system", "prefCellSize", "2147483647");
    QTest::newRow("cell size 0") << write("system", "prefCellSize", "0");
    QTest::newRow("cell size 151") << write("system", "prefCellSize", "151");
    QTest::newRow("search band at the integer minimum") << write("device", "upperSearchAreaHeight", "-2147483648");
    QTest::newRow("search band 0") << write("device", "upperSearchAreaHeight", "0");
    QTest::newRow("search band past the frame") << write("device", "upperSearchAreaHeight", "1945");
    QTest::newRow("window left of the frame") << write("system", "barcodeROI_X", "-1");
    QTest::newRow("window starting past the frame") << write("system", "barcodeROI_Y", "1944");
    QTest::newRow("window wider than the frame") << write("system", "barcodeROI_W", "2593");
    QTest::newRow("window of no height") << write("system", "barcodeROI_H", "0");
    // Hardware.
    QTest::newRow("no exposure") << write("system", "integrationTime", "0");
    // Exposure runs from 1 to 10000, and each LED channel takes 0 to 255, as the matching taken
    // rows show.
    QTest::newRow("exposure past the sensor") << write("system", "integrationTime", "10001");
    QTest::newRow("LED past 8 bits") << write("system", "brightnessBlue", "256");
    QTest::newRow("threshold step below 0") << write("system", "stepThFindLower", "-1");
    QTest::newRow("device type below 0") << write("device", "deviceType", "-1");
    // SYS:TYPE has its own range check besides the deviceType setting: 0 to 9999, with 9999 taken
    // below.
    QTest::newRow("device type command below 0") << QStringLiteral("SYS:TYPE -1");
    QTest::newRow("device type command past 9999") << QStringLiteral("SYS:TYPE 10000");
    QTest::newRow("compare option 2") << write("device", "cassetteBarcodeCompareOptions", "2");
    // The screens' limits.
    QTest::newRow("display brightness 9") << write("gui", "brightness", "9");
    QTest::newRow("display brightness 101") << write("gui", "brightness", "101");
    QTest::newRow("shutdown choice 4") << write("gui", "DeviceAutoShutdownMode", "4");
    QTest::newRow("port 0") << write("gui", "ConnectPort", "0");
    QTest::newRow("port 65536") << write("gui", "ConnectPort", "65536");
    // Result limit 99 is refused while 100000 is taken, so the lower end of that limit lies above
    // 99.
    QTest::newRow("user limit 1001") << write("device", "maxCountUser", "1001");
    QTest::newRow("result limit 99") << write("device", "maxCountResult", "99");
    // Texts that are no whole number of the range.
    QTest::newRow("fraction") << write("system", "prefCellSize", "9.5");
    // 4294967305 is 2^32 + 9; cut to 32 bits it would read as 9, a valid cell size, so this row
    // only passes if the text is range-checked before any narrowing.
    QTest::newRow("wraps to 9 in 32 bits") << write("system", "prefCellSize", "4294967305");
    QTest::newRow("word") << write("system", "prefCellSize", "nine");
    QTest::newRow("empty") << write("gui", "ConnectPort", "");
}

void TestScpiSettingsRanges::outOfRangeIsRefused()
{
    QFETCH(QString, line);
    ScpiBench& bench = *m_bench;
    KT7Settings* settings = bench.services().settings();
    // Maps each configuration file under the bench root to its bytes, so the comparison below
    // catches any rewrite, even one that writes the same values.
    const QMap<QString, QByteArray> before = KT7Test::configurationFiles(bench.bench().root().root());
    // With fewer than three files, an unchanged map would prove too little.
    QVERIFY(before.size() >= 3);

    // Only the four-character prefix is checked; the error text after it is free.
    QCOMPARE(bench.ask(line).left(4), QStringLiteral("Err:"));
    const QMap<QString, QByteArray> after = KT7Test::configurationFiles(bench.bench().root().root());
    // Equal keys mean the refused write neither created nor removed a file.
    QCOMPARE(after.keys(), before.keys());
    for (auto it = after.constBegin(); it != after.constEnd(); ++it)
        QVERIFY2(before.value(it.key()) == it.value(), qPrintable(it.key()));
    // In-memory values must hold as well as the files; 1490 is never set in this test, so it is
    // the bench's own starting search band, and both checks rely on this slot running before
    // inRangeIsTaken.
    QCOMPARE(settings->settingsSystem()->getPrefCellSize(), 12);
    QCOMPARE(settings->settingsDevice()->getUpperSearchAreaHeight(), 1490);
}

void TestScpiSettingsRanges::inRangeIsTaken_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");

    // Each taken row writes the in-range end next to a refused row above (150 against 151, 1
    // against 0, 2592 against 2593), then reads the value back with the given query.
    QTest::newRow("largest cell size") << write("system", "prefCellSize", "150") << query("system", "prefCellSize")
                                       << "Ok:150";
    QTest::newRow("smallest cell size") << write("system", "prefCellSize", "1") << query("system", "prefCellSize")
                                        << "Ok:1";
    QTest::newRow("search band the whole frame") << write("device", "upperSearchAreaHeight", "1944")
                                                 << query("device", "upperSearchAreaHeight") << "Ok:1944";
    QTest::newRow("search band of one row") << write("device", "upperSearchAreaHeight", "1")
                                            << query("device", "upperSearchAreaHeight") << "Ok:1";
    QTest::newRow("window at the last column") << write("system", "barcodeROI_X", "2591")
                                               << query("system", "barcodeROI_X") << "Ok:2591";
    QTest::newRow("window the frame's width") << write("system", "barcodeROI_W", "2592")
                                              << query("system", "barcodeROI_W") << "Ok:2592";
    QTest::newRow("longest exposure") << write("system", "integrationTime", "10000")
                                      << query("system", "integrationTime") << "Ok:10000";
    QTest::newRow("LED at 255") << write("system", "brightnessRed", "255") << query("system", "brightnessRed")
                                << "Ok:255";
    QTest::newRow("compare product only") << write("device", "cassetteBarcodeCompareOptions", "1")
                                          << query("device", "cassetteBarcodeCompareOptions") << "Ok:1";
    QTest::newRow("dimmest display") << write("gui", "brightness", "10") << query("gui", "brightness") << "Ok:10";
    QTest::newRow("brightest display") << write("gui", "brightness", "100") << query("gui", "brightness")
                                       << "Ok:100";
    QTest::newRow("no automatic shutdown") << write("gui", "DeviceAutoShutdownMode", "0")
                                           << query("gui", "DeviceAutoShutdownMode") << "Ok:0";
    QTest::newRow("highest port") << write("gui", "ConnectPort", "65535") << query("gui", "ConnectPort")
                                  << "Ok:65535";
    // The type command is read back through its own query, SYS:TYPE?, not through SYS:SETT?.
    QTest::newRow("device type command at 9999") << QStringLiteral("SYS:TYPE 9999") << QStringLiteral("SYS:TYPE?")
                                                 << "Ok:9999";
    QTest::newRow("largest result limit") << write("device", "maxCountResult", "100000")
                                          << query("device", "maxCountResult") << "Ok:100000";
}

void TestScpiSettingsRanges::inRangeIsTaken()
{
    QFETCH(QString, line);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    // A write is taken only if it answers exactly "Ok:" and the query then returns the written
    // value.
    QCOMPARE(m_bench->ask(line), QStringLiteral("Ok:"));
    QCOMPARE(m_bench->ask(check), expected);
}

// Whatever number a settings object offers the link, now or later, has a
// range: neither end of the integers gets in.
void TestScpiSettingsRanges::noNumberTakesTheIntegerLimits()
{
    ScpiBench& bench = *m_bench;
    const QMap<QString, QByteArray> before = KT7Test::configurationFiles(bench.bench().root().root());
    int numbers = 0;
    // Probes every writable number these objects have, so a numeric property added later is
    // checked without a new row.
    for (const auto& object : linkObjects(*bench.services().settings())) {
        QVERIFY(object.second);
        const QMetaObject* meta = object.second->metaObject();
        // Starting at propertyOffset skips properties declared in base classes, such as QObject's
        // objectName.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!isWritableNumber(property))
                continue;
            ++numbers;
            // Both ends of the 32-bit range must be refused: 2147483647 and -2147483648.
            for (const char* value : {"2147483647", "-2147483648"}) {
                // Sends the property's meta-object name as the setting name, so the dispatcher
                // must accept the same names the meta-object reports.
                const QString answer = bench.ask(write(object.first, property.name(), QLatin1String(value)));
                QVERIFY2(answer.startsWith(QLatin1String("Err:")),
                         qPrintable(QStringLiteral("%1.%2 = %3: %4")
                                        .arg(QLatin1String(object.first), QLatin1String(property.name()),
                                             QLatin1String(value), answer)));
            }
        }
    }
    // A floor on the count, so that the walk cannot pass by finding no numbers at all.
    QVERIFY(numbers >= 20);
    // The snapshot is taken at the start of this slot, after inRangeIsTaken's writes, so only the
    // probes made here are required to leave the files alone.
    QCOMPARE(KT7Test::configurationFiles(bench.bench().root().root()), before);
}

QTEST_MAIN(TestScpiSettingsRanges)
#include "tst_scpisettingsranges.moc"
