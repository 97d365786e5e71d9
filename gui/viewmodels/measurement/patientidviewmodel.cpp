#include "gui/viewmodels/measurement/patientidviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

PatientIdViewModel::PatientIdViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void PatientIdViewModel::deinit()
{
    record(this, "deinit()");
}

void PatientIdViewModel::doInit()
{
    record(this, "doInit()");
}
