#ifndef CONTEXTACCESS_H
#define CONTEXTACCESS_H

class ContextBase;
class GuiSettings;
class KT7Settings;
class NotificationHandler;
class ServiceCollectionBase;

// The parts of the back end a viewmodel reaches through its context; null
// when the context or a part on the way is missing.
namespace ContextAccess {

ServiceCollectionBase* services(ContextBase* context);
KT7Settings* settings(ContextBase* context);
GuiSettings* guiSettings(ContextBase* context);
NotificationHandler* notificationHandler(ContextBase* context);

} // namespace ContextAccess

#endif // CONTEXTACCESS_H
