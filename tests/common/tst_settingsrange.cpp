/*
 * Checks that numbers in the settings files are held to their ranges by three settings objects:
 * system, device and GUI. Each test builds one of them through settingsOn on an INI file in a
 * fresh temporary folder. It then reads or sets a property by name through the Qt meta-object
 * system and compares the value, the file on disk and the critical messages LogCapture collected.
 * The first test expects a stored out-of-range number to read as the default with one logged line,
 * the second expects an out-of-range set to be refused, and the third walks every property that
 * SettingsRange has an entry for.
 */
#include <QtTest>

#include <memory>

#include <QMetaProperty>

#include "common/guisettings.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "common/settingsrange.h"
#include "tests/support/inifiletext.h"
#include "tests/support/logcapture.h"

using Kt7Util::SettingsRange;
using KT7Test::iniValueOnDisk;
using KT7Test::LogCapture;
using KT7Test::readTextFile;
using KT7Test::writeTextFile;

namespace {

// The settings object the link names object, on the file at path, with
// what it caches read.
std::unique_ptr<QObject> settingsOn(const QString& object, const QString& path)
{
    // Any name other than "system" or "device" falls through to the GUI settings, which is how the
    // "gui" rows are served.
    if (object == QLatin1String("system")) {
        auto system = std::make_unique<SettingsSystem>();
        system->setFilePath(path);
        // Called after setFilePath so that the cached values come from the test's file rather than
        // from whatever path the object held before.
        system->reloadImgProcSettings();
        return system;
    }
    if (object == QLatin1String("device")) {
        auto device = std::make_unique<SettingsDevice>();
        device->setFilePath(path);
        return device;
    }
    auto gui = std::make_unique<GuiSettings>();
    gui->init(path);
    return gui;
}

} // namespace

// Numbers of the settings files against their ranges, as the programs read
// and write them.
class TestSettingsRange : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void storedNumberOutOfRangeReadsAsDefault_data();
    void storedNumberOutOfRangeReadsAsDefault();
    void programWriteOutOfRangeIsRefused_data();
    void programWriteOutOfRangeIsRefused();
    void everyRangeNamesTheKeyItsPropertyWrites();

private:
    // Recreated by init before every test function and every data row, so each row starts in its
    // own empty folder; the folder is removed with the QTemporaryDir.
    QScopedPointer<QTemporaryDir> m_dir;
    // The file does not exist until a test writes it, which the key walk relies on to start each
    // object from no file.
    QString m_path;
};

// Runs before each test function and each data row, so no row sees another row's file.
void TestSettingsRange::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("settings.ini"));
}

void TestSettingsRange::storedNumberOutOfRangeReadsAsDefault_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("logged");

    // Content is wrapped in QByteArray because its column holds bytes, while the plain strings
    // fill the QString columns.
    const auto row = [](const char* name, const char* object, const char* content, const char* property, int expected,
                        bool logged) {
        QTest::newRow(name) << object << QByteArray(content) << property << expected << logged;
    };
    // Out-of-range rows expect the default and one logged line; the edge rows next to them read
    // back unchanged and log nothing, e.g. 2592 for the frame's width is kept while 2593 falls
    // back.
    row("cell size at the integer limit", "system", "[CaptureBarcode]\nPrefCellSize=2147483647\n", "prefCellSize", 9,
        true);
    row("cell size 0", "system", "[CaptureBarcode]\nPrefCellSize=0\n", "prefCellSize", 9, true);
    row("largest cell size", "system", "[CaptureBarcode]\nPrefCellSize=150\n", "prefCellSize", 150, false);
    row("window left of the frame", "system", "[CaptureBarcode]\nBarcodeROI_X=-1\n", "barcodeROI_X", 180, true);
    row("window wider than the frame", "system", "[CaptureBarcode]\nBarcodeROI_W=2593\n", "barcodeROI_W", 2240, true);
    row("window the frame's width", "system", "[CaptureBarcode]\nBarcodeROI_W=2592\n", "barcodeROI_W", 2592, false);
    row("exposure past the sensor", "system", "[CaptureBarcode]\nIntegrationTime=10001\n", "integrationTime", 30,
        true);
    row("search band at the integer minimum", "device", "[Cassette]\nupperSearchAreaHeight=-2147483648\n",
        "upperSearchAreaHeight", 1490, true);
    row("search band past the frame", "device", "[Cassette]\nupperSearchAreaHeight=1945\n", "upperSearchAreaHeight",
        1490, true);
    row("search band the whole frame", "device", "[Cassette]\nupperSearchAreaHeight=1944\n",
        "upperSearchAreaHeight", 1944, false);
    // The key maxCount under [Results] and under [Methods] feeds two different properties, each
    // checked against its own range.
    row("result limit 0", "device", "[Results]\nmaxCount=0\n", "maxCountResult", 300, true);
    row("small method limit", "device", "[Methods]\nmaxCount=5\n", "maxCountMethod", 5, false);
    row("compare option 2", "device", "[Cassette]\ncassetteBarcodeCompareOptions=2\n",
        "cassetteBarcodeCompareOptions", 0, true);
    row("display brightness 101", "gui", "[General]\nbrightness=101\n", "brightness", 80, true);
    row("dimmest display", "gui", "[General]\nbrightness=10\n", "brightness", 10, false);
    row("shutdown choice 4", "gui", "[General]\nDeviceAutoShutdownMode=4\n", "DeviceAutoShutdownMode", 3, true);
    row("port 70000", "gui", "[General]\nConnectPort=70000\n", "ConnectPort", 55154, true);
    row("highest port", "gui", "[General]\nConnectPort=65535\n", "ConnectPort", 65535, false);
}

void TestSettingsRange::storedNumberOutOfRangeReadsAsDefault()
{
    QFETCH(QString, object);
    QFETCH(QByteArray, content);
    QFETCH(QString, property);
    QFETCH(int, expected);
    QFETCH(bool, logged);
    QVERIFY(writeTextFile(m_path, content));

    // Started before the object is built, because the out-of-range message is logged while the
    // object reads the file.
    const LogCapture log;
    const std::unique_ptr<QObject> settings = settingsOn(object, m_path);
    QCOMPARE(settings->property(property.toLatin1().constData()).toInt(), expected);
    // Takes the key from the row's second line: for "[CaptureBarcode]\nPrefCellSize=0\n" section 1
    // by newline is "PrefCellSize=0" and section 0 of that by '=' is "PrefCellSize"; every row has
    // one group line and then one key line.
    const QString key = QString::fromLatin1(content).section(QLatin1Char('\n'), 1, 1).section(QLatin1Char('='), 0, 0);
    // An in-range value must log nothing that names its key, an out-of-range value exactly one
    // critical line.
    QCOMPARE(log.count(QtCriticalMsg, key), logged ? 1 : 0);
    // The line also has to name the value used instead, e.g. "using 9" for the cell size rows.
    if (logged)
        QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("using %1").arg(expected)), 1);
    // The file keeps what it holds.
    QCOMPARE(readTextFile(m_path), content);
}

void TestSettingsRange::programWriteOutOfRangeIsRefused_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("value");

    // Each value lies just outside its range, either at an int limit or one step past an edge a
    // read row accepts, such as 65536 beside port 65535.
    QTest::newRow("cell size at the integer limit") << "system" << "prefCellSize" << 2147483647;
    QTest::newRow("window of no width") << "system" << "barcodeROI_W" << 0;
    // Written this way so the expression stays an int and matches the column; the literal
    // 2147483648 does not fit in an int.
    QTest::newRow("search band at the integer minimum") << "device" << "upperSearchAreaHeight" << -2147483647 - 1;
    QTest::newRow("user limit 1001") << "device" << "maxCountUser" << 1001;
    QTest::newRow("device type 10000") << "device" << "deviceType" << 10000;
    QTest::newRow("display brightness 5") << "gui" << "brightness" << 5;
    QTest::newRow("port 65536") << "gui" << "ConnectPort" << 65536;
}

void TestSettingsRange::programWriteOutOfRangeIsRefused()
{
    QFETCH(QString, object);
    QFETCH(QString, property);
    QFETCH(int, value);
    // The file holds one unrelated key, so any write the refused set made would show up as a
    // changed file.
    QVERIFY(writeTextFile(m_path, "[General]\ndeviceName=Bench\n"));
    const std::unique_ptr<QObject> settings = settingsOn(object, m_path);
    const QByteArray name = property.toLatin1();
    // Read before the set so the check below needs no knowledge of each property's default.
    const QVariant before = settings->property(name.constData());

    const LogCapture log;
    // setProperty returns true once the value converts and the setter is called, even when the
    // setter refuses it, so the refusal shows only in the unchanged value, file and log.
    QVERIFY(settings->setProperty(name.constData(), value));
    QCOMPARE(settings->property(name.constData()), before);
    QCOMPARE(readTextFile(m_path), QByteArray("[General]\ndeviceName=Bench\n"));
    // Exactly one critical line names the refused value, e.g. "Refused 65536".
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Refused %1").arg(value)), 1);
}

// A row whose key is not the one its property writes would check a key
// nobody reads.
void TestSettingsRange::everyRangeNamesTheKeyItsPropertyWrites()
{
    // Counts properties that have a range; the fixed total at the end makes a range added or
    // dropped fail this test until the number is updated.
    int checked = 0;
    for (const char* object : {"system", "device", "gui"}) {
        // Each object starts on no file: remove fails when nothing is there, which the exists
        // check then accepts.
        QVERIFY(QFile::remove(m_path) || !QFile::exists(m_path));
        const std::unique_ptr<QObject> settings = settingsOn(QLatin1String(object), m_path);
        const QMetaObject* meta = settings->metaObject();
        // Starting at propertyOffset walks only the properties the settings class declares itself,
        // not those inherited from QObject.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // Properties without a range entry are skipped and do not count.
            const SettingsRange* range = SettingsRange::ofProperty(QLatin1String(object), property.name());
            if (!range)
                continue;
            ++checked;
            // The maximum must be accepted, and it must land on disk under exactly the key the
            // range names.
            QVERIFY(settings->setProperty(property.name(), range->maximum));
            QCOMPARE(iniValueOnDisk(m_path, QLatin1String(range->key)), QByteArray::number(range->maximum));
            // Looking the key up again must return the same entry, so key and property map one to
            // one.
            QCOMPARE(SettingsRange::ofKey(object, QLatin1String(range->key)), range);
            // A fresh object on the same file reads the maximum back, so the read side uses that
            // key too.
            QCOMPARE(settingsOn(QLatin1String(object), m_path)->property(property.name()).toInt(), range->maximum);
        }
    }
    // The total of ranged properties over all three objects.
    QCOMPARE(checked, 24);
}

QTEST_MAIN(TestSettingsRange)
#include "tst_settingsrange.moc"
