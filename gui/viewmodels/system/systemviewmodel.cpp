#include "gui/viewmodels/system/systemviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

SystemViewModel::SystemViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void SystemViewModel::deinit()
{
    record(this, "deinit()");
}

void SystemViewModel::doInit()
{
    record(this, "doInit()");
}
