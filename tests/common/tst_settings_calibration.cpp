/*
 * Checks SettingsCalibration against INI text written into a fresh temporary directory for each
 * test row. Each test builds the object from that file's path and reads its values through
 * snapshot(), which maps every getter name to a comparable QVariant. Data-driven rows hold either
 * file text or an Action lambda that calls one setter, so one test body covers many keys with the
 * same checks. ProgramLogCapture collects the errors the object logs while it lives. While a
 * RefusedWrites object lives, the setters are expected to fail.
 */
#include <QPointF>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <stdexcept>

#include "common/settings_calibration.h"
#include "tests/support/inifiletext.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/refusedwrites.h"

using Action = std::function<bool(SettingsCalibration&)>;
// Lets the std::function alias travel through QVariant. addColumn<Action> and QFETCH(Action, …) in
// the setter and rejection tables need this registration to compile.
Q_DECLARE_METATYPE(Action)

namespace {

// cv::Rect_ has no QVariant type, so the four fields are copied into a QRect. Regions can then sit
// in the snapshot map and print readably when QCOMPARE fails.
QRect toQRect(const cv::Rect_<int>& r) { return QRect(r.x, r.y, r.width, r.height); }

// Turns a colour list into lower-case names joined by '/', for example {Blue, Red} gives
// "blue/red" and an empty vector gives an empty string. Each colour's enum value is the index into
// names, so only values 0 to 2 can be printed.
QString colorList(const std::vector<Global::Color>& colors)
{
    // The order must follow the enum values red, green, blue, because every expected string in the
    // tables, such as the default "red/green/blue", relies on that mapping.
    static const char* const names[] = { "red", "green", "blue" };
    // Collected first and joined once, so that no separator is left before the first name or after
    // the last.
    QStringList parts;
    for (const Global::Color color : colors)
        parts.append(QLatin1String(names[color]));
    // The '/' separator matches the one the INI value uses, so one string format serves both for
    // what is read and for what is written.
    return parts.join(QLatin1Char('/'));
}

// Every value the object serves, by getter name; numbers as double.
QVariantMap snapshot(const SettingsCalibration& c)
{
    // Every number is cast to double, so a single QVariant comparison covers unsigned short,
    // unsigned and float getters alike. Floats in the tables are binary-exact (63.5, 2100.5,
    // 175.25), so double(float) equals the double literal; a value like 0.1 would not. The map's
    // keys are also the row names that defaults and setters look up, and setters compares every
    // other key to find stray changes.
    return {
        { "upperSearchAreaHeight", double(c.upperSearchAreaHeight()) },
        { "cameraSaturationValue", double(c.cameraSaturationValue()) },
        { "lowerIntegrationTimeForGrayValueTargetSearch", double(c.lowerIntegrationTimeForGrayValueTargetSearch()) },
        { "upperIntegrationTimeForGrayValueTargetSearch", double(c.upperIntegrationTimeForGrayValueTargetSearch()) },
        { "targetIntegrationTime", double(c.targetIntegrationTime()) },
        { "targetIntegrationTimeAbsoluteTolerance", double(c.targetIntegrationTimeAbsoluteTolerance()) },
        { "blackLevelCorrection", double(c.blackLevelCorrection()) },
        { "defaultGain", double(c.defaultGain()) },
        { "gainBlack", double(c.gainBlack()) },
        { "gainRed", double(c.gainRed()) },
        { "gainGreen1", double(c.gainGreen1()) },
        { "gainGreen2", double(c.gainGreen2()) },
        { "gainBlue", double(c.gainBlue()) },
        { "genericFlatFieldRoi", toQRect(c.genericFlatFieldRoi()) },
        { "cassetteFlatFieldRoi", toQRect(c.cassetteFlatFieldRoi()) },
        { "featureCenter", QPointF(c.featureCenter().x, c.featureCenter().y) },
        { "featureWidth", double(c.featureWidth()) },
        { "featureWidthAbsoluteTolerance", double(c.featureWidthAbsoluteTolerance()) },
        { "featureReferencePositionMaxAbsoluteDeviation", double(c.featureReferencePositionMaxAbsoluteDeviation()) },
        { "lowerDrawerReferenceAreaHeight", double(c.lowerDrawerReferenceAreaHeight()) },
        { "grayValueTargetRoi", toQRect(c.grayValueTargetRoi()) },
        { "redGrayValueTarget", double(c.redGrayValueTarget()) },
        { "greenGrayValueTarget", double(c.greenGrayValueTarget()) },
        { "blueGrayValueTarget", double(c.blueGrayValueTarget()) },
        { "grayValueTargetAbsoluteTolerance", double(c.grayValueTargetAbsoluteTolerance()) },
        { "executeLinrearityCheckForColors", colorList(c.executeLinrearityCheckForColors()) },
        { "fivePercentGrayValueRoi", toQRect(c.fivePercentGrayValueRoi()) },
        { "fiftyPercentGrayValueRoi", toQRect(c.fiftyPercentGrayValueRoi()) },
        { "ninetyPercentGrayValueRoi", toQRect(c.ninetyPercentGrayValueRoi()) },
        { "redFivePercentGrayValueReference", double(c.redFivePercentGrayValueReference()) },
        { "greenFivePercentGrayValueReference", double(c.greenFivePercentGrayValueReference()) },
        { "blueFivePercentGrayValueReference", double(c.blueFivePercentGrayValueReference()) },
        { "redFiftyPercentGrayValueReference", double(c.redFiftyPercentGrayValueReference()) },
        { "greenFiftyPercentGrayValueReference", double(c.greenFiftyPercentGrayValueReference()) },
        { "blueFiftyPercentGrayValueReference", double(c.blueFiftyPercentGrayValueReference()) },
        { "redNinetyPercentGrayValueReference", double(c.redNinetyPercentGrayValueReference()) },
        { "greenNinetyPercentGrayValueReference", double(c.greenNinetyPercentGrayValueReference()) },
        { "blueNinetyPercentGrayValueReference", double(c.blueNinetyPercentGrayValueReference()) },
        { "fivePercentGrayValueAbsoluteBlockingLevelTolerance", double(c.fivePercentGrayValueAbsoluteBlockingLevelTolerance()) },
        { "fivePercentGrayValueAbsoluteWarningLevelTolerance", double(c.fivePercentGrayValueAbsoluteWarningLevelTolerance()) },
        { "fiftyPercentGrayValueAbsoluteBlockingLevelTolerance", double(c.fiftyPercentGrayValueAbsoluteBlockingLevelTolerance()) },
        { "fiftyPercentGrayValueAbsoluteWarningLevelTolerance", double(c.fiftyPercentGrayValueAbsoluteWarningLevelTolerance()) },
        { "ninetyPercentGrayValueAbsoluteBlockingLevelTolerance", double(c.ninetyPercentGrayValueAbsoluteBlockingLevelTolerance()) },
        { "ninetyPercentGrayValueAbsoluteWarningLevelTolerance", double(c.ninetyPercentGrayValueAbsoluteWarningLevelTolerance()) },
    };
}

// Casts any int to a colour, including values outside the named ones (-1, 3, 4, 7, 255). The
// rejection table uses this to build colours the object must refuse.
Global::Color color(int value) { return static_cast<Global::Color>(value); }

} // namespace

// QtTest runs each private slot in declaration order. A slot with a _data twin runs once per row
// of that table, with init() before each run.
class TestSettingsCalibration : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function and every data row, so each row starts with an empty
    // directory and no leftover INI file.
    void init();

    // Reading: default values, values taken from file text, the colour list parser, and the rules
    // for bad numbers and reloads.
    void defaults_data();
    void defaults();
    // Each name_data slot builds the table that QtTest feeds, row by row, to the slot of the same
    // name.
    void readsFile_data();
    void readsFile();
    // The colour list parser, first with text it accepts and then with text that makes
    // construction throw.
    void linearityColors_data();
    void linearityColors();
    // Recovery after a bad colour list: rebuilt with defaults, and the object can still write a
    // repaired list.
    void unknownLinearityColorRebuildsWithDefault();
    void reloadKeepsValuesWhenItThrows();
    // Numbers that fail to parse: they throw by default and fall back to the key's default when
    // asked.
    void textThatIsNoNumber_data();
    void textThatIsNoNumber();
    // Values are read at construction and kept; changes made by another writer show only at the
    // next load.
    void valuesAreReadOnce();

    // Writing: every setter, checked in memory, in the file and after a restart.
    void setters_data();
    void setters();
    // The same setters while writes are refused, where nothing in memory may change.
    void unstoredSetterKeepsValues_data();
    void unstoredSetterKeepsValues();
    // Colours outside what each accessor accepts are logged and thrown.
    void otherColorsRejected_data();
    void otherColorsRejected();
    // The by-colour getters and the per-colour getters must agree.
    void byColorMatchesPlainAccessors();
    void colorsForLinearityCheckWritten_data();
    // The colour list setter writes the file but not the list in use.
    void colorsForLinearityCheckWritten();

    // Per-cassette regions and the cassette id list, whose keys live under names built from the
    // id.
    void cassetteRegions();
    void cassetteIds_data();
    // Parsing and extending the id list.
    void cassetteIds();
    void cassetteIdsRefused_data();
    // Ids the object refuses to add.
    void cassetteIdsRefused();

    // Behaviour when the file cannot be written, both during and after the refusal.
    void writeFailureReported();
    void writesAfterEarlierAccessFailure();

private:
    // Writes content to the shared INI path and returns that path. When writing fails it returns
    // an empty QString, which callers pass on without checking.
    QString writeIni(const QByteArray& content);
    // Every test and helper uses this one file name inside the row's directory, so writeIni, the
    // object under test and any QSettings reader all see the same file.
    QString iniPath() const { return m_dir->filePath(QStringLiteral("kt7_calibration.ini")); }
    // Owned through QScopedPointer, so reset() in init() destroys the previous QTemporaryDir,
    // which by default deletes its directory and files.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestSettingsCalibration::init()
{
    // Replacing the pointer deletes the last row's directory before a new unique one is made.
    m_dir.reset(new QTemporaryDir);
    // A directory that could not be created would make every later path meaningless, so the row
    // stops here.
    QVERIFY(m_dir->isValid());
}

QString TestSettingsCalibration::writeIni(const QByteArray& content)
{
    // The path is returned only after writeTextFile reports success.
    return KT7Test::writeTextFile(iniPath(), content) ? iniPath() : QString();
}

void TestSettingsCalibration::defaults_data()
{
    // name is a snapshot key and expected is its value when the file gives nothing for it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");

    // Each entry becomes one row. A key that snapshot serves but that is missing here is not
    // covered by defaults.
    const QVariantMap expected {
        { "upperSearchAreaHeight", 1490.0 },
        { "cameraSaturationValue", 240.0 },
        { "lowerIntegrationTimeForGrayValueTargetSearch", 10000.0 },
        { "upperIntegrationTimeForGrayValueTargetSearch", 35000.0 },
        { "targetIntegrationTime", 30000.0 },
        { "targetIntegrationTimeAbsoluteTolerance", 1000.0 },
        { "blackLevelCorrection", 10.0 },
        { "defaultGain", 8.0 },
        { "gainBlack", 8.0 },
        { "gainRed", 8.0 },
        { "gainGreen1", 8.0 },
        { "gainGreen2", 8.0 },
        { "gainBlue", 8.0 },
        { "genericFlatFieldRoi", QRect(946, 1659, 110, 110) },
        { "cassetteFlatFieldRoi", QRect(946, 1659, 110, 110) },
        { "featureCenter", QPointF(2158, 1760) },
        { "featureWidth", 65.0 },
        { "featureWidthAbsoluteTolerance", 11.0 },
        { "featureReferencePositionMaxAbsoluteDeviation", 15.0 },
        { "lowerDrawerReferenceAreaHeight", 1490.0 },
        { "grayValueTargetRoi", QRect(946, 1712, 110, 110) },
        { "redGrayValueTarget", 120.0 },
        { "greenGrayValueTarget", 120.0 },
        { "blueGrayValueTarget", 120.0 },
        { "grayValueTargetAbsoluteTolerance", 1.0 },
        { "executeLinrearityCheckForColors", QStringLiteral("red/green/blue") },
        { "fivePercentGrayValueRoi", QRect(1821, 1701, 110, 110) },
        { "fiftyPercentGrayValueRoi", QRect(1525, 1707, 110, 110) },
        { "ninetyPercentGrayValueRoi", QRect(1236, 1712, 110, 110) },
        { "redFivePercentGrayValueReference", 5.0 },
        { "greenFivePercentGrayValueReference", 5.0 },
        { "blueFivePercentGrayValueReference", 5.0 },
        { "redFiftyPercentGrayValueReference", 100.0 },
        { "greenFiftyPercentGrayValueReference", 100.0 },
        { "blueFiftyPercentGrayValueReference", 100.0 },
        { "redNinetyPercentGrayValueReference", 180.0 },
        { "greenNinetyPercentGrayValueReference", 180.0 },
        { "blueNinetyPercentGrayValueReference", 180.0 },
        { "fivePercentGrayValueAbsoluteBlockingLevelTolerance", 5.0 },
        { "fivePercentGrayValueAbsoluteWarningLevelTolerance", 4.0 },
        { "fiftyPercentGrayValueAbsoluteBlockingLevelTolerance", 5.0 },
        { "fiftyPercentGrayValueAbsoluteWarningLevelTolerance", 4.0 },
        { "ninetyPercentGrayValueAbsoluteBlockingLevelTolerance", 5.0 },
        { "ninetyPercentGrayValueAbsoluteWarningLevelTolerance", 4.0 },
    };
    // QVariantMap iterates in key order, so rows run alphabetically and each row is named after
    // its key for readable failures.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
}

// A missing file and a file holding only other groups both give every default.
void TestSettingsCalibration::defaults()
{
    // The same row is checked against two objects, one per kind of file with no calibration
    // values.
    QFETCH(QString, name);
    QFETCH(QVariant, expected);

    // iniPath() was never written in this row, so the object reads a file that does not exist.
    const SettingsCalibration missing(iniPath());
    // Catches a row key that snapshot lacks; value() would return an invalid QVariant and the
    // failure would be far less clear.
    QVERIFY(snapshot(missing).contains(name));
    QCOMPARE(snapshot(missing).value(name), expected);

    // Only a [Lighting] group exists, so every calibration key is still absent and must fall back
    // to its default.
    const SettingsCalibration others(writeIni("[Lighting]\nRed=40\nDefaultColor=blue\n"));
    QCOMPARE(snapshot(others).value(name), expected);
}

void TestSettingsCalibration::readsFile_data()
{
    // Columns: the file text, the snapshot key to inspect and the value expected from that text.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");

    // DefaultGain=12 with only GainRed set: the channels without their own key take 12 from
    // DefaultGain, not the built-in 8.
    const QByteArray gains("[Camera]\nDefaultGain=12\nGainRed=20\n");
    QTest::newRow("red gain") << gains << "gainRed" << QVariant(20.0);
    QTest::newRow("black gain follows default") << gains << "gainBlack" << QVariant(12.0);
    QTest::newRow("green1 gain follows default") << gains << "gainGreen1" << QVariant(12.0);
    QTest::newRow("green2 gain follows default") << gains << "gainGreen2" << QVariant(12.0);
    QTest::newRow("blue gain follows default") << gains << "gainBlue" << QVariant(12.0);
    // 65546 is 65536 + 10, so keeping the low 16 bits of the file value leaves 10.
    QTest::newRow("black level keeps low 16 bits") << QByteArray("[Camera]\nBLC=65546\n") << "blackLevelCorrection"
                                                   << QVariant(10.0);
    // 65537 is 65536 + 1, so only 1 is left in the 16-bit gain.
    QTest::newRow("gain keeps low 16 bits") << QByteArray("[Camera]\nGainBlue=65537\n") << "gainBlue" << QVariant(1.0);
    // A negative number for a signed key is taken as it is. Compare the -3 row of
    // textThatIsNoNumber, where an unsigned key refuses it.
    QTest::newRow("no range check") << QByteArray("[Camera]\nSaturationValue=-7\n") << "cameraSaturationValue"
                                    << QVariant(-7.0);
    // Both spellings sit in the same group; the capitalised key is the one read, so 1200 wins and
    // 999 is ignored.
    QTest::newRow("upper search area, capital U") << QByteArray("[Cassette]\nUpperSearchAreaHeight=1200\nupperSearchAreaHeight=999\n")
                                                  << "upperSearchAreaHeight" << QVariant(1200.0);
    QTest::newRow("search range") << QByteArray("[Camera]\nLowerIntegrationTimeForGrayValueTargetSearch=500\n")
                                  << "lowerIntegrationTimeForGrayValueTargetSearch" << QVariant(500.0);
    // Shows that the tolerance key lives in [LEDAdjustment], not in [Camera] where the search
    // times are kept.
    QTest::newRow("LED target tolerance") << QByteArray("[LEDAdjustment]\nTargetIntegrationTimeAbsoluteTolerance=250\n")
                                          << "targetIntegrationTimeAbsoluteTolerance" << QVariant(250.0);
    // X and Y are separate float keys combined into one point; .5 and .25 survive the float round
    // trip exactly.
    QTest::newRow("drawer centre") << QByteArray("[Drawer]\nFeatureCenterX=2100.5\nFeatureCenterY=1700.25\n")
                                   << "featureCenter" << QVariant(QPointF(2100.5, 1700.25));
    QTest::newRow("drawer lower area") << QByteArray("[Drawer]\nLowerDrawerReferenceAreaHeight=1400\n")
                                       << "lowerDrawerReferenceAreaHeight" << QVariant(1400.0);
    // Only X and Height are given, so Y and Width keep their defaults, 1659 and 110: each corner
    // of the region is read on its own.
    QTest::newRow("generic flat field, partly set")
        << QByteArray("[FlatFieldCorrection]\nGenericFlatFieldRoiXPosition=10\nGenericFlatFieldRoiHeight=20\n")
        << "genericFlatFieldRoi" << QVariant(QRect(10, 1659, 110, 20));
    // All four keys set: x, y, width and height are each read from their own key.
    QTest::newRow("cassette flat field")
        << QByteArray("[FlatFieldCorrection]\nCassetteFlatFieldRoiXPosition=1\nCassetteFlatFieldRoiYPosition=2\n"
                      "CassetteFlatFieldRoiWidth=3\nCassetteFlatFieldRoiHeight=4\n")
        << "cassetteFlatFieldRoi" << QVariant(QRect(1, 2, 3, 4));
    // The gray value region uses the shorter Pos key names, not the Position names of the flat
    // field keys.
    QTest::newRow("gray value region")
        << QByteArray("[GrayValueTarget]\nGrayValueRoiXPos=5\nGrayValueRoiYPos=6\nGrayValueRoiWidth=7\nGrayValueRoiHeight=8\n")
        << "grayValueTargetRoi" << QVariant(QRect(5, 6, 7, 8));
    // A fractional value stays fractional for this float key.
    QTest::newRow("gray value target") << QByteArray("[GrayValueTarget]\nBlueGrayValueTarget=99.5\n")
                                       << "blueGrayValueTarget" << QVariant(99.5);
    QTest::newRow("gray value tolerance") << QByteArray("[GrayValueTarget]\nGrayValueTargetAbsoluteTolerance=2.5\n")
                                          << "grayValueTargetAbsoluteTolerance" << QVariant(2.5);
    // The linearity regions also use the Pos key names, under [LinearityCheck].
    QTest::newRow("fifty percent region")
        << QByteArray("[LinearityCheck]\nFiftyPercentGrayValueRoiXPos=11\nFiftyPercentGrayValueRoiYPos=12\n"
                      "FiftyPercentGrayValueRoiWidth=13\nFiftyPercentGrayValueRoiHeight=14\n")
        << "fiftyPercentGrayValueRoi" << QVariant(QRect(11, 12, 13, 14));
    // A per-colour reference read from its own key.
    QTest::newRow("ninety percent reference") << QByteArray("[LinearityCheck]\nGreenNinetyPercentGrayValueReference=170.5\n")
                                              << "greenNinetyPercentGrayValueReference" << QVariant(170.5);
    // Warning and blocking tolerances are separate keys for each percentage level.
    QTest::newRow("five percent warning level")
        << QByteArray("[LinearityCheck]\nFivePercentGrayValueAbsoluteWarningLevelTolerance=3\n")
        << "fivePercentGrayValueAbsoluteWarningLevelTolerance" << QVariant(3.0);
    QTest::newRow("ninety percent blocking level")
        << QByteArray("[LinearityCheck]\nNinetyPercentGrayValueAbsoluteBlockingLevelTolerance=7\n")
        << "ninetyPercentGrayValueAbsoluteBlockingLevelTolerance" << QVariant(7.0);
}

void TestSettingsCalibration::readsFile()
{
    // Rows only name one key each; the rest of the snapshot is not checked here.
    QFETCH(QByteArray, ini);
    QFETCH(QString, name);
    QFETCH(QVariant, expected);

    // Default construction: none of these rows holds bad text, so nothing should throw.
    const SettingsCalibration settings(writeIni(ini));
    QCOMPARE(snapshot(settings).value(name), expected);
}

void TestSettingsCalibration::textThatIsNoNumber_data()
{
    // Columns: file text that cannot be parsed, the affected key, and the default it should fall
    // back to.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");
    // Letters for an integer key; the fallback is the default 240.
    QTest::newRow("integer") << QByteArray("[Camera]\nSaturationValue=abc\n") << "cameraSaturationValue"
                             << QVariant(240.0);
    // -3 cannot be an unsigned value, so it counts as no number and the default 1000 is used.
    QTest::newRow("unsigned") << QByteArray("[LEDAdjustment]\nTargetIntegrationTimeAbsoluteTolerance=-3\n")
                              << "targetIntegrationTimeAbsoluteTolerance" << QVariant(1000.0);
    // A comma is not taken as a decimal separator, so "6,5" fails and featureWidth stays at its
    // default 65.
    QTest::newRow("float") << QByteArray("[Drawer]\nFeatureWidth=6,5\n") << "featureWidth" << QVariant(65.0);
}

// Thrown for the owner to record as a load error, then the key's default.
void TestSettingsCalibration::textThatIsNoNumber()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, name);
    QFETCH(QVariant, expected);

    const QString path = writeIni(ini);
    // Created before both constructions, so it holds whatever either of them logs.
    KT7Test::ProgramLogCapture log;
    // Without an argument a bad number aborts construction with std::runtime_error.
    QVERIFY_EXCEPTION_THROWN(SettingsCalibration thrown(path), std::runtime_error);
    // OnBadValue::UseDefault carries on past the bad text, giving the key its default.
    const SettingsCalibration settings(path, SettingsCalibration::OnBadValue::UseDefault);
    QCOMPARE(snapshot(settings).value(name), expected);
    // Only requires that something was logged; the text is not fixed here.
    QVERIFY(!log.errors().isEmpty());
}

void TestSettingsCalibration::linearityColors_data()
{
    // An empty error column means construction must succeed and produce expected; otherwise it
    // must throw exactly that message.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("error");

    // The group exists but has no key, so all three colours are used.
    QTest::newRow("absent") << QByteArray("[LinearityCheck]\n") << "red/green/blue" << QString();
    // The empty piece between the slashes is skipped, case is ignored and the written order is
    // kept: "Blue//red" gives blue then red.
    QTest::newRow("empty part dropped, any order") << QByteArray("[LinearityCheck]\nExecuteCheckForColors=Blue//red\n")
                                                   << "blue/red" << QString();
    // Duplicates are kept as they stand, unlike cassette ids.
    QTest::newRow("repeats kept") << QByteArray("[LinearityCheck]\nExecuteCheckForColors=green/green\n") << "green/green"
                                  << QString();
    // The trailing slash leaves an empty piece, which is dropped like any other.
    QTest::newRow("any case") << QByteArray("[LinearityCheck]\nExecuteCheckForColors=RED/bLuE/\n") << "red/blue"
                              << QString();
    // An empty value gives an empty list, not the default three; only a missing key gives those.
    QTest::newRow("empty value, empty list") << QByteArray("[LinearityCheck]\nExecuteCheckForColors=\n") << QString()
                                             << QString();
    // The message shows the unknown name in upper case, so "white" is reported as WHITE.
    QTest::newRow("unknown colour") << QByteArray("[LinearityCheck]\nExecuteCheckForColors=red/white\n") << QString()
                                    << "parseLinearityCheckForColorSetting: Unknown color WHITE";
    // The quoted value keeps its blank, so the second piece " green" upper-cases to " GREEN"; that
    // leading blank is the second space in the message.
    QTest::newRow("blanks are not trimmed") << QByteArray("[LinearityCheck]\nExecuteCheckForColors=\"red/ green\"\n")
                                            << QString() << "parseLinearityCheckForColorSetting: Unknown color  GREEN";
}

void TestSettingsCalibration::linearityColors()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, expected);
    QFETCH(QString, error);

    const QString path = writeIni(ini);
    KT7Test::ProgramLogCapture log;
    // Rows that parse: no exception and no logged error at all.
    if (error.isEmpty()) {
        const SettingsCalibration settings(path);
        QCOMPARE(colorList(settings.executeLinrearityCheckForColors()), expected);
        QVERIFY(log.errors().isEmpty());
        return;
    }
    // Caught by hand rather than with QVERIFY_EXCEPTION_THROWN so the message text can be
    // compared.
    try {
        const SettingsCalibration settings(path);
        // QFAIL returns from the test function; it throws nothing, so the catch below cannot hide
        // it.
        QFAIL("construction did not throw");
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString::fromUtf8(e.what()), error);
    }
    // Exactly one error is logged, and its text is the same as the exception's.
    QCOMPARE(log.errors(), QStringList { error });
}

// The owner catches the exception and builds the object again: the broken
// list falls back to its default, every other value still comes from the file.
void TestSettingsCalibration::unknownLinearityColorRebuildsWithDefault()
{
    // A valid BLC and a valid reference sit beside a bad colour list, to show that the fallback
    // affects only that list.
    const QString path = writeIni("[Camera]\nBLC=14\n[LinearityCheck]\nExecuteCheckForColors=green/purple\n"
                                  "RedFivePercentGrayValueReference=6\n");
    // The first, default construction must refuse the file.
    QVERIFY_EXCEPTION_THROWN(SettingsCalibration settings(path), std::runtime_error);

    // Started after the throwing attempt, so only the rebuild's errors are counted.
    KT7Test::ProgramLogCapture log;
    SettingsCalibration settings(path, SettingsCalibration::OnBadValue::UseDefault);
    // Only the broken list is replaced by the default three colours.
    QCOMPARE(colorList(settings.executeLinrearityCheckForColors()), QStringLiteral("red/green/blue"));
    // 14 comes from the file, not the default 10, so the rest of the load went ahead.
    QCOMPARE(settings.blackLevelCorrection(), static_cast<unsigned short>(14));
    QCOMPARE(settings.redFivePercentGrayValueReference(), 6.0f);
    // The colour message comes first; the second logged error is counted but its text is not
    // checked.
    QCOMPARE(log.errors().value(0), QStringLiteral("parseLinearityCheckForColorSetting: Unknown color PURPLE"));
    QCOMPARE(log.errors().size(), 2);

    // Still bound to the file: a repair through the setter takes at the next start.
    QVERIFY(settings.setColorsForLinearityCheck({ Global::Blue }));
    // A second setter on the same object shows that writing still works after the rebuild.
    QVERIFY(settings.setGainRed(3));
    // Default construction, which throws on a bad list, now succeeds because the setter wrote a
    // readable one.
    const SettingsCalibration restarted(path);
    QCOMPARE(colorList(restarted.executeLinrearityCheckForColors()), QStringLiteral("blue"));
    QCOMPARE(restarted.gainRed(), static_cast<unsigned short>(3));
}

void TestSettingsCalibration::reloadKeepsValuesWhenItThrows()
{
    // The object is built while the file still holds only BLC=20.
    const QString path = writeIni("[Camera]\nBLC=20\n");
    SettingsCalibration settings(path);
    // Same path: the file is replaced under the living object with a new BLC and a list that
    // cannot be parsed.
    writeIni("[Camera]\nBLC=30\n[LinearityCheck]\nExecuteCheckForColors=blue/black\n");
    KT7Test::ProgramLogCapture log;
    // reloadSettings rereads the file and throws on the unknown colour.
    QVERIFY_EXCEPTION_THROWN(settings.reloadSettings(), std::runtime_error);
    // Neither BLC=30 nor anything else from the failed reread is taken; the object keeps
    // everything it had before.
    QCOMPARE(settings.blackLevelCorrection(), static_cast<unsigned short>(20));
    QCOMPARE(colorList(settings.executeLinrearityCheckForColors()), QStringLiteral("red/green/blue"));
    // Exactly one error, the same text the constructor would log.
    QCOMPARE(log.errors(), QStringList { "parseLinearityCheckForColorSetting: Unknown color BLACK" });
}

// A change made in the file by another writer shows only at the next load.
void TestSettingsCalibration::valuesAreReadOnce()
{
    // No file yet; the setter below creates it.
    const QString path = iniPath();
    SettingsCalibration settings(path);
    // Writes the key and takes the new value in memory at once.
    QVERIFY(settings.setTargetIntegrationTime(28000));
    QCOMPARE(settings.targetIntegrationTime(), 28000u);
    {
        // A second QSettings acts as another writer; the block ends it before the object is read
        // again.
        QSettings other(path, QSettings::IniFormat);
        other.setValue(QStringLiteral("LEDAdjustment/TargetIntegrationTime"), 25000);
        other.setValue(QStringLiteral("GrayValueTarget/RedGrayValueTarget"), 90);
        // sync() writes at once, so status() below reports whether the write itself worked.
        other.sync();
        QCOMPARE(other.status(), QSettings::NoError);
    }
    // The object still serves its own value, 28000, and not the 25000 now in the file.
    QCOMPARE(settings.targetIntegrationTime(), 28000u);
    // Likewise the red target stays at its default, 120, though the file now says 90.
    QCOMPARE(settings.redGrayValueTarget(), 120.0f);
    // A new object reads both values the other writer stored.
    const SettingsCalibration restarted(path);
    QCOMPARE(restarted.targetIntegrationTime(), 25000u);
    QCOMPARE(restarted.redGrayValueTarget(), 90.0f);
}

void TestSettingsCalibration::setters_data()
{
    // Columns: the setter call, the snapshot key it must change, the new value, the file keys it
    // must write, and their text in the same order.
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("written");

    // Plain setters change one key each; the file text is the number as written by QSettings.
    QTest::newRow("saturation") << Action([](SettingsCalibration& s) { return s.setCameraSaturationValue(230); })
                                << "cameraSaturationValue" << QVariant(230.0) << QStringList { "Camera/SaturationValue" }
                                << QStringList { "230" };
    // 4000000000 is above the largest signed 32-bit int, 2147483647, so this checks that the
    // unsigned value is kept and written without a sign.
    QTest::newRow("upper search time")
        << Action([](SettingsCalibration& s) { return s.setUpperIntegrationTimeForGrayValueTargetSearch(4000000000u); })
        << "upperIntegrationTimeForGrayValueTargetSearch" << QVariant(4000000000.0)
        << QStringList { "Camera/UpperIntegrationTimeForGrayValueTargetSearch" } << QStringList { "4000000000" };
    QTest::newRow("lower search time")
        << Action([](SettingsCalibration& s) { return s.setLowerIntegrationTimeForGrayValueTargetSearch(9000); })
        << "lowerIntegrationTimeForGrayValueTargetSearch" << QVariant(9000.0)
        << QStringList { "Camera/LowerIntegrationTimeForGrayValueTargetSearch" } << QStringList { "9000" };
    QTest::newRow("LED target time") << Action([](SettingsCalibration& s) { return s.setTargetIntegrationTime(28000); })
                                     << "targetIntegrationTime" << QVariant(28000.0)
                                     << QStringList { "LEDAdjustment/TargetIntegrationTime" } << QStringList { "28000" };
    QTest::newRow("LED target tolerance")
        << Action([](SettingsCalibration& s) { return s.setTargetIntegrationTimeAbsoluteTolerance(800); })
        << "targetIntegrationTimeAbsoluteTolerance" << QVariant(800.0)
        << QStringList { "LEDAdjustment/TargetIntegrationTimeAbsoluteTolerance" } << QStringList { "800" };
    // 65535 is the top of the 16-bit range for black level.
    QTest::newRow("black level") << Action([](SettingsCalibration& s) { return s.setBlackLevelCorrection(65535); })
                                 << "blackLevelCorrection" << QVariant(65535.0) << QStringList { "Camera/BLC" }
                                 << QStringList { "65535" };
    QTest::newRow("gain black") << Action([](SettingsCalibration& s) { return s.setGainBlack(9); }) << "gainBlack"
                                << QVariant(9.0) << QStringList { "Camera/GainBlack" } << QStringList { "9" };
    // The by-colour gain maps Red to GainRed, Green to GainGreen1, Blue to GainBlue and Green2 to
    // GainGreen2, as the four rows show.
    QTest::newRow("gain by channel 0") << Action([](SettingsCalibration& s) { return s.setGainByColor(Global::Red, 21); })
                                       << "gainRed" << QVariant(21.0) << QStringList { "Camera/GainRed" }
                                       << QStringList { "21" };
    QTest::newRow("gain by channel 1") << Action([](SettingsCalibration& s) { return s.setGainByColor(Global::Green, 22); })
                                       << "gainGreen1" << QVariant(22.0) << QStringList { "Camera/GainGreen1" }
                                       << QStringList { "22" };
    QTest::newRow("gain by channel 2") << Action([](SettingsCalibration& s) { return s.setGainByColor(Global::Blue, 23); })
                                       << "gainBlue" << QVariant(23.0) << QStringList { "Camera/GainBlue" }
                                       << QStringList { "23" };
    QTest::newRow("gain by channel 3") << Action([](SettingsCalibration& s) { return s.setGainByColor(Global::Green2, 24); })
                                       << "gainGreen2" << QVariant(24.0) << QStringList { "Camera/GainGreen2" }
                                       << QStringList { "24" };
    // One region corner changes and the other three keep their defaults in the expected rect.
    QTest::newRow("generic flat field y")
        << Action([](SettingsCalibration& s) { return s.setGenericFlatFieldRoiYPosition(1600); }) << "genericFlatFieldRoi"
        << QVariant(QRect(946, 1600, 110, 110)) << QStringList { "FlatFieldCorrection/GenericFlatFieldRoiYPosition" }
        << QStringList { "1600" };
    QTest::newRow("generic flat field height")
        << Action([](SettingsCalibration& s) { return s.setGenericFlatFieldRoiHeight(90); }) << "genericFlatFieldRoi"
        << QVariant(QRect(946, 1659, 110, 90)) << QStringList { "FlatFieldCorrection/GenericFlatFieldRoiHeight" }
        << QStringList { "90" };
    QTest::newRow("cassette flat field x")
        << Action([](SettingsCalibration& s) { return s.setCassetteFlatFieldRoiXPosition(900); }) << "cassetteFlatFieldRoi"
        << QVariant(QRect(900, 1659, 110, 110)) << QStringList { "FlatFieldCorrection/CassetteFlatFieldRoiXPosition" }
        << QStringList { "900" };
    QTest::newRow("cassette flat field width")
        << Action([](SettingsCalibration& s) { return s.setCassetteFlatFieldRoiWidth(100); }) << "cassetteFlatFieldRoi"
        << QVariant(QRect(946, 1659, 100, 110)) << QStringList { "FlatFieldCorrection/CassetteFlatFieldRoiWidth" }
        << QStringList { "100" };
    // Two keys for one value: the centre is written as separate X and Y entries.
    QTest::newRow("drawer centre") << Action([](SettingsCalibration& s) { return s.setFeatureCenter(2100.5f, 1700.25f); })
                                   << "featureCenter" << QVariant(QPointF(2100.5, 1700.25))
                                   << QStringList { "Drawer/FeatureCenterX", "Drawer/FeatureCenterY" }
                                   << QStringList { "2100.5", "1700.25" };
    QTest::newRow("drawer width") << Action([](SettingsCalibration& s) { return s.setFeatureWidth(63.5f); })
                                  << "featureWidth" << QVariant(63.5) << QStringList { "Drawer/FeatureWidth" }
                                  << QStringList { "63.5" };
    QTest::newRow("drawer width tolerance")
        << Action([](SettingsCalibration& s) { return s.setFeatureWidthAbsoluteTolerance(9); })
        << "featureWidthAbsoluteTolerance" << QVariant(9.0) << QStringList { "Drawer/FeatureWidthAbsoluteTolerance" }
        << QStringList { "9" };
    QTest::newRow("drawer deviation")
        << Action([](SettingsCalibration& s) { return s.setFeatureReferencePositionMaxAbsoluteDeviation(12.5f); })
        << "featureReferencePositionMaxAbsoluteDeviation" << QVariant(12.5)
        << QStringList { "Drawer/FeatureReferencePositionMaxAbsoluteDeviation" } << QStringList { "12.5" };
    // A region setter writes all four keys, in X, Y, width, height order, matching the written
    // column.
    QTest::newRow("gray value region")
        << Action([](SettingsCalibration& s) { return s.setGrayValueTargetRoi(cv::Rect_<int>(900, 1700, 120, 100)); })
        << "grayValueTargetRoi" << QVariant(QRect(900, 1700, 120, 100))
        << QStringList { "GrayValueTarget/GrayValueRoiXPos", "GrayValueTarget/GrayValueRoiYPos",
                         "GrayValueTarget/GrayValueRoiWidth", "GrayValueTarget/GrayValueRoiHeight" }
        << QStringList { "900", "1700", "120", "100" };
    QTest::newRow("red gray value target") << Action([](SettingsCalibration& s) { return s.setRedGrayValueTarget(118.5f); })
                                           << "redGrayValueTarget" << QVariant(118.5)
                                           << QStringList { "GrayValueTarget/RedGrayValueTarget" } << QStringList { "118.5" };
    // The by-colour target setter writes the same key as the plain per-colour setter would.
    QTest::newRow("gray value target by colour")
        << Action([](SettingsCalibration& s) { return s.setGrayValueTargetByColor(Global::Blue, 110); })
        << "blueGrayValueTarget" << QVariant(110.0) << QStringList { "GrayValueTarget/BlueGrayValueTarget" }
        << QStringList { "110" };
    QTest::newRow("gray value tolerance")
        << Action([](SettingsCalibration& s) { return s.setGrayValueTargetAbsoluteTolerance(1.5f); })
        << "grayValueTargetAbsoluteTolerance" << QVariant(1.5)
        << QStringList { "GrayValueTarget/GrayValueTargetAbsoluteTolerance" } << QStringList { "1.5" };
    QTest::newRow("five percent region")
        << Action([](SettingsCalibration& s) { return s.setFivePercentGrayValueRoi(cv::Rect_<int>(1, 2, 3, 4)); })
        << "fivePercentGrayValueRoi" << QVariant(QRect(1, 2, 3, 4))
        << QStringList { "LinearityCheck/FivePercentGrayValueRoiXPos", "LinearityCheck/FivePercentGrayValueRoiYPos",
                         "LinearityCheck/FivePercentGrayValueRoiWidth", "LinearityCheck/FivePercentGrayValueRoiHeight" }
        << QStringList { "1", "2", "3", "4" };
    QTest::newRow("ninety percent region")
        << Action([](SettingsCalibration& s) { return s.setNinetyPercentGrayValueRoi(cv::Rect_<int>(1200, 1700, 100, 90)); })
        << "ninetyPercentGrayValueRoi" << QVariant(QRect(1200, 1700, 100, 90))
        << QStringList { "LinearityCheck/NinetyPercentGrayValueRoiXPos", "LinearityCheck/NinetyPercentGrayValueRoiYPos",
                         "LinearityCheck/NinetyPercentGrayValueRoiWidth", "LinearityCheck/NinetyPercentGrayValueRoiHeight" }
        << QStringList { "1200", "1700", "100", "90" };
    // The by-colour reference setters exist for each of the five, fifty and ninety percent levels.
    QTest::newRow("fifty percent reference by colour")
        << Action([](SettingsCalibration& s) { return s.setFiftyPercentGrayValueReferenceByColor(Global::Green, 98.5f); })
        << "greenFiftyPercentGrayValueReference" << QVariant(98.5)
        << QStringList { "LinearityCheck/GreenFiftyPercentGrayValueReference" } << QStringList { "98.5" };
    QTest::newRow("five percent reference by colour")
        << Action([](SettingsCalibration& s) { return s.setFivePercentGrayValueReferenceByColor(Global::Red, 6); })
        << "redFivePercentGrayValueReference" << QVariant(6.0)
        << QStringList { "LinearityCheck/RedFivePercentGrayValueReference" } << QStringList { "6" };
    QTest::newRow("ninety percent reference by colour")
        << Action([](SettingsCalibration& s) { return s.setNinetyPercentGrayValueReferenceByColor(Global::Blue, 175.25f); })
        << "blueNinetyPercentGrayValueReference" << QVariant(175.25)
        << QStringList { "LinearityCheck/BlueNinetyPercentGrayValueReference" } << QStringList { "175.25" };
    // A per-colour setter without a colour argument, for comparison with the by-colour rows.
    QTest::newRow("plain fifty percent reference")
        << Action([](SettingsCalibration& s) { return s.setBlueFiftyPercentGrayValueReference(101); })
        << "blueFiftyPercentGrayValueReference" << QVariant(101.0)
        << QStringList { "LinearityCheck/BlueFiftyPercentGrayValueReference" } << QStringList { "101" };
    // Each tolerance level and kind has its own setter and key.
    QTest::newRow("five percent blocking level")
        << Action([](SettingsCalibration& s) { return s.setFivePercentGrayValueAbsoluteBlockingLevelTolerance(6); })
        << "fivePercentGrayValueAbsoluteBlockingLevelTolerance" << QVariant(6.0)
        << QStringList { "LinearityCheck/FivePercentGrayValueAbsoluteBlockingLevelTolerance" } << QStringList { "6" };
    QTest::newRow("fifty percent warning level")
        << Action([](SettingsCalibration& s) { return s.setFiftyPercentGrayValueAbsoluteWarningLevelTolerance(3.5f); })
        << "fiftyPercentGrayValueAbsoluteWarningLevelTolerance" << QVariant(3.5)
        << QStringList { "LinearityCheck/FiftyPercentGrayValueAbsoluteWarningLevelTolerance" } << QStringList { "3.5" };
    QTest::newRow("ninety percent warning level")
        << Action([](SettingsCalibration& s) { return s.setNinetyPercentGrayValueAbsoluteWarningLevelTolerance(2); })
        << "ninetyPercentGrayValueAbsoluteWarningLevelTolerance" << QVariant(2.0)
        << QStringList { "LinearityCheck/NinetyPercentGrayValueAbsoluteWarningLevelTolerance" } << QStringList { "2" };
    QTest::newRow("ninety percent blocking level")
        << Action([](SettingsCalibration& s) { return s.setNinetyPercentGrayValueAbsoluteBlockingLevelTolerance(8); })
        << "ninetyPercentGrayValueAbsoluteBlockingLevelTolerance" << QVariant(8.0)
        << QStringList { "LinearityCheck/NinetyPercentGrayValueAbsoluteBlockingLevelTolerance" } << QStringList { "8" };
}

// Each setter changes its value at once, writes its keys to the file before it
// returns, touches no other value, and the next start reads the value back.
void TestSettingsCalibration::setters()
{
    // One row per setter; the body checks memory, the file and a restart for each.
    QFETCH(Action, action);
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, written);

    // An unrelated key is already in the file, so the key check below can see whether the setter
    // leaves it in place.
    const QString path = writeIni("[Lighting]\nRed=40\n");
    SettingsCalibration settings(path);
    // Not const, because both maps have the changed key removed before they are compared.
    QVariantMap before = snapshot(settings);
    // A true result means the setter reports that its keys were stored.
    QVERIFY(action(settings));

    QVariantMap after = snapshot(settings);
    QCOMPARE(after.value(name), expected);
    // With the changed key removed from both maps, any other difference means the setter touched a
    // value it should not.
    before.remove(name);
    after.remove(name);
    QCOMPARE(after, before);

    // Read back through a separate QSettings, so the check sees what is on disk rather than the
    // object's memory.
    const QSettings file(path, QSettings::IniFormat);
    QStringList expectedKeys = keys;
    // The written keys plus Lighting/Red, sorted, must equal every key in the file: nothing extra
    // written, nothing removed.
    expectedKeys << "Lighting/Red";
    expectedKeys.sort();
    QStringList fileKeys = file.allKeys();
    fileKeys.sort();
    QCOMPARE(fileKeys, expectedKeys);
    // written lines up with keys by index, so a row's two lists must have the same length and
    // order.
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(file.value(keys.at(i)).toString(), written.at(i));

    // A fresh object reads the value back from the file.
    const SettingsCalibration restarted(path);
    QCOMPARE(snapshot(restarted).value(name), expected);
}

void TestSettingsCalibration::unstoredSetterKeepsValues_data()
{
    // Reuses the setter rows; only the action column is fetched there.
    setters_data();
}

// A setter whose keys the file did not take changes nothing in use: the
// calibration goes on with what a restart would read.
void TestSettingsCalibration::unstoredSetterKeepsValues()
{
    // The other columns exist because of the shared table and are not used.
    QFETCH(Action, action);
    const QString path = writeIni("[Lighting]\nRed=40\n");
    SettingsCalibration settings(path);
    const QVariantMap before = snapshot(settings);
    {
        // Writes are refused only inside this block, so the check below runs after they work
        // again.
        const KT7Test::RefusedWrites refused;
        QVERIFY(refused.isValid());
        // Holds what the failing setter logs; its content is not checked here.
        const KT7Test::ProgramLogCapture log;
        // Every setter has to report the refused write as failure.
        QVERIFY(!action(settings));
    }
    // Compared after the block: a value that was not stored is not taken in memory either.
    QCOMPARE(snapshot(settings), before);
}

void TestSettingsCalibration::otherColorsRejected_data()
{
    // Columns: the call with a bad colour, and the exact message both logged and thrown.
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("message");

    // Getters return a number, so they are wrapped as a bool to fit Action; the call is expected
    // to throw before the result matters.
    QTest::newRow("gray value target get")
        << Action([](SettingsCalibration& s) { return s.getGrayValueTargetByColor(color(3)) > 0; })
        << "Undefined color for gray value target 3";
    // The gray value target accessors give the message without a method-name prefix; the reference
    // accessors below add one.
    QTest::newRow("gray value target set")
        << Action([](SettingsCalibration& s) { return s.setGrayValueTargetByColor(color(-1), 100); })
        << "Undefined color for gray value target -1";
    QTest::newRow("five percent get")
        << Action([](SettingsCalibration& s) { return s.getFivePercentGrayValueReferenceByColor(color(3)) > 0; })
        << "getFivePercentGrayValueReferenceByColor: Undefined color for gray value target 3";
    QTest::newRow("five percent set")
        << Action([](SettingsCalibration& s) { return s.setFivePercentGrayValueReferenceByColor(color(4), 1); })
        << "setFivePercentGrayValueReferenceByColor: Undefined color for gray value target 4";
    QTest::newRow("fifty percent get")
        << Action([](SettingsCalibration& s) { return s.getFiftyPercentGrayValueReferenceByColor(color(255)) > 0; })
        << "getFiftyPercentGrayValueReferenceByColor: Undefined color for gray value target 255";
    QTest::newRow("fifty percent set")
        << Action([](SettingsCalibration& s) { return s.setFiftyPercentGrayValueReferenceByColor(color(3), 1); })
        << "setFiftyPercentGrayValueReferenceByColor: Undefined color for gray value target 3";
    QTest::newRow("ninety percent get")
        << Action([](SettingsCalibration& s) { return s.getNinetyPercentGrayValueReferenceByColor(color(3)) > 0; })
        << "getNinetyPercentGrayValueReferenceByColor: Undefined color for gray value target 3";
    QTest::newRow("ninety percent set")
        << Action([](SettingsCalibration& s) { return s.setNinetyPercentGrayValueReferenceByColor(color(7), 1); })
        << "setNinetyPercentGrayValueReferenceByColor: Undefined color for gray value target 7";
    // The gain accepts channel 3 (Green2, as in the setter rows) but not 4, with its own message.
    QTest::newRow("gain channel 4") << Action([](SettingsCalibration& s) { return s.setGainByColor(color(4), 1); })
                                    << "Invalid color 4";
    // A list that mixes a valid colour with an invalid one is refused as a whole.
    QTest::newRow("linearity colour list")
        << Action([](SettingsCalibration& s) { return s.setColorsForLinearityCheck({ Global::Green, color(7) }); })
        << "setColorsForLinearityCheck: Undefined color 7";
    // Green2, value 3, is valid for gains but not for the linearity list.
    QTest::newRow("linearity colour list, second green")
        << Action([](SettingsCalibration& s) { return s.setColorsForLinearityCheck({ Global::Green2 }); })
        << "setColorsForLinearityCheck: Undefined color 3";
}

// The message is logged and thrown; nothing changes in memory or in the file.
void TestSettingsCalibration::otherColorsRejected()
{
    QFETCH(Action, action);
    QFETCH(QString, message);

    // Kept so the file can be compared byte for byte after the rejected call.
    const QByteArray content("[Camera]\nGainRed=5\n");
    const QString path = writeIni(content);
    // A readable file with GainRed=5, so the snapshot holds a value taken from it.
    SettingsCalibration settings(path);
    const QVariantMap before = snapshot(settings);

    KT7Test::ProgramLogCapture log;
    try {
        // The result is ignored; only whether and what it throws matters.
        action(settings);
        // Reached only when the call returned normally; QFAIL ends the test there.
        QFAIL("no exception");
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    // Exactly one error is logged, with the same text as the exception.
    QCOMPARE(log.errors(), QStringList { message });
    // The rejected call left no value in memory changed.
    QCOMPARE(snapshot(settings), before);
    // Byte comparison: the file text is exactly as first written.
    QCOMPARE(KT7Test::readTextFile(path), content);
}

void TestSettingsCalibration::byColorMatchesPlainAccessors()
{
    // Each colour and level has a distinct value, so a by-colour getter that picks the wrong key
    // fails.
    SettingsCalibration settings(writeIni("[GrayValueTarget]\nRedGrayValueTarget=101\nGreenGrayValueTarget=102\n"
                                          "BlueGrayValueTarget=103\n[LinearityCheck]\n"
                                          "RedFivePercentGrayValueReference=4\nGreenFivePercentGrayValueReference=5.5\n"
                                          "BlueFivePercentGrayValueReference=6\nRedFiftyPercentGrayValueReference=97\n"
                                          "GreenFiftyPercentGrayValueReference=98\nBlueFiftyPercentGrayValueReference=99\n"
                                          "RedNinetyPercentGrayValueReference=177\nGreenNinetyPercentGrayValueReference=178\n"
                                          "BlueNinetyPercentGrayValueReference=179\n"));
    // Arrays are indexed by the enum value, which relies on Red, Green and Blue being 0, 1 and 2.
    const float target[] = { 101, 102, 103 };
    const float five[] = { 4, 5.5f, 6 };
    const float fifty[] = { 97, 98, 99 };
    const float ninety[] = { 177, 178, 179 };
    // Only the three colours the by-colour getters accept are looped over.
    for (const Global::Color c : { Global::Red, Global::Green, Global::Blue }) {
        QCOMPARE(settings.getGrayValueTargetByColor(c), target[c]);
        QCOMPARE(settings.getFivePercentGrayValueReferenceByColor(c), five[c]);
        QCOMPARE(settings.getFiftyPercentGrayValueReferenceByColor(c), fifty[c]);
        QCOMPARE(settings.getNinetyPercentGrayValueReferenceByColor(c), ninety[c]);
    }
    // Plain getters checked directly too; 5.5 and 179 are exact as floats.
    QCOMPARE(settings.greenFivePercentGrayValueReference(), 5.5f);
    QCOMPARE(settings.blueNinetyPercentGrayValueReference(), 179.0f);
}

void TestSettingsCalibration::colorsForLinearityCheckWritten_data()
{
    // Colours are carried as their int values in a QVariantList, since the table has no
    // vector-of-enum type.
    QTest::addColumn<QVariantList>("colors");
    QTest::addColumn<QString>("written");

    // The written text lists names in the order given, lower case.
    QTest::newRow("green, blue") << QVariantList { Global::Green, Global::Blue } << "green/blue";
    QTest::newRow("repeats") << QVariantList { Global::Red, Global::Red } << "red/red";
    // An empty list is written as an empty value, which reads back as an empty list (see the
    // "empty value, empty list" row).
    QTest::newRow("empty list") << QVariantList() << QString("");
}

void TestSettingsCalibration::colorsForLinearityCheckWritten()
{
    QFETCH(QVariantList, colors);
    QFETCH(QString, written);

    std::vector<Global::Color> list;
    // Rebuilds the colour vector from the int values in the row.
    for (const QVariant& value : colors)
        list.push_back(color(value.toInt()));

    // No file yet; the setter creates it.
    const QString path = iniPath();
    SettingsCalibration settings(path);
    QVERIFY(settings.setColorsForLinearityCheck(list));
    // Unlike the other setters, the list in use stays the loaded default: the new list is only
    // written.
    QCOMPARE(colorList(settings.executeLinrearityCheckForColors()), QStringLiteral("red/green/blue"));

    const QSettings file(path, QSettings::IniFormat);
    // The key has to be present even for an empty list, so the empty value is really stored.
    QVERIFY(file.contains("LinearityCheck/ExecuteCheckForColors"));
    // The stored text, such as "green/blue", is checked as QSettings reads it back.
    QCOMPARE(file.value("LinearityCheck/ExecuteCheckForColors").toString(), written);
    const SettingsCalibration restarted(path);
    // A new object reads the written list, so the change takes effect at the next load.
    QCOMPARE(colorList(restarted.executeLinrearityCheckForColors()), written);
}

void TestSettingsCalibration::cassetteRegions()
{
    // Per-cassette keys live in a group whose name is the cassette id followed by
    // CassetteFlatFieldCorrection.
    const QString path = writeIni("[T7CassetteFlatFieldCorrection]\nFlatFieldRoiXPosition=800\nFlatFieldRoiYPosition=1600\n"
                                  "FlatFieldRoiWidth=90\nFlatFieldRoiHeight=95\n");
    SettingsCalibration settings(path);
    // T7 has its own group, so all four values come from the file.
    QCOMPARE(toQRect(settings.cassetteFlatFieldRoi(QStringLiteral("T7"))), QRect(800, 1600, 90, 95));
    // T12 has no group yet and gets the default region 946, 1659, 110, 110.
    QCOMPARE(toQRect(settings.cassetteFlatFieldRoi(QStringLiteral("T12"))), QRect(946, 1659, 110, 110));

    // Each id-based setter writes one key in T12's group and reports success.
    QVERIFY(settings.setCassetteFlatFieldRoiWidth(QStringLiteral("T12"), 80));
    QVERIFY(settings.setCassetteFlatFieldRoiXPosition(QStringLiteral("T12"), 700));
    QVERIFY(settings.setCassetteFlatFieldRoiYPosition(QStringLiteral("T12"), 1500));
    QVERIFY(settings.setCassetteFlatFieldRoiHeight(QStringLiteral("T12"), 70));
    // The four writes combine into T12's region.
    QCOMPARE(toQRect(settings.cassetteFlatFieldRoi(QStringLiteral("T12"))), QRect(700, 1500, 80, 70));
    // Writing T12 leaves T7's region alone.
    QCOMPARE(toQRect(settings.cassetteFlatFieldRoi(QStringLiteral("T7"))), QRect(800, 1600, 90, 95));
    // The call without an id reads the plain cassette region, which the id groups do not touch.
    QCOMPARE(toQRect(settings.cassetteFlatFieldRoi()), QRect(946, 1659, 110, 110));

    // Checked on disk: the group name is built from the id.
    const QSettings file(path, QSettings::IniFormat);
    QCOMPARE(file.value("T12CassetteFlatFieldCorrection/FlatFieldRoiXPosition").toString(), QStringLiteral("700"));
    QCOMPARE(file.value("T12CassetteFlatFieldCorrection/FlatFieldRoiYPosition").toString(), QStringLiteral("1500"));
    QCOMPARE(file.value("T12CassetteFlatFieldCorrection/FlatFieldRoiWidth").toString(), QStringLiteral("80"));
    QCOMPARE(file.value("T12CassetteFlatFieldCorrection/FlatFieldRoiHeight").toString(), QStringLiteral("70"));

    // Read from the file on every call: another writer's change shows at once.
    {
        // This QSettings writes its change when it is destroyed at the end of the block.
        QSettings other(path, QSettings::IniFormat);
        other.setValue("T7CassetteFlatFieldCorrection/FlatFieldRoiHeight", 60);
    }
    // The other writer's 60 shows at once, with no reload, unlike the plain values cached at load.
    QCOMPARE(settings.cassetteFlatFieldRoi(QStringLiteral("T7")).height, 60);
}

void TestSettingsCalibration::cassetteIds_data()
{
    // Columns: the file text, the ids expected from it, the id to add, and the stored text
    // expected afterwards.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("written");

    // Empty pieces are dropped and repeats collapse to their first place: "T1//T2/T1" gives T1 and
    // T2, and adding T3 writes "T1/T2/T3".
    QTest::newRow("empty parts and repeats") << QByteArray("[Cassettes]\nCassetteIDs=T1//T2/T1\n")
                                             << QStringList { "T1", "T2" } << "T3" << "T1/T2/T3";
    // No file gives an empty list; the first id added is written alone.
    QTest::newRow("absent") << QByteArray() << QStringList() << "T1" << "T1";
    // Adding an id already listed still succeeds and writes the cleaned list "T1/T2", not a
    // repeat.
    QTest::newRow("already listed") << QByteArray("[Cassettes]\nCassetteIDs=/T1/T2/T2\n") << QStringList { "T1", "T2" }
                                    << "T1" << "T1/T2";
}

void TestSettingsCalibration::cassetteIds()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, ids);
    QFETCH(QString, added);
    QFETCH(QString, written);

    const QString path = writeIni(ini);
    SettingsCalibration settings(path);
    // The ids as loaded, with empty pieces and repeats already removed.
    QCOMPARE(settings.getCassetteIDs(), ids);
    // Adding has to succeed in all three rows, including when the id is already present.
    QVERIFY(settings.addCassetteID(added));
    const QSettings file(path, QSettings::IniFormat);
    // The stored value is the whole list joined by '/'.
    QCOMPARE(file.value("Cassettes/CassetteIDs").toString(), written);
    // The in-memory list equals the written text split on '/', so memory and file agree after the
    // add.
    QCOMPARE(settings.getCassetteIDs(), written.split('/'));
}

void TestSettingsCalibration::cassetteIdsRefused_data()
{
    // Ids that are empty, contain the '/' list separator, or contain a backslash.
    QTest::addColumn<QString>("id");
    QTest::newRow("empty") << QString();
    QTest::newRow("slash") << "T1/T9";
    QTest::newRow("backslash") << "T1\\T9";
}

void TestSettingsCalibration::cassetteIdsRefused()
{
    QFETCH(QString, id);
    // A valid list is already stored, so a refused add must leave it as it is.
    const QString path = writeIni("[Cassettes]\nCassetteIDs=T1/T2\n");
    SettingsCalibration settings(path);
    KT7Test::ProgramLogCapture log;
    // The add is refused with false, not with an exception.
    QVERIFY(!settings.addCassetteID(id));
    // Exactly one error, recognised by its wording rather than its full text.
    QCOMPARE(log.errors().size(), 1);
    QVERIFY(log.errors().first().contains(QStringLiteral("refused cassette id")));
    // Neither the list in memory nor the stored value changes.
    QCOMPARE(settings.getCassetteIDs(), (QStringList{"T1", "T2"}));
    const QSettings file(path, QSettings::IniFormat);
    QCOMPARE(file.value("Cassettes/CassetteIDs").toString(), QStringLiteral("T1/T2"));
}

// A file that cannot be written: the setters say so and log it; the value
// in use stays the stored one.
void TestSettingsCalibration::writeFailureReported()
{
    // No file exists yet, so gainRed starts at its default of 8.
    const QString path = iniPath();
    SettingsCalibration settings(path);
    QCOMPARE(settings.gainRed(), static_cast<unsigned short>(8));

    // Refusal lasts to the end of the function, so every call below meets it.
    const KT7Test::RefusedWrites refused;
    QVERIFY(refused.isValid());
    KT7Test::ProgramLogCapture log;
    // The value in use stays 8, the stored one, after the refused write.
    QVERIFY(!settings.setGainByColor(Global::Red, 12));
    QCOMPARE(settings.gainRed(), static_cast<unsigned short>(8));
    // Region, cassette id, cassette region and colour list setters: each kind of writer must fail.
    QVERIFY(!settings.setNinetyPercentGrayValueRoi(cv::Rect_<int>(1, 2, 3, 4)));
    QVERIFY(!settings.addCassetteID(QStringLiteral("T1")));
    QVERIFY(!settings.setCassetteFlatFieldRoiWidth(QStringLiteral("T1"), 80));
    QVERIFY(!settings.setColorsForLinearityCheck({ Global::Red }));
    // Five failed calls, five logged errors: one each.
    QCOMPARE(log.errors().size(), 5);
    // The first message names the INI path; QVERIFY2 prints the message if it does not.
    QVERIFY2(log.errors().first().contains(path), qPrintable(log.errors().first()));
}

// A failed access earlier in the object's life does not make later writes
// look failed once the file can be written again.
void TestSettingsCalibration::writesAfterEarlierAccessFailure()
{
    const QString path = iniPath();
    SettingsCalibration settings(path);
    {
        // Refusal ends with this block.
        const KT7Test::RefusedWrites refused;
        QVERIFY(refused.isValid());
        // The failure is expected here, while the file cannot be written.
        QVERIFY(!settings.setGainBlue(11));
    }
    // Once writes work again the setter succeeds, so the earlier failure does not stay attached to
    // the object.
    QVERIFY(settings.setGainBlue(12));
    // A new object reads 12, showing the second write reached the file.
    const SettingsCalibration restarted(path);
    QCOMPARE(restarted.gainBlue(), static_cast<unsigned short>(12));
}

// Builds main with a QCoreApplication and no GUI. The moc include supplies the meta-object code
// for the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(TestSettingsCalibration)
#include "tst_settings_calibration.moc"
