#include "gui/viewmodels/system/settingsviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

SettingsViewModel::SettingsViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void SettingsViewModel::deinit()
{
    record(this, "deinit()");
}

void SettingsViewModel::doInit()
{
    record(this, "doInit()");
}
