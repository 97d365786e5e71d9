/*
 * Lets the operator pick an installed test, or takes the one given on start, and hands it to the
 * data handling before moving on. doInit fills the method proxy and the product-id list from the
 * method database, and deinit empties them again. onSelectCurrentMethod is reached through the
 * selectCurrentMethod signal. It reads the method by lot and product id, checks its expiry date,
 * stores it as the current method and calls selectNextStep, which emits next. A failed read, an
 * expired method or a method without ids instead gives a notification followed by back.
 */
#include "gui/viewmodels/measurement/selecttestviewmodel.h"

#include <QDebug>

#include "common/businesslogiccollectionbase.h"
#include "common/contextbase.h"
#include "common/datacollectionbase.h"
#include "common/kt7errorinfo.h"
#include "common/notificationhandler.h"
#include "common/servicecollectionbase.h"
#include "datahandling/database/databasemethod.h"
#include "datahandling/model/method.h"

SelectTestViewModel::SelectTestViewModel(QObject* parent)
    : AbstractViewModel(parent)
    , m_onlyTestList(new QStringListModel)
{
    // The proxy filters and sorts the items of m_methodModel; the two stay joined for the object's
    // life.
    m_methodList.setSourceModel(&m_methodModel);
    connect(this, &SelectTestViewModel::selectCurrentMethod, this, &SelectTestViewModel::onSelectCurrentMethod);
}

SelectTestViewModel::~SelectTestViewModel()
{
    // m_onlyTestList has no parent, so it is deleted here by hand.
    delete m_onlyTestList;
}

DataBaseMethod* SelectTestViewModel::database() const
{
    // Null when there is no context, no service collection or no method database; callers then
    // return early.
    ServiceCollectionBase* services = m_context ? m_context->services() : nullptr;
    return services ? services->databaseMethod() : nullptr;
}

void SelectTestViewModel::doInit()
{
    qDebug().noquote() << "doInit - SelectTestViewModel";
    DataBaseMethod* db = database();
    if (!db)
        return;
    m_methodModel.addMethods(db->getMethodListFiltered());
    // Sorts by product id through TestSearchModel::lessThan.
    m_methodList.sort(0, Qt::AscendingOrder);
    // Fills m_productIds as an out parameter; the sort below orders only the model's copy.
    db->listOfDistinctProductId(m_productIds);
    m_onlyTestList->setStringList(m_productIds);
    m_onlyTestList->sort(0, Qt::AscendingOrder);
}

void SelectTestViewModel::deinit()
{
    qDebug().noquote() << "deinit - SelectTestViewModel";
    m_showSelectedTest = false;
    m_selectTestOnStart = false;
    m_curProductId.clear();
    m_curLotId.clear();
    m_methodModel.clearMethods();
    m_onlyTestList->removeRows(0, m_onlyTestList->rowCount());
    m_productIds.clear();
}

void SelectTestViewModel::setShowSelectedTest(bool showSelectedTest)
{
    if (m_showSelectedTest == showSelectedTest)
        return;
    m_showSelectedTest = showSelectedTest;
    emit showSelectedTestChanged(m_showSelectedTest);
}

void SelectTestViewModel::setCurrentMethodOnStart(const QString& productId, const QString& lotId)
{
    m_curProductId = productId;
    m_curLotId = lotId;
    m_selectTestOnStart = true;
}

void SelectTestViewModel::prepareSelectionMode()
{
    m_curProductId.clear();
    m_curLotId.clear();
    m_selectTestOnStart = false;
}

void SelectTestViewModel::notify(int number)
{
    NotificationHandler* handler = m_context->services()->notificationHandler();
    if (!handler)
        return;
    Notification notification;
    handler->getNotification(notification, number);
    emit showNotification(notification.type(), notification.number(), notification.header(), notification.text(),
                          notification.information());
}

void SelectTestViewModel::onSelectCurrentMethod(const QString& productId, const QString& lotId)
{
    DataBaseMethod* db = database();
    DataCollectionBase* data = m_context && m_context->businessLogic() ? m_context->businessLogic()->datahandling()
                                                                      : nullptr;
    if (!db || !data)
        return;
    Method method;
    // On a failed read the notification carries number 1, the error's module id as header and its
    // number as text.
    if (!db->methodFromDb(lotId, productId, method)) {
        // Shown as it stands, without a catalogue row or an event-log entry.
        const KT7ErrorInfo error = *db->lastError();
        emit showNotification(Global::ERRORTYPE, 1, error.moduleId(), QString::number(error.number()), error.text());
        emit back();
        return;
    }
    if (!method.methodInfo().isExpiryDateValid()) {
        notify(2003);
        emit back();
        return;
    }
    data->setCurrentMethod(QVariant::fromValue(method));
    // A newly chosen method starts with no dilution selected.
    data->setCurrentDilutionSelection(QString());
    selectNextStep();
}

void SelectTestViewModel::selectNextStep()
{
    // Only reached after onSelectCurrentMethod has found the data handling and set a current
    // method.
    DataCollectionBase* data = m_context->businessLogic()->datahandling();
    const MethodInfo& info = data->currentMethod()->methodInfo();
    // A method with neither a product nor a lot id stops here with notification 2002; one id alone
    // is enough.
    if (info.productId().isEmpty() && info.lotId().isEmpty()) {
        notify(2002);
        emit back();
        return;
    }
    bool skip = false;
    data->setCurrentSkipIncubation(skip);
    emit next();
}
