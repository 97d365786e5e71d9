#include "gui/viewmodels/system/adminrole.h"

#include "common/contextbase.h"
#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"

namespace AdminRole {

const QString administrator = QStringLiteral("Administrator");

namespace {

const GuiSettings* guiSettings(ContextBase* context)
{
    ServiceCollectionBase* services = context ? context->services() : nullptr;
    KT7Settings* settings = services ? services->settings() : nullptr;
    return settings ? settings->guiSettings() : nullptr;
}

} // namespace

bool currentIsAdministrator(ContextBase* context)
{
    const GuiSettings* gui = guiSettings(context);
    return gui && gui->currentRole() == administrator;
}

bool hasGuiSettings(ContextBase* context)
{
    return guiSettings(context) != nullptr;
}

} // namespace AdminRole
