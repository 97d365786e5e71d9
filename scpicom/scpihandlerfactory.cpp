/*
 * Creates each connection's handler and passes on the class-wide dispatcher when one is set;
 * without one it logs an error and still returns the handler.
 */
#include "scpicom/scpihandlerfactory.h"

#include <QDebug>

#include "scpicom/scpihandler.h"

ScpiCom* ScpiHandlerFactory::_scpiParser = nullptr;

void ScpiHandlerFactory::setScpiParser(ScpiCom* parser)
{
    _scpiParser = parser;
}

KT7Connectivity::IScpiHandler* ScpiHandlerFactory::createScpiHandlerInstance()
{
    auto* handler = new ScpiHandler;
    if (_scpiParser)
        handler->setScpiParser(_scpiParser);
    else
        qCritical() << "scpiparser is not set";
    return handler;
}
