#ifndef KT7IMGPROCWORKFLOW_WORKFLOWCONTROL_H
#define KT7IMGPROCWORKFLOW_WORKFLOWCONTROL_H

#include <QMutex>

namespace KT7ImgProcWorkflow {

// The cancel flag of the image-processing workflow. A stop request cancels
// from any thread; long searches poll continueWithTask() and stop early.
class WorkflowControl
{
public:
    WorkflowControl();
    WorkflowControl(const WorkflowControl&) = delete;
    WorkflowControl& operator=(const WorkflowControl&) = delete;

    void cancelTask();
    bool continueWithTask();
    void reset();

private:
    QMutex m_mutex;
    bool m_continue = true;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_WORKFLOWCONTROL_H
