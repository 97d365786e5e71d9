#ifndef KT7IMGPROCWORKFLOW_IDENTIFIABLECURVETYPE_H
#define KT7IMGPROCWORKFLOW_IDENTIFIABLECURVETYPE_H

#include <QString>

#include "imageprocessingworkflow/commands/curvetype.h"

namespace KT7ImgProcWorkflow {

// One wish of a peak-curve request: this curve type for that assay area.
class IdentifiableCurveType
{
public:
    IdentifiableCurveType() = default;
    IdentifiableCurveType(const QString& roiId, CurveType type);

    CurveType type() const { return m_type; }
    const QString& roiId() const { return m_roiId; }

    // Same type and the same identifier, letter case included.
    bool operator==(const IdentifiableCurveType& other) const;

private:
    CurveType m_type = ColumnMaximum;
    QString m_roiId;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_IDENTIFIABLECURVETYPE_H
