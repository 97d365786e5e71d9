/*
 * Answers role questions from the GUI settings reached through the context; when there are none,
 * both checks return false instead of failing.
 */
#include "gui/viewmodels/system/adminrole.h"

#include "common/guisettings.h"
#include "gui/shell/contextaccess.h"

namespace AdminRole {

const QString administrator = QStringLiteral("Administrator");

bool currentIsAdministrator(ContextBase* context)
{
    const GuiSettings* gui = ContextAccess::guiSettings(context);
    return gui && gui->currentRole() == administrator;
}

bool hasGuiSettings(ContextBase* context)
{
    return ContextAccess::guiSettings(context) != nullptr;
}

} // namespace AdminRole
