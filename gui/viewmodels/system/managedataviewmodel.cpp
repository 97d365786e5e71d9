#include "gui/viewmodels/system/managedataviewmodel.h"

#include "gui/viewmodels/measurement/standinrecord.h"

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
