#include "gui/viewmodels/system/ordermodeviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

OrderModeViewModel::OrderModeViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void OrderModeViewModel::deinit()
{
    record(this, "deinit()");
}

void OrderModeViewModel::doInit()
{
    record(this, "doInit()");
}
