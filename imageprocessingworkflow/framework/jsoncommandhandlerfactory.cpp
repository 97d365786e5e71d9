/*
 * Creates studio handlers that share this factory's pipeline and run their messages on its
 * workers.
 */
#include "imageprocessingworkflow/framework/jsoncommandhandlerfactory.h"

#include "imageprocessingworkflow/framework/jsoncommandhandler.h"

namespace KT7ImgProcWorkflow {

JsonCommandHandlerFactory::~JsonCommandHandlerFactory() = default;

KT7Connectivity::IJsonCommandHandler* JsonCommandHandlerFactory::createJsonCommandHandlerInstance()
{
    auto* handler = new JsonCommandHandler(m_pipeline);
    // Because every handler uses m_workers, joinAll waits for the messages of all of them.
    handler->setAsynchronous(true, &m_workers);
    return handler;
}

} // namespace KT7ImgProcWorkflow
