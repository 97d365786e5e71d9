/*
 * Stores one measured curve on the fixed axis and renders stretches of it as semicolon-closed
 * text. setData lays the values out so that index i holds x position i + 1, with zeros before the
 * start and after the end. section reads `resolution` entries per mm between two mm marks and pads
 * past the curve's end.
 */
#include "datahandling/model/scan.h"

#include <algorithm>

void Scan::setData(int scanNo, int xStart, int length, const std::vector<double>& values,
                   const QString& text)
{
    m_scanNo = scanNo;
    m_xStart = xStart;
    m_xEnd = xStart + length;

    // With xStart 3, two zeros fill positions 1 and 2, so values[0] lands at index 2. An xStart of
    // 1 or less gives no padding.
    const int leading = std::max(0, xStart - 1);
    m_scanData.clear();
    m_scanData.reserve(std::max<qsizetype>(AxisPoints, leading + static_cast<qsizetype>(values.size())));
    m_scanData.fill(0.0, leading);
    for (double value : values)
        m_scanData.append(value);
    if (m_scanData.size() < AxisPoints)
        m_scanData.insert(m_scanData.size(), AxisPoints - m_scanData.size(), 0.0);
    m_text = text;
}

QString Scan::section(int resolution, int fromMm, int toMm) const
{
    if (resolution <= 0)
        return QString();

    // The range comes from a remote query: it never starts before the curve
    // and never holds more entries than the curve (or the axis) has points.
    const qint64 limit = std::max<qint64>(m_scanData.size(), AxisPoints);
    QString out;
    if (m_scanData.isEmpty() || fromMm >= toMm) {
        const qint64 count = std::min<qint64>(resolution, limit);
        out.reserve(static_cast<int>(2 * count));
        for (qint64 i = 0; i < count; ++i)
            out.append(QLatin1String("0;"));
        return out;
    }

    // With resolution 25, the range 2 to 4 mm gives indexes 50 to 99. The end is also capped at
    // begin plus the larger of the curve size and AxisPoints.
    const qint64 begin = std::max<qint64>(0, qint64(resolution) * fromMm);
    const qint64 end = std::min<qint64>(qint64(resolution) * toMm, begin + limit);
    for (qint64 i = begin; i < end; ++i) {
        if (i < m_scanData.size())
            out.append(QString::number(m_scanData.at(static_cast<int>(i)), 'g', 6));
        else
            out.append(QLatin1String("0.0"));
        out.append(QLatin1Char(';'));
    }
    return out;
}
