#include "gui/viewmodels/system/reviewuserviewmodel.h"

#include "gui/viewmodels/measurement/standinrecord.h"

using ViewModelStandIn::record;

ReviewUserViewModel::ReviewUserViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void ReviewUserViewModel::deinit()
{
    record(this, "deinit()");
}

void ReviewUserViewModel::doInit()
{
    record(this, "doInit()");
}
