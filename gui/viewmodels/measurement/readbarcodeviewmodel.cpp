#include "gui/viewmodels/measurement/readbarcodeviewmodel.h"

#include <QDebug>

#include "common/businesslogiccollectionbase.h"
#include "common/contextbase.h"
#include "common/datacollectionbase.h"
#include "common/guisettings.h"
#include "common/kt7errorinfo.h"
#include "common/kt7settings.h"
#include "common/measurementworkflowbase.h"
#include "common/notificationhandler.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"
#include "datahandling/database/databasemethod.h"
#include "datahandling/model/method.h"
#include "gui/viewmodels/measurement/progressring.h"

ReadBarcodeViewModel::ReadBarcodeViewModel(QObject* parent)
    : AbstractViewModel(parent)
    , m_statusTimer(this)
{
    m_statusTimer.setInterval(ProgressRing::IntervalMs);
    connect(this, &ReadBarcodeViewModel::readBarcodeButtonClicked, this, &ReadBarcodeViewModel::readBarcodeConfirmed);
    connect(this, &ReadBarcodeViewModel::readBarcodeCanceledClicked, this,
            &ReadBarcodeViewModel::onReadBarcodeCanceled);
    connect(&m_statusTimer, &QTimer::timeout, this, &ReadBarcodeViewModel::statusUpdate);
}

MeasurementWorkflowBase* ReadBarcodeViewModel::workflow() const
{
    BusinessLogicCollectionBase* logic = m_context ? m_context->businessLogic() : nullptr;
    return logic ? logic->measurementwf() : nullptr;
}

void ReadBarcodeViewModel::doInit()
{
    qDebug().noquote() << "doInit - ReadBarcodeViewModel";
    if (MeasurementWorkflowBase* wf = workflow()) {
        disconnect(m_finished);
        m_finished = connect(wf, &MeasurementWorkflowBase::processFinished, this,
                             &ReadBarcodeViewModel::barcodeCardDetected);
    }
}

void ReadBarcodeViewModel::deinit()
{
    qDebug().noquote() << "deinit - ReadBarcodeViewModel";
    m_statusTimer.stop();
    disconnect(m_finished);
    setBarcodeDetected(false);
    setReadBarcodeConfirmed(false);
    m_progressInPercent = 0;
}

void ReadBarcodeViewModel::setBarcodeDetected(bool barcodeDetected)
{
    if (m_barcodeDetected == barcodeDetected)
        return;
    m_barcodeDetected = barcodeDetected;
    emit barcodeDetectedChanged(m_barcodeDetected);
}

void ReadBarcodeViewModel::setReadBarcodeConfirmed(bool readBarcodeConfirmed)
{
    if (m_readBarcodeConfirmed == readBarcodeConfirmed)
        return;
    m_readBarcodeConfirmed = readBarcodeConfirmed;
    emit readBarcodeConfirmedChanged(m_readBarcodeConfirmed);
}

void ReadBarcodeViewModel::readBarcodeConfirmed()
{
    setReadBarcodeConfirmed(true);
    MeasurementWorkflowBase* wf = workflow();
    BusinessLogicCollectionBase* logic = m_context ? m_context->businessLogic() : nullptr;
    ServiceCollectionBase* services = logic ? logic->services() : nullptr;
    const KT7Settings* settings = services ? services->settings() : nullptr;
    const QString user = settings ? settings->guiSettings()->currentUser() : QString();
    if (wf && wf->readMethodFromBarcodeCard(user)) {
        if (!m_statusTimer.isActive())
            m_statusTimer.start();
        return;
    }
    emit back();
}

void ReadBarcodeViewModel::statusUpdate()
{
    m_progressInPercent = ProgressRing::next(m_progressInPercent);
    emit testStatusUpdated(m_progressInPercent);
}

void ReadBarcodeViewModel::onReadBarcodeCanceled()
{
    m_statusTimer.stop();
    if (MeasurementWorkflowBase* wf = workflow())
        wf->readMethodFromBarcodeCardCanceled();
    emit back();
}

void ReadBarcodeViewModel::barcodeCardDetected(bool status)
{
    m_statusTimer.stop();
    setBarcodeDetected(true);
    if (!status) {
        // The workflow has told the operator why.
        emit back();
        return;
    }
    storeCurrentMethod();
}

QString ReadBarcodeViewModel::paddedLotId(const QString& name, const QString& lotId)
{
    if (name.size() < lotId.size())
        return lotId.rightJustified(2 * lotId.size() - name.size(), QLatin1Char(' '));
    return lotId;
}

void ReadBarcodeViewModel::storeCurrentMethod()
{
    ServiceCollectionBase* services = m_context ? m_context->services() : nullptr;
    BusinessLogicCollectionBase* logic = m_context ? m_context->businessLogic() : nullptr;
    DataCollectionBase* data = logic ? logic->datahandling() : nullptr;
    DataBaseMethod* db = services ? services->databaseMethod() : nullptr;
    NotificationHandler* handler = services ? services->notificationHandler() : nullptr;
    if (!db || !handler || !data) {
        emit back();
        return;
    }
    const Method* method = data->currentMethod();
    const SettingsSystem* system = services->settings() ? services->settings()->settingsSystem() : nullptr;
    const bool replace = system && system->getReplaceMethod();
    const bool deleteLower = system && system->getDeleteWithLowerLotNumber();

    Notification notification;
    if (!db->methodToDb(*method, replace, deleteLower)) {
        const KT7ErrorInfo error = *db->lastError();
        handler->getNotification(notification, error);
        emit showNotification(notification.type(), notification.number(), notification.header(),
                              notification.text(), notification.information());
        emit back();
        return;
    }
    const MethodInfo& info = method->methodInfo();
    const QString name = info.methodName();
    const QString productId = info.productId();
    const QString lotId = info.lotId();
    // The text has no place markers: only the header takes name and lot.
    Global::NotificationType type = Global::SUCCESSTYPE;
    QString header;
    QString text;
    if (handler->notificationTable())
        handler->notificationTable()->getMsg(type, 3001, header, text);
    header = NotificationHandler::createMessage(header, name, paddedLotId(name, lotId));
    handler->setNotification(notification, type, 3001, header, text);
    emit handler->logNotification(QVariant::fromValue(notification));
    emit showNotification(notification.type(), notification.number(), notification.header(), notification.text(),
                          notification.information());
    emit selectCurrentTest(productId, lotId);
}
