// Time of the measurement chain on generated 2592 x 1944 frames replayed from
// files, on one core: capture from file, find cassette (median smoothing,
// search, straightening and cut), the band step (assay areas and peak
// curves), each stage on its own; the capture reply (PNG level 9 and Base64
// of the frame); and the image buffers of 1 MB or more that one run allocates.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <QDir>
#include <QtGlobal>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/trivial.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>

#include "bench/benchtiming.h"
#include "camera/camerainterfacecontroller.h"
#include "camera/dummycamerainterface.h"
#include "imageanalysis/image_processing.h"
#include "imageprocessingworkflow/commands/calculatepeakcurvecommand.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/findassayareacommand.h"
#include "imageprocessingworkflow/commands/findcassettecommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/scenes/scenerenderer.h"

using namespace KT7ImgProcWorkflow;

namespace {

// The same surrounding-pixel count goes to FindCassetteCommand and to truth.laneInFoundCassette,
// so the lane rectangles match the cut that the command produces.
const int kCsp = 10;

// OpenCV's allocator, counting the buffers of 1 MB or more.
class CountingAllocator : public cv::MatAllocator
{
public:
    // Delegates to OpenCV's standard allocator and only counts the result.
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usage) const override
    {
        cv::UMatData* u = standard()->allocate(dims, sizes, type, data, step, flags, usage);
        // A buffer is counted only when this call reserved the memory itself, meaning no caller
        // data was passed, and it is at least 1 << 20 = 1048576 bytes.
        if (u && !data && u->size >= (1u << 20)) {
            ++count;
            bytes += u->size;
        }
        return u;
    }
    // This overload passes straight through and counts nothing.
    bool allocate(cv::UMatData* u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override
    {
        return standard()->allocate(u, flags, usage);
    }
    void deallocate(cv::UMatData* u) const override { standard()->deallocate(u); }

    // Called before each run so that the counters cover one run only; it is const because the
    // counters are mutable.
    void reset() const
    {
        count = 0;
        bytes = 0;
    }

    // These are mutable so the const overrides can update them, and atomic so that allocations on
    // several threads add up without a race.
    mutable std::atomic<int> count {0};
    mutable std::atomic<size_t> bytes {0};

private:
    // getStdAllocator returns OpenCV's own allocator even after this one is set as the default, so
    // allocating through it does not come back here.
    static cv::MatAllocator* standard() { return cv::Mat::getStdAllocator(); }
};

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The vector is taken by copy and only partly sorted; with an even count it returns the upper
// middle value. It needs at least one value; for 15 runs it returns the value at index 7.
double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Each vector gets one entry per run that succeeded, in milliseconds.
struct Stages
{
    std::vector<double> capture, smoothing, search, findCassette, assayAreas, peakCurves, bandStep, total;
};

// The commands are set up once by prepare and reused on the same pipeline for every run.
struct Chain
{
    PipelineContext pipeline;
    FindAssayAreaCommand areas;
    CalculatePeakCurveCommand curves;
};

// Builds one ROI per lane, with IDs L1, L2 and so on, in the coordinates of the found cassette,
// plus a ColumnMean curve type for each ID. It fails if either command rejects its JSON.
bool prepare(Chain& chain, const KT7Test::SceneTruth& truth)
{
    QJsonArray rois;
    QJsonArray types;
    for (size_t i = 0; i < truth.lanes.size(); ++i) {
        const cv::Rect lane = truth.laneInFoundCassette(i, kCsp);
        const QString id = QStringLiteral("L%1").arg(i + 1);
        rois.append(QJsonObject{{"ID", id}, {"X", lane.x}, {"Y", lane.y}, {"W", lane.width}, {"H", lane.height}});
        types.append(QJsonObject{{"CT", ColumnMean}, {"ID", id}});
    }
    return chain.areas.fromJson(QJsonObject{{"V", "2.0.0"}, {"SM", 0}, {"IdRois", rois}})
        && chain.curves.fromJson(QJsonObject{{"V", "2.0.0"}, {"CTs", types}});
}

// One measurement's chain; false when a stage failed.
bool runOnce(Chain& chain, Stages& stages)
{
    const auto start = Clock::now();
    CaptureImageCommand capture(true, false);
    if (!capture.execute(chain.pipeline))
        return false;
    const auto captured = Clock::now();
    // The smoothing is timed here on its own. The search below calls it again, and that call falls
    // inside the search span.
    CaptureImageCommand::smoothedSearchArea(chain.pipeline);
    const auto smoothed = Clock::now();
    // The search alone, so that the straightening and cut show on their own.
    cv::RotatedRect rect;
    // The rectangle it finds is discarded; the call is here only so its time can be taken off find
    // cassette.
    KT7ImageProcessing::ImageProcessing::FindCassette(CaptureImageCommand::smoothedSearchArea(chain.pipeline), 600,
                                                      1800, rect, 0.05f);
    const auto searched = Clock::now();
    // The command does its own search again, so straightening and cut equals find cassette less
    // the search above.
    FindCassetteCommand find(1800, 600, 0.05f);
    find.setSurroundingPixels(kCsp);
    if (!find.execute(chain.pipeline))
        return false;
    const auto found = Clock::now();
    if (!chain.areas.execute(chain.pipeline))
        return false;
    const auto cut = Clock::now();
    if (!chain.curves.execute(chain.pipeline))
        return false;
    const auto end = Clock::now();
    // The times are stored only after every stage has succeeded, so all the vectors keep the same
    // length.
    stages.capture.push_back(ms(start, captured));
    stages.smoothing.push_back(ms(captured, smoothed));
    stages.search.push_back(ms(smoothed, searched));
    stages.findCassette.push_back(ms(searched, found));
    stages.assayAreas.push_back(ms(found, cut));
    stages.peakCurves.push_back(ms(cut, end));
    stages.bandStep.push_back(ms(found, end));
    // Without the file's decode and without the extra search above.
    stages.total.push_back(ms(captured, smoothed) + ms(searched, end));
    return true;
}

// How a frame is stored in the replay folder.
struct FrameFile
{
    // The label used in the printed heading.
    const char* name;
    const char* extension;
    // cv::imwrite flags; an empty list keeps OpenCV's defaults for the format.
    std::vector<int> parameters;
};

const FrameFile kBmp {"BMP", ".bmp", {}};
const FrameFile kTiff {"uncompressed TIFF", ".tif", {cv::IMWRITE_TIFF_COMPRESSION, 1}};
const FrameFile kLzwTiff {"LZW TIFF (OpenCV's default)", ".tif", {}};
const FrameFile kPng {"PNG", ".png", {}};

bool measure(const char* name, const KT7Test::SceneFrame& frame, const FrameFile& file, const QString& folder,
             DummyCameraInterface& camera, const CountingAllocator& allocator, double aim)
{
    // The folder is emptied so the camera finds only this frame. readDummyImages runs after the
    // write so that it picks the new file up.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (!cv::imwrite((folder + QStringLiteral("/frame_0001")).toStdString() + file.extension, frame.image,
                     file.parameters))
        return false;
    camera.readDummyImages();
    // A fresh chain per format, so no pipeline state carries over from the previous file.
    Chain chain;
    if (!prepare(chain, frame.truth))
        return false;

    Stages stages;
    int buffers[2] = {0, 0};
    size_t megabytes[2] = {0, 0};
    // 15 runs give the medians. Only the first two record buffer counts, which shows first-run
    // allocation next to the reuse on the second run.
    for (int run = 0; run < 15; ++run) {
        allocator.reset();
        if (!runOnce(chain, stages))
            return false;
        if (run < 2) {
            buffers[run] = allocator.count;
            // The shift turns bytes into whole MB, rounding down; for example, 15.5 MB prints as
            // 15.
            megabytes[run] = allocator.bytes >> 20;
        }
    }
    const double total = median(stages.total);
    std::printf("%s, %s frame:\n", name, file.name);
    const double search = median(stages.search);
    const double findCassette = median(stages.findCassette);
    std::printf("  capture from file (decode):  %7.2f ms\n", median(stages.capture));
    std::printf("  median 5 of the search area: %7.2f ms\n", median(stages.smoothing));
    std::printf("  cassette search:             %7.2f ms\n", search);
    // The two medians come from separate stages, so the difference can turn negative and is
    // clamped to zero.
    std::printf("  straightening and cut:       %7.2f ms (find cassette %.2f ms less its search)\n",
                std::max(findCassette - search, 0.0), findCassette);
    std::printf("  assay areas:                 %7.3f ms\n", median(stages.assayAreas));
    std::printf("  peak curves:                 %7.3f ms\n", median(stages.peakCurves));
    std::printf("  band step:                   %7.3f ms (aim <= 0.4 ms)\n", median(stages.bandStep));
    std::printf("  chain without decode:        %7.2f ms (aim <= %.0f ms)\n", total, aim);
    std::printf("  buffers >= 1 MB: first run %d (%zu MB), second run %d (%zu MB)\n", buffers[0], megabytes[0],
                buffers[1], megabytes[1]);
    return true;
}

} // namespace

int main()
{
    // The lighting scopes report every switch at info level.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    // All OpenCV work runs on one thread, matching the one-core aims.
    cv::setNumThreads(1);
    // The cassette search logs every rejected contour at debug level.
    boost::log::core::get()->set_filter(boost::log::trivial::severity >= boost::log::trivial::warning);
    // The allocator is static so it outlives every Mat allocated through it, including those freed
    // at exit.
    static CountingAllocator allocator;
    cv::Mat::setDefaultAllocator(&allocator);

    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/frames");
    DummyCameraInterface camera;
    camera.setDummyImageFolder(folder);
    CameraInterfaceController::instance()->setCameraInterface(&camera);

    KT7Test::CassetteScene scene = KT7Test::CassetteScene::typical();
    const KT7Test::SceneFrame straight = KT7Test::SceneRenderer::render(scene);
    scene.cassetteAngle = 3.0;
    const KT7Test::SceneFrame tilted = KT7Test::SceneRenderer::render(scene);

    std::printf("measurement chain on one core, 2592 x 1944 frames, cassette 1800 x 600, two 700 x 60 lanes\n");
    bool ok = true;
    // The && stops at the first failure, and the formats after it are not measured. The straight
    // cassette aims at 22 ms, the tilted one at 60 ms.
    for (const FrameFile* file : {&kBmp, &kTiff, &kLzwTiff})
        ok = ok && measure("straight cassette", straight, *file, folder, camera, allocator, 22);
    for (const FrameFile* file : {&kBmp, &kTiff, &kLzwTiff, &kPng})
        ok = ok && measure("cassette at 3 degrees", tilted, *file, folder, camera, allocator, 60);

    std::vector<uchar> png;
    // The frame is encoded with default PNG settings, then decoded from memory without file
    // access.
    cv::imencode(".png", straight.image, png);
    const double decode = KT7Bench::medianMs(7, [&png] { cv::imdecode(png, cv::IMREAD_UNCHANGED); });
    std::printf("PNG decode of the frame alone: %.2f ms\n", decode);

    // The reply of a capture: PNG level 9 and Base64 of the whole frame.
    CaptureImageCommand capture(true, false);
    PipelineContext pipeline;
    // If every measure call succeeded, the folder still holds the tilted frame as PNG, and this
    // capture reads that frame.
    ok = ok && capture.execute(pipeline);
    int replyBytes = 0;
    const double reply = KT7Bench::medianMs(3, [&] { replyBytes = capture.getTcpReply().size; });
    if (ok)
        std::printf("capture reply (PNG level 9 + Base64, %d bytes): %.0f ms\n", replyBytes, reply);
    // The camera is removed before it goes out of scope at the end of main.
    CameraInterfaceController::instance()->removeCameraInterface(&camera);
    if (!ok)
        std::printf("a stage of the chain FAILED\n");
    return ok ? 0 : 1;
}
