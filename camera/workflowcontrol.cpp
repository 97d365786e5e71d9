/*
 * Keeps a cancel flag under a mutex, plus a per-thread pointer to the flag in force. cancelTask
 * clears the flag and wakes every waiting pause. Scope objects nest by saving and restoring the
 * previous pointer.
 */
#include "camera/workflowcontrol.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

namespace KT7ImgProcWorkflow {

namespace {

thread_local WorkflowControl* t_currentControl = nullptr;

} // namespace

WorkflowControl::WorkflowControl() = default;

void WorkflowControl::cancelTask()
{
    QMutexLocker locker(&m_mutex);
    m_continue = false;
    m_cancelled.wakeAll();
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

bool WorkflowControl::pause(int milliseconds)
{
    QMutexLocker locker(&m_mutex);
    // A negative time counts as 0, so the deadline expires at once and pause only reports the
    // flag. The loop also absorbs early wake-ups.
    const QDeadlineTimer deadline(qMax(0, milliseconds));
    while (m_continue && !deadline.hasExpired())
        m_cancelled.wait(&m_mutex, deadline);
    return m_continue;
}

WorkflowControl::Scope::Scope(WorkflowControl* control)
    : m_previous(t_currentControl)
{
    if (control)
        t_currentControl = control;
}

WorkflowControl::Scope::~Scope()
{
    t_currentControl = m_previous;
}

WorkflowControl* WorkflowControl::current()
{
    return t_currentControl;
}

bool WorkflowControl::cancelledHere()
{
    // A thread with no current flag counts as not cancelled.
    return t_currentControl && !t_currentControl->continueWithTask();
}

} // namespace KT7ImgProcWorkflow
