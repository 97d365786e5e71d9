#include "gui/viewmodels/system/preferencesviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

PreferencesViewModel::PreferencesViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void PreferencesViewModel::deinit()
{
    record(this, "deinit()");
}

void PreferencesViewModel::doInit()
{
    record(this, "doInit()");
}
