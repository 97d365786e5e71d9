#ifndef DATAHANDLING_SCAN_H
#define DATAHANDLING_SCAN_H

#include <vector>

#include <QString>
#include <QVector>

// One measured curve on the fixed axis of 2375 points, 25 points per mm.
// Index i of the curve holds x position i + 1.
class Scan
{
public:
    static constexpr int AxisPoints = 2375;
    static constexpr int PointsPerMm = 25;

    // Places values[k] at x position xStart + k and pads the curve with zeros
    // to the whole axis; a longer curve is kept.
    void setData(int scanNo, int xStart, int length, const std::vector<double>& values,
                 const QString& text);

    // The curve from fromMm to toMm, `resolution` entries per mm, each closed
    // by ";". Points past the curve read "0.0"; an empty curve or range gives
    // `resolution` entries "0".
    QString section(int resolution, int fromMm, int toMm) const;

    int scanNo() const { return m_scanNo; }
    void setScanNo(int scanNo) { m_scanNo = scanNo; }
    int datapointsPerMM() const { return PointsPerMm; }
    const QVector<double>& scanData() const { return m_scanData; }
    int xStart() const { return m_xStart; }
    int xEnd() const { return m_xEnd; }
    // Id of the region of interest the curve was taken from.
    QString text() const { return m_text; }

private:
    int m_xStart = 0;
    int m_xEnd = 0;
    int m_scanNo = -1;
    QVector<double> m_scanData;
    QString m_text;
};

#endif // DATAHANDLING_SCAN_H
