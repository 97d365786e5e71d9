#include "gui/viewmodels/measurement/cassetteinsertviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

CassetteInsertViewModel::CassetteInsertViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void CassetteInsertViewModel::setStartMeasurementAgainActive(bool startMeasurementAgainActive)
{
    record(this, QString("setStartMeasurementAgainActive(%1)").arg((startMeasurementAgainActive ? "true" : "false")));
    if (m_startMeasurementAgainActive == startMeasurementAgainActive)
        return;
    m_startMeasurementAgainActive = startMeasurementAgainActive;
    emit startMeasurementAgainActiveChanged(m_startMeasurementAgainActive);
}

void CassetteInsertViewModel::deinit()
{
    record(this, "deinit()");
}

void CassetteInsertViewModel::doInit()
{
    record(this, "doInit()");
}
