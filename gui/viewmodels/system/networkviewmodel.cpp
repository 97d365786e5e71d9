#include "gui/viewmodels/system/networkviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

NetworkViewModel::NetworkViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void NetworkViewModel::deinit()
{
    record(this, "deinit()");
}

void NetworkViewModel::doInit()
{
    record(this, "doInit()");
}
