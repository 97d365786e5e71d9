/*
 * Starts every run result as invalid until the evaluation sets a method result.
 */
#include "datahandling/model/runresult.h"

RunResult::RunResult()
    : m_methodResult(invalidResult())
{
}

void RunResult::SetMethodResultOrg(QString* value)
{
    if (value)
        m_methodResultOrg = *value;
}

QString RunResult::invalidResult()
{
    return QStringLiteral("\u2016 INVALID \u2016");
}
