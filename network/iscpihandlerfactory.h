#ifndef KT7CONNECTIVITY_ISCPIHANDLERFACTORY_H
#define KT7CONNECTIVITY_ISCPIHANDLERFACTORY_H

#include "network/iscpihandler.h"

namespace KT7Connectivity {

class IScpiHandlerFactory
{
public:
    virtual ~IScpiHandlerFactory() = default;
    // A new handler without parent; the caller owns it.
    virtual IScpiHandler* createScpiHandlerInstance() = 0;
};

} // namespace KT7Connectivity

#endif // KT7CONNECTIVITY_ISCPIHANDLERFACTORY_H
