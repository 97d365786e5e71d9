#include "gui/viewmodels/system/eventlogviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

EventLogViewModel::EventLogViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void EventLogViewModel::deinit()
{
    record(this, "deinit()");
}

void EventLogViewModel::doInit()
{
    record(this, "doInit()");
}
