#ifndef KT7CONNECTIVITY_ISCPIHANDLER_H
#define KT7CONNECTIVITY_ISCPIHANDLER_H

#include "network/icommandhandler.h"

namespace KT7Connectivity {

// The handler of SCPI command lines; its own meta-object tells it apart
// from the other kinds.
class IScpiHandler : public ICommandHandler
{
    Q_OBJECT
public:
    explicit IScpiHandler(QObject* parent = nullptr)
        : ICommandHandler(parent)
    {
    }
};

} // namespace KT7Connectivity

#endif // KT7CONNECTIVITY_ISCPIHANDLER_H
