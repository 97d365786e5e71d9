#ifndef SCPICOM_SCPIERRORNOTICE_H
#define SCPICOM_SCPIERRORNOTICE_H

#include "common/global.h"

class ScpiCom;

// Raises the dispatcher's current error record as a system notification
// (id 0) through the service collection; nothing without one.
class ScpiErrorNotice
{
public:
    static void raise(ScpiCom& scpi, Global::NotificationType type);
};

#endif // SCPICOM_SCPIERRORNOTICE_H
