#ifndef SCPICOM_SCPIHANDLERFACTORY_H
#define SCPICOM_SCPIHANDLERFACTORY_H

#include "network/iscpihandlerfactory.h"

class ScpiCom;

// Makes the SCPI handler of each studio connection and hands it the dispatcher.
class ScpiHandlerFactory : public KT7Connectivity::IScpiHandlerFactory
{
public:
    static void setScpiParser(ScpiCom* parser);
    static ScpiCom* scpiParser() { return _scpiParser; }

    // A handler without parent; the caller owns it.
    KT7Connectivity::IScpiHandler* createScpiHandlerInstance() override;

private:
    static ScpiCom* _scpiParser;
};

#endif // SCPICOM_SCPIHANDLERFACTORY_H
