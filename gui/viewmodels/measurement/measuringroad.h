#ifndef MEASURINGROAD_H
#define MEASURINGROAD_H

#include <QString>

#include "common/notification.h"

class ContextBase;
class DataCollectionBase;
class MeasurementWorkflowBase;
class Method;
class NotificationHandler;

// What the screens of the measuring road reach through the context; each
// accessor gives null when a link of the chain is missing.
namespace MeasuringRoad {

NotificationHandler* notificationHandler(ContextBase* context);
DataCollectionBase* dataModel(ContextBase* context);
MeasurementWorkflowBase* workflow(ContextBase* context);
const Method* currentMethod(ContextBase* context);

// The catalogue row of the number, written to the event log by the handler;
// false (and an empty notification) without a handler.
bool fetch(ContextBase* context, int number, Notification& notification);

// Logs a "Test %1 %2 ..." row filled with the current method's name and lot;
// the entry is for the event log only.
void logTestEvent(ContextBase* context, int number);

// Fetches the row and emits it through the viewmodel's showNotification;
// information replaces the row's when given.
template<typename ViewModel>
void show(ViewModel* viewModel, ContextBase* context, int number, const QString* information = nullptr)
{
    Notification notification;
    if (!fetch(context, number, notification))
        return;
    emit viewModel->showNotification(notification.type(), notification.number(), notification.header(),
                                     notification.text(),
                                     information ? *information : notification.information());
}

} // namespace MeasuringRoad

#endif // MEASURINGROAD_H
