/*
 * One result bin of a parameter: a bin number, a limit value and the result text written for that
 * bin.
 */
#ifndef DATAHANDLING_PARABINDATA_H
#define DATAHANDLING_PARABINDATA_H

#include <QString>

// One result bin of a parameter.
class ParaBinData
{
public:
    int no() const { return m_no; }
    void setNo(int value) { m_no = value; }
    QString result() const { return m_result; }
    void setResult(const QString& value) { m_result = value; }
    double limit() const { return m_limit; }
    void setLimit(double value) { m_limit = value; }

private:
    // Bin numbers are written to JSON as "ParambinNo".
    int m_no = 0;
    QString m_result;
    double m_limit = 0.0;
};

#endif // DATAHANDLING_PARABINDATA_H
