/*
 * Tests the DataMatrix decoder on 8-bit grey buffers with symbols drawn into them. The decoder is
 * built with a continue function that it asks while scanning, and it returns every text it reads,
 * zero bytes included. The tests count how often the function is asked and check that false ends
 * the scan. They also check that an empty function counts as going on, and that an empty buffer
 * yields nothing.
 */
#include <QtTest>

#include <atomic>

#include <opencv2/imgproc.hpp>

#include "imageanalysis/datamatrixdecoder.h"
#include "tests/support/scenes/codesymbol.h"

using DataMatrixLib::DataMatrixDecoder;
using KT7Test::CodeFormat;
using KT7Test::CodeSymbol;

namespace {

// Dark modules of the given size at the given place of a white image.
void drawSymbol(cv::Mat& image, const std::string& text, cv::Point at, int moduleSize)
{
    // Modules come as 0 and 1; nearest-neighbour scaling keeps their edges sharp.
    const CodeSymbol symbol = CodeSymbol::encode(text, CodeFormat::DataMatrix);
    cv::Mat scaled;
    cv::resize(symbol.modules(), scaled, symbol.modules().size() * moduleSize, 0, 0, cv::INTER_NEAREST);
    // A module of 1 becomes (1 - 1) * 235 + 15 = 15 and a module of 0 becomes (1 - 0) * 235 + 15 =
    // 250, so light modules match the 250 background.
    cv::Mat pixels = (1 - scaled) * 235 + 15;
    pixels.copyTo(image(cv::Rect(at, pixels.size())));
}

std::vector<std::string> decode(DataMatrixDecoder& decoder, cv::Mat image)
{
    return decoder.decode(image.data, image.cols, image.rows, DmtxPack8bppK, 2000);
}

} // namespace

class TestDataMatrixDecoder : public QObject
{
    Q_OBJECT
private slots:
    void readsEveryCodeOfTheBuffer();
    void keepsZeroBytes();
    void stopAtOnceScansNothing();
    void stopDuringTheScanEndsIt();
    void emptyContinueFunctionNeverStops();
    void emptyBufferGivesNothing();
};

void TestDataMatrixDecoder::readsEveryCodeOfTheBuffer()
{
    cv::Mat image(300, 500, CV_8UC1, cv::Scalar(250));
    drawSymbol(image, "LEFT-1", {30, 60}, 8);
    drawSymbol(image, "RIGHT-2", {300, 60}, 8);
    DataMatrixDecoder decoder([] { return true; });
    std::vector<std::string> texts = decode(decoder, image);
    // Sorting makes the order in which the codes are found irrelevant.
    std::sort(texts.begin(), texts.end());
    QCOMPARE(texts, (std::vector<std::string> {"LEFT-1", "RIGHT-2"}));
}

void TestDataMatrixDecoder::keepsZeroBytes()
{
    // Five bytes with a zero in the middle; the result must hold all five.
    const std::string text("AB\0CD", 5);
    cv::Mat image(200, 200, CV_8UC1, cv::Scalar(250));
    drawSymbol(image, text, {40, 40}, 8);
    DataMatrixDecoder decoder([] { return true; });
    QCOMPARE(decode(decoder, image), std::vector<std::string> {text});
}

void TestDataMatrixDecoder::stopAtOnceScansNothing()
{
    cv::Mat image(200, 200, CV_8UC1, cv::Scalar(250));
    drawSymbol(image, "STOP", {40, 40}, 8);
    int asked = 0;
    DataMatrixDecoder decoder([&asked] { ++asked; return false; });
    QVERIFY(decode(decoder, image).empty());
    // The decoder asks once before scanning and stops at the first false.
    QCOMPARE(asked, 1);
}

void TestDataMatrixDecoder::stopDuringTheScanEndsIt()
{
    // A code-free buffer keeps the library scanning for many time slices;
    // the stop at the third question is the last one asked.
    cv::Mat image(1200, 1200, CV_8UC1);
    cv::randu(image, 0, 256);
    int asked = 0;
    DataMatrixDecoder decoder([&asked] { return ++asked < 3; });
    QVERIFY(decode(decoder, image).empty());
    // The third call returns false, and nothing is asked after it.
    QCOMPARE(asked, 3);
}

void TestDataMatrixDecoder::emptyContinueFunctionNeverStops()
{
    cv::Mat image(200, 200, CV_8UC1, cv::Scalar(250));
    drawSymbol(image, "GO", {40, 40}, 8);
    DataMatrixDecoder decoder {std::function<bool()>()};
    // For an empty function the callback returns 1, meaning go on.
    QCOMPARE(DataMatrixDecoder::continueWithTaskCallback(&decoder), 1);
    QCOMPARE(decode(decoder, image), std::vector<std::string> {"GO"});
}

void TestDataMatrixDecoder::emptyBufferGivesNothing()
{
    DataMatrixDecoder decoder([] { return true; });
    // A null buffer of size 0 x 0 gives an empty result.
    QVERIFY(decoder.decode(nullptr, 0, 0, DmtxPack8bppK, 2000).empty());
}

QTEST_APPLESS_MAIN(TestDataMatrixDecoder)

#include "tst_datamatrixdecoder.moc"
