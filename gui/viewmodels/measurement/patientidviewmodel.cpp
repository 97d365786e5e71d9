#include "gui/viewmodels/measurement/patientidviewmodel.h"

#include "gui/viewmodels/measurement/standinrecord.h"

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
