#include "gui/viewmodels/measurement/updatetestviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

UpdateTestViewModel::UpdateTestViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void UpdateTestViewModel::deinit()
{
    record(this, "deinit()");
}

void UpdateTestViewModel::doInit()
{
    record(this, "doInit()");
}
