#ifndef ADMINROLE_H
#define ADMINROLE_H

#include <QString>

class ContextBase;

// Who may administer the instrument: checked in the program, not only by
// the screens' enabled buttons.
namespace AdminRole {

extern const QString administrator;

// Whether the GUI settings' current role is exactly the administrator's,
// case included; false without settings.
bool currentIsAdministrator(ContextBase* context);
// Whether the context reaches the GUI settings at all.
bool hasGuiSettings(ContextBase* context);

} // namespace AdminRole

#endif // ADMINROLE_H
