#include "camera/workflowcontrol.h"

#include <QMutexLocker>

namespace KT7ImgProcWorkflow {

WorkflowControl::WorkflowControl() = default;

void WorkflowControl::cancelTask()
{
    QMutexLocker locker(&m_mutex);
    m_continue = false;
}

bool WorkflowControl::continueWithTask()
{
    QMutexLocker locker(&m_mutex);
    return m_continue;
}

void WorkflowControl::reset()
{
    QMutexLocker locker(&m_mutex);
    m_continue = true;
}

} // namespace KT7ImgProcWorkflow
