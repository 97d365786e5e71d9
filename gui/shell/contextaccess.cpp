/*
 * Walks a viewmodel's context to the back-end parts: services lead to settings and the
 * notification handler, and business logic leads to data handling and the workflow. Each accessor
 * returns null at the first missing link. The fetch helpers and logTestEvent build on
 * notificationHandler, and currentMethod builds on dataModel, so each inherits the same null
 * checks.
 */
#include "gui/shell/contextaccess.h"

#include <QDebug>

#include "common/businesslogiccollectionbase.h"
#include "common/contextbase.h"
#include "common/datacollectionbase.h"
#include "common/kt7settings.h"
#include "common/notificationhandler.h"
#include "common/servicecollectionbase.h"
#include "datahandling/model/method.h"

namespace ContextAccess {

ServiceCollectionBase* services(ContextBase* context)
{
    return context ? context->services() : nullptr;
}

KT7Settings* settings(ContextBase* context)
{
    ServiceCollectionBase* services = context ? context->services() : nullptr;
    return services ? services->settings() : nullptr;
}

GuiSettings* guiSettings(ContextBase* context)
{
    // Reuses settings(), so a null context, services or settings all give null here.
    KT7Settings* root = settings(context);
    return root ? root->guiSettings() : nullptr;
}

NotificationHandler* notificationHandler(ContextBase* context)
{
    ServiceCollectionBase* services = context ? context->services() : nullptr;
    return services ? services->notificationHandler() : nullptr;
}

DataCollectionBase* dataModel(ContextBase* context)
{
    BusinessLogicCollectionBase* logic = context ? context->businessLogic() : nullptr;
    return logic ? logic->datahandling() : nullptr;
}

MeasurementWorkflowBase* workflow(ContextBase* context)
{
    BusinessLogicCollectionBase* logic = context ? context->businessLogic() : nullptr;
    return logic ? logic->measurementwf() : nullptr;
}

const Method* currentMethod(ContextBase* context)
{
    const DataCollectionBase* data = dataModel(context);
    return data ? data->currentMethod() : nullptr;
}

bool fetch(ContextBase* context, int number, Notification& notification)
{
    NotificationHandler* handler = notificationHandler(context);
    if (!handler)
        return false;
    // True only says that a handler was present; the handler's call is what fills the
    // notification.
    handler->getNotification(notification, number);
    return true;
}

bool fetchNotStored(ContextBase* context, int number, const QString& reason, Notification& notification)
{
    // The reason is logged before the handler check, so it reaches the log even when false is
    // returned.
    qCritical().noquote() << "not stored:" << reason;
    notification.setInformation(reason);
    return fetch(context, number, notification);
}

void logTestEvent(ContextBase* context, int number)
{
    NotificationHandler* handler = notificationHandler(context);
    if (!handler)
        return;
    QString name;
    QString lot;
    // Without a current method, name and lot stay empty and are passed to the handler as they are.
    if (const Method* method = currentMethod(context)) {
        name = method->methodInfo().methodName();
        lot = method->methodInfo().lotId();
    }
    Notification entry;
    // The entry is local and is discarded; the caller gets nothing back.
    handler->getNotification(entry, number, name, lot);
}

} // namespace ContextAccess
