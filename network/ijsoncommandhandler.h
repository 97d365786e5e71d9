#ifndef KT7CONNECTIVITY_IJSONCOMMANDHANDLER_H
#define KT7CONNECTIVITY_IJSONCOMMANDHANDLER_H

#include "network/icommandhandler.h"

namespace KT7Connectivity {

// The handler of JSON command messages; its own meta-object tells it apart
// from the other kinds.
class IJsonCommandHandler : public ICommandHandler
{
    Q_OBJECT
public:
    explicit IJsonCommandHandler(QObject* parent = nullptr)
        : ICommandHandler(parent)
    {
    }
};

} // namespace KT7Connectivity

#endif // KT7CONNECTIVITY_IJSONCOMMANDHANDLER_H
