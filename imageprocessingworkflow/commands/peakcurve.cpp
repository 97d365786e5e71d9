/*
 * Holds the values of one curve and writes them, with the curve's type, into a reply object.
 */
#include "imageprocessingworkflow/commands/peakcurve.h"

#include <QJsonArray>

namespace KT7ImgProcWorkflow {

PeakCurve::PeakCurve(CurveType type, unsigned int expectedValues)
    : m_type(type)
{
    m_values.reserve(expectedValues);
}

void PeakCurve::write(QJsonObject& json) const
{
    QJsonArray data;
    for (double value : m_values)
        data.append(value);
    // The type goes out as its integer value, not as a name.
    json.insert(QLatin1String("CurveType"), static_cast<int>(m_type));
    json.insert(QLatin1String("Data"), data);
}

} // namespace KT7ImgProcWorkflow
