#include "imageprocessingworkflow/framework/jsoncommandhandlerfactory.h"

#include "imageprocessingworkflow/framework/jsoncommandhandler.h"

namespace KT7ImgProcWorkflow {

JsonCommandHandlerFactory::~JsonCommandHandlerFactory() = default;

KT7Connectivity::IJsonCommandHandler* JsonCommandHandlerFactory::createJsonCommandHandlerInstance()
{
    return new JsonCommandHandler(m_pipeline);
}

} // namespace KT7ImgProcWorkflow
