#include "gui/viewmodels/measurement/barcodeinsertviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

BarcodeInsertViewModel::BarcodeInsertViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void BarcodeInsertViewModel::deinit()
{
    record(this, "deinit()");
}

void BarcodeInsertViewModel::doInit()
{
    record(this, "doInit()");
}
