#ifndef CATALOGUENOTIFICATION_H
#define CATALOGUENOTIFICATION_H

#include "common/notification.h"
#include "common/notificationhandler.h"
#include "gui/shell/contextaccess.h"

// Takes a notification by its number from the screen catalogue (which also
// writes it to the event log) and shows it through the viewmodel's
// showNotification; nothing without a context or services.
template<typename ViewModel>
void showCatalogueNotification(ViewModel* viewModel, ContextBase* context, int number)
{
    NotificationHandler* handler = ContextAccess::notificationHandler(context);
    if (!handler)
        return;
    Notification notification;
    handler->getNotification(notification, number);
    emit viewModel->showNotification(notification.type(), notification.number(), notification.header(),
                                     notification.text(), notification.information());
}

#endif // CATALOGUENOTIFICATION_H
