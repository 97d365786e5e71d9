#ifndef DATAHANDLING_PARAINFODATA_H
#define DATAHANDLING_PARAINFODATA_H

// Where the peak of a parameter is searched (positions in mm).
class ParaInfoData
{
public:
    double position() const { return m_position; }
    void setPosition(double value) { m_position = value; }
    double tol() const { return m_tol; }
    void setTol(double value) { m_tol = value; }
    // Number of the parameter the position is relative to; 0 or less: absolute.
    int relativeTo() const { return m_relativeTo; }
    void setRelativeTo(int value) { m_relativeTo = value; }
    int scanNo() const { return m_scanNo; }
    void setScanNo(int value) { m_scanNo = value; }
    bool highestPeak() const { return m_highestPeak; }
    void setHighestPeak(bool value) { m_highestPeak = value; }

private:
    double m_position = 0.0;
    double m_tol = 1.0;
    int m_relativeTo = 0;
    int m_scanNo = 0;
    bool m_highestPeak = true;
};

#endif // DATAHANDLING_PARAINFODATA_H
