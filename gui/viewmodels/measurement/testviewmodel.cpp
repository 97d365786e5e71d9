#include "gui/viewmodels/measurement/testviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

TestViewModel::TestViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void TestViewModel::setIsTryMeasurementAgainAllowed(bool isTryMeasurementAgainAllowed)
{
    record(this, QString("setIsTryMeasurementAgainAllowed(%1)").arg((isTryMeasurementAgainAllowed ? "true" : "false")));
    m_isTryMeasurementAgainAllowed = isTryMeasurementAgainAllowed;
}

void TestViewModel::deinit()
{
    record(this, "deinit()");
}

void TestViewModel::doInit()
{
    record(this, "doInit()");
}
