// The worst studio requests the limits still accept, one per command and
// the shapes that once held the camera lock for minutes or took gigabytes:
// request bytes, reply bytes, time under the camera lock and peak memory.
// Each case runs in a child process of its own, so that its peak is its own.
// Aim: no accepted request under 8 MiB holds the lock over 2 s or allocates
// over 256 MB, on one core. The service calibrations (tags 15, 25, 28, 30,
// 31) run on the simulated instrument through the studio link's
// asynchronous handler: their time under the lock next to the bound their
// request's work allowed, and the longest stall of the main thread's event
// loop (the screens and the other connections) while they ran.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QRandomGenerator>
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
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/findrectanglescommand.h"
#include "imageprocessingworkflow/framework/commandregistry.h"
#include "imageprocessingworkflow/framework/commandtypes.h"
#include "imageprocessingworkflow/framework/jsoncommandhandler.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "imageprocessingworkflow/framework/requestlimits.h"
#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/settings_image_processing.h"
#include "common/settingsfilepath.h"
#include "tests/support/scenes/decoyframe.h"
#include "tests/support/scenes/scenerenderer.h"
#include "tests/support/faketools.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/workflow/envelope.h"

using namespace KT7ImgProcWorkflow;
using KT7Test::serializedCommand;

namespace {

// The size of the generated frames; whole-frame regions, the find rectangles search area and the
// mutator's stretched regions all use it, so a region at 0, 0 with this size covers the frame
// exactly.
const int kFrameWidth = 2592;
const int kFrameHeight = 1944;
// The barcode search deadline (setting) under which one search, cut at the
// first check past it, stays under the 2 s aim.
const int kBarcodeDeadlineMs = 1500;

// One row of the first table: a named request, the setup that puts the pipeline into the state it
// needs, and the message whose cost is measured.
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
    // Stays 0 when the file can't be opened or holds no VmHWM line, and that 0 is what the caller
    // subtracts from.
    long kb = 0;
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    // Scans line by line; sscanf yields 1 only on the line that begins with the VmHWM label, so
    // the first match ends the loop with its value in kb.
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
    // On Linux, writing 5 to clear_refs resets the process's peak resident size to its current
    // one, so VmHWM then grows only with what follows.
    FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (refs) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

// The current resident size in kB, from the second field of statm, which counts pages; if both
// fields can't be read the result is 0.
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
    // Pages times kB per page: 3000 resident pages of 4096 bytes give 3000 * 4 = 12000 kB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

QJsonObject roi(const QString& id, int x, int y, int width, int height)
{
    return QJsonObject{{"ID", id}, {"X", x}, {"Y", y}, {"W", width}, {"H", height}};
}

// count regions, all at 0, 0 with the given size, named R0, R1 and so on; with count set to
// MaxRoisPerRequest this is the largest region list one request may carry.
QJsonArray wholeFrameRois(int count, int width, int height)
{
    QJsonArray rois;
    for (int i = 0; i < count; ++i)
        rois.append(roi(QStringLiteral("R%1").arg(i), 0, 0, width, height));
    return rois;
}

// A single-image capture with flat field correction off, the setup most cases send first so the
// pipeline holds a frame.
QString capture()
{
    // The bench has no camera calibration, so no gray-value target search.
    return serializedCommand(CaptureImage, QJsonObject{{"V", "2.0.0"}, {"NAI", 1}, {"FC", false},
                                                       {"UseGrayValueTarget", false}});
}

// A search for an 1800 x 600 cassette; surrounding fills CSP, cassetteId fills CID and flatfield
// fills FC, while the other fields stay fixed.
QString findCassette(int surrounding, const QString& cassetteId = QString(), bool flatfield = false)
{
    return serializedCommand(FindCassette, QJsonObject{{"V", "3.0.0"}, {"CW", 1800}, {"CH", 600},
                                                       {"CSP", surrounding}, {"RT", 0.05}, {"FC", flatfield},
                                                       {"SC", false}, {"CID", cassetteId}});
}

// Kept as an object, not only as text, so mostAccepted can ask the command for its estimated work
// on exactly this request.
QJsonObject findRectanglesRequest(int kernel)
{
    return QJsonObject{{"V", "1.0.0"}, {"RoiPosX", 0}, {"RoiPosY", 0}, {"RoiWidth", kFrameWidth},
                       {"RoiHeight", kFrameHeight}, {"SmoothingKernelSize", kernel}, {"FindAreaOfInterest", true}};
}

QString findRectangles(int kernel)
{
    return serializedCommand(FindRectangles, findRectanglesRequest(kernel));
}

// A capture asking for CaptureImageCommand::MaxAveragedImages averaged images, the most one
// capture request may name.
const QJsonObject kMostAveragedCapture{{"V", "2.0.0"}, {"NAI", CaptureImageCommand::MaxAveragedImages}, {"FC", false},
                                       {"UseGrayValueTarget", false}};

// The most copies of the request one message may hold within the work budget.
int mostAccepted(const AbstractCommand& command, const QJsonObject& request)
{
    // Integer division: a budget of 100 over an estimate of 30 gives 3 copies; the cap then holds
    // the count to MaxCommandsPerMessage. The request's estimate must be nonzero.
    const qint64 most = RequestLimits::MaxWorkPerMessage / command.estimatedWork(request);
    return static_cast<int>(std::min<qint64>(most, RequestLimits::MaxCommandsPerMessage));
}

QStringList repeated(const QString& command, int count)
{
    QStringList commands;
    for (int i = 0; i < count; ++i)
        commands << command;
    return commands;
}

QByteArray message(const QStringList& commands)
{
    return KT7Test::envelope(commands);
}

// The setup is sent on the same pipeline before the measured message, so a region or rectangle
// command finds a captured frame and an assay area command finds a cassette.
std::vector<Case> cases()
{
    const int maxRois = RequestLimits::MaxRoisPerRequest;
    const int maxCommands = RequestLimits::MaxCommandsPerMessage;
    const QByteArray captured = message({capture()});
    std::vector<Case> list;
    // MaxRoisPerRequest regions, each the whole frame: the most region work one get ROIs request
    // may ask for.
    list.push_back({"get ROIs, most whole-frame regions", {captured},
                    message({serializedCommand(GetRois, QJsonObject{{"V", "1.0.0"},
                                                                    {"IdentifiableROIs",
                                                                     wholeFrameRois(maxRois, kFrameWidth, kFrameHeight)}})})});
    // The same command with a single region, the row to read the one above against.
    list.push_back({"get ROIs, one whole frame", {captured},
                    message({serializedCommand(GetRois, QJsonObject{{"V", "1.0.0"},
                                                                    {"IdentifiableROIs",
                                                                     wholeFrameRois(1, kFrameWidth, kFrameHeight)}})})});
    list.push_back({"get ROI contrast, most whole-frame regions", {captured},
                    message({serializedCommand(GetRoiContrast,
                                               QJsonObject{{"V", "1.0.0"},
                                                           {"IdentifiableROIs",
                                                            wholeFrameRois(maxRois, kFrameWidth, kFrameHeight)}})})});
    // Regions the size of the cassette, after a capture and a cassette search sent together as one
    // setup message.
    list.push_back({"find assay area, most whole-cassette areas", {message({capture(), findCassette(0)})},
                    message({serializedCommand(FindAssayArea,
                                               QJsonObject{{"V", "2.0.0"}, {"SM", 0},
                                                           {"IdRois", wholeFrameRois(maxRois, 1800, 600)}})})});
    // 256 copies of one id, to see what duplicates in one request cost; this case sends no setup.
    QJsonArray manyIds;
    for (int i = 0; i < 256; ++i)
        manyIds.append("A");
    list.push_back({"get IPMs, one id 256 times", {},
                    message({serializedCommand(GetIPMs, QJsonObject{{"V", "1.0.0"}, {"IpmIDs", manyIds}})})});
    list.push_back({"find rectangles, widest kernel, whole frame", {captured},
                    message({findRectangles(RequestLimits::MaxSmoothingKernelSize)})});
    const int widest = RequestLimits::MaxSmoothingKernelSize;
    // As many copies as the work budget still accepts by the command's own estimate, the heaviest
    // message of this command that fits.
    list.push_back({"find rectangles, widest kernel, most commands", {captured},
                    message(repeated(findRectangles(widest),
                                     mostAccepted(FindRectanglesCommand(), findRectanglesRequest(widest))))});
    // MaxCommandsPerMessage copies, past what mostAccepted allows unless its cap set the count;
    // the row shows what answering such a message costs.
    list.push_back({"find rectangles, widest kernel, 16 (refused)", {captured},
                    message(repeated(findRectangles(widest), maxCommands))});
    const QString mostAveraged = serializedCommand(CaptureImage, kMostAveragedCapture);
    list.push_back({"capture, most frames, most commands", {},
                    message(repeated(mostAveraged, mostAccepted(CaptureImageCommand(), kMostAveragedCapture)))});
    list.push_back({"capture, most frames, 16 (refused)", {}, message(repeated(mostAveraged, maxCommands))});
    list.push_back({"find cassette, CSP at half the cassette", {captured}, message({findCassette(300)})});
    QStringList cassettes;
    for (int i = 0; i < maxCommands; ++i)
        cassettes << findCassette(10, QStringLiteral("CID%1").arg(i), true);
    // The message is sent 40 times on one pipeline; bytes in, bytes out and lock time are the sums
    // over all 40.
    list.push_back({"find cassette, flat field, 16 new cassette ids x 40", {captured}, message(cassettes), 40});
    // main gives this case the code-sized squares frame, as it does any case whose name contains
    // barcode.
    list.push_back({"find barcode, 16 code-sized squares", {captured},
                    message({serializedCommand(FindBarcode, QJsonObject{{"V", "3.0.0"}})})});
    return list;
}

// Replays a frame file to the dummy camera.
void showFrame(DummyCameraInterface& camera, const QString& folder, const cv::Mat& frame)
{
    // Emptying the folder leaves this frame as the only file the dummy camera reads.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    cv::imwrite((folder + QStringLiteral("/frame_0001.bmp")).toStdString(), frame);
    camera.readDummyImages();
}

struct Figures
{
    qint64 requestBytes = 0;
    qint64 replyBytes = 0;
    // -1 until a reply arrives, then the type of the latest one.
    int replyType = -1;
    int status = 0;
    // Wall time of all repeats together, handler construction included.
    double lockMs = 0.0;
    // The rise of the peak resident size over the size at the start of the measurement, in MB.
    double peakMb = 0.0;
};

// Sends the earlier messages (not measured), then the message repeats times.
Figures measure(PipelineContext& pipeline, const std::vector<QByteArray>& before, const QByteArray& message,
                int repeats)
{
    // Each setup message gets its own handler on the shared pipeline, so the state it leaves
    // (frame, cassette, areas) carries over to the measured message.
    for (const QByteArray& earlier : before) {
        JsonCommandHandler handler(pipeline);
        handler.onHandleCommand(earlier);
    }
    // Giving freed heap back to the system lowers the resident size the peak is then reset to, so
    // memory the setup freed and the message would reuse doesn't hide the message's own
    // allocations.
    malloc_trim(0);
    resetPeak();
    // The baseline subtracted from the peak, so the setup's resident memory isn't counted.
    const long startKb = residentKb();
    Figures figures;
    // Bytes in are counted as if every repeat sent its own copy.
    figures.requestBytes = static_cast<qint64>(message.size()) * repeats;
    // medianMs with one run times the whole loop once; the figure is the sum of all repeats, not a
    // per-message time.
    figures.lockMs = KT7Bench::medianMs(1, [&] {
        for (int i = 0; i < repeats; ++i) {
            JsonCommandHandler handler(pipeline);
            // A fresh handler per repeat on the same pipeline; its reply signal adds each reply's
            // size and keeps the last type.
            QObject::connect(&handler, &JsonCommandHandler::reply,
                             [&](KT7Connectivity::MessageType type, const char*, int32_t size) {
                                 figures.replyType = type;
                                 figures.replyBytes += size;
                             });
            handler.onHandleCommand(message);
            // Overwritten each repeat, so the row shows the last repeat's status.
            figures.status = handler.status();
        }
    });
    // A peak of 300000 kB over a start of 100000 kB gives 200000 / 1024, about 195 MB.
    figures.peakMb = (peakKb() - startKb) / 1024.0;
    return figures;
}

// One table row; the column widths match the header main prints.
void printRow(const char* name, const Figures& figures)
{
    std::printf("%-52s %9lld %10lld %4d %3d %9.0f %8.0f\n", name, static_cast<long long>(figures.requestBytes),
                static_cast<long long>(figures.replyBytes), figures.replyType, figures.status, figures.lockMs,
                figures.peakMb);
    // Needed because each row is printed in a forked child that leaves through _exit, which does
    // not flush stdio buffers.
    std::fflush(stdout);
}

// A fresh pipeline per case, with the case's frame written before it, so nothing from an earlier
// case carries over.
void runCase(const Case& item, DummyCameraInterface& camera, const QString& folder, const cv::Mat& frame)
{
    showFrame(camera, folder, frame);
    PipelineContext pipeline;
    printRow(item.name, measure(pipeline, item.before, item.message, item.repeats));
}

// A valid request of one command, the start of its mutations.
struct Seed
{
    const char* name;
    qint64 tag;
    QJsonObject request;
    // What must have run before it (capture, cassette, areas).
    std::vector<QByteArray> before;
    // The number of mutation rounds; each round is a full setup and one measured message.
    int rounds;
};

// Two 700 x 60 regions, L1 and L2; the peak curve seed refers to them by id, so its setup must
// have found areas under these ids.
QJsonArray lanes()
{
    return QJsonArray{roi(QStringLiteral("L1"), 50, 200, 700, 60), roi(QStringLiteral("L2"), 50, 330, 700, 60)};
}

std::vector<Seed> seeds()
{
    // The setups grow step by step: a frame, then a frame and a cassette, then also the assay
    // areas of both lanes.
    const QByteArray captured = message({capture()});
    const QByteArray cassetteFound = message({capture(), findCassette(10)});
    const QByteArray areasFound =
        message({capture(), findCassette(10),
                 serializedCommand(FindAssayArea, QJsonObject{{"V", "2.0.0"}, {"SM", 0}, {"IdRois", lanes()}})});
    // One mid-sized region and a small 64 x 64 one, shared by the get ROIs and get ROI contrast
    // seeds.
    const QJsonObject twoRois{{"V", "1.0.0"},
                              {"IdentifiableROIs", QJsonArray{roi("a", 100, 100, 300, 200), roi("b", 900, 700, 64, 64)}}};
    return {
        {"capture image", CaptureImage,
         QJsonObject{{"V", "2.0.0"}, {"NAI", 1}, {"FC", false}, {"UseGrayValueTarget", false}, {"C", QJsonArray{0}}},
         {}, 30},
        {"find cassette", FindCassette,
         QJsonObject{{"V", "3.0.0"}, {"CW", 1800}, {"CH", 600}, {"CSP", 10}, {"RT", 0.05}, {"FC", false},
                     {"SC", false}, {"CID", "C1"}, {"CorrectRotation", true}},
         {captured}, 40},
        {"find assay area", FindAssayArea, QJsonObject{{"V", "2.0.0"}, {"SM", 0}, {"IdRois", lanes()}},
         {cassetteFound}, 40},
        {"calculate peak curve", CalculatePeakCurve,
         QJsonObject{{"V", "2.0.0"},
                     {"CTs", QJsonArray{QJsonObject{{"CT", 0}, {"ID", "L1"}}, QJsonObject{{"CT", 5}, {"ID", "L2"}}}}},
         {areasFound}, 40},
        {"find rectangles", FindRectangles,
         QJsonObject{{"V", "1.0.0"}, {"RoiPosX", 0}, {"RoiPosY", 0}, {"RoiWidth", kFrameWidth},
                     {"RoiHeight", kFrameHeight}, {"SmoothingKernelSize", 31}, {"FindAreaOfInterest", true}},
         {captured}, 30},
        {"get ROIs", GetRois, twoRois, {captured}, 40},
        {"get ROI contrast", GetRoiContrast, twoRois, {captured}, 40},
        {"get IPMs", GetIPMs, QJsonObject{{"V", "1.0.0"}, {"IpmIDs", QJsonArray{"A", "B"}}}, {}, 40},
        {"find barcode", FindBarcode, QJsonObject{{"V", "3.0.0"}}, {captured}, 6},
    };
}

// Seeded mutations of a valid request: numbers at and past the edges the
// commands check, strings empty, long or path-like, arrays grown to and past
// their limits or shrunk, and the command repeated in its message.
class RequestMutator
{
public:
    // A given seed yields the same sequence of mutations each run, so a reported worst case can be
    // reproduced from its seed.
    explicit RequestMutator(quint32 seed)
        : m_random(seed)
    {
    }

    // Takes the request by value and applies 1 to 3 changes, each to one randomly chosen top-level
    // key, which may reach into nested arrays and objects.
    QJsonObject mutate(QJsonObject request)
    {
        const int changes = 1 + bounded(3);
        for (int i = 0; i < changes; ++i)
            request = mutateObject(request);
        return request;
    }

    // One time in four, 1 to MaxCommandsPerMessage + 1 copies, since bounded(N + 1) gives 0 to N;
    // otherwise a single copy.
    int repeats() { return bounded(4) == 0 ? 1 + bounded(RequestLimits::MaxCommandsPerMessage + 1) : 1; }

private:
    // 0 for a limit of 0 or less, as QRandomGenerator::bounded needs a positive bound.
    int bounded(int limit) { return limit > 0 ? static_cast<int>(m_random.bounded(limit)) : 0; }

    // Changes a value within its JSON type; null or undefined values become a number.
    QJsonValue mutateValue(const QJsonValue& value)
    {
        switch (value.type()) {
        case QJsonValue::Double: return number(value.toDouble());
        case QJsonValue::String: return text(value.toString());
        case QJsonValue::Bool: return !value.toBool();
        case QJsonValue::Array: return mutateArray(value.toArray());
        case QJsonValue::Object: return mutateObject(value.toObject());
        default: return number(0.0);
        }
    }

    // One of four ways: double the value, add one, a random 0 to 2999, or any entry of the table.
    double number(double value)
    {
        static const double edges[] = {0,    -1,   1,    2,     3,     5,          31,         32,        33,
                                       101,  102,  255,  256,   299,   300,        301,        600,       1800,
                                       1944, 2592, 5183, 65535, 1e6,   1073741824, 2147483647, -2147483648.0, 1e300};
        switch (bounded(4)) {
        case 0: return value * 2;
        case 1: return value + 1;
        case 2: return bounded(3000);
        // The entry count comes from the array's size, so the table can grow without touching this
        // line.
        default: return edges[bounded(static_cast<int>(sizeof edges / sizeof edges[0]))];
        }
    }

    // Six outcomes: empty, at and one past the cassette id length limit, a relative path, the
    // value doubled, or a single letter.
    QString text(const QString& value)
    {
        switch (bounded(6)) {
        case 0: return QString();
        case 1: return QString(RequestLimits::MaxCassetteIdLength, QLatin1Char('c'));
        case 2: return QString(RequestLimits::MaxCassetteIdLength + 1, QLatin1Char('c'));
        case 3: return QStringLiteral("../x");
        case 4: return value + value;
        default: return QStringLiteral("A");
        }
    }

    // A copy is changed and returned; an empty array gets one number derived from 0.
    QJsonArray mutateArray(QJsonArray array)
    {
        if (array.isEmpty())
            return QJsonArray{number(0.0)};
        // The index is drawn before the choice, so every branch works on the same item.
        const int index = bounded(array.size());
        switch (bounded(4)) {
        case 0: {
            // Up to the limits and one past them.
            const int copies = bounded(2) == 0 ? RequestLimits::MaxRoisPerRequest + bounded(2) - array.size()
                                               : bounded(300);
            for (int i = 0; i < copies; ++i)
                array.append(array.at(index));
            return array;
        }
        // May leave the array empty.
        case 1: array.removeAt(index); return array;
        case 2: {
            // A region over the whole frame.
            QJsonObject item = array.at(index).toObject();
            // Only an object with a W field is taken as a region; anything else gets a plain value
            // mutation.
            if (item.contains(QLatin1String("W"))) {
                item.insert(QStringLiteral("X"), 0);
                item.insert(QStringLiteral("Y"), 0);
                item.insert(QStringLiteral("W"), kFrameWidth);
                item.insert(QStringLiteral("H"), kFrameHeight);
                array.replace(index, item);
                return array;
            }
            array.replace(index, mutateValue(array.at(index)));
            return array;
        }
        default: array.replace(index, mutateValue(array.at(index))); return array;
        }
    }

    // An empty object is returned unchanged, which also keeps the key pick below away from an
    // empty list.
    QJsonObject mutateObject(QJsonObject object)
    {
        if (object.isEmpty())
            return object;
        const QStringList keys = object.keys();
        const QString key = keys.at(bounded(keys.size()));
        // A changed version is refused at once; rarely worth a round.
        if (key == QLatin1String("V") && bounded(8) != 0)
            return object;
        // Nested objects recurse through mutateValue, so one field of a region inside an array can
        // change on its own.
        object.insert(key, mutateValue(object.value(key)));
        return object;
    }

    QRandomGenerator m_random;
};

// The mutation loop of one command, in a child of its own: the worst
// accepted request by time under the lock, and the largest peak of any.
void mutateCommand(const Seed& seed, quint32 randomSeed)
{
    RequestMutator mutator(randomSeed);
    // One pipeline for every round; measure re-sends the seed's setup messages before each round.
    PipelineContext pipeline;
    Figures worst;
    double largestPeakMb = 0.0;
    int accepted = 0;
    for (int round = 0; round < seed.rounds; ++round) {
        const QString command = serializedCommand(seed.tag, mutator.mutate(seed.request));
        // The copies go into one message, and measure sends it once.
        const Figures figures = measure(pipeline, seed.before, message(repeated(command, mutator.repeats())), 1);
        // Refused rounds count toward neither the worst row nor the largest peak.
        if (figures.status == JsonCommandHandler::StatusCommandRefused)
            continue;
        ++accepted;
        largestPeakMb = std::max(largestPeakMb, figures.peakMb);
        // Strictly greater, so of equal times the earlier round is kept; worst stays all zero if
        // no round is accepted.
        if (figures.lockMs > worst.lockMs)
            worst = figures;
    }
    const std::string name = std::string(seed.name) + ", " + std::to_string(accepted) + " of "
                             + std::to_string(seed.rounds) + " accepted";
    printRow(name.c_str(), worst);
    std::printf("%-52s %58.0f\n", "  largest peak of the accepted", largestPeakMb);
    std::fflush(stdout);
}

// Runs one piece of work in a child process, so that its peak is its own.
void inChild(const char* name, const std::function<void()>& work)
{
    // Flushing before fork keeps buffered output from being written once by the parent and again
    // by the child.
    std::fflush(stdout);
    // Freed memory the child would reuse without growing its peak.
    malloc_trim(0);
    // The child starts with a copy of the parent's memory, so the lambda's references to main's
    // locals stay usable in it.
    const pid_t child = fork();
    if (child == 0) {
        work();
        // _exit skips the exit handlers and static destructors of the parent's copy; the rows
        // flush themselves.
        _exit(0);
    }
    int status = 0;
    // The parent waits for each child, so cases run one after another and their rows keep their
    // order.
    waitpid(child, &status, 0);
    // A crash or a nonzero exit prints FAILED under the case's name, and the parent goes on to the
    // next case.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("%-52s FAILED\n", name);
}

// A service calibration of the studio link on the simulated instrument.
struct Calibration
{
    const char* name;
    qint64 tag;
    QJsonObject request;
    Simulation::InstrumentOptics optics;
};

// Sets V to 1.0.0, replacing any V already in the request.
QJsonObject versioned(QJsonObject request)
{
    request.insert(QStringLiteral("V"), QStringLiteral("1.0.0"));
    return request;
}

// One stability request: iterations times captures at a fixed 30 ms integration and brightness 30
// on green only, with the given pause and wait in ms.
QJsonObject stability(int iterations, int captures, int pause, int wait)
{
    return versioned({{"IntegrationTimeMilliseconds", 30}, {"LightingBrightness", 30}, {"NumberOfIterations", iterations},
                      {"NumberOfCapturesPerIteration", captures}, {"MillisecondsOfPauseAfterIteration", pause},
                      {"MillisecondsToWaitAfterLightIsOn", wait}, {"Red", false}, {"Green", true}, {"Blue", false},
                      {"GetImages", false}});
}

// A linearity sweep of points integration times from 5 to 45 ms on a 400 x 400 region at 1096,
// 772, green only.
QJsonObject cameraLinearity(int points)
{
    return versioned({{"LowerIntegrationTimeMilliseconds", 5}, {"UpperIntegrationTimeMilliseconds", 45},
                      {"NumberOfMeasuredPoints", points}, {"MillisecondsToWaitAfterLightIsOn", 0},
                      {"LightingBrightness", 40}, {"RoiX", 1096}, {"RoiY", 772}, {"RoiWidth", 400}, {"RoiHeight", 400},
                      {"GetImages", false}, {"Red", false}, {"Green", true}, {"Blue", false}});
}

QJsonObject blackLevel(int lower, int upper)
{
    return versioned({{"IntegrationTimeMilliseconds", 10}, {"LowerBLC", lower}, {"UpperBLC", upper}});
}

// Asks the registry for a fresh command of the tag; an unknown tag gives an estimate of 0.
qint64 estimate(qint64 tag, const QJsonObject& request)
{
    const std::unique_ptr<AbstractCommand> command = CommandRegistry::instance().create(tag);
    return command ? command->estimatedWork(request) : 0;
}

// The most captures per iteration the work budget accepts at the longest waits.
QJsonObject mostStability()
{
    // Grows captures while one more still fits: if 5 fits and 6 doesn't, the loop checks 2 to 6
    // and returns 5. It starts at 1, so 1 comes back even when a single capture is over the
    // budget.
    const int wait = 500;
    int captures = 1;
    while (estimate(LightingStabilityMeasurement, stability(1, captures + 1, wait, wait))
           <= RequestLimits::MaxCalibrationWorkPerMessage)
        ++captures;
    return stability(1, captures, wait, wait);
}

std::vector<Calibration> calibrations()
{
    // The black level cases run with read noise 1.5 and no shot noise; the others with the default
    // optics.
    Simulation::InstrumentOptics dark;
    dark.readNoise = 1.5;
    dark.shotNoise = 0.0;
    const Simulation::InstrumentOptics defaults;
    return {
        {"tag 15, 2 x 3 captures, waits 100 and 150 ms", LightingStabilityMeasurement, stability(2, 3, 150, 100), defaults},
        {"tag 15, most captures at the longest wait", LightingStabilityMeasurement, mostStability(), defaults},
        {"tag 25, red/green/blue", InitializationCheck, versioned({}), defaults},
        {"tag 28, green", GainCalibration, versioned({{"ColorToBeUsedForCalibration", 1}}), defaults},
        {"tag 30, 64 points of 5 to 45 ms", CameraLinearityMeasurement, cameraLinearity(64), defaults},
        {"tag 31, 0 to 40 at 10 ms, found at 13", DetermineBLC, blackLevel(0, 40), dark},
        {"tag 31, 0 to 12 at 10 ms, none found", DetermineBLC, blackLevel(0, 12), dark},
    };
}

// One frame pass takes about 1.7 ms on one core: the budget's own scale.
double boundMs(qint64 work)
{
    // Work over FramePixels counts frame passes at 1.7 ms each: work of 10 frames' pixels gives 17
    // ms.
    return static_cast<double>(work) / RequestLimits::FramePixels * 1.7;
}

// The simulated camera's driver talks on standard output; the table does not.
class QuietStdout
{
public:
    QuietStdout()
    {
        // Flushing first sends what is already buffered to the real output before the switch.
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        // Standard output now points at /dev/null; the real one stays saved in m_saved for the
        // destructor, and the descriptor from open is closed.
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout()
    {
        // Whatever was buffered meanwhile is flushed into /dev/null before the real output is
        // restored.
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }

private:
    int m_saved = -1;
};

// Runs the calibration through an asynchronous handler, as the link does,
// while the main thread's event loop ticks every 5 ms.
void runCalibration(const Calibration& item)
{
    // Held by pointer so it can be reset early, restoring standard output before anything is
    // printed.
    auto quiet = std::make_unique<QuietStdout>();
    KT7Test::InstrumentBench bench(Simulation::CassetteScene::instrument(), item.optics);
    if (!bench.isValid()) {
        quiet.reset();
        std::printf("%-44s no instrument bench\n", item.name);
        std::fflush(stdout);
        return;
    }
    // The SD card of the initialization check listed and mounted.
    KT7Test::FakeTools tools(QStringList{QStringLiteral("blkid"), QStringLiteral("mount")});
    // The fake blkid reports the card location as an ext4 device, and the fake mount lists it at
    // the card's mount point.
    const SettingsFilePath* paths = bench.settings().settingsFilePath();
    const QByteArray card = paths->sdCardLocation().toUtf8();
    tools.setOutput(QStringLiteral("blkid"), card + ": TYPE=\"ext4\"\n");
    tools.setOutput(QStringLiteral("mount"), card + " on " + paths->sdCardMountPoint().toUtf8() + " type ext4 (rw)\n");
    bench.clearFrameStates();

    PipelineContext pipeline;
    JsonCommandHandler handler(pipeline);
    // In asynchronous mode the handler answers later, so the event loop below has to run until it
    // closes.
    handler.setAsynchronous(true);
    int replyType = -1;
    QObject::connect(&handler, &JsonCommandHandler::reply,
                     [&](KT7Connectivity::MessageType type, const char*, int32_t) { replyType = type; });
    QEventLoop loop;
    // The close signal ends the wait; lock ms runs from the hand-over to this point.
    QObject::connect(&handler, &JsonCommandHandler::close, &loop, &QEventLoop::quit);
    QElapsedTimer sinceTick;
    qint64 longestStallMs = 0;
    QTimer ticker;
    // Each tick records the time since the previous one; a handler that kept the main thread busy
    // shows up as a gap well over 5 ms.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStallMs = std::max(longestStallMs, sinceTick.restart());
    });
    ticker.start(5);
    // Started just before the hand-over, so the first tick measures from the start of the request.
    sinceTick.start();
    QElapsedTimer wall;
    wall.start();
    handler.onHandleCommand(message({serializedCommand(item.tag, item.request)}));
    loop.exec();
    const double lockMs = wall.nsecsElapsed() / 1e6;
    ticker.stop();
    // One timed redraw of the simulated sensor, subtracted from lock ms for the outside column.
    const double sensorMs = KT7Bench::medianMs(1, [&] { bench.redraw(); });
    const qint64 work = estimate(item.tag, item.request);
    quiet.reset();
    // The bound and budget columns both convert work through boundMs: the request's estimate and
    // the whole message's budget.
    std::printf("%-44s %4d %3d %9.0f %9.0f %9.0f %11.0f %6lld\n", item.name, replyType, handler.status(), lockMs,
                lockMs - sensorMs, boundMs(work), boundMs(RequestLimits::MaxCalibrationWorkPerMessage),
                static_cast<long long>(longestStallMs));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // One core for OpenCV, as the aims are stated for one core.
    cv::setNumThreads(1);
    boost::log::core::get()->set_filter(boost::log::trivial::severity >= boost::log::trivial::fatal);

    // The instrument's settings in a sysroot of their own, with the barcode
    // search deadline that keeps one search under the aim.
    KT7Test::CameraBench settingsBench;
    // Without the sysroot none of the tables can run, so the bench stops with exit code 1.
    if (!settingsBench.isValid()) {
        std::printf("no settings sysroot\n");
        return 1;
    }
    {
        QSettings file(settingsBench.settings().settingsFilePath()->filePathSystem(), QSettings::IniFormat);
        file.setValue(QStringLiteral("Barcode/SearchDeadlineMilliseconds"), kBarcodeDeadlineMs);
    }
    settingsBench.settings().hardwareSettings()->settingsImageProcessing()->reloadSettings();
    // The frames folder lives in the sysroot; showFrame empties and refills it for each case.
    const QString folder = settingsBench.root().path(QStringLiteral("/frames"));
    DummyCameraInterface camera;
    camera.setDummyImageFolder(folder);
    // Set in the parent, so every forked child inherits the camera already registered.
    CameraInterfaceController::instance()->setCameraInterface(&camera);

    const cv::Mat cassette = KT7Test::SceneRenderer::render(KT7Test::CassetteScene::typical()).image;
    // The frame used for every barcode case and seed; the others use the rendered cassette.
    const cv::Mat squares = KT7Test::codeSizedSquaresFrame();

    // "calibrations" runs the last table alone.
    const bool calibrationsOnly = argc > 1 && std::string(argv[1]) == "calibrations";
    if (!calibrationsOnly) {
        std::printf("worst accepted studio requests, one core, 2592 x 1944 frames\n");
        std::printf("aim: under 2000 ms under the camera lock and under 256 MB each; barcode search deadline %d ms\n",
                    kBarcodeDeadlineMs);
        std::printf("%-52s %9s %10s %4s %3s %9s %8s\n", "request", "bytes in", "bytes out", "type", "st", "lock ms",
                    "peak MB");
        for (const Case& item : cases()) {
            const bool barcode = std::string(item.name).find("barcode") != std::string::npos;
            inChild(item.name, [&] { runCase(item, camera, folder, barcode ? squares : cassette); });
        }

        std::printf("\nmutated valid requests (seeded), the worst accepted per command by time under the lock\n");
        // Seeds 27, 28 and so on, one per command in list order, so each command's mutations
        // repeat from run to run.
        quint32 randomSeed = 27;
        for (const Seed& seed : seeds()) {
            const bool barcode = seed.tag == FindBarcode;
            inChild(seed.name, [&] {
                showFrame(camera, folder, barcode ? squares : cassette);
                mutateCommand(seed, randomSeed);
            });
            ++randomSeed;
        }
    }
    // The dummy camera is unregistered before the calibrations, which bring their own instrument
    // bench.
    CameraInterfaceController::instance()->removeCameraInterface(&camera);

    std::printf("\nservice calibrations on the simulated instrument, through the link's asynchronous handler\n");
    std::printf("lock ms: message handed over to its answer; outside: less the simulated sensor's drawing;\n"
                "bound: the request's estimated work at 1.7 ms a frame pass; budget: the message's;\n"
                "stall: the main thread's longest wait between 5 ms ticks meanwhile\n");
    std::printf("%-44s %4s %3s %9s %9s %9s %11s %6s\n", "request", "type", "st", "lock ms", "outside", "bound ms",
                "budget ms", "stall");
    for (const Calibration& item : calibrations()) {
        inChild(item.name, [&] {
            // Each child creates its own QCoreApplication, which the calibration's event loop and
            // timer need.
            QCoreApplication application(argc, argv);
            runCalibration(item);
        });
    }
    return 0;
}
