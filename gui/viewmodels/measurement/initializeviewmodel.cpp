#include "gui/viewmodels/measurement/initializeviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

InitializeViewModel::InitializeViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void InitializeViewModel::deinit()
{
    record(this, "deinit()");
}

void InitializeViewModel::doInit()
{
    record(this, "doInit()");
}
