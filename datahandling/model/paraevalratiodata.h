#ifndef DATAHANDLING_PARAEVALRATIODATA_H
#define DATAHANDLING_PARAEVALRATIODATA_H

#include <QString>

// A ratio of a parameter's value with another parameter's value.
class ParaEvalRatioData
{
public:
    QString type() const { return m_type; }
    void setType(const QString& value) { m_type = value; }
    // Coefficients of the ratio function, separated by ";".
    QString par() const { return m_par; }
    void setPar(const QString& value) { m_par = value; }
    // 0 or less: no ratio.
    int fct() const { return m_fct; }
    void setFct(int value) { m_fct = value; }
    int ratioWith() const { return m_ratioWith; }
    void setRatioWith(int value) { m_ratioWith = value; }

private:
    QString m_type;
    QString m_par;
    int m_fct = 0;
    int m_ratioWith = 0;
};

#endif // DATAHANDLING_PARAEVALRATIODATA_H
