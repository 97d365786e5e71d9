/*
 * Drives the barcode card screen: the confirm button starts a method card reading, each tick
 * advances the progress ring, and the reading's end either sends the screen back or stores the
 * method read. Storing writes the context's current method to the method database under the system
 * settings. It then shows the database's error or a success notice whose header carries the name
 * and lot, and asks the test selection to pick that product and lot. doInit attaches the reading
 * to the context; deinit detaches it and resets the screen's state.
 */
#include "gui/viewmodels/measurement/readbarcodeviewmodel.h"

#include <QDebug>

#include "common/businesslogiccollectionbase.h"
#include "common/contextbase.h"
#include "common/datacollectionbase.h"
#include "common/kt7errorinfo.h"
#include "common/kt7settings.h"
#include "common/notificationhandler.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"
#include "datahandling/database/databasemethod.h"
#include "datahandling/model/method.h"

ReadBarcodeViewModel::ReadBarcodeViewModel(QObject* parent)
    : AbstractViewModel(parent)
    , m_reading(this)
{
    connect(this, &ReadBarcodeViewModel::readBarcodeButtonClicked, this, &ReadBarcodeViewModel::readBarcodeConfirmed);
    connect(this, &ReadBarcodeViewModel::readBarcodeCanceledClicked, this,
            &ReadBarcodeViewModel::onReadBarcodeCanceled);
    connect(&m_reading, &MethodCardReading::tick, this, &ReadBarcodeViewModel::statusUpdate);
    connect(&m_reading, &MethodCardReading::finished, this, &ReadBarcodeViewModel::barcodeCardDetected);
}

void ReadBarcodeViewModel::doInit()
{
    qDebug().noquote() << "doInit - ReadBarcodeViewModel";
    m_reading.attach(m_context);
}

void ReadBarcodeViewModel::deinit()
{
    qDebug().noquote() << "deinit - ReadBarcodeViewModel";
    m_reading.detach();
    // Cleared so the next showing starts with an unconfirmed, undetected card and an empty ring.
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
    // A refusal is reported by the workflow itself.
    if (!m_reading.start())
        emit back();
}

void ReadBarcodeViewModel::statusUpdate()
{
    // From 0 the ring runs 10, 20, ..., 110 over eleven ticks, then falls back to 0.
    m_progressInPercent = MethodCardReading::nextProgress(m_progressInPercent);
    emit testStatusUpdated(m_progressInPercent);
}

void ReadBarcodeViewModel::onReadBarcodeCanceled()
{
    m_reading.cancel();
    emit back();
}

void ReadBarcodeViewModel::barcodeCardDetected(bool status)
{
    // Ticks stop first so the ring halts whatever the outcome; the card counts as detected even
    // when the reading failed.
    m_reading.stopTicks();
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
    // Example: name "ABC" and lot "12345" give width 2*5-3 = 7, so two blanks go in front, giving
    // "  12345". An equal or longer name leaves the lot unchanged.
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
    // Without the method database, the notification handler or data handling nothing can be
    // stored, so the screen just goes back.
    if (!db || !handler || !data) {
        emit back();
        return;
    }
    const Method* method = data->currentMethod();
    const SettingsSystem* system = services->settings() ? services->settings()->settingsSystem() : nullptr;
    // Without system settings, both the replace and the delete-lower choices are false.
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
    // The success is logged through the handler's signal before it is shown.
    emit handler->logNotification(QVariant::fromValue(notification));
    emit showNotification(notification.type(), notification.number(), notification.header(), notification.text(),
                          notification.information());
    // Product and lot identify the stored method for the test selection.
    emit selectCurrentTest(productId, lotId);
}
