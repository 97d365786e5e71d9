#ifndef SCPICOM_SCPISTUDIOLINK_H
#define SCPICOM_SCPISTUDIOLINK_H

#include "scpicom/scpihandlerfactory.h"

class ContextBase;
class ScpiCom;

// Puts a dispatcher behind the studio link: the dispatcher gets its context
// and its command groups, every connection's SCPI handler gets the
// dispatcher, and the factory becomes the link's SCPI handler factory.
// close() (or the destructor) takes all of that out again, so no later
// connection reaches a dispatcher that is gone.
class ScpiStudioLink
{
public:
    ScpiStudioLink() = default;
    ~ScpiStudioLink();
    ScpiStudioLink(const ScpiStudioLink&) = delete;
    ScpiStudioLink& operator=(const ScpiStudioLink&) = delete;

    // The dispatcher must outlive the link's use of it (until close).
    void open(ScpiCom& scpi, ContextBase* context);
    void close();
    bool isOpen() const { return m_scpi != nullptr; }

    ScpiHandlerFactory& factory() { return m_factory; }

private:
    ScpiHandlerFactory m_factory;
    ScpiCom* m_scpi = nullptr;
};

#endif // SCPICOM_SCPISTUDIOLINK_H
