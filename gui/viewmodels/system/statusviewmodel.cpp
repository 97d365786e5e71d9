#include "gui/viewmodels/system/statusviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

StatusViewModel::StatusViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void StatusViewModel::deinit()
{
    record(this, "deinit()");
}

void StatusViewModel::doInit()
{
    record(this, "doInit()");
}
