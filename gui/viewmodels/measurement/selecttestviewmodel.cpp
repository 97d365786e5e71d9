#include "gui/viewmodels/measurement/selecttestviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

SelectTestViewModel::SelectTestViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void SelectTestViewModel::prepareSelectionMode()
{
    m_productId.clear();
    m_lotId.clear();
    m_preselect = false;
    record(this, "prepareSelectionMode()");
}

void SelectTestViewModel::setCurrentMethodOnStart(const QString& productId, const QString& lotId)
{
    m_productId = productId;
    m_lotId = lotId;
    m_preselect = true;
    record(this, QString("setCurrentMethodOnStart(%1, %2)").arg(productId, lotId));
}

void SelectTestViewModel::deinit()
{
    record(this, "deinit()");
}

void SelectTestViewModel::doInit()
{
    record(this, "doInit()");
}
