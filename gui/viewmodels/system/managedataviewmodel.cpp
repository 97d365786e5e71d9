#include "gui/viewmodels/system/managedataviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

ManageDataViewModel::ManageDataViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void ManageDataViewModel::deinit()
{
    record(this, "deinit()");
}

void ManageDataViewModel::doInit()
{
    record(this, "doInit()");
}
