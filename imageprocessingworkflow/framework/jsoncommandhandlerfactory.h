#ifndef KT7IMGPROCWORKFLOW_JSONCOMMANDHANDLERFACTORY_H
#define KT7IMGPROCWORKFLOW_JSONCOMMANDHANDLERFACTORY_H

#include "imageprocessingworkflow/framework/messageworkers.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "network/ijsoncommandhandlerfactory.h"

namespace KT7ImgProcWorkflow {

// Makes the studio link's handlers. The studio sends one message per
// connection, so its handlers share the factory's pipeline: a capture in
// one connection is what the next one searches. Handlers must not outlive
// the factory. They run their messages off the caller's thread, on the
// factory's workers (JsonCommandHandler::setAsynchronous), which the
// factory's end joins.
class JsonCommandHandlerFactory : public KT7Connectivity::IJsonCommandHandlerFactory
{
public:
    ~JsonCommandHandlerFactory() override;
    KT7Connectivity::IJsonCommandHandler* createJsonCommandHandlerInstance() override;

    // Waits for the messages of handlers that have gone (each cancelled its
    // own), so that the camera may go after it.
    void endMessages() { m_workers.joinAll(); }

    // Guarded by Kt7Util::CameraLock like every pipeline.
    PipelineContext& pipeline() { return m_pipeline; }

private:
    PipelineContext m_pipeline;
    // Declared after the pipeline: the threads end before it goes.
    MessageWorkers m_workers;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_JSONCOMMANDHANDLERFACTORY_H
