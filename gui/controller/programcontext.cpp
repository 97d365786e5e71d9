/*
 * Supplies the default application context: a KT7Context built over the notification and event-log
 * catalogues.
 */
#include "gui/controller/programmain.h"

#include "context/kt7context.h"

namespace Kt7Startup {

ContextBase* makeProgramContext(NotificationTableBase* notifications, NotificationTableBase* eventLog)
{
    return new KT7Context(nullptr, notifications, eventLog);
}

} // namespace Kt7Startup
