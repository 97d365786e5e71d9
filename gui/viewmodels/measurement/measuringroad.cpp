/*
 * Helpers that walk the context's chain (services or business logic, then the handler, data or
 * workflow) and return null at the first missing link. fetch and logTestEvent both go through the
 * notification handler, so without one they do nothing.
 */
#include "gui/viewmodels/measurement/measuringroad.h"

#include "common/businesslogiccollectionbase.h"
#include "common/contextbase.h"
#include "common/datacollectionbase.h"
#include "common/notificationhandler.h"
#include "common/servicecollectionbase.h"
#include "datahandling/model/method.h"

namespace MeasuringRoad {

NotificationHandler* notificationHandler(ContextBase* context)
{
    if (!context || !context->services())
        return nullptr;
    return context->services()->notificationHandler();
}

DataCollectionBase* dataModel(ContextBase* context)
{
    if (!context || !context->businessLogic())
        return nullptr;
    return context->businessLogic()->datahandling();
}

MeasurementWorkflowBase* workflow(ContextBase* context)
{
    if (!context || !context->businessLogic())
        return nullptr;
    return context->businessLogic()->measurementwf();
}

const Method* currentMethod(ContextBase* context)
{
    const DataCollectionBase* data = dataModel(context);
    // Null when there is no data handling or no current method.
    return data ? data->currentMethod() : nullptr;
}

bool fetch(ContextBase* context, int number, Notification& notification)
{
    NotificationHandler* handler = notificationHandler(context);
    if (!handler)
        return false;
    handler->getNotification(notification, number);
    // True only means that a handler was found; the fetched row itself is not checked.
    return true;
}

void logTestEvent(ContextBase* context, int number)
{
    NotificationHandler* handler = notificationHandler(context);
    if (!handler)
        return;
    // Without a current method, name and lot stay empty and the entry is logged anyway.
    QString name;
    QString lot;
    if (const Method* method = currentMethod(context)) {
        name = method->methodInfo().methodName();
        lot = method->methodInfo().lotId();
    }
    Notification entry;
    handler->getNotification(entry, number, name, lot);
}

} // namespace MeasuringRoad
