#ifndef DATAHANDLING_METHODSCANLIST_H
#define DATAHANDLING_METHODSCANLIST_H

#include <QString>

// One scan of a method: a curve taken from one region of interest.
class MethodScanList
{
public:
    int scanNo() const { return m_scanNo; }
    void setScanNo(int value) { m_scanNo = value; }
    int noise() const { return m_noise; }
    void setNoise(int value) { m_noise = value; }
    // Evaluated stretch of the curve, in mm.
    int xStart() const { return m_xStart; }
    void setXStart(int value) { m_xStart = value; }
    int xEnd() const { return m_xEnd; }
    void setXEnd(int value) { m_xEnd = value; }
    QString roiId() const { return m_roiId; }
    void setRoiId(const QString& value) { m_roiId = value; }
    int sampleNo() const { return m_sampleNo; }
    void setSampleNo(int value) { m_sampleNo = value; }
    QString placeHolder() const { return m_placeHolder; }
    void setPlaceHolder(const QString& value) { m_placeHolder = value; }

private:
    int m_scanNo = -1;
    int m_noise = 0;
    int m_xStart = 0;
    int m_xEnd = 0;
    QString m_roiId;
    int m_sampleNo = -1;
    QString m_placeHolder;
};

#endif // DATAHANDLING_METHODSCANLIST_H
