/*
 * Checks SettingsImageProcessing against temporary ini files: each test writes a file through
 * TempIniFile, builds the settings from its path, then compares the getters, the file content and
 * the error lines that ProgramLogCapture collected. A bad value makes the constructor throw
 * std::runtime_error and log the same text. A second build with OnBadValue::UseDefault then keeps
 * that key's default and logs an extra line naming the key. Setters write back to the file and
 * return a bool, which turns false while RefusedWrites is active.
 */
#include <stdexcept>

#include <QtTest>

#include "common/settings_image_processing.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/refusedwrites.h"
#include "tests/support/tempinifile.h"

namespace {

using IntList = QList<int>;

// Turns the cell-size std::vector into a QList in the same element order, so QCOMPARE can match it
// against IntList brace lists such as {20, 7, 10}.
IntList toList(const std::vector<int>& values)
{
    return IntList(values.begin(), values.end());
}

// The text of the std::runtime_error that building the settings throws, or
// an empty text when it builds.
QString constructionError(const QString& path)
{
    // Only std::runtime_error is caught; any other exception leaves this helper and fails the
    // calling slot.
    try {
        // The instance lives only inside the try block, so callers that need the values build
        // another one and the file is read again.
        const SettingsImageProcessing settings(path);
    } catch (const std::runtime_error& error) {
        return QString::fromStdString(error.what());
    }
    // An empty QString matches the empty error column of the rows that expect the build to
    // succeed.
    return QString();
}

// Both the keyless file and the missing file are checked through this one list, so a changed
// default must be changed here too; the cell sizes are compared in order.
void compareWithDefaults(const SettingsImageProcessing& settings)
{
    QCOMPARE(settings.maxAbsoluteDistanceForCassetteOrientationCheck(), 125);
    QCOMPARE(settings.maxDimensionDeviationForCassetteOrientationCheck(), 60);
    QCOMPARE(settings.minimumCassetteMeanGrayValue(), 40);
    QCOMPARE(toList(settings.barcodeCellSizes()), (IntList{20, 7, 10}));
    QCOMPARE(settings.barcodeCellSizeToBeScaled(), 5);
    QCOMPARE(settings.barcodeNumberOfThresholdRetries(), 80);
    QCOMPARE(settings.barcodeNumberOfRescalingRetries(), 4);
    QCOMPARE(settings.barcodeTypeForWorkflow(), 6);
    QCOMPARE(settings.barcodeSearchDeadlineMs(), 10000);
    QVERIFY(!settings.drawerDetectionEnabled());
    QCOMPARE(settings.imageCaptureColorForBarcode(), Global::Green);
    QCOMPARE(settings.imageCaptureColorForDrawerDetection(), Global::Green);
    QCOMPARE(settings.maxNumberOfErrorImages(), 50);
    QCOMPARE(settings.smoothingOverNeighborPixel(), 5);
    QCOMPARE(settings.xyMedianSmoothingOverNeighborPixel(), 5);
    QVERIFY(!settings.findRectanglesDebugEnabled());
    QVERIFY(!settings.findCassetteDebugEnabled());
    QVERIFY(!settings.barcodeDetectionDebugEnabled());
    QVERIFY(!settings.sharpenBarcode());
    QVERIFY(!settings.drawerDetectionDebugEnabled());
}

} // namespace

// QTEST_GUILESS_MAIN runs the private slots in declaration order, and a slot ending in _data feeds
// its rows to the slot of the same name without the suffix.
class TestSettingsImageProcessing : public QObject
{
    Q_OBJECT
private slots:
    void defaultsWithoutKeys();
    void valuesFromFile();
    void switches_data();
    void switches();
    void barcodeType_data();
    void barcodeType();
    void cellSizes_data();
    void cellSizes();
    void smoothingWidth_data();
    void smoothingWidth();
    void captureColors_data();
    void captureColors();
    void badValueTakesItsDefault_data();
    void badValueTakesItsDefault();
    void integersThatAreNoNumbers();
    void drawerDetection();
    void setMaxAbsoluteDistance();
    void setBarcodeType();
    void failedWritesAreReported();
};

void TestSettingsImageProcessing::defaultsWithoutKeys()
{
    // The file holds only an unrelated [General] key, so every key this class reads is absent.
    const KT7Test::TempIniFile file(QStringLiteral("kt7_system.ini"));
    QVERIFY(file.write("[General]\nLanguage=de\n"));
    // The capture starts before construction, so any error logged while defaults are applied would
    // make the isEmpty check fail.
    const KT7Test::ProgramLogCapture log;
    const SettingsImageProcessing settings(file.path());
    compareWithDefaults(settings);
    QVERIFY(log.errors().isEmpty());
    // Reading writes nothing.
    QCOMPARE(file.content(), QByteArray("[General]\nLanguage=de\n"));

    // A missing file gives the same.
    const SettingsImageProcessing missing(file.path() + QStringLiteral(".absent"));
    // The path with .absent appended is never created, and the construction above must not throw
    // for it.
    compareWithDefaults(missing);
}

void TestSettingsImageProcessing::valuesFromFile()
{
    // Every key except the cell sizes and the barcode type differs from its default, so each
    // comparison proves the key was read. Booleans appear as both true and 1, and colours in lower
    // and upper case.
    const KT7Test::TempIniFile file;
    QVERIFY(file.write("[General]\nFindRectanglesDebugEnabled=true\n"
                       "[Cassette]\nMaxAbsoluteDistanceForCassetteOrientationCheck=100\n"
                       "MaxDimensionDeviationForCassetteOrientationCheck=70\nFindCassetteDebugEnabled=1\n"
                       "MinimumCassetteMeanGrayValue=33\n"
                       "[Barcode]\nSharpenBarcode=true\nCellSizeToBeScaled=6\nNumberOfThresholdRetries=10\n"
                       "NumberOfRescalingRetries=2\nBarcodeDetectionDebugEnabled=true\n"
                       "SearchDeadlineMilliseconds=1500\n"
                       "[Drawer]\nDrawerDetectionEnabled=true\nDrawerDetectionDebugEnabled=true\n"
                       "[Logging]\nMaxNumberOfErrorImages=12\n"
                       "[Measurement]\nSmoothingOverNeighborPixel=9\nXYMedianSmoothingOverNeighborPixel=4\n"
                       "[ImageCaptureColor]\nBarcode=red\nDrawerDetection=BLUE\n"));
    const SettingsImageProcessing settings(file.path());
    QVERIFY(settings.findRectanglesDebugEnabled());
    QCOMPARE(settings.maxAbsoluteDistanceForCassetteOrientationCheck(), 100);
    QCOMPARE(settings.maxDimensionDeviationForCassetteOrientationCheck(), 70);
    QVERIFY(settings.findCassetteDebugEnabled());
    QCOMPARE(settings.minimumCassetteMeanGrayValue(), 33);
    QVERIFY(settings.sharpenBarcode());
    QCOMPARE(settings.barcodeCellSizeToBeScaled(), 6);
    QCOMPARE(settings.barcodeNumberOfThresholdRetries(), 10);
    QCOMPARE(settings.barcodeNumberOfRescalingRetries(), 2);
    QVERIFY(settings.barcodeDetectionDebugEnabled());
    QCOMPARE(settings.barcodeSearchDeadlineMs(), 1500);
    QVERIFY(settings.drawerDetectionEnabled());
    QVERIFY(settings.drawerDetectionDebugEnabled());
    QCOMPARE(settings.maxNumberOfErrorImages(), 12);
    QCOMPARE(settings.smoothingOverNeighborPixel(), 9);
    // The median width is not checked for oddness.
    QCOMPARE(settings.xyMedianSmoothingOverNeighborPixel(), 4);
    // Lower-case red and upper-case BLUE both map, so colour names match without regard to case.
    QCOMPARE(settings.imageCaptureColorForBarcode(), Global::Red);
    QCOMPARE(settings.imageCaptureColorForDrawerDetection(), Global::Blue);
}

// Spellings for one boolean key: "yes" counts as on, while "False" and an empty value count as
// off.
void TestSettingsImageProcessing::switches_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("on");

    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("TRUE") << QByteArray("TRUE") << true;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("yes") << QByteArray("yes") << true;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("False") << QByteArray("False") << false;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("empty") << QByteArray("") << false;
}

void TestSettingsImageProcessing::switches()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, on);
    const KT7Test::TempIniFile file;
    // The raw text goes straight after the equals sign, so the empty row writes a key with an
    // empty value rather than no key.
    QVERIFY(file.write("[Barcode]\nSharpenBarcode=" + text + "\n"));
    const SettingsImageProcessing settings(file.path());
    QCOMPARE(settings.sharpenBarcode(), on);
}

// An empty error means the build must succeed. The messages show the value upper-cased but not
// trimmed: "qr" is reported as "QR", and the quoted " AZTEC" keeps its leading blank.
void TestSettingsImageProcessing::barcodeType_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("error");

    QTest::newRow("aztec") << QByteArray("aztec") << 1 << QString();
    QTest::newRow("AZTEC") << QByteArray("AZTEC") << 1 << QString();
    QTest::newRow("Data_Matrix") << QByteArray("Data_Matrix") << 6 << QString();
    QTest::newRow("QR_CODE") << QByteArray("QR_CODE") << 0
                             << QStringLiteral("Invalid workflow barcode type \"QR_CODE\"");
    QTest::newRow("upper-cased in the message") << QByteArray("qr") << 0
                                                << QStringLiteral("Invalid workflow barcode type \"QR\"");
    QTest::newRow("blanks not trimmed") << QByteArray("\" AZTEC\"") << 0
                                        << QStringLiteral("Invalid workflow barcode type \" AZTEC\"");
    QTest::newRow("empty") << QByteArray("") << 0 << QStringLiteral("Invalid workflow barcode type \"\"");
}

void TestSettingsImageProcessing::barcodeType()
{
    QFETCH(QByteArray, text);
    QFETCH(int, type);
    QFETCH(QString, error);

    const KT7Test::TempIniFile file;
    QVERIFY(file.write("[Barcode]\nBarcodeTypeForWorkflow=" + text + "\n"));
    const KT7Test::ProgramLogCapture log;
    // In failing rows only the build inside constructionError runs, so the log must hold exactly
    // one line, equal to the thrown text.
    QCOMPARE(constructionError(file.path()), error);
    if (error.isEmpty()) {
        const SettingsImageProcessing settings(file.path());
        QCOMPARE(settings.barcodeTypeForWorkflow(), type);
        // Reading the key again after construction must give the same number as the stored value:
        // 1 for aztec, 6 for Data_Matrix.
        QCOMPARE(settings.readBarcodeTypeForWorkflow(), type);
        QVERIFY(log.errors().isEmpty());
    } else {
        QCOMPARE(log.errors(), QStringList{error});
    }
}

// Parts are split on slashes and kept in file order. Empty parts are dropped silently, while a
// part that is not a decimal integer is logged and skipped. For example, 0x10/07 gives only 7,
// with one error line for 0x10.
void TestSettingsImageProcessing::cellSizes_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<IntList>("sizes");
    QTest::addColumn<QStringList>("errors");

    const QString parseError = QStringLiteral("Could not parse setting entry \"Barcode/BarcodeCellSizes\" with the value %1");
    // A null QByteArray leaves an empty line under [Barcode], so the key is absent and the default
    // list applies.
    QTest::newRow("absent") << QByteArray() << IntList{20, 7, 10} << QStringList();
    QTest::newRow("in file order") << QByteArray("BarcodeCellSizes=9/30/4") << IntList{9, 30, 4} << QStringList();
    QTest::newRow("skips a part") << QByteArray("BarcodeCellSizes=12/x/8") << IntList{12, 8}
                                  << QStringList{parseError.arg("x")};
    QTest::newRow("empty parts dropped") << QByteArray("BarcodeCellSizes=12//8/") << IntList{12, 8}
                                         << QStringList();
    // An empty value differs from an absent key: it yields an empty list, not the defaults.
    QTest::newRow("empty text") << QByteArray("BarcodeCellSizes=") << IntList{} << QStringList();
    QTest::newRow("decimal only") << QByteArray("BarcodeCellSizes=0x10/07") << IntList{7}
                                  << QStringList{parseError.arg("0x10")};
}

void TestSettingsImageProcessing::cellSizes()
{
    QFETCH(QByteArray, line);
    QFETCH(IntList, sizes);
    QFETCH(QStringList, errors);

    const KT7Test::TempIniFile file;
    QVERIFY(file.write("[Barcode]\n" + line + "\n"));
    const KT7Test::ProgramLogCapture log;
    // Not const, because readBarcodeCellSizes is called on it below.
    SettingsImageProcessing settings(file.path());
    QCOMPARE(toList(settings.barcodeCellSizes()), sizes);
    // Compared before the second read, so any lines that read logs are not counted.
    QCOMPARE(log.errors(), errors);

    // Reading again replaces the list instead of appending to it.
    settings.readBarcodeCellSizes();
    QCOMPARE(toList(settings.barcodeCellSizes()), sizes);
}

// Only zero or an odd positive width passes: 0, 1 and 7 are accepted, while 4 and 2 (even) and -3
// and -1 (odd but negative) are refused.
void TestSettingsImageProcessing::smoothingWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("0") << 0 << true;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("7") << 7 << true;
    QTest::newRow("4") << 4 << false;
    QTest::newRow("2") << 2 << false;
    QTest::newRow("-3") << -3 << false;
    QTest::newRow("-1") << -1 << false;
}

void TestSettingsImageProcessing::smoothingWidth()
{
    QFETCH(int, width);
    QFETCH(bool, accepted);

    const KT7Test::TempIniFile file;
    QVERIFY(file.write(QStringLiteral("[Measurement]\nSmoothingOverNeighborPixel=%1\n").arg(width).toLatin1()));
    const KT7Test::ProgramLogCapture log;
    // For width 4 the expected text ends in "(4) must be zero or an odd positive number!";
    // accepted widths expect no text at all.
    const QString expected =
        accepted ? QString()
                 : QStringLiteral("SettingsImageProcessing: The value for Measurement/SmoothingOverNeighborPixel "
                                  "(%1) must be zero or an odd positive number!")
                       .arg(width);
    QCOMPARE(constructionError(file.path()), expected);
    // A refused width is both thrown and logged once, and an accepted one logs nothing.
    QCOMPARE(log.errors(), accepted ? QStringList() : QStringList{expected});
    // The extra object is built only for accepted widths, because a refused one would throw here.
    if (accepted)
        QCOMPARE(SettingsImageProcessing(file.path()).smoothingOverNeighborPixel(), width);
}

// errorLines counts the logged lines: an unknown name logs two, the first being the "Invalid
// color" line and the last one naming the key.
void TestSettingsImageProcessing::captureColors_data()
{
    QTest::addColumn<QByteArray>("barcode");
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("errorLines");

    QTest::newRow("Blue") << QByteArray("Blue") << int(Global::Blue) << 0;
    QTest::newRow("red") << QByteArray("red") << int(Global::Red) << 0;
    // An unknown name falls back to green instead of the unusable 255.
    QTest::newRow("white") << QByteArray("white") << int(Global::Green) << 2;
    // Digits are not read as colour numbers, so "2" is treated like any unknown name.
    QTest::newRow("number") << QByteArray("2") << int(Global::Green) << 2;
}

void TestSettingsImageProcessing::captureColors()
{
    QFETCH(QByteArray, barcode);
    QFETCH(int, color);
    QFETCH(int, errorLines);

    const KT7Test::TempIniFile file;
    QVERIFY(file.write("[ImageCaptureColor]\nBarcode=" + barcode + "\n"));
    const KT7Test::ProgramLogCapture log;
    const SettingsImageProcessing settings(file.path());
    QCOMPARE(int(settings.imageCaptureColorForBarcode()), color);
    // Only the barcode key is written, so the drawer colour keeps its green default even when the
    // barcode colour is bad.
    QCOMPARE(settings.imageCaptureColorForDrawerDetection(), Global::Green);
    QCOMPARE(log.errors().size(), errorLines);
    if (errorLines > 0) {
        // The first line carries the SettingsLighting prefix and quotes the raw name; the last
        // line only has to name the key.
        QCOMPARE(log.errors().first(), QStringLiteral("SettingsLighting: Invalid color %1!").arg(QString(barcode)));
        QVERIFY(log.errors().last().contains(QStringLiteral("ImageCaptureColor/Barcode")));
    }
}

// Each row breaks one key that the strict build refuses: an unknown barcode type, an even
// smoothing width or a zero search deadline. error is the thrown text, and key is the name the
// second log line must contain.
void TestSettingsImageProcessing::badValueTakesItsDefault_data()
{
    QTest::addColumn<QByteArray>("badLines");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("key");

    QTest::newRow("barcode type") << QByteArray("[Barcode]\nBarcodeTypeForWorkflow=QR_CODE\n")
                                  << QStringLiteral("Invalid workflow barcode type \"QR_CODE\"")
                                  << QStringLiteral("Barcode/BarcodeTypeForWorkflow");
    QTest::newRow("smoothing width") << QByteArray("[Measurement]\nSmoothingOverNeighborPixel=4\n")
                                     << QStringLiteral("SettingsImageProcessing: The value for "
                                                       "Measurement/SmoothingOverNeighborPixel (4) must be zero or "
                                                       "an odd positive number!")
                                     << QStringLiteral("Measurement/SmoothingOverNeighborPixel");
    QTest::newRow("barcode search deadline") << QByteArray("[Barcode]\nSearchDeadlineMilliseconds=0\n")
                                             << QStringLiteral("SettingsImageProcessing: The value for "
                                                               "Barcode/SearchDeadlineMilliseconds (0) must be a "
                                                               "positive number!")
                                             << QStringLiteral("Barcode/SearchDeadlineMilliseconds");
}

// What the owner does after the construction threw: build again with
// UseDefault. Only the refused value takes its default; the rest of the file
// is read as usual, and the object stays bound to the file.
void TestSettingsImageProcessing::badValueTakesItsDefault()
{
    QFETCH(QByteArray, badLines);
    QFETCH(QString, error);
    QFETCH(QString, key);

    const KT7Test::TempIniFile file;
    // The bad lines come first, followed by two good keys in other sections, so the fallback build
    // must still read values placed after a refused one.
    QVERIFY(file.write(badLines + "[Cassette]\nMinimumCassetteMeanGrayValue=33\n"
                                  "[Drawer]\nDrawerDetectionEnabled=true\n"));
    // The strict build runs before the capture starts, so only the lines of the UseDefault build
    // are counted below.
    QCOMPARE(constructionError(file.path()), error);

    const KT7Test::ProgramLogCapture log;
    SettingsImageProcessing settings(file.path(), SettingsImageProcessing::OnBadValue::UseDefault);
    // All three keys show their defaults in every row: one was refused, and the other two are
    // absent from the file.
    QCOMPARE(settings.barcodeTypeForWorkflow(), 6);
    QCOMPARE(settings.smoothingOverNeighborPixel(), 5);
    QCOMPARE(settings.barcodeSearchDeadlineMs(), 10000);
    QCOMPARE(settings.minimumCassetteMeanGrayValue(), 33);
    QVERIFY(settings.drawerDetectionEnabled());
    // The fallback build logs two lines: first the same text the strict build threw, then a line
    // containing the key that took its default.
    QCOMPARE(log.errors().size(), 2);
    QCOMPARE(log.errors().at(0), error);
    QVERIFY(log.errors().at(1).contains(key));

    QCOMPARE(settings.filePath(), file.path());
    // Writing false over the file's true shows that the write reaches the file itself, not only
    // the value in memory.
    QVERIFY(settings.enableDrawerDetection(false));
    QCOMPARE(file.value("Drawer/DrawerDetectionEnabled").toBool(), false);
}

// A number that does not parse is a bad value like any other: thrown for the
// owner to record, then its key's default.
void TestSettingsImageProcessing::integersThatAreNoNumbers()
{
    // Three integer keys hold text that is no number, one of them an empty value, so the strict
    // build must throw.
    const KT7Test::TempIniFile file;
    QVERIFY(file.write("[Cassette]\nMinimumCassetteMeanGrayValue=dark\n"
                       "[Logging]\nMaxNumberOfErrorImages=\n"
                       "[Measurement]\nSmoothingOverNeighborPixel=wide\n"));
    const KT7Test::ProgramLogCapture log;
    // The macro fails the slot unless a std::runtime_error leaves this construction.
    QVERIFY_EXCEPTION_THROWN(SettingsImageProcessing thrown(file.path()), std::runtime_error);

    const SettingsImageProcessing settings(file.path(), SettingsImageProcessing::OnBadValue::UseDefault);
    QCOMPARE(settings.minimumCassetteMeanGrayValue(), 40);
    QCOMPARE(settings.maxNumberOfErrorImages(), 50);
    QCOMPARE(settings.smoothingOverNeighborPixel(), 5);
    // The capture spans both builds, so the count is only bounded from below; the message quotes
    // the bad text together with its key.
    QVERIFY(log.errors().filter(QStringLiteral("\"dark\" of Cassette/MinimumCassetteMeanGrayValue")).size() >= 1);
}

void TestSettingsImageProcessing::drawerDetection()
{
    const KT7Test::TempIniFile file;
    // The file starts empty, so detection begins disabled by default.
    SettingsImageProcessing settings(file.path());

    // enableDrawerDetection changes the value in use and also stores the key, written as the text
    // true.
    QVERIFY(settings.enableDrawerDetection(true));
    QVERIFY(settings.drawerDetectionEnabled());
    QCOMPARE(file.value("Drawer/DrawerDetectionEnabled").toString(), QStringLiteral("true"));

    // The temporary state lives only in this object, and the compare below shows the stored key
    // untouched.
    settings.setTemporaryDrawerDetectionState(false);
    QVERIFY(!settings.drawerDetectionEnabled());
    QCOMPARE(file.value("Drawer/DrawerDetectionEnabled").toString(), QStringLiteral("true"));
    // The next construction reads the file again.
    QVERIFY(SettingsImageProcessing(file.path()).drawerDetectionEnabled());
}

void TestSettingsImageProcessing::setMaxAbsoluteDistance()
{
    const KT7Test::TempIniFile file;
    SettingsImageProcessing settings(file.path());
    // 140 is above the default 125, so both the getter and the file show it only if the setter
    // really wrote it.
    QVERIFY(settings.setMaxAbsoluteDistanceForCassetteOrientationCheck(140));
    QCOMPARE(settings.maxAbsoluteDistanceForCassetteOrientationCheck(), 140);
    QCOMPARE(file.value("Cassette/MaxAbsoluteDistanceForCassetteOrientationCheck").toInt(), 140);
}

void TestSettingsImageProcessing::setBarcodeType()
{
    const KT7Test::TempIniFile file;
    SettingsImageProcessing settings(file.path());

    // Types are set by number but stored by upper-case name: 1 is written as AZTEC and 6 as
    // DATA_MATRIX.
    QVERIFY(settings.setBarcodeTypeForWorkflow(1));
    QCOMPARE(settings.barcodeTypeForWorkflow(), 1);
    QCOMPARE(file.value("Barcode/BarcodeTypeForWorkflow").toString(), QStringLiteral("AZTEC"));
    QVERIFY(settings.setBarcodeTypeForWorkflow(6));
    QCOMPARE(file.value("Barcode/BarcodeTypeForWorkflow").toString(), QStringLiteral("DATA_MATRIX"));

    // The bytes are kept to prove that a refused type writes nothing.
    const QByteArray before = file.content();
    const KT7Test::ProgramLogCapture log;
    QString thrown;
    try {
        // 5 is not an accepted type, so the setter throws with the number quoted as text and logs
        // the same line once.
        settings.setBarcodeTypeForWorkflow(5);
    } catch (const std::runtime_error& error) {
        thrown = QString::fromStdString(error.what());
    }
    const QString expected = QStringLiteral("Invalid workflow barcode type \"5\"");
    QCOMPARE(thrown, expected);
    QCOMPARE(log.errors(), QStringList{expected});
    QCOMPARE(file.content(), before);
    // The refused call leaves the earlier 6 in use.
    QCOMPARE(settings.barcodeTypeForWorkflow(), 6);
}

void TestSettingsImageProcessing::failedWritesAreReported()
{
    const KT7Test::TempIniFile file;
    SettingsImageProcessing settings(file.path());
    // The settings were read before refused was created, so only the writes below fail.
    const KT7Test::RefusedWrites refused;
    QVERIFY(refused.isValid());
    const KT7Test::ProgramLogCapture log;

    // Each setter reports the failed write by returning false and logging one line, three lines in
    // all, rather than by throwing.
    QVERIFY(!settings.enableDrawerDetection(true));
    QVERIFY(!settings.setMaxAbsoluteDistanceForCassetteOrientationCheck(10));
    QVERIFY(!settings.setBarcodeTypeForWorkflow(1));
    QCOMPARE(log.errors().size(), 3);
    // The measurement goes on with what the file holds.
    QVERIFY(!settings.drawerDetectionEnabled());
    // 125 and 6 are the defaults read from the empty file, left as they were by the failed
    // setters.
    QCOMPARE(settings.maxAbsoluteDistanceForCassetteOrientationCheck(), 125);
    QCOMPARE(settings.barcodeTypeForWorkflow(), 6);
}

// Generates a main() without a GUI application object; the included moc file holds the meta-object
// code for the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestSettingsImageProcessing)
#include "tst_settings_image_processing.moc"
