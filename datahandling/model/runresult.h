#ifndef DATAHANDLING_RUNRESULT_H
#define DATAHANDLING_RUNRESULT_H

#include <QString>
#include <QVector>

#include "datahandling/model/tparameterresult.h"

// The results of a run: one record per method parameter and the method result.
class RunResult
{
public:
    RunResult();

    const QVector<TParameterResult>& ParameterResult() const { return m_parameterResult; }
    QVector<TParameterResult>& ParameterResult() { return m_parameterResult; }
    const QString& MethodResult() const { return m_methodResult; }
    QString& MethodResult() { return m_methodResult; }
    void SetMethodResult(const QString& value) { m_methodResult = value; }
    const QString& MethodResultOrg() const { return m_methodResultOrg; }
    QString& MethodResultOrg() { return m_methodResultOrg; }
    // A null pointer leaves the text as it is.
    void SetMethodResultOrg(QString* value);

    // The method result until the evaluation sets one.
    static QString invalidResult();

private:
    QVector<TParameterResult> m_parameterResult;
    QString m_methodResult;
    QString m_methodResultOrg;
};

#endif // DATAHANDLING_RUNRESULT_H
