#ifndef KT7CONNECTIVITY_IJSONCOMMANDHANDLERFACTORY_H
#define KT7CONNECTIVITY_IJSONCOMMANDHANDLERFACTORY_H

#include "network/ijsoncommandhandler.h"

namespace KT7Connectivity {

class IJsonCommandHandlerFactory
{
public:
    virtual ~IJsonCommandHandlerFactory() = default;
    // A new handler without parent; the caller owns it.
    virtual IJsonCommandHandler* createJsonCommandHandlerInstance() = 0;
};

} // namespace KT7Connectivity

#endif // KT7CONNECTIVITY_IJSONCOMMANDHANDLERFACTORY_H
