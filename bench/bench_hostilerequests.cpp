// The worst studio requests the limits still accept, one per command and
// the shapes that once held the camera lock for minutes or took gigabytes:
// request bytes, reply bytes, time under the camera lock and peak memory.
// Each case runs in a child process of its own, so that its peak is its own.
// Aim: no accepted request under 8 MiB holds the lock over 2 s or allocates
// over 256 MB, on one core.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtGlobal>

#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/trivial.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/benchtiming.h"
#include "camera/camerainterfacecontroller.h"
#include "camera/dummycamerainterface.h"
#include "imageprocessingworkflow/framework/commandtypes.h"
#include "imageprocessingworkflow/framework/jsoncommandhandler.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "imageprocessingworkflow/framework/requestlimits.h"
#include "tests/support/scenes/scenerenderer.h"
#include "tests/support/workflow/envelope.h"

using namespace KT7ImgProcWorkflow;
using KT7Test::serializedCommand;

namespace {

const int kFrameWidth = 2592;
const int kFrameHeight = 1944;

struct Case
{
    const char* name;
    // Messages sent before the measured one (not measured).
    std::vector<QByteArray> before;
    QByteArray message;
    // Sent this many times; the figures are of all of them together.
    int repeats = 1;
};

// The peak resident size since the last resetPeak, from /proc/self/status.
long peakKb()
{
    long kb = 0;
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    }
    std::fclose(status);
    return kb;
}

// A child inherits its parent's peak; this starts its own.
void resetPeak()
{
    FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (refs) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

long residentKb()
{
    long pages = 0;
    long resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

QJsonObject roi(const QString& id, int x, int y, int width, int height)
{
    return QJsonObject{{"ID", id}, {"X", x}, {"Y", y}, {"W", width}, {"H", height}};
}

QJsonArray wholeFrameRois(int count, int width, int height)
{
    QJsonArray rois;
    for (int i = 0; i < count; ++i)
        rois.append(roi(QStringLiteral("R%1").arg(i), 0, 0, width, height));
    return rois;
}

QString capture()
{
    // The bench has no camera calibration, so no gray-value target search.
    return serializedCommand(CaptureImage, QJsonObject{{"V", "2.0.0"}, {"NAI", 1}, {"FC", false},
                                                       {"UseGrayValueTarget", false}});
}

QString findCassette(int surrounding, const QString& cassetteId = QString(), bool flatfield = false)
{
    return serializedCommand(FindCassette, QJsonObject{{"V", "3.0.0"}, {"CW", 1800}, {"CH", 600},
                                                       {"CSP", surrounding}, {"RT", 0.05}, {"FC", flatfield},
                                                       {"SC", false}, {"CID", cassetteId}});
}

QString findRectangles(int kernel)
{
    return serializedCommand(FindRectangles, QJsonObject{{"V", "1.0.0"}, {"RoiPosX", 0}, {"RoiPosY", 0},
                                                         {"RoiWidth", kFrameWidth}, {"RoiHeight", kFrameHeight},
                                                         {"SmoothingKernelSize", kernel},
                                                         {"FindAreaOfInterest", true}});
}

QByteArray message(const QStringList& commands)
{
    return KT7Test::envelope(commands);
}

std::vector<Case> cases()
{
    const int maxRois = RequestLimits::MaxRoisPerRequest;
    const int maxCommands = RequestLimits::MaxCommandsPerMessage;
    const QByteArray captured = message({capture()});
    std::vector<Case> list;
    list.push_back({"get ROIs, most whole-frame regions", {captured},
                    message({serializedCommand(GetRois, QJsonObject{{"V", "1.0.0"},
                                                                    {"IdentifiableROIs",
                                                                     wholeFrameRois(maxRois, kFrameWidth, kFrameHeight)}})})});
    list.push_back({"get ROIs, one whole frame", {captured},
                    message({serializedCommand(GetRois, QJsonObject{{"V", "1.0.0"},
                                                                    {"IdentifiableROIs",
                                                                     wholeFrameRois(1, kFrameWidth, kFrameHeight)}})})});
    list.push_back({"get ROI contrast, most whole-frame regions", {captured},
                    message({serializedCommand(GetRoiContrast,
                                               QJsonObject{{"V", "1.0.0"},
                                                           {"IdentifiableROIs",
                                                            wholeFrameRois(maxRois, kFrameWidth, kFrameHeight)}})})});
    list.push_back({"find assay area, most whole-cassette areas", {message({capture(), findCassette(0)})},
                    message({serializedCommand(FindAssayArea,
                                               QJsonObject{{"V", "2.0.0"}, {"SM", 0},
                                                           {"IdRois", wholeFrameRois(maxRois, 1800, 600)}})})});
    QJsonArray manyIds;
    for (int i = 0; i < 256; ++i)
        manyIds.append("A");
    list.push_back({"get IPMs, one id 256 times", {},
                    message({serializedCommand(GetIPMs, QJsonObject{{"V", "1.0.0"}, {"IpmIDs", manyIds}})})});
    list.push_back({"find rectangles, widest kernel, whole frame", {captured},
                    message({findRectangles(RequestLimits::MaxSmoothingKernelSize)})});
    QStringList rectangles;
    for (int i = 0; i < maxCommands; ++i)
        rectangles << findRectangles(RequestLimits::MaxSmoothingKernelSize);
    list.push_back({"find rectangles, widest kernel, most commands", {captured}, message(rectangles)});
    list.push_back({"find cassette, CSP at half the cassette", {captured}, message({findCassette(300)})});
    QStringList cassettes;
    for (int i = 0; i < maxCommands; ++i)
        cassettes << findCassette(10, QStringLiteral("CID%1").arg(i), true);
    list.push_back({"find cassette, flat field, 16 new cassette ids x 40", {captured}, message(cassettes), 40});
    list.push_back({"find barcode, 16 code-sized squares", {captured},
                    message({serializedCommand(FindBarcode, QJsonObject{{"V", "3.0.0"}})})});
    return list;
}

// Draws 16 dark squares of a code's size that hold no code.
cv::Mat squaresFrame()
{
    cv::Mat frame(kFrameHeight, kFrameWidth, CV_8UC1, cv::Scalar(190));
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const cv::Rect square(300 + column * 420, 100 + row * 320, 220, 220);
            frame(square).setTo(40);
            // Noise inside, like modules, but no code.
            cv::Mat inside = frame(cv::Rect(square.x + 20, square.y + 20, 180, 180));
            cv::randu(inside, 20, 220);
        }
    }
    return frame;
}

void runCase(const Case& item, DummyCameraInterface& camera, const QString& folder, const cv::Mat& frame)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    cv::imwrite((folder + QStringLiteral("/frame_0001.bmp")).toStdString(), frame);
    camera.readDummyImages();

    PipelineContext pipeline;
    for (const QByteArray& earlier : item.before) {
        JsonCommandHandler handler(pipeline);
        handler.onHandleCommand(earlier);
    }
    malloc_trim(0);
    resetPeak();
    const long startKb = residentKb();
    qint64 replyBytes = 0;
    int replyType = -1;
    int status = 0;
    const double ms = KT7Bench::medianMs(1, [&] {
        for (int i = 0; i < item.repeats; ++i) {
            JsonCommandHandler handler(pipeline);
            QObject::connect(&handler, &JsonCommandHandler::reply,
                             [&](KT7Connectivity::MessageType type, const char*, int32_t size) {
                                 replyType = type;
                                 replyBytes += size;
                             });
            handler.onHandleCommand(item.message);
            status = handler.status();
        }
    });
    const double peakMb = (peakKb() - startKb) / 1024.0;
    std::printf("%-52s %9lld %10lld %4d %3d %9.0f %8.0f\n", item.name,
                static_cast<long long>(item.message.size()) * item.repeats, static_cast<long long>(replyBytes),
                replyType, status, ms, peakMb);
    std::fflush(stdout);
}

} // namespace

int main()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    cv::setNumThreads(1);
    boost::log::core::get()->set_filter(boost::log::trivial::severity >= boost::log::trivial::fatal);

    QTemporaryDir dir;
    qputenv("KT7_SYSROOT", dir.path().toUtf8());
    const QString folder = dir.path() + QStringLiteral("/frames");
    DummyCameraInterface camera;
    camera.setDummyImageFolder(folder);
    CameraInterfaceController::instance()->setCameraInterface(&camera);

    const cv::Mat cassette = KT7Test::SceneRenderer::render(KT7Test::CassetteScene::typical()).image;
    const cv::Mat squares = squaresFrame();

    std::printf("worst accepted studio requests, one core, 2592 x 1944 frames\n");
    std::printf("aim: under 2000 ms under the camera lock and under 256 MB each\n");
    std::printf("%-52s %9s %10s %4s %3s %9s %8s\n", "request", "bytes in", "bytes out", "type", "st", "lock ms",
                "peak MB");
    for (const Case& item : cases()) {
        std::fflush(stdout);
        // Freed memory the child would reuse without growing its peak.
        malloc_trim(0);
        const pid_t child = fork();
        if (child == 0) {
            runCase(item, camera, folder,
                    std::string(item.name).find("barcode") != std::string::npos ? squares : cassette);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("%-52s FAILED\n", item.name);
    }
    CameraInterfaceController::instance()->removeCameraInterface(&camera);
    return 0;
}
