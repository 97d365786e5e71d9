#ifndef KT7IMGPROCWORKFLOW_WORKFLOWCONTROL_H
#define KT7IMGPROCWORKFLOW_WORKFLOWCONTROL_H

#include <QMutex>
#include <QWaitCondition>

namespace KT7ImgProcWorkflow {

// The cancel flag of the image-processing workflow. A stop request cancels
// from any thread; long searches poll continueWithTask() and stop early.
//
// The flag a thread's command runs under is that thread's current one
// (Scope), so that the camera's frame loops and commands made inside
// another command see the cancel without being handed it.
class WorkflowControl
{
public:
    WorkflowControl();
    WorkflowControl(const WorkflowControl&) = delete;
    WorkflowControl& operator=(const WorkflowControl&) = delete;

    void cancelTask();
    bool continueWithTask();
    void reset();
    // Waits for the time unless cancelled meanwhile; false when cancelled.
    bool pause(int milliseconds);

    // Makes a flag the current one of the thread while it lives; none
    // keeps the one before.
    class Scope
    {
    public:
        explicit Scope(WorkflowControl* control);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        WorkflowControl* m_previous;
    };
    // The thread's current flag; may be none.
    static WorkflowControl* current();
    // The thread's current flag was cancelled.
    static bool cancelledHere();

private:
    QMutex m_mutex;
    QWaitCondition m_cancelled;
    bool m_continue = true;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_WORKFLOWCONTROL_H
