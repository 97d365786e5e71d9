#include "gui/viewmodels/system/brightnessviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

BrightnessViewModel::BrightnessViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void BrightnessViewModel::deinit()
{
    record(this, "deinit()");
}

void BrightnessViewModel::doInit()
{
    record(this, "doInit()");
}
