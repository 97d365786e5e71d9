/*
 * Parses a FindAssayArea request: command version 2.0.0, the search mode SM and the IdRois list.
 * When run, it cuts each requested region out of the cassette image that FindCassetteCommand left
 * in the pipeline. The cuts are Mat headers on the cassette's pixels. They are stored in the
 * pipeline's Result for the later commands, and in m_idImages, which getTcpReply turns into the
 * IdentifiableImages array. m_idImages is filled only after every region was cut.
 */
#include "imageprocessingworkflow/commands/findassayareacommand.h"

#include <limits>

#include <boost/log/trivial.hpp>

#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/commands/findcassettecommand.h"
#include "imageprocessingworkflow/commands/recordarray.h"
#include "imageprocessingworkflow/commands/roirequest.h"
#include "imageprocessingworkflow/framework/jsonvalueconversion.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(findassayareacommand, FindAssayArea, FindAssayAreaCommand)

namespace {
const char kAssayAreaLogName[] = "FindAssayAreaCommand";
} // namespace

FindAssayAreaCommand::FindAssayAreaCommand(QObject* parent)
    : AbstractCommand(parent)
{
    setErrorMessage(QStringLiteral("Could not find assay area"));
}

FindAssayAreaCommand::~FindAssayAreaCommand() = default;

bool FindAssayAreaCommand::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, "2.0.0"))
        return false;
    // The parse error is set first so that each early return below leaves it in place. parseROI
    // replaces it only once the ROIs were read.
    setError(JsonParseError, QStringLiteral("JsonCommand could not be parsed"));
    qint64 searchMode = 0;
    // SM must be an integer within int range. Any value other than 0 is stored but then refused.
    if (!JsonValueConversion::toInteger(request.value(QLatin1String("SM")), std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max(), searchMode)) {
        BOOST_LOG_TRIVIAL(error) << "FindAssayAreaCommand: Could not parse SM property!";
        return false;
    }
    m_searchMode = static_cast<int>(searchMode);
    if (m_searchMode != 0)
        return false;
    return parseROI(request);
}

bool FindAssayAreaCommand::parseROI(const QJsonObject& request)
{
    if (!RoiRequest::read(request, kAssayAreaLogName, m_idRois, "IdRois"))
        return false;
    // Replaces the JSON parse error set in fromJson, so a later failure is no longer reported as a
    // parse error.
    setError(CommandNotExecuted, QString());
    return true;
}

bool FindAssayAreaCommand::run(PipelineContext& pipeline)
{
    // Cleared at the start of each run so that areas from an earlier request never carry over.
    std::vector<IdentifiableImage>& areas = pipeline.state<Result>().areas;
    areas.clear();
    m_idImages.clear();
    const cv::Mat cassette = FindCassetteCommand::cassette(pipeline);
    qint64 pixelBytes = 0;
    for (const IdentifiableROI& roi : m_idRois) {
        // Also refuses an empty or inverted area, which has no curve.
        if (!RoiRequest::liesInside(cassette, roi)) {
            BOOST_LOG_TRIVIAL(error) << RoiRequest::invalidRoiText(kAssayAreaLogName, roi).toStdString();
            setError(AssayAreaNotFound, errorMessage());
            return false;
        }
        // Unlike a ROI image, a cut that rounds to nothing is kept: the peak
        // curve step reports the area without pixels.
        const cv::Mat area = cassette(RoiRequest::cutRect(roi));
        // The byte count is a running sum over all areas, checked after each cut. For example, two
        // 100×50 areas of one-byte pixels give 10,000 bytes.
        pixelBytes += static_cast<qint64>(area.total() * area.elemSize());
        if (!imagesFitReply(pixelBytes)) {
            // The whole list is dropped once the limit is passed.
            areas.clear();
            return false;
        }
        areas.emplace_back(area, roi);
    }
    // Copied only after every ROI passed, so the reply lists either all areas or none.
    m_idImages = areas;
    return true;
}

std::vector<IdentifiableImage> FindAssayAreaCommand::assayAreas(PipelineContext& pipeline)
{
    // Returns a copy of the vector, but the Mat headers in it still share the cassette's pixels.
    return pipeline.state<Result>().areas;
}

void FindAssayAreaCommand::toJson()
{
    QJsonObject reply;
    reply.insert(QLatin1String("IdentifiableImages"), recordArray(m_idImages));
    // getTcpReply rebuilds this reply on every call, from the areas of the last run.
    m_tcpReply = keepReply(FindAssayArea, reply);
}

TcpReply FindAssayAreaCommand::getTcpReply()
{
    toJson();
    return m_tcpReply;
}

} // namespace KT7ImgProcWorkflow
