#include "imageprocessingworkflow/commands/identifiablepeakcurves.h"

#include "imageprocessingworkflow/commands/recordarray.h"

namespace KT7ImgProcWorkflow {

IdentifiablePeakCurves::IdentifiablePeakCurves(const QString& roiId, int roiX, int roiWidth)
    : m_roiId(roiId)
    , m_roiX(roiX)
    , m_roiWidth(roiWidth)
{
}

void IdentifiablePeakCurves::write(QJsonObject& json) const
{
    json.insert(QLatin1String("RoiID"), m_roiId);
    json.insert(QLatin1String("PeakCurves"), recordArray(m_peakCurves));
}

} // namespace KT7ImgProcWorkflow
