#include "gui/viewmodels/measurement/homeviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;

HomeViewModel::HomeViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void HomeViewModel::setInitCheck(bool initCheck)
{
    record(this, QString("setInitCheck(%1)").arg((initCheck ? "true" : "false")));
    if (m_initCheck == initCheck)
        return;
    m_initCheck = initCheck;
    emit initCheckChanged(m_initCheck);
}

void HomeViewModel::deinit()
{
    record(this, "deinit()");
}

void HomeViewModel::doInit()
{
    record(this, "doInit()");
}
