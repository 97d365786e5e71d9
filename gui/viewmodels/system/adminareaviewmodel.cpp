#include "gui/viewmodels/system/adminareaviewmodel.h"

#include "gui/viewmodels/measurement/standinrecord.h"

using ViewModelStandIn::record;

AdminAreaViewModel::AdminAreaViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void AdminAreaViewModel::deinit()
{
    record(this, "deinit()");
}

void AdminAreaViewModel::doInit()
{
    record(this, "doInit()");
}
