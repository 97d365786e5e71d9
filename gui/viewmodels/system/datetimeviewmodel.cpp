#include "gui/viewmodels/system/datetimeviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

DateTimeViewModel::DateTimeViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void DateTimeViewModel::deinit()
{
    record(this, "deinit()");
}

void DateTimeViewModel::doInit()
{
    record(this, "doInit()");
}
