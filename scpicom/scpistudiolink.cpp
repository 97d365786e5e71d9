/*
 * Wires one dispatcher into the studio link's connection handling and takes it out again. open()
 * installs it in three class-wide places. close() clears each place only where it still points at
 * this link's dispatcher or factory.
 */
#include "scpicom/scpistudiolink.h"

#include "network/commandhandlerfactory.h"
#include "scpicom/scpicom.h"
#include "scpicom/scpihandler.h"

ScpiStudioLink::~ScpiStudioLink()
{
    close();
}

void ScpiStudioLink::open(ScpiCom& scpi, ContextBase* context)
{
    // The dispatcher gets its context before its pointer is handed to the handlers.
    scpi.initialize(context);
    m_scpi = &scpi;
    ScpiHandlerFactory::setScpiParser(&scpi);
    KT7Connectivity::CommandHandlerFactory::instance().setScpiHandlerFactory(&m_factory);
}

void ScpiStudioLink::close()
{
    if (!m_scpi)
        return;
    KT7Connectivity::CommandHandlerFactory& factories = KT7Connectivity::CommandHandlerFactory::instance();
    // Each place is cleared only while it still holds this link's pointer, so closing one link
    // cannot unhook a dispatcher that another link installed later.
    if (factories.scpiHandlerFactory() == &m_factory)
        factories.setScpiHandlerFactory(nullptr);
    // The handlers of open connections share the class-wide dispatcher.
    if (ScpiHandlerFactory::scpiParser() == m_scpi)
        ScpiHandlerFactory::setScpiParser(nullptr);
    if (ScpiHandler::scpiParser() == m_scpi)
        ScpiHandler::setScpiParser(nullptr);
    // Cleared last, so a second close() or the destructor returns at once.
    m_scpi = nullptr;
}
