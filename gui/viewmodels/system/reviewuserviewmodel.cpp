#include "gui/viewmodels/system/reviewuserviewmodel.h"

#include "gui/shell/standinrecord.h"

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
