#ifndef KT7CONNECTIVITY_COMMANDHANDLERFACTORY_H
#define KT7CONNECTIVITY_COMMANDHANDLERFACTORY_H

#include "network/ijsoncommandhandlerfactory.h"
#include "network/iscpihandlerfactory.h"

namespace KT7Connectivity {

// Where every studio connection gets its command handlers. The factories
// belong to their makers and must outlive every connection.
class CommandHandlerFactory
{
public:
    static CommandHandlerFactory& instance();

    void setScpiHandlerFactory(IScpiHandlerFactory* factory) { m_scpiHandlerFactory = factory; }
    void setJsonCommandHandlerFactory(IJsonCommandHandlerFactory* factory) { m_jsonCommandHandlerFactory = factory; }
    IScpiHandlerFactory* scpiHandlerFactory() const { return m_scpiHandlerFactory; }
    IJsonCommandHandlerFactory* jsonCommandHandlerFactory() const { return m_jsonCommandHandlerFactory; }

    // A new handler without parent, or null (logged) without a factory.
    IScpiHandler* createScpiHandlerInstance() const;
    IJsonCommandHandler* createJsonCommandHandlerInstance() const;

private:
    CommandHandlerFactory() = default;
    CommandHandlerFactory(const CommandHandlerFactory&) = delete;
    CommandHandlerFactory& operator=(const CommandHandlerFactory&) = delete;

    IScpiHandlerFactory* m_scpiHandlerFactory = nullptr;
    IJsonCommandHandlerFactory* m_jsonCommandHandlerFactory = nullptr;
};

} // namespace KT7Connectivity

#endif // KT7CONNECTIVITY_COMMANDHANDLERFACTORY_H
