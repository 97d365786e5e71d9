#include "gui/viewmodels/system/connectviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

ConnectViewModel::ConnectViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void ConnectViewModel::deinit()
{
    record(this, "deinit()");
}

void ConnectViewModel::doInit()
{
    record(this, "doInit()");
}
