#include "gui/viewmodels/system/tempmenuviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

TempMenuViewModel::TempMenuViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void TempMenuViewModel::deinit()
{
    record(this, "deinit()");
}

void TempMenuViewModel::doInit()
{
    record(this, "doInit()");
}
