#include "gui/viewmodels/system/shutdownviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

ShutDownViewModel::ShutDownViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

QList<int> ShutDownViewModel::getShutdownTimeList() const
{
    return {-1, 30, 60, 120};
}

int ShutDownViewModel::getUserLogoffTime() const
{
    return 10;
}

void ShutDownViewModel::setUserLogOutMode(int mode)
{
    record(this, QString("setUserLogOutMode(%1)").arg(mode));
}

void ShutDownViewModel::setDeviceShutdownMode(int mode)
{
    record(this, QString("setDeviceShutdownMode(%1)").arg(mode));
}

void ShutDownViewModel::deinit()
{
    record(this, "deinit()");
}

void ShutDownViewModel::doInit()
{
    record(this, "doInit()");
}
