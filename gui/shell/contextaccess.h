#ifndef CONTEXTACCESS_H
#define CONTEXTACCESS_H

#include <QString>

#include "common/notification.h"

class ContextBase;
class DataCollectionBase;
class GuiSettings;
class KT7Settings;
class MeasurementWorkflowBase;
class Method;
class NotificationHandler;
class ServiceCollectionBase;

// The parts of the back end a viewmodel reaches through its context; null
// when the context or a part on the way is missing.
namespace ContextAccess {

// The catalogue's notice for a failure without a row of its own ("System error").
constexpr int kSystemError = 2000;

ServiceCollectionBase* services(ContextBase* context);
KT7Settings* settings(ContextBase* context);
GuiSettings* guiSettings(ContextBase* context);
NotificationHandler* notificationHandler(ContextBase* context);

DataCollectionBase* dataModel(ContextBase* context);
MeasurementWorkflowBase* workflow(ContextBase* context);
const Method* currentMethod(ContextBase* context);

// The catalogue row of the number, written to the event log by the handler;
// false (and an empty notification) without a handler.
bool fetch(ContextBase* context, int number, Notification& notification);

// A choice of the operator the settings did not take: the reason goes to the
// log and, as the row's information, to the event log; false without a handler.
bool fetchNotStored(ContextBase* context, int number, const QString& reason, Notification& notification);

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

// As show(), for a save that failed (fetchNotStored): the failure notice with the reason.
template<typename ViewModel>
void showNotStored(ViewModel* viewModel, ContextBase* context, int number, const QString& reason)
{
    Notification notification;
    if (!fetchNotStored(context, number, reason, notification))
        return;
    emit viewModel->showNotification(notification.type(), notification.number(), notification.header(),
                                     notification.text(), notification.information());
}

} // namespace ContextAccess

#endif // CONTEXTACCESS_H
