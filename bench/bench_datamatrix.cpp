// Time of the DataMatrix search on generated 2592 x 1944 frames, on one
// core: the find-barcode command through the fixed-time barcode window and
// through the search area with a code read at the first cell size, its
// steps, a code-free window (every cell size and the libdmtx fallback), and
// one libdmtx decode per candidate.
#include <cstdio>
#include <string>
#include <vector>

#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/trivial.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/benchtiming.h"
#include "imageanalysis/barcodeformats.h"
#include "imageanalysis/barcodereader.h"
#include "imageanalysis/datamatrixdecoder.h"
#include "imageanalysis/findbarcode.h"
#include "imageanalysis/image_processing.h"
#include "imageprocessingworkflow/commands/findbarcodecommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/scenes/scenerenderer.h"

using KT7Bench::medianMs;
using KT7ImageProcessing::ImageProcessing;

namespace {

// The window covers columns 180 to 2419 and rows 20 to 1419 of the 2592 x 1944 frame.
const cv::Rect kBarcodeWindow(180, 20, 2240, 1400);
// The search area is the full frame width over its top 1489 rows.
const int kSearchAreaRows = 1489;
const std::vector<int> kReaderCellSizes {9, 20, 7, 10};

// Renders a cassette scene that carries only the given codes; an empty list gives a code-free
// frame.
cv::Mat frameWith(const std::vector<KT7Test::SceneCode>& codes)
{
    return KT7Test::SceneRenderer::render(KT7Test::CassetteScene::codesOnly(codes)).image;
}

// The command on a given image, as the orientation check runs it.
double commandMs(const cv::Mat& image, int rounds, bool& found, std::string& text)
{
    // One command and one pipeline serve all rounds, and only setSearchArea is repeated each
    // round. found therefore reflects the last round, and the text is read from the pipeline
    // afterwards; it prints "-" when nothing was read.
    KT7ImgProcWorkflow::FindBarcodeCommand command;
    KT7ImgProcWorkflow::PipelineContext pipeline;
    const double ms = medianMs(rounds, [&] {
        command.setSearchArea(image);
        command.only4CassetteOrientationCommand(true);
        found = command.execute(pipeline);
    });
    const auto texts = KT7ImgProcWorkflow::FindBarcodeCommand::barcodeTexts(pipeline);
    text = texts.empty() ? std::string("-") : texts.front().toStdString();
    return ms;
}

} // namespace

int main()
{
    cv::setNumThreads(1);
    boost::log::core::get()->set_filter(boost::log::trivial::severity >= boost::log::trivial::fatal);

    // The code's centre at (1300, 700) lies inside the barcode window, at (1120, 680) in window
    // coordinates. Its 9 px modules match the cell size 9 used in the step timings below.
    KT7Test::SceneCode code;
    code.text = "KT7-0001-LOT42";
    code.moduleSize = 9;
    code.centre = {1300, 700};
    code.angle = 10.0;
    const cv::Mat frame = frameWith({code});
    const cv::Mat empty = frameWith({});
    // Both the window and the search area are cv::Mat views into frame, so no pixels are copied.
    const cv::Mat window = frame(kBarcodeWindow);
    const cv::Mat searchArea = frame.rowRange(0, kSearchAreaRows);

    std::printf("DataMatrix search on one core, 2592 x 1944 frames, code of 18 x 18 modules of 9 px at 10 degrees\n");
    bool found = false;
    std::string text;
    const double inWindow = commandMs(window, 11, found, text);
    std::printf("  find barcode, %d x %d barcode window:   %8.1f ms  read \"%s\" (aim <= 60 ms)\n", window.cols,
                window.rows, inWindow, text.c_str());
    const double inArea = commandMs(searchArea, 11, found, text);
    std::printf("  find barcode, %d x %d search area:      %8.1f ms  read \"%s\"\n", searchArea.cols, searchArea.rows,
                inArea, text.c_str());

    // The steps of the first cell size on the window.
    cv::Mat binary, closed, opened;
    // With THRESH_OTSU, the 0 threshold is ignored and Otsu's method picks the level from the
    // window's histogram.
    const double otsu = medianMs(11, [&] { cv::threshold(window, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU); });
    const double closing = medianMs(11, [&] { closed = ImageProcessing::closeOperationWithSquareKernel(binary, 4); });
    const double opening = medianMs(11, [&] { opened = ImageProcessing::openOperationWithSquareKernel(closed, 18); });
    ImageProcessing::ContourList contours;
    const double outlines = medianMs(11, [&] {
        // The clone sits inside the timed lambda, so its cost is counted in the contours figure.
        // findContours always works on a fresh copy of opened.
        cv::Mat copy = opened.clone();
        cv::findContours(copy, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    });
    // goOn always returns true, so neither the candidate search nor the decoder is ever cancelled
    // here.
    const std::function<bool()> goOn = [] { return true; };
    std::vector<KT7ImageProcessing::FindBarcode::Candidate> candidates;
    const double search = medianMs(11, [&] {
        // The candidate search runs at cell size 9 with a margin of 10. The fallback below uses
        // the same call with a margin of 40.
        candidates = KT7ImageProcessing::FindBarcode().findPossibleBarcodeROIs(window, 9, goOn, 10, 6, 100, 1500);
    });
    std::printf("    Otsu %.1f, closing %.1f, opening %.1f, contours %.1f ms; candidate search %.1f ms (%zu found)\n",
                otsu, closing, opening, outlines, search, candidates.size());

    // The empty frame is cropped to the same window. Only three rounds are run because without a
    // code the command goes through every cell size and the libdmtx fallback.
    const double codeFree = commandMs(empty(kBarcodeWindow), 3, found, text);
    std::printf("  find barcode, code-free window:           %8.1f ms  (%s; every cell size, libdmtx fallback)\n",
                codeFree, found ? "FOUND A CODE" : "nothing found");

    // libdmtx on each candidate the fallback cuts (margin 40), at the first
    // of its cell sizes that gives any.
    std::vector<KT7ImageProcessing::FindBarcode::Candidate> fallbackCandidates;
    int fallbackCellSize = 0;
    // Cell sizes are tried in the order 20, 7, 10, 9, stopping at the first that yields
    // candidates. If none yields any, the loop ends with cell size 9 and an empty list, and no
    // decode is timed.
    for (const int cellSize : {20, 7, 10, 9}) {
        fallbackCandidates =
            KT7ImageProcessing::FindBarcode().findPossibleBarcodeROIs(window, cellSize, goOn, 40, 6, 100, 1500);
        fallbackCellSize = cellSize;
        if (!fallbackCandidates.empty())
            break;
    }
    std::printf("  libdmtx fallback at cell size %d: %zu candidates\n", fallbackCellSize, fallbackCandidates.size());
    DataMatrixLib::DataMatrixDecoder decoder(goOn);
    for (size_t i = 0; i < fallbackCandidates.size(); ++i) {
        // The second element of each candidate is the enlarged rotated rectangle that gets cut and
        // decoded.
        const cv::RotatedRect& enlarged = std::get<1>(fallbackCandidates[i]);
        // The enlarged rectangle is clipped to the window and rotated by its angle, with the
        // uncovered corners filled with 200. The result is cloned, so that rotated.data is a
        // contiguous buffer whose row stride equals cols, as the 8-bit pack passed to the decoder
        // assumes.
        cv::Mat rotated = ImageProcessing::rotateMat(window(ImageProcessing::getValidBoundingRect(enlarged, window)),
                                                     enlarged.angle, cv::Scalar(200))
                              .clone();
        std::vector<std::string> texts;
        const double decode = medianMs(5, [&] {
            texts = decoder.decode(rotated.data, rotated.cols, rotated.rows, DmtxPack8bppK, 2000);
        });
        std::printf("  libdmtx decode of candidate %zu (%d x %d):  %8.1f ms  read \"%s\"\n", i, rotated.cols,
                    rotated.rows, decode, texts.empty() ? "-" : texts.front().c_str());
        // The library's own search, which cannot be stopped, for comparison.
        int read = 0;
        const double stock = medianMs(5, [&] {
            // This uses libdmtx directly: an image over the same buffer, a decoder with shrink 1
            // and a deadline 2000 ms from now.
            DmtxImage* image = dmtxImageCreate(rotated.data, rotated.cols, rotated.rows, DmtxPack8bppK);
            DmtxDecode* dec = dmtxDecodeCreate(image, 1);
            DmtxTime deadline = dmtxTimeAdd(dmtxTimeNow(), 2000);
            read = 0;
            // The loop finds regions until none is left or the deadline passes. Each region that
            // decodes adds one to read, and every message and region is destroyed in the loop.
            while (DmtxRegion* region = dmtxRegionFindNext(dec, &deadline)) {
                if (DmtxMessage* message = dmtxDecodeMatrixRegion(dec, region, DmtxUndefined)) {
                    ++read;
                    dmtxMessageDestroy(&message);
                }
                dmtxRegionDestroy(&region);
            }
            // The decoder is destroyed before the image it was created on.
            dmtxDecodeDestroy(&dec);
            dmtxImageDestroy(&image);
        });
        std::printf("    libdmtx's own uncancellable search, same buffer: %8.1f ms  (%d read)\n", stock, read);
    }
    return 0;
}
