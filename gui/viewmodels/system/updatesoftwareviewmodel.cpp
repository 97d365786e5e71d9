#include "gui/viewmodels/system/updatesoftwareviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

UpdateSoftwareViewModel::UpdateSoftwareViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void UpdateSoftwareViewModel::deinit()
{
    record(this, "deinit()");
}

void UpdateSoftwareViewModel::doInit()
{
    record(this, "doInit()");
}
