#include "gui/shell/messageviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

MessageViewModel::MessageViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void MessageViewModel::deinit()
{
    record(this, "deinit()");
}

void MessageViewModel::doInit()
{
    record(this, "doInit()");
}
