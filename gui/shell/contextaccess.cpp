#include "gui/shell/contextaccess.h"

#include "common/contextbase.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"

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
    KT7Settings* root = settings(context);
    return root ? root->guiSettings() : nullptr;
}

NotificationHandler* notificationHandler(ContextBase* context)
{
    ServiceCollectionBase* services = context ? context->services() : nullptr;
    return services ? services->notificationHandler() : nullptr;
}

} // namespace ContextAccess
