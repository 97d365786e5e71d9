/*
 * Finds the DataMatrix codes in one barcode image and leaves their texts and records in the
 * pipeline. run clears the previous Result, reads BarcodeSettings and calls
 * automaticBarcodesSearch. That takes the image, either the given or shared search area or a
 * fixed-time capture cut to the configured window. It then tries BarcodeReader first and falls
 * back to libdmtx over the configured cell sizes. Every stage asks one continue function, which
 * stops on a workflow cancel or when the search deadline passes. Texts and records are pushed in
 * step and copied to the pipeline only when something was found.
 */
#include "imageprocessingworkflow/commands/findbarcodecommand.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>

#include <QJsonArray>

#include <boost/log/trivial.hpp>

#include "imageanalysis/barcodeformats.h"
#include "imageanalysis/barcodereader.h"
#include "imageanalysis/datamatrixdecoder.h"
#include "imageanalysis/findbarcode.h"
#include "imageanalysis/image_processing.h"
#include "imageprocessingworkflow/commands/barcodesettings.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/commands/durationlog.h"
#include "imageprocessingworkflow/commands/fixedtimecapture.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "imageprocessingworkflow/framework/requestlimits.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(findbarcodecommand, FindBarcode, FindBarcodeCommand)

namespace {

using KT7ImageProcessing::ImageProcessing;

// Search parameters handed unchanged to findPossibleBarcodeROIs, plus the timeout of each libdmtx
// decode and the scalar rotateMat receives.
const int kLibDmtxMargin = 40;
const int kMaxThresholdRetries = 6;
const int kMinSide = 100;
const int kMaxSide = 1500;
const int kLibDmtxTimeoutMs = 2000;
const double kBarcodeRotationBorder = 200.0;

// The part of the window inside the frame, worked out in 64 bits so that no
// stored corner or size can make it wrap; empty when nothing is inside.
cv::Rect windowInFrame(const cv::Rect& window, const cv::Size& frame)
{
    // Example: a window at x = -50 with width 300 in a frame 1000 wide gives left 0 and right 250,
    // so width 250. A window at x = 1200 with width 100 gives right 1000 <= left 1200, so the
    // result is an empty rect.
    const std::int64_t left = std::max<std::int64_t>(window.x, 0);
    const std::int64_t top = std::max<std::int64_t>(window.y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t(window.x) + window.width, frame.width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(window.y) + window.height, frame.height);
    if (right <= left || bottom <= top)
        return cv::Rect();
    return cv::Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                    static_cast<int>(bottom - top));
}

} // namespace

FindBarcodeCommand::FindBarcodeCommand(QObject* parent)
    : AbstractCommand(parent)
    , m_constructionTime(std::chrono::steady_clock::now())
{
    setErrorMessage(QStringLiteral("Could not find barcode"));
}

FindBarcodeCommand::~FindBarcodeCommand() = default;

bool FindBarcodeCommand::fromJson(const QJsonObject& request)
{
    return commandVersionIsCompatible(request, "3.0.0");
}

qint64 FindBarcodeCommand::estimatedWork(const QJsonObject&) const
{
    return RequestLimits::BarcodeSearchWork;
}

void FindBarcodeCommand::setSearchArea(const cv::Mat& searchArea)
{
    m_searchArea = searchArea;
}

void FindBarcodeCommand::only4CassetteOrientationCommand(bool only)
{
    m_only4CassetteOrientation = only;
}

bool FindBarcodeCommand::run(PipelineContext& pipeline)
{
    Result& result = pipeline.state<Result>();
    // Reset first so that the pipeline never keeps the codes of an earlier run when this one finds
    // none or throws.
    result = Result();
    m_idBarcodes.clear();
    m_barcodeTexts.clear();
    const BarcodeSettings settings = BarcodeSettings::read();
    bool found = false;
    // An exception from any stage counts as not found. The partial lists are dropped so that
    // nothing half-read reaches the reply.
    try {
        found = automaticBarcodesSearch(pipeline, settings);
    } catch (const std::exception& error) {
        BOOST_LOG_TRIVIAL(error) << "FindBarcodeCommand: search failed: " << error.what();
        m_idBarcodes.clear();
        m_barcodeTexts.clear();
    }
    if (found) {
        result.texts = m_barcodeTexts;
        result.barcodes = m_idBarcodes;
    } else {
        setError(BarcodeNotFound, QStringLiteral("Could not find barcode"));
    }
    m_endTime = std::chrono::steady_clock::now();
    // The duration is logged for failures too.
    if (settings.debug)
        DurationLog::append(QStringLiteral("BarcodeTotalDuration.txt"),
                            QStringLiteral("FindBarcodeCommand: Barcode found in "), m_constructionTime, m_endTime);
    return found;
}

bool FindBarcodeCommand::automaticBarcodesSearch(PipelineContext& pipeline, const BarcodeSettings& settings)
{
    cv::Mat image;
    if (!captureImage(pipeline, image, settings)) {
        BOOST_LOG_TRIVIAL(error) << "FindBarcodeCommand::automaticBarcodesSearch  no image captured";
        return false;
    }
    // Without a WorkflowControl from the workflow, the command's own control is asked.
    WorkflowControl* control = workflowControl() ? workflowControl() : &m_ownControl;
    // One deadline for the whole search, asked wherever a stop is.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.searchDeadlineMs);
    // Both values are captured by value. Every later stage, including the libdmtx fallback, gets
    // this same function, so the deadline is never restarted.
    const ContinueFunction continueFunction = [control, deadline] {
        return control->continueWithTask() && std::chrono::steady_clock::now() < deadline;
    };

    const KT7ImageProcessing::BarcodeReader reader(settings.readerOptions);
    // m_barcodeTexts is handed to the reader for the texts it reads. An empty rectangle list falls
    // through to libdmtx with the same image.
    const std::vector<cv::RotatedRect> found = reader.detectAndReadBarcodes(
        image, m_barcodeTexts, KT7ImageProcessing::BarcodeFormats::DataMatrix, settings.readerCellSizes(),
        settings.thresholdRetries, settings.cellSizeToBeScaled, settings.rescalingRetries, settings.debug,
        continueFunction);
    if (!found.empty()) {
        generateIdentifiableBarcodes(image, found);
        return true;
    }
    BOOST_LOG_TRIVIAL(info) << "FindBarcodeCommand: Scanning for barcodes with libDMTX now...";
    return findBarcodeWithLibDmtx(image, continueFunction, settings);
}

bool FindBarcodeCommand::captureImage(PipelineContext& pipeline, cv::Mat& image, const BarcodeSettings& settings)
{
    // The standard capture is used when fixed-time capture is off, or when
    // only4CassetteOrientationCommand asked for it. That request is cleared here, so it applies to
    // a single search only.
    const bool standard = !settings.fixedTimeCapture || m_only4CassetteOrientation;
    m_only4CassetteOrientation = false;
    return standard ? captImgStandard(pipeline, image) : captImgFixed(pipeline, image);
}

bool FindBarcodeCommand::captImgStandard(PipelineContext& pipeline, cv::Mat& image)
{
    // A search area set through setSearchArea, or kept from an earlier fixed-time capture, wins
    // over the pipeline's. This path never reports failure.
    if (!m_searchArea.empty()) {
        BOOST_LOG_TRIVIAL(debug) << "FindBarcodeCommand::captImgStandard  search area present"
                                 << " rows=" << m_searchArea.rows << " cols=" << m_searchArea.cols;
        image = m_searchArea;
    } else {
        BOOST_LOG_TRIVIAL(debug) << "FindBarcodeCommand::captImgStandard  m_searchArea empty, read it "
                                 << " rows=" << m_searchArea.rows << " cols=" << m_searchArea.cols;
        image = CaptureImageCommand::searchArea(pipeline);
    }
    return true;
}

bool FindBarcodeCommand::captImgFixed(PipelineContext& pipeline, cv::Mat& image)
{
    const BarcodeSettings settings = BarcodeSettings::read();
    // A null capture means the program has none, and the search fails without an image.
    std::unique_ptr<FixedTimeCapture> capture = FixedTimeCapture::create();
    if (!capture) {
        BOOST_LOG_TRIVIAL(error) << "FindBarcodeCommand::captImgFixed  no fixed-time capture in this program";
        return false;
    }
    // The integration time and the three brightnesses come from the barcode settings and are set
    // before takeFrame. The frame is then read back from the pipeline's capture.
    capture->setIntegrationTime(settings.integrationTimeMs);
    capture->setColBr(Global::Red, settings.brightnessRed);
    capture->setColBr(Global::Green, settings.brightnessGreen);
    capture->setColBr(Global::Blue, settings.brightnessBlue);
    if (!capture->takeFrame(pipeline)) {
        BOOST_LOG_TRIVIAL(error) << "FindBarcodeCommand::captImgFixed  no new image";
        return false;
    }
    const cv::Mat frame = CaptureImageCommand::capturedImage(pipeline);
    if (frame.empty()) {
        BOOST_LOG_TRIVIAL(error) << "FindBarcodeCommand::captImgFixed  empty newCaptImg";
        return false;
    }
    // The configured window is first clipped to the frame by windowInFrame, and setSearchArea then
    // receives the clipped rect.
    const cv::Mat window = capture->setSearchArea(frame, windowInFrame(settings.barcodeWindow, frame.size()));
    if (window.empty()) {
        BOOST_LOG_TRIVIAL(error) << "FindBarcodeCommand::captImgFixed  empty searchAreaImage";
        return false;
    }
    BOOST_LOG_TRIVIAL(debug) << "FindBarcodeCommand::captImgFixed  searchArea " << " rows=" << window.rows
                             << " cols=" << window.cols;
    // Kept as m_searchArea, so a later standard capture by this command searches the same window.
    m_searchArea = window;
    image = window;
    return true;
}

bool FindBarcodeCommand::findBarcodeWithLibDmtx(const cv::Mat& image, const ContinueFunction& continueFunction,
                                                const BarcodeSettings& settings)
{
    const KT7ImageProcessing::FindBarcode finder;
    std::vector<cv::Rect> tried;
    // Cell sizes are tried in settings order, and the first size that reads any code ends the
    // search. tried is shared across all sizes.
    for (size_t i = 0; i < settings.cellSizes.size(); ++i) {
        if (!continueFunction())
            return false;
        const int cellSize = settings.cellSizes[i];
        if (i > 0)
            BOOST_LOG_TRIVIAL(debug) << "Barcode not detected. Trying next cell size " << cellSize;
        const auto candidates = KT7ImageProcessing::BarcodeReader::candidatesToRead(
            finder.findPossibleBarcodeROIs(image, cellSize, continueFunction, kLibDmtxMargin, kMaxThresholdRetries,
                                           kMinSide, kMaxSide, settings.readerOptions.findSteps),
            tried);
        // One decoder per cell size, bound to the same continue function.
        DataMatrixLib::DataMatrixDecoder decoder(continueFunction);
        std::vector<cv::RotatedRect> found;
        for (const auto& candidate : candidates) {
            // Each decode would ask once more and give up; a stop ends them all.
            if (!continueFunction())
                return false;
            // The second element of each candidate is cut, rotated by its angle and decoded. The
            // first element is what the record stores.
            const cv::RotatedRect& enlarged = std::get<1>(candidate);
            const cv::Mat cut = image(ImageProcessing::getValidBoundingRect(enlarged, image));
            cv::Mat rotated = ImageProcessing::rotateMat(cut, enlarged.angle, cv::Scalar(kBarcodeRotationBorder));
            // libdmtx reads rows without gaps; a view of the image has them.
            if (!rotated.isContinuous())
                rotated = rotated.clone();
            const std::vector<std::string> texts =
                decoder.decode(rotated.data, rotated.cols, rotated.rows, DmtxPack8bppK, kLibDmtxTimeoutMs);
            if (texts.empty()) {
                BOOST_LOG_TRIVIAL(warning) << "Could not read barcode with libdmtx!";
                continue;
            }
            // One rectangle per text, so that record i and text i belong together.
            for (const std::string& text : texts) {
                found.push_back(std::get<0>(candidate));
                m_barcodeTexts.push_back(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
                BOOST_LOG_TRIVIAL(info) << "Barcode successfully read with libdmtx: " << text;
            }
        }
        if (!found.empty()) {
            generateIdentifiableBarcodes(image, found);
            return true;
        }
    }
    // Nothing was read at any size, so the texts are emptied before failure is reported.
    m_barcodeTexts.clear();
    return false;
}

void FindBarcodeCommand::generateIdentifiableBarcodes(const cv::Mat& image, const std::vector<cv::RotatedRect>& found)
{
    // Record i is named from its index, "Barcode0" for the first, and gets text i. A record with
    // no matching text gets an empty one.
    for (size_t i = 0; i < found.size(); ++i) {
        // Each record's image is a view of the searched image, clipped to the rectangle.
        const cv::Mat cut = image(ImageProcessing::getValidBoundingRect(found[i], image));
        const IdentifiableRotatedRect rect(QStringLiteral("Barcode%1").arg(i), found[i]);
        m_idBarcodes.emplace_back(cut, rect, i < m_barcodeTexts.size() ? m_barcodeTexts[i] : QString());
    }
}

void FindBarcodeCommand::toJson()
{
    // An unsuccessful run leaves m_idBarcodes empty, so the array is empty too.
    QJsonArray barcodes;
    for (const IdentifiableBarcode& barcode : m_idBarcodes) {
        QJsonObject record;
        barcode.write(record);
        barcodes.append(record);
    }
    QJsonObject reply;
    reply.insert(QLatin1String("IdentifiableBarcodes"), barcodes);
    m_tcpReply = keepReply(FindBarcode, reply);
}

TcpReply FindBarcodeCommand::getTcpReply()
{
    toJson();
    return m_tcpReply;
}

std::vector<QString> FindBarcodeCommand::barcodeTexts(PipelineContext& pipeline)
{
    // Copies out the texts of the last run, which are empty when it found nothing.
    return pipeline.state<Result>().texts;
}

std::vector<IdentifiableBarcode> FindBarcodeCommand::identifiableBarcodes(PipelineContext& pipeline)
{
    return pipeline.state<Result>().barcodes;
}

} // namespace KT7ImgProcWorkflow
