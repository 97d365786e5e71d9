#include "gui/viewmodels/system/communicationsettingsviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

CommunicationSettingsViewModel::CommunicationSettingsViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void CommunicationSettingsViewModel::deinit()
{
    record(this, "deinit()");
}

void CommunicationSettingsViewModel::doInit()
{
    record(this, "doInit()");
}
