#ifndef CATALOGUENOTIFICATION_H
#define CATALOGUENOTIFICATION_H

#include "common/contextbase.h"
#include "common/notification.h"
#include "common/notificationhandler.h"
#include "common/servicecollectionbase.h"

// Takes a notification by its number from the screen catalogue (which also
// writes it to the event log) and shows it through the viewmodel's
// showNotification; nothing without a context or services.
template<typename ViewModel>
void showCatalogueNotification(ViewModel* viewModel, ContextBase* context, int number)
{
    ServiceCollectionBase* services = context ? context->services() : nullptr;
    NotificationHandler* handler = services ? services->notificationHandler() : nullptr;
    if (!handler)
        return;
    Notification notification;
    handler->getNotification(notification, number);
    emit viewModel->showNotification(notification.type(), notification.number(), notification.header(),
                                     notification.text(), notification.information());
}

#endif // CATALOGUENOTIFICATION_H
