/*
 * Holds a parameter's calibration settings: function code, output decimals, range limits, name,
 * unit and coefficient text. The export writes them all into the parameter object.
 */
#ifndef DATAHANDLING_PARAEVALCALDATA_H
#define DATAHANDLING_PARAEVALCALDATA_H

#include <QString>

// Calibration of a parameter's value to a concentration.
class ParaEvalCalData
{
public:
    // Exported as "Fct", and the coefficients in functionParameter belong to this function.
    int fct() const { return m_fct; }
    void setFct(int value) { m_fct = value; }
    // Decimals of the calibrated result.
    int format() const { return m_format; }
    void setFormat(int value) { m_format = value; }
    double min() const { return m_min; }
    void setMin(double value) { m_min = value; }
    double max() const { return m_max; }
    void setMax(double value) { m_max = value; }
    QString name() const { return m_name; }
    void setName(const QString& value) { m_name = value; }
    QString unit() const { return m_unit; }
    void setUnit(const QString& value) { m_unit = value; }
    // Coefficients of the calibration function, separated by ";".
    QString functionParameter() const { return m_functionParameter; }
    void setFunctionParameter(const QString& value) { m_functionParameter = value; }

private:
    int m_fct = 0;
    // One decimal by default.
    int m_format = 1;
    // Both limits start at 0.0, so a range that was never set is empty.
    double m_min = 0.0;
    double m_max = 0.0;
    QString m_name;
    QString m_unit;
    QString m_functionParameter;
};

#endif // DATAHANDLING_PARAEVALCALDATA_H
