#include "gui/viewmodels/system/infomenuviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

InfoMenuViewModel::InfoMenuViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void InfoMenuViewModel::deinit()
{
    record(this, "deinit()");
}

void InfoMenuViewModel::doInit()
{
    record(this, "doInit()");
}
