#include "gui/viewmodels/system/loginviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

LoginViewModel::LoginViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void LoginViewModel::deinit()
{
    record(this, "deinit()");
}

void LoginViewModel::doInit()
{
    record(this, "doInit()");
}
