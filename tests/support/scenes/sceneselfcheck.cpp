/*
 * Checks a rendered frame against its own truth. Every code, straightened upright with a margin,
 * must decode to its text. The median gray of every lane in the straightened cassette must lie
 * within kLaneTolerance of the membrane gray times the lighting factor at the lane's centre.
 * problems() gathers one message per failure, so an empty list means the frame matches its
 * description.
 */
#include "tests/support/scenes/sceneselfcheck.h"

#include <cmath>
#include <sstream>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace KT7Test {

namespace {

// Lighting varies across a lane; noise and lines hardly move a median.
const double kLaneTolerance = 5.0;

} // namespace

std::string SceneSelfCheck::decode(const cv::Mat& image, CodeFormat format)
{
    CV_Assert(image.type() == CV_8UC1);
    ZXing::DecodeHints hints;
    // Only the expected format is searched, so a code that reads only as another format counts as
    // unread.
    hints.setFormats(format == CodeFormat::DataMatrix ? ZXing::BarcodeFormat::DataMatrix : ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    // The row step is passed so that views with padded rows are read correctly.
    const ZXing::ImageView view(image.data, image.cols, image.rows, ZXing::ImageFormat::Lum,
                                static_cast<int>(image.step));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? result.text() : std::string();
}

int SceneSelfCheck::median(const cv::Mat& image)
{
    CV_Assert(image.type() == CV_8UC1 && !image.empty());
    int counts[256] = {};
    for (int y = 0; y < image.rows; ++y) {
        const std::uint8_t* row = image.ptr<std::uint8_t>(y);
        for (int x = 0; x < image.cols; ++x)
            ++counts[row[x]];
    }
    // Returns the first value at which the running count passes half the pixels. For the pixels
    // 10, 20, 30 and 40, half is 2, and the count first exceeds 2 at 30.
    const size_t half = image.total() / 2;
    size_t seen = 0;
    for (int value = 0; value < 256; ++value) {
        seen += static_cast<size_t>(counts[value]);
        if (seen > half)
            return value;
    }
    // This is not reached for a non-empty image, because the counts add up to more than half.
    return 255;
}

std::vector<std::string> SceneSelfCheck::problems(const SceneFrame& frame)
{
    std::vector<std::string> found;
    const SceneTruth& truth = frame.truth;

    for (const SceneTruth::Code& code : truth.codes) {
        // Two modules of margin on each side keep some frame around the code in the crop.
        const cv::Mat upright = straightenedRegion(frame.image, code.label, 2 * code.moduleSize);
        const std::string text = decode(upright, code.format);
        if (text != code.text)
            found.push_back("code \"" + code.text + "\" reads as \"" + text + "\"");
    }

    if (truth.hasCassette && !truth.lanes.empty()) {
        const cv::Mat cassette = truth.straightenedCassette(frame.image);
        for (size_t i = 0; i < truth.lanes.size(); ++i) {
            const cv::Rect lane = truth.lanes[i].rect;
            // The intersection changes a lane only when the lane sticks out of the cassette. Such
            // a lane is reported and skipped, so cassette(lane) never reaches outside the image.
            if ((lane & cv::Rect(cv::Point(), cassette.size())) != lane) {
                found.push_back("lane " + std::to_string(i) + " lies outside the cassette");
                continue;
            }
            const cv::Point2d centre = truth.cassetteToFrame({ lane.x + lane.width / 2.0, lane.y + lane.height / 2.0 });
            // The lane centre is mapped back into the frame because the lighting factor is defined
            // in frame coordinates.
            const double expected = truth.membraneGray * truth.lightingFactor(centre.x, centre.y);
            const int gray = median(cassette(lane));
            if (std::abs(gray - expected) > kLaneTolerance) {
                std::ostringstream text;
                text << "lane " << i << " has the gray " << gray << " instead of " << expected;
                found.push_back(text.str());
            }
        }
    }
    return found;
}

} // namespace KT7Test
