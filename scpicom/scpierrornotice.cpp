/*
 * Forwards the dispatcher's last error record as a notification through the context's services,
 * and does nothing when there is no context or no services.
 */
#include "scpicom/scpierrornotice.h"

#include "common/contextbase.h"
#include "common/servicecollectionbase.h"
#include "scpicom/scpicom.h"

void ScpiErrorNotice::raise(ScpiCom& scpi, Global::NotificationType type)
{
    ServiceCollectionBase* services = scpi.context() ? scpi.context()->services() : nullptr;
    if (!services)
        return;
    const KT7ErrorInfo& error = scpi.lastError();
    services->emitError(type, 0, error.moduleId(), error.number(), error.text());
}
