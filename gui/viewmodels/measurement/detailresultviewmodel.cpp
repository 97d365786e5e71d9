#include "gui/viewmodels/measurement/detailresultviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;
using ViewModelStandIn::runList;

DetailResultViewModel::DetailResultViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void DetailResultViewModel::setResult(int runNo)
{
    record(this, QString("setResult(%1)").arg(QString::number(runNo)));
    m_runNo = runNo;
}

void DetailResultViewModel::setResultsToPrint(const QVector<int>& listRunNo)
{
    record(this, QString("setResultsToPrint(%1)").arg(runList(listRunNo)));
    m_listRunNo = listRunNo;
}

void DetailResultViewModel::deinit()
{
    record(this, "deinit()");
}

void DetailResultViewModel::doInit()
{
    record(this, "doInit()");
}
