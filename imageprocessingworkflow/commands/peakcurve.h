#ifndef KT7IMGPROCWORKFLOW_PEAKCURVE_H
#define KT7IMGPROCWORKFLOW_PEAKCURVE_H

#include <vector>

#include <QJsonObject>

#include "imageprocessingworkflow/commands/curvetype.h"

namespace KT7ImgProcWorkflow {

// One intensity profile of an assay area.
class PeakCurve
{
public:
    // expectedValues only reserves room; the curve starts empty.
    PeakCurve(CurveType type, unsigned int expectedValues);

    CurveType type() const { return m_type; }
    std::vector<double>& values() { return m_values; }
    const std::vector<double>& values() const { return m_values; }

    // "CurveType" and "Data".
    void write(QJsonObject& json) const;

private:
    std::vector<double> m_values;
    CurveType m_type;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_PEAKCURVE_H
