/*
 * Parses which curve types each assay-area id wants. Then, for every area that
 * FindAssayAreaCommand left in the pipeline, it computes column profiles and, only when requested,
 * the column and row standard deviations. It smooths each requested curve and publishes the curves
 * per area in the pipeline's Result. run clears the previous Result first and pushes each finished
 * area as it goes, so a run that fails part-way leaves the areas handled before the failure. The
 * reply serialises m_idPeakCurves, which run sets only when it succeeds.
 */
#include "imageprocessingworkflow/commands/calculatepeakcurvecommand.h"

#include <algorithm>
#include <array>
#include <limits>

#include <QJsonArray>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>
#include <opencv2/imgproc.hpp>

#include "imageanalysis/image_processing.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/commands/commandsettings.h"
#include "imageprocessingworkflow/commands/findassayareacommand.h"
#include "imageprocessingworkflow/commands/recordarray.h"
#include "imageprocessingworkflow/framework/jsonvalueconversion.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "imageprocessingworkflow/framework/utility.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(calculatepeakcurvecommand, CalculatePeakCurve, CalculatePeakCurveCommand)

using KT7ImageProcessing::ImageProcessing;

CalculatePeakCurveCommand::CalculatePeakCurveCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

CalculatePeakCurveCommand::~CalculatePeakCurveCommand() = default;

bool CalculatePeakCurveCommand::fromJson(const QJsonObject& request)
{
    // The version check comes first, so an incompatible request fails before any curve type is
    // added.
    if (!commandVersionIsCompatible(request, "2.0.0"))
        return false;
    const QLatin1String typesKey("CTs");
    if (!request.contains(typesKey)) {
        BOOST_LOG_TRIVIAL(error) << "CalculatePeakCurveCommand: Could not read CTs property!";
        return false;
    }
    // A CTs value that is not an array becomes an empty array here and is refused just like an
    // empty one.
    const QJsonArray types = request.value(typesKey).toArray();
    if (types.isEmpty()) {
        BOOST_LOG_TRIVIAL(error) << "CalculatePeakCurveCommand: Property CTs is empty!";
        return false;
    }
    for (const QJsonValue& element : types) {
        const QJsonObject object = element.toObject();
        // The accepted range is exactly that of int, so the later cast to CurveType cannot
        // truncate the parsed number.
        qint64 type = 0;
        if (!JsonValueConversion::toInteger(object.value(QLatin1String("CT")), std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max(), type)) {
            BOOST_LOG_TRIVIAL(error) << "CalculatePeakCurveCommand: Could not parse CTs property!";
            return false;
        }
        // A type outside 0 to 6 is kept; it simply never matches a curve.
        m_curveTypes.emplace_back(object.value(QLatin1String("ID")).toString(), static_cast<CurveType>(type));
    }
    return true;
}

bool CalculatePeakCurveCommand::run(PipelineContext& pipeline)
{
    // Cleared before the empty-types check, so a rejected run never leaves the previous run's
    // curves for later commands.
    std::vector<IdentifiablePeakCurves>& published = pipeline.state<Result>().curves;
    published.clear();
    m_idPeakCurves.clear();
    if (m_curveTypes.empty()) {
        BOOST_LOG_TRIVIAL(error) << "CalculatePeakCurveCommand: No peak curve types specified!";
        return false;
    }
    // With no areas the Result stays empty and the run still succeeds.
    for (const IdentifiableImage& area : pipeline.state<FindAssayAreaCommand::Result>().areas) {
        IdentifiablePeakCurves record(area.roi().id(), area.roi().roundedX(), area.roi().roundedWidth());
        bool dropped = false;
        // A false return ends the whole run with the error already set, while dropped only means
        // this area is skipped and the remaining areas are still processed.
        if (!addAreaCurves(area.roi().id(), area.image(), record, dropped))
            return false;
        if (!dropped)
            published.push_back(std::move(record));
    }
    // Assigned by copy only after every area succeeded, so later changes to the pipeline's Result
    // do not alter what this command reports.
    m_idPeakCurves = published;
    return true;
}

bool CalculatePeakCurveCommand::addAreaCurves(const QString& id, const cv::Mat& image,
                                              IdentifiablePeakCurves& record, bool& dropped)
{
    // A missing area image fails the run instead of only dropping the area.
    if (!image.data || image.total() == 0) {
        BOOST_LOG_TRIVIAL(error) << "CalculatePeakCurveCommand: Assay are not defined!";
        setError(AssayAreaNotFound, QStringLiteral("Assay Area not found!"));
        return false;
    }
    const int saturationValue = CommandSettings::saturationValue();
    if (ImageProcessing::imageIsSaturated(image, saturationValue)) {
        const QString message = QStringLiteral("Could not calculate peak curve! The assay area contains saturated "
                                               "pixels which have the value %1 or higher!")
                                    .arg(saturationValue);
        BOOST_LOG_TRIVIAL(error) << message.toStdString();
        setError(AssayAreaSaturated, message);
        return false;
    }

    // One curve per type is built in enum order, so curves[type] can be indexed directly by
    // CurveType; each curve is built with the image's column count.
    std::vector<PeakCurve> curves;
    curves.reserve(CurveTypeCount);
    for (int type = 0; type < CurveTypeCount; ++type)
        curves.emplace_back(static_cast<CurveType>(type), static_cast<unsigned int>(image.cols));
    // Returns a reference, so the ImageProcessing calls below write straight into the curves.
    const auto values = [&curves](CurveType type) -> std::vector<double>& { return curves[type].values(); };
    // The deviations only where the method asks for them.
    const auto wanted = [this, &id](CurveType type) { return methodContainsCurveType(IdentifiableCurveType(id, type)); };
    // The five column profiles are always computed, even when none of them is requested, while the
    // deviations are computed only when wanted, by short-circuit. Any call that fails drops this
    // area instead of failing the run.
    if (!ImageProcessing::CalculateCurve(image, values(ColumnMean), values(ColumnMedian), values(ColumnMinimum),
                                         values(ColumnMaximum), values(ColumnSum))
        || (wanted(ColumnStandardDeviation)
            && !ImageProcessing::getStandardDeviationPerColumn(image, values(ColumnStandardDeviation)))
        || (wanted(RowStandardDeviation)
            && !ImageProcessing::getStandardDeviationPerRow(image, values(RowStandardDeviation)))) {
        dropped = true;
        return true;
    }

    // A length mismatch among the five column profiles ends the run after logging all five sizes.
    const size_t length = values(ColumnMinimum).size();
    if (values(ColumnMedian).size() != length || values(ColumnMean).size() != length
        || values(ColumnMaximum).size() != length || values(ColumnSum).size() != length) {
        BOOST_LOG_TRIVIAL(error)
            << (boost::format("CalculatePeakCurveCommand: ROI id %1%. Vectors have different lengths: %2%, %3%, %4%, "
                              "%5%, %6%")
                % id.toStdString() % length % values(ColumnMedian).size() % values(ColumnMean).size()
                % values(ColumnMaximum).size() % values(ColumnSum).size())
                   .str();
        return false;
    }

    // Only the requested types are kept, and they are appended in enum order rather than in
    // request order.
    for (PeakCurve& curve : curves) {
        if (wanted(curve.type()))
            addPeakCurve(record.peakCurves(), curve);
    }
    return true;
}

bool CalculatePeakCurveCommand::methodContainsCurveType(const IdentifiableCurveType& curveType) const
{
    // Linear search over the parsed id and type pairs, so its cost grows with the number of
    // requested entries.
    return std::find(m_curveTypes.begin(), m_curveTypes.end(), curveType) != m_curveTypes.end();
}

void CalculatePeakCurveCommand::addPeakCurve(std::vector<PeakCurve>& curves, PeakCurve& curve) const
{
    // The setting is read again for every curve. A width of 1 logs as enabled, but smoothCurve
    // then returns without changing the values.
    const int width = CommandSettings::curveSmoothingWidth();
    if (width < 1) {
        BOOST_LOG_TRIVIAL(debug) << "Gaussian filter for peak curve is disabled";
    } else {
        BOOST_LOG_TRIVIAL(debug) << "Applying gaussian filter with the kernel size " << width << " on peak curve... ";
        smoothCurve(curve.values(), width);
    }
    // The record receives a copy, so the caller's curve also keeps the smoothed values.
    curves.push_back(curve);
}

void CalculatePeakCurveCommand::smoothCurve(std::vector<double>& values, int width)
{
    if (width < 2 || values.empty())
        return;
    if (width % 2 == 0) {
        // The settings refuse even widths; a kernel without a centre tap
        // would shift the peaks.
        BOOST_LOG_TRIVIAL(error) << "CalculatePeakCurveCommand: Smoothing width " << width << " is even!";
        return;
    }
    // Example: width 5 on a 3-point curve is refused and left unsmoothed, while width 5 on a
    // 10-point curve is smoothed.
    if (static_cast<size_t>(width) > values.size()) {
        // The kernel is allocated at that width: none wider than the curve.
        BOOST_LOG_TRIVIAL(error) << "CalculatePeakCurveCommand: Smoothing width " << width
                                 << " is wider than the curve of " << values.size() << " points!";
        return;
    }
    const cv::Mat curve = Utility::vectorTo1DMat(values);
    cv::Mat smoothed;
    // Example: width 7 gives sigma 7 / 6 ≈ 1.17. The kernel is 7 by 1, so values mix only along
    // the curve. BORDER_REFLECT_101 mirrors around the end sample, so for values a, b, c the
    // padding left of a is b.
    cv::GaussianBlur(curve, smoothed, cv::Size(width, 1), width / 6.0, 0.0, cv::BORDER_REFLECT_101);
    // GaussianBlur keeps the input size, so the curve's length is unchanged.
    values = Utility::matToVector(smoothed);
}

std::vector<IdentifiablePeakCurves> CalculatePeakCurveCommand::peakCurves(PipelineContext& pipeline)
{
    // Returned by value, so the caller gets its own copy of the pipeline's curves.
    return pipeline.state<Result>().curves;
}

void CalculatePeakCurveCommand::toJson()
{
    QJsonObject reply;
    // Uses m_idPeakCurves rather than the pipeline, so after a failed run the reply lists no
    // curves even when the pipeline holds a partial Result.
    reply.insert(QLatin1String("IdentifiablePeakCurves"), recordArray(m_idPeakCurves));
    m_tcpReply = keepReply(CalculatePeakCurve, reply);
}

TcpReply CalculatePeakCurveCommand::getTcpReply()
{
    // The reply is rebuilt on each call from the last successful run's copy.
    toJson();
    return m_tcpReply;
}

} // namespace KT7ImgProcWorkflow
