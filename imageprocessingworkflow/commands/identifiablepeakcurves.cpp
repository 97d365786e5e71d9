/*
 * Groups the peak curves of one assay area with its identifier and position, and writes the
 * identifier and curves as JSON.
 */
#include "imageprocessingworkflow/commands/identifiablepeakcurves.h"

#include <QJsonArray>

namespace KT7ImgProcWorkflow {

IdentifiablePeakCurves::IdentifiablePeakCurves(const QString& roiId, int roiX, int roiWidth)
    : m_roiId(roiId)
    , m_roiX(roiX)
    , m_roiWidth(roiWidth)
{
}

void IdentifiablePeakCurves::write(QJsonObject& json) const
{
    QJsonArray curves;
    // Each curve becomes its own object, in vector order.
    for (const PeakCurve& curve : m_peakCurves) {
        QJsonObject object;
        curve.write(object);
        curves.append(object);
    }
    json.insert(QLatin1String("RoiID"), m_roiId);
    json.insert(QLatin1String("PeakCurves"), curves);
}

} // namespace KT7ImgProcWorkflow
