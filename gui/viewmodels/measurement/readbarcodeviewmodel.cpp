#include "gui/viewmodels/measurement/readbarcodeviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

ReadBarcodeViewModel::ReadBarcodeViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void ReadBarcodeViewModel::deinit()
{
    record(this, "deinit()");
}

void ReadBarcodeViewModel::doInit()
{
    record(this, "doInit()");
}
