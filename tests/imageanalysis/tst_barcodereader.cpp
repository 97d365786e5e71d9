/*
 * Tests the barcode reader on rendered scenes and on a synthetic ramp image. detectAndReadBarcodes
 * finds square candidates in a frame, reads each one with ReadBarcode, and returns the squares in
 * step with the texts read. ReadBarcode retries a region at several thresholds and scales, handing
 * each attempt to a decoder function. The tests replace that function to record what it is given.
 * The continue function is asked before any work and can stop the search. Further tests cover
 * header stripping, format numbers mapped to ZXing formats, the bordered image wrapper and the
 * debug files.
 */
#include <QtTest>

#include <limits>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "imageanalysis/barcodeformats.h"
#include "imageanalysis/barcodereader.h"
#include "imageanalysis/image_processing.h"
#include "imageanalysis/imagewrapper.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/scenes/scenerenderer.h"

using namespace KT7ImageProcessing;
using namespace KT7Test;

namespace {

// Cell sizes handed to the search.
const std::vector<int> kCellSizes {9, 20, 7, 10};
// A continue function that never stops the search.
const std::function<bool()> kAlwaysGoOn = [] { return true; };

// Builds one code to render, centred at the given pixel and turned by angle degrees.
SceneCode code(const std::string& text, int moduleSize, cv::Point2d centre, double angle = 0.0,
               CodeFormat format = CodeFormat::DataMatrix)
{
    SceneCode code;
    code.format = format;
    code.text = text;
    code.moduleSize = moduleSize;
    code.centre = centre;
    code.angle = angle;
    return code;
}

// Renders only the given codes on a frame of the given size. The result's truth holds where each
// symbol lies.
SceneFrame frameWith(const std::vector<SceneCode>& codes, cv::Size size = cv::Size(1000, 800))
{
    CassetteScene scene = CassetteScene::codesOnly(codes);
    scene.frameSize = size;
    return SceneRenderer::render(scene);
}

// The texts and the squares of one search, index for index.
struct Search
{
    std::vector<QString> texts;
    std::vector<cv::RotatedRect> squares;
};

Search search(const BarcodeReader& reader, const cv::Mat& image, const std::vector<int>& cellSizes = kCellSizes,
              unsigned char format = BarcodeFormats::DataMatrix)
{
    Search result;
    // The numeric settings and the debug flag are the same for every search in this file; only the
    // image, the cell sizes and the format vary.
    result.squares = reader.detectAndReadBarcodes(image, result.texts, format, cellSizes, 80, 5, 4, false,
                                                  kAlwaysGoOn);
    return result;
}

// Rows of a ramp 0..201 across 202 columns: Otsu's threshold is 100, and
// the white pixels of a row tell the threshold an image was made at.
cv::Mat ramp()
{
    // Pixel x of each row holds the value x, so a threshold T leaves 201 - T white pixels. At T =
    // 100 the values 101 to 201 stay white, 101 pixels, and 201 - 101 = 100.
    cv::Mat row(1, 202, CV_8UC1);
    for (int x = 0; x < row.cols; ++x)
        row.at<uchar>(0, x) = static_cast<uchar>(x);
    return cv::repeat(row, 120, 1);
}

} // namespace

class TestBarcodeReader : public QObject
{
    Q_OBJECT
private slots:
    void stripsAValidHeader_data();
    void stripsAValidHeader();
    void readsGeneratedCodes_data();
    void readsGeneratedCodes();
    void twoCodesComeInCandidateOrder();
    void smallCodeIsNotFound();
    void qrCodeIsNotReadAsDataMatrix();
    void thresholdsAlternateAroundOtsu();
    void rescalingBringsModulesToTheScaledSize_data();
    void rescalingBringsModulesToTheScaledSize();
    void moduleSizesBeyondTheRegion_data();
    void moduleSizesBeyondTheRegion();
    void formatNumbersMapToZxing_data();
    void formatNumbersMapToZxing();
    void unknownFormatReadsEveryFormat();
    void stopAtOnceReadsNothingQuietly();
    void wrapperReadsAViewWithoutCopy();
    void debugWritesTheSearchAndRetryFiles();
};

void TestBarcodeReader::stripsAValidHeader_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");
    QTest::addColumn<bool>("valid");
    // The first field is the header's own length in characters and the third is the payload
    // length. "6;1;5;" is six characters and ABCDE is five, so the header is removed.
    QTest::newRow("valid") << "6;1;5;ABCDE" << "ABCDE" << true;
    QTest::newRow("lengths do not add up") << "6;1;6;ABCDE" << "6;1;6;ABCDE" << false;
    QTest::newRow("no header") << "ABCDE" << "ABCDE" << false;
    // Lengths are hexadecimal: 7 covers "7;2;10;", and 10 is the 16 characters that follow.
    QTest::newRow("hex lengths") << "7;2;10;" + QString(16, QLatin1Char('x')) << QString(16, QLatin1Char('x'))
                                 << true;
    // This header is six characters long, not seven, so the text stays as it was.
    QTest::newRow("header length not its own") << "7;1;5;ABCDE" << "7;1;5;ABCDE" << false;
}

void TestBarcodeReader::stripsAValidHeader()
{
    QFETCH(QString, text);
    QFETCH(QString, stripped);
    QFETCH(bool, valid);
    BarcodeHeader_s header;
    // When stripping fails the text is left unchanged, as the invalid rows expect.
    QCOMPARE(BarcodeReader::stripHeader(text, header), valid);
    QCOMPARE(text, stripped);
}

void TestBarcodeReader::readsGeneratedCodes_data()
{
    QTest::addColumn<int>("moduleSize");
    QTest::addColumn<double>("angle");
    // Four module sizes times four angles give 16 rows.
    for (int moduleSize : kCellSizes) {
        for (double angle : {0.0, 10.0, 30.0, 45.0})
            QTest::addRow("module %d at %g degrees", moduleSize, angle) << moduleSize << angle;
    }
}

void TestBarcodeReader::readsGeneratedCodes()
{
    QFETCH(int, moduleSize);
    QFETCH(double, angle);
    const std::string text = "KT7-0001-LOT42";
    const SceneFrame frame = frameWith({code(text, moduleSize, {500, 400}, angle)});
    const Search found = search(BarcodeReader(), frame.image);
    // Turned by 30 or 45 degrees the label's upright box is square too: it
    // can be a second candidate, holding the same code.
    QVERIFY(!found.texts.empty());
    // Squares and texts are filled in step, one square per text read.
    QCOMPARE(found.squares.size(), found.texts.size());
    for (const QString& read : found.texts)
        QCOMPARE(read, QString::fromStdString(text));
    const cv::Point2f symbolCentre = frame.truth.codes.front().symbol.center;
    QVERIFY(std::any_of(found.squares.begin(), found.squares.end(), [&](const cv::RotatedRect& square) {
        cv::Point2f corners[4];
        square.points(corners);
        // At least one square must hold the symbol's centre strictly inside it, which is what a
        // positive pointPolygonTest result means.
        return cv::pointPolygonTest(std::vector<cv::Point2f>(corners, corners + 4), symbolCentre, false) > 0;
    }));
}

void TestBarcodeReader::twoCodesComeInCandidateOrder()
{
    const SceneFrame frame = frameWith({code("FIRST-CODE-1", 10, {300, 250}, 5.0),
                                        code("SECOND-CODE-2", 10, {700, 550}, -8.0)});
    const Search found = search(BarcodeReader(), frame.image);
    QCOMPARE(found.texts.size(), size_t(2));
    QCOMPARE(found.squares.size(), size_t(2));
    // Each square lies on the code whose text stands at its position.
    for (size_t i = 0; i < found.squares.size(); ++i) {
        const auto& truth = frame.truth.codes;
        // The code centres lie 500 pixels apart, so the nearest truth centre picks the right code
        // without doubt.
        const auto nearest = std::min_element(truth.begin(), truth.end(), [&](const auto& a, const auto& b) {
            return cv::norm(a.symbol.center - found.squares[i].center)
                < cv::norm(b.symbol.center - found.squares[i].center);
        });
        QCOMPARE(found.texts[i], QString::fromStdString(nearest->text));
    }
    // Both codes were read, not one code twice.
    QVERIFY(found.texts[0] != found.texts[1]);
}

void TestBarcodeReader::smallCodeIsNotFound()
{
    // 10 x 10 modules of 9 pixels: 90 pixels, below the smallest candidate.
    const SceneFrame frame = frameWith({code("AB", 9, {500, 400})});
    QCOMPARE(frame.truth.codes.front().modules, cv::Size(10, 10));
    ProgramLogCapture log;
    const Search found = search(BarcodeReader(), frame.image);
    QVERIFY(found.texts.empty());
    QVERIFY(found.squares.empty());
    // Finding no readable code logs this error.
    QVERIFY(log.errors().contains(QStringLiteral("Could not read barcode!")));
}

void TestBarcodeReader::qrCodeIsNotReadAsDataMatrix()
{
    const SceneFrame frame = frameWith({code("KT7-0001-LOT42", 10, {500, 400}, 0.0, CodeFormat::QrCode)});
    // When the search asks for DataMatrix only, a QR code yields no text.
    QVERIFY(search(BarcodeReader(), frame.image).texts.empty());
}

void TestBarcodeReader::thresholdsAlternateAroundOtsu()
{
    const cv::Mat region = ramp();
    std::vector<int> thresholds;
    // The replaced decoder records each attempt's threshold from the white pixels of the first row
    // and always fails, so every attempt is made.
    const BarcodeReader reader(BarcodeReader::Options(), [&](const cv::Mat& input, int, unsigned char, std::string&) {
        thresholds.push_back(201 - cv::countNonZero(input.row(0)));
        return false;
    });
    QString text;
    // The square covers the whole 202 x 120 ramp, centred at (101, 60).
    const cv::RotatedRect square(cv::Point2f(101.0f, 60), cv::Size2f(202, 120), 0.0f);
    QVERIFY(!reader.ReadBarcode(region, square, text, BarcodeFormats::DataMatrix, 5, 80, 5, 4, false, kAlwaysGoOn));

    // Raising on odd attempts up to 252 (the ramp shows 201 and above as
    // 201), lowering on even ones down to 4; after that the lowering
    // attempts repeat the image before, and the call ends after the attempt
    // at 252, when neither side can move.
    QCOMPARE(std::vector<int>(thresholds.begin(), thresholds.begin() + 5), (std::vector<int> {100, 108, 92, 116, 84}));
    // 38 attempts in all: the first at 100, 19 raising ones from 108 to 252, and 18 lowering ones.
    // Of the lowering ones, 12 go from 92 down to 4 and 6 repeat, because 100 - 8 * 13 = -4 is
    // below 4.
    QCOMPARE(thresholds.size(), size_t(38));
    for (int k = 1; k <= 19; ++k)
        QCOMPARE(thresholds[2 * k - 1], std::min(100 + 8 * k, 201));
    for (int k = 1; k <= 12; ++k)
        QCOMPARE(thresholds[2 * k], 100 - 8 * k);
    for (int k = 13; k <= 18; ++k)
        QCOMPARE(thresholds[2 * k], thresholds[2 * k - 1]);
}

void TestBarcodeReader::rescalingBringsModulesToTheScaledSize_data()
{
    QTest::addColumn<int>("cellSize");
    QTest::addColumn<std::vector<int>>("widths");
    // 202 columns scaled by 5/7, 6/7, 7/7, 8/7, 9/7; two attempts each.
    QTest::newRow("cell size 7") << 7 << std::vector<int> {144, 144, 173, 173, 202, 202, 231, 231, 260, 260};
    // When the cell size equals the size to be scaled to, every attempt sees the full 202 columns.
    QTest::newRow("cell size 5 is never scaled")
        << 5 << std::vector<int> {202, 202, 202, 202, 202, 202, 202, 202, 202, 202};
}

void TestBarcodeReader::rescalingBringsModulesToTheScaledSize()
{
    QFETCH(int, cellSize);
    QFETCH(std::vector<int>, widths);
    std::vector<int> seen;
    const BarcodeReader reader(BarcodeReader::Options(), [&](const cv::Mat& input, int, unsigned char, std::string&) {
        // Only the width of each attempt's input is recorded.
        seen.push_back(input.cols);
        return false;
    });
    QString text;
    const cv::RotatedRect square(cv::Point2f(101.0f, 60), cv::Size2f(202, 120), 0.0f);
    QVERIFY(!reader.ReadBarcode(ramp(), square, text, BarcodeFormats::DataMatrix, cellSize, 1, 5, 4, false,
                                kAlwaysGoOn));
    // Widths round to the nearest column: 202 * 5 / 7 = 144.3 gives 144, and 202 * 8 / 7 = 230.9
    // gives 231.
    QCOMPARE(seen, widths);
}

void TestBarcodeReader::moduleSizesBeyondTheRegion_data()
{
    QTest::addColumn<int>("cellSize");
    QTest::addColumn<int>("cellSizeToBeScaled");
    QTest::addColumn<int>("width");
    const int limit = std::numeric_limits<int>::max();
    // With the cell size equal to the size to be scaled to, no scaling happens, even at the
    // integer limit.
    QTest::newRow("unscaled at the integer limit") << limit << limit << 202;
    QTest::newRow("scaled to near the integer limit") << limit << limit - 1 << 1;
}

// The decoder's frame is two modules wide, a module no larger than the
// region: nothing wraps, nothing is allocated at a setting's size.
void TestBarcodeReader::moduleSizesBeyondTheRegion()
{
    QFETCH(int, cellSize);
    QFETCH(int, cellSizeToBeScaled);
    QFETCH(int, width);
    std::vector<std::pair<int, int>> seen;
    const BarcodeReader reader(BarcodeReader::Options(), [&](const cv::Mat& input, int border, unsigned char,
                                                             std::string&) {
        seen.emplace_back(border, input.cols);
        return false;
    });
    QString text;
    const cv::RotatedRect square(cv::Point2f(101.0f, 60), cv::Size2f(202, 120), 0.0f);
    QVERIFY(!reader.ReadBarcode(ramp(), square, text, BarcodeFormats::DataMatrix, cellSize, 1, cellSizeToBeScaled, 4,
                                false, kAlwaysGoOn));
    // Ten attempts, each with a border of two modules, a module being at most the region's 202
    // columns: 2 * 202 = 404.
    const std::vector<std::pair<int, int>> expected(10, std::make_pair(2 * 202, width));
    QCOMPARE(seen, expected);
}

void TestBarcodeReader::formatNumbersMapToZxing_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("formats");
    QTest::addColumn<bool>("known");
    // Numbers 0 and 19 are unknown and fall back to every format.
    QTest::newRow("0") << 0 << int(ZXing::BarcodeFormat::Any) << false;
    QTest::newRow("1 Aztec") << 1 << int(ZXing::BarcodeFormat::Aztec) << true;
    QTest::newRow("6 DataMatrix") << 6 << int(ZXing::BarcodeFormat::DataMatrix) << true;
    QTest::newRow("12 QR code") << 12 << int(ZXing::BarcodeFormat::QRCode) << true;
    QTest::newRow("13 RSS 14") << 13 << int(ZXing::BarcodeFormat::DataBar) << true;
    // 18 is known but maps to an empty format set.
    QTest::newRow("18 names no format") << 18 << 0 << true;
    QTest::newRow("19") << 19 << int(ZXing::BarcodeFormat::Any) << false;
}

void TestBarcodeReader::formatNumbersMapToZxing()
{
    QFETCH(int, number);
    QFETCH(int, formats);
    QFETCH(bool, known);
    // isKnown starts at the opposite of the expected value, so the comparison fails unless toZxing
    // writes it.
    bool isKnown = !known;
    QVERIFY(BarcodeFormats::toZxing(static_cast<unsigned char>(number), isKnown)
            == ZXing::BarcodeFormats(static_cast<ZXing::BarcodeFormat>(formats)));
    QCOMPARE(isKnown, known);
}

void TestBarcodeReader::unknownFormatReadsEveryFormat()
{
    const SceneFrame frame = frameWith({code("QR-TEXT", 10, {500, 400}, 0.0, CodeFormat::QrCode)});
    const cv::RotatedRect& symbol = frame.truth.codes.front().symbol;
    // Only the code's bounding box, clipped to the frame, is handed to ReadBarcode.
    const cv::Rect box = ImageProcessing::getValidBoundingRect(symbol, frame.image);
    ProgramLogCapture log;
    QString text;
    // Format 0 is unknown, so the reader logs it and tries every format, which reads the QR code.
    QVERIFY(BarcodeReader().ReadBarcode(frame.image(box), symbol, text, 0, 10, 80, 5, 4, false, kAlwaysGoOn));
    QCOMPARE(text, QStringLiteral("QR-TEXT"));
    QVERIFY(!log.errors().filter(QStringLiteral("Unknown barcode type ")).isEmpty());
}

void TestBarcodeReader::stopAtOnceReadsNothingQuietly()
{
    const SceneFrame frame = frameWith({code("KT7-0001-LOT42", 10, {500, 400})});
    ProgramLogCapture log;
    std::vector<QString> texts;
    int asked = 0;
    const auto squares = BarcodeReader().detectAndReadBarcodes(frame.image, texts, BarcodeFormats::DataMatrix,
                                                               kCellSizes, 80, 5, 4, false, [&asked] {
                                                                   ++asked;
                                                                   return false;
                                                               });
    QVERIFY(squares.empty());
    QVERIFY(texts.empty());
    // The continue function is asked once, before any work, and its false ends the search.
    QCOMPARE(asked, 1);
    // Stopping is not a read failure, so this error is not logged.
    QVERIFY(!log.errors().contains(QStringLiteral("Could not read barcode!")));
}

void TestBarcodeReader::wrapperReadsAViewWithoutCopy()
{
    cv::Mat view;
    // The buffer is the 40 x 30 image with a white border of 4 on every side; view points into its
    // middle.
    const cv::Mat buffer = ImageWrapper::whiteBorderedBuffer(cv::Size(40, 30), 4, view);
    const ImageWrapper wrapper = ImageWrapper::onWhiteBorder(view, 4);
    // The wrapper's bordered image uses the buffer's memory, not a copy.
    QCOMPARE(wrapper.borderedImage().data, buffer.data);
    // 40 + 2 * 4 = 48 columns of one byte each, so the width and the row stride agree.
    QCOMPARE(wrapper.view().width(), 48);
    QCOMPARE(wrapper.view().rowStride(), 48);
    // The view has only a 4-pixel border around it, so asking for 5 throws.
    QVERIFY_EXCEPTION_THROWN(ImageWrapper::onWhiteBorder(view, 5), std::invalid_argument);
}

void TestBarcodeReader::debugWritesTheSearchAndRetryFiles()
{
    const SceneFrame frame = frameWith({code("KT7-0001-LOT42", 10, {500, 400})});
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString previous = QDir::currentPath();
    // The debug files go to the current directory, so it is moved to a temporary one and moved
    // back before any check can return early.
    QVERIFY(QDir::setCurrent(folder.path()));
    std::vector<QString> texts;
    const auto squares = BarcodeReader().detectAndReadBarcodes(frame.image, texts, BarcodeFormats::DataMatrix,
                                                               {10}, 80, 5, 4, true, kAlwaysGoOn);
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(squares.size(), size_t(1));
    QFile search(folder.filePath(QStringLiteral("BarcodesSearchDuration.txt")));
    QVERIFY(search.open(QIODevice::ReadOnly));
    QVERIFY(QRegularExpression(QStringLiteral("^Barcodes detected and read in \\d+ ms\\n$"))
                .match(QString::fromUtf8(search.readAll()))
                .hasMatch());
    QFile retries(folder.filePath(QStringLiteral("BarcodeInterpretationRetries.txt")));
    QVERIFY(retries.open(QIODevice::ReadOnly));
    QVERIFY(QRegularExpression(QStringLiteral("^Scaling Retry: \\d+; Treshold Retry: \\d+\\n$"))
                .match(QString::fromUtf8(retries.readAll()))
                .hasMatch());
}

// No application object is needed for these tests.
QTEST_APPLESS_MAIN(TestBarcodeReader)

#include "tst_barcodereader.moc"
