#ifndef KT7IMGPROCWORKFLOW_JSONCOMMANDHANDLERFACTORY_H
#define KT7IMGPROCWORKFLOW_JSONCOMMANDHANDLERFACTORY_H

#include "network/ijsoncommandhandlerfactory.h"

namespace KT7ImgProcWorkflow {

class JsonCommandHandlerFactory : public KT7Connectivity::IJsonCommandHandlerFactory
{
public:
    ~JsonCommandHandlerFactory() override;
    KT7Connectivity::IJsonCommandHandler* createJsonCommandHandlerInstance() override;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_JSONCOMMANDHANDLERFACTORY_H
