#ifndef DATAHANDLING_FINALEVALRESULTROW_H
#define DATAHANDLING_FINALEVALRESULTROW_H

#include <QList>
#include <QPair>
#include <QString>

// One row of the matrix that turns parameter bins into the method result.
class FinalEvalResultRow
{
public:
    using Condition = QPair<int, int>; // condition number, condition value

    QString result() const { return m_result; }
    void setResult(const QString& value) { m_result = value; }
    int no() const { return m_no; }
    void setNo(int value) { m_no = value; }
    const QList<Condition>& condition() const { return m_condition; }
    QList<Condition>& condition() { return m_condition; }
    void setCondition(const QList<Condition>& value) { m_condition = value; }

private:
    QString m_result;
    int m_no = -1;
    QList<Condition> m_condition;
};

#endif // DATAHANDLING_FINALEVALRESULTROW_H
