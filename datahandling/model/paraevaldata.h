/*
 * Holds how a parameter's peak is measured. Left, right and slope are doubles with non-zero
 * defaults, so an unset record still carries usable widths.
 */
#ifndef DATAHANDLING_PARAEVALDATA_H
#define DATAHANDLING_PARAEVALDATA_H

// How the peak of a parameter is measured (widths in mm).
class ParaEvalData
{
public:
    int evalFct() const { return m_evalFct; }
    void setEvalFct(int value) { m_evalFct = value; }
    int base() const { return m_base; }
    void setBase(int value) { m_base = value; }
    double left() const { return m_left; }
    void setLeft(double value) { m_left = value; }
    double right() const { return m_right; }
    void setRight(double value) { m_right = value; }
    double slope() const { return m_slope; }
    void setSlope(double value) { m_slope = value; }

private:
    int m_evalFct = 0;
    int m_base = 0;
    // Left and right widths default to 1.0 mm each, and slope to 2.0.
    double m_left = 1.0;
    double m_right = 1.0;
    double m_slope = 2.0;
};

#endif // DATAHANDLING_PARAEVALDATA_H
