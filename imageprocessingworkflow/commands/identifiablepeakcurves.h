#ifndef KT7IMGPROCWORKFLOW_IDENTIFIABLEPEAKCURVES_H
#define KT7IMGPROCWORKFLOW_IDENTIFIABLEPEAKCURVES_H

#include <vector>

#include <QJsonObject>
#include <QString>

#include "imageprocessingworkflow/commands/peakcurve.h"

namespace KT7ImgProcWorkflow {

// The curves of one assay area, in ascending curve-type order, with the
// area's rounded left edge and width in the found-cassette image.
class IdentifiablePeakCurves
{
public:
    IdentifiablePeakCurves() = default;
    IdentifiablePeakCurves(const QString& roiId, int roiX, int roiWidth);

    const QString& roiId() const { return m_roiId; }
    int roiX() const { return m_roiX; }
    int roiWidth() const { return m_roiWidth; }
    std::vector<PeakCurve>& peakCurves() { return m_peakCurves; }
    const std::vector<PeakCurve>& peakCurves() const { return m_peakCurves; }

    // "RoiID" and "PeakCurves"; the edge and width stay inside.
    void write(QJsonObject& json) const;

private:
    QString m_roiId;
    std::vector<PeakCurve> m_peakCurves;
    int m_roiX = 0;
    int m_roiWidth = 0;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_IDENTIFIABLEPEAKCURVES_H
