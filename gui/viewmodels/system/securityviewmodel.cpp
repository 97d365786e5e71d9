#include "gui/viewmodels/system/securityviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

SecurityViewModel::SecurityViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void SecurityViewModel::deinit()
{
    record(this, "deinit()");
}

void SecurityViewModel::doInit()
{
    record(this, "doInit()");
}
