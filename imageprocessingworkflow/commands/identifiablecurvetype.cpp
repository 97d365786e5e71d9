/*
 * Pairs an assay-area identifier with a curve type and compares such pairs.
 */
#include "imageprocessingworkflow/commands/identifiablecurvetype.h"

namespace KT7ImgProcWorkflow {

IdentifiableCurveType::IdentifiableCurveType(const QString& roiId, CurveType type)
    : m_type(type)
    , m_roiId(roiId)
{
}

bool IdentifiableCurveType::operator==(const IdentifiableCurveType& other) const
{
    return m_type == other.m_type && m_roiId == other.m_roiId;
}

} // namespace KT7ImgProcWorkflow
