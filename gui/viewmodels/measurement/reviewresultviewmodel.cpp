#include "gui/viewmodels/measurement/reviewresultviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

ReviewResultViewModel::ReviewResultViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void ReviewResultViewModel::setUnsentResult(bool unsentResult)
{
    record(this, QString("setUnsentResult(%1)").arg((unsentResult ? "true" : "false")));
    m_unsentResult = unsentResult;
}

void ReviewResultViewModel::deinit()
{
    record(this, "deinit()");
}

void ReviewResultViewModel::doInit()
{
    record(this, "doInit()");
}
