#include "gui/viewmodels/system/adminareaviewmodel.h"

#include "gui/shell/standinrecord.h"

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
