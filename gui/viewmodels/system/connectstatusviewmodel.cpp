#include "gui/viewmodels/system/connectstatusviewmodel.h"

#include "gui/shell/standinrecord.h"

using ViewModelStandIn::record;
using ViewModelStandIn::runList;

ConnectStatusViewModel::ConnectStatusViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void ConnectStatusViewModel::setExportType(int exportType)
{
    record(this, QString("setExportType(%1)").arg(QString::number(exportType)));
    if (m_exportType == exportType)
        return;
    m_exportType = exportType;
    emit exportTypeChanged(m_exportType);
}

void ConnectStatusViewModel::setListRunNo(const QVector<int>& listRunNo)
{
    record(this, QString("setListRunNo(%1)").arg(runList(listRunNo)));
    m_listRunNo = listRunNo;
}

void ConnectStatusViewModel::saveScreenShot(QPixmap& image, const QString& fileName)
{
    record(this, QString("saveScreenShot(%1x%2, \"%3\")").arg(image.width()).arg(image.height()).arg(fileName));
}

void ConnectStatusViewModel::deinit()
{
    record(this, "deinit()");
}

void ConnectStatusViewModel::doInit()
{
    record(this, "doInit()");
}
