#include "imageprocessingworkflow/commands/findassayareacommand.h"

#include <limits>

#include <QJsonArray>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>

#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/commands/findcassettecommand.h"
#include "imageprocessingworkflow/framework/jsonvalueconversion.h"
#include "imageprocessingworkflow/framework/utility.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(findassayareacommand, FindAssayArea, FindAssayAreaCommand)

std::vector<IdentifiableImage> FindAssayAreaCommand::m_idImages;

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
    setError(JsonParseError, QStringLiteral("JsonCommand could not be parsed"));
    qint64 searchMode = 0;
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
    const QLatin1String roisKey("IdRois");
    if (!request.contains(roisKey)) {
        BOOST_LOG_TRIVIAL(error) << "FindAssayAreaCommand: Could not find property IdentifiableROIs!";
        return false;
    }
    const QJsonArray rois = request.value(roisKey).toArray();
    if (rois.isEmpty()) {
        BOOST_LOG_TRIVIAL(error) << "FindAssayAreaCommand: Property IdRois is empty!";
        return false;
    }
    struct Field
    {
        const char* key;
        const char* logText;
        void (IdentifiableROI::*set)(float);
    };
    static const Field fields[] = {
        {"X", "FindAssayAreaCommand: Could not parse X property!", &IdentifiableROI::setX},
        {"Y", "FindAssayAreaCommand: Could not parse Y property!", &IdentifiableROI::setY},
        {"W", "FindAssayAreaCommand: Could not parse Width property!", &IdentifiableROI::setWidth},
        {"H", "FindAssayAreaCommand: Could not parse Height property!", &IdentifiableROI::setHeight},
    };
    for (const QJsonValue& element : rois) {
        const QJsonObject object = element.toObject();
        IdentifiableROI roi;
        for (const Field& field : fields) {
            float value = 0.0f;
            if (!JsonValueConversion::toFloat(object.value(QLatin1String(field.key)), value)) {
                BOOST_LOG_TRIVIAL(error) << field.logText;
                return false;
            }
            (roi.*field.set)(value);
        }
        const QLatin1String idKey("ID");
        if (!object.contains(idKey)) {
            BOOST_LOG_TRIVIAL(error) << "FindAssayAreaCommand: Could not parse ID property!";
            return false;
        }
        roi.setId(QString::fromUtf8(JsonValueConversion::bytes(object.value(idKey))));
        m_idRois.push_back(roi);
    }
    setError(CommandNotExecuted, QString());
    return true;
}

bool FindAssayAreaCommand::execute()
{
    clearData();
    const cv::Mat cassette = FindCassetteCommand::cassette();
    for (const IdentifiableROI& roi : m_idRois) {
        const int x = roi.roundedX();
        const int y = roi.roundedY();
        const int width = roi.roundedWidth();
        const int height = roi.roundedHeight();
        // Also refuses an empty or inverted area, which has no curve.
        if (!Utility::roiIsWithinImage(cassette, x, y, width, height)) {
            BOOST_LOG_TRIVIAL(error)
                << (boost::format("FindAssayAreaCommand: Invalid ROI: X1: %1%, Y1: %2%, width: %3%, height: %4%") % x
                    % y % width % height)
                       .str();
            setError(AssayAreaNotFound, errorMessage());
            return false;
        }
        // OpenCV's own rounding (halves to even) keeps the view inside.
        const cv::Rect cut(cvRound(roi.x()), cvRound(roi.y()), cvRound(roi.width()), cvRound(roi.height()));
        m_idImages.emplace_back(cassette(cut), roi);
    }
    return true;
}

void FindAssayAreaCommand::clearData()
{
    m_idImages.clear();
}

const std::vector<IdentifiableImage>& FindAssayAreaCommand::assayAreas()
{
    return m_idImages;
}

void FindAssayAreaCommand::toJson()
{
    QJsonArray images;
    for (const IdentifiableImage& image : m_idImages) {
        QJsonObject object;
        image.write(object);
        images.append(object);
    }
    QJsonObject reply;
    reply.insert(QLatin1String("IdentifiableImages"), images);
    m_tcpReply = keepReply(FindAssayArea, reply);
}

TcpReply FindAssayAreaCommand::getTcpReply()
{
    toJson();
    return m_tcpReply;
}

} // namespace KT7ImgProcWorkflow
