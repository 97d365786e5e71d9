/*
 * Hands each request for a new command handler to the factory set on the single shared instance.
 * Without one, it logs the gap and returns null, so every caller has to check the result.
 */
#include "network/commandhandlerfactory.h"

#include <QDebug>

namespace KT7Connectivity {

CommandHandlerFactory& CommandHandlerFactory::instance()
{
    // A function-local static is built on the first call, once even under concurrent calls, and
    // lives until the program ends.
    static CommandHandlerFactory factory;
    return factory;
}

IScpiHandler* CommandHandlerFactory::createScpiHandlerInstance() const
{
    if (m_scpiHandlerFactory)
        return m_scpiHandlerFactory->createScpiHandlerInstance();
    qCritical().noquote() << QStringLiteral("CommandHandlerFactory: No SCPI handler factory set!");
    return nullptr;
}

IJsonCommandHandler* CommandHandlerFactory::createJsonCommandHandlerInstance() const
{
    if (m_jsonCommandHandlerFactory)
        return m_jsonCommandHandlerFactory->createJsonCommandHandlerInstance();
    qCritical().noquote() << QStringLiteral("CommandHandlerFactory: No JSON command handler factory instance set!");
    return nullptr;
}

} // namespace KT7Connectivity
