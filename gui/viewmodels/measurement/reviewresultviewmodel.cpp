/*
 * Backs the result review screen: a result list model owned here feeds the search proxy that the
 * screen sees. doInit reads the locale and date format, then loads all results or only the unsent
 * ones, as chosen by setUnsentResult beforehand. deinit empties the list and clears that choice.
 * Deleting or unqueueing the selection runs once per run number against the result database, shows
 * one summary notification and reloads. Printing and saving only hand the run numbers on.
 */
#include "gui/viewmodels/measurement/reviewresultviewmodel.h"

#include <QDebug>

#include "common/contextbase.h"
#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/notificationhandler.h"
#include "common/result.h"
#include "common/servicecollectionbase.h"
#include "datahandling/database/databaseresult.h"

ReviewResultViewModel::ReviewResultViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
    m_resultList.setSourceModel(&m_resultModel);
}

void ReviewResultViewModel::setUnsentResult(bool unsentResult)
{
    m_unsentResult = unsentResult;
}

DataBaseResult* ReviewResultViewModel::database() const
{
    ServiceCollectionBase* services = m_context ? m_context->services() : nullptr;
    return services ? services->databaseResult() : nullptr;
}

void ReviewResultViewModel::load(bool unsentOnly)
{
    if (DataBaseResult* db = database())
        m_resultModel.addResults(db->getResultListWithResultText(unsentOnly));
    // load appends, so callers empty the model first; the descending sort by date puts the newest
    // result on top.
    m_resultList.sort(0, Qt::DescendingOrder);
}

void ReviewResultViewModel::doInit()
{
    qDebug().noquote() << "doInit - ReviewResultViewModel";
    ServiceCollectionBase* services = m_context ? m_context->services() : nullptr;
    if (services && services->settings()) {
        m_keyboardLocale = services->settings()->guiSettings()->selectedLocale();
        m_dateFormat = services->settings()->guiSettings()->dateFormat();
    }
    load(m_unsentResult);
}

void ReviewResultViewModel::deinit()
{
    qDebug().noquote() << "deinit - ReviewResultViewModel";
    m_resultModel.clearResults();
    // The unsent choice lasts for one showing and must be set again before the next doInit.
    m_unsentResult = false;
}

QVector<int> ReviewResultViewModel::selectedRunNumbers() const
{
    QVector<int> runNumbers;
    for (QObject* item : m_resultList.getSelectedItems()) {
        if (const Result* result = qobject_cast<Result*>(item))
            runNumbers << result->getRunNumber();
    }
    return runNumbers;
}

template<typename Change>
void ReviewResultViewModel::changeSelected(Change change, bool unsentOnly)
{
    DataBaseResult* db = database();
    // The handler is fetched only when a database exists, which also means m_context is set.
    NotificationHandler* handler = db ? m_context->services()->notificationHandler() : nullptr;
    if (!handler)
        return;
    int failed = 0;
    for (int runNo : selectedRunNumbers()) {
        if (!change(*db, runNo)) {
            qCritical().noquote() << "Run" << runNo << "- Delete result failed";
            ++failed;
        }
    }
    Notification notification;
    handler->getNotification(notification, 3005, tr("Result"));
    // Any failure replaces the success notice, so the operator sees one message for the whole
    // batch.
    if (failed > 0)
        handler->getNotification(notification, 2026, tr("Result"));
    emit showNotification(notification.type(), notification.number(), notification.header(), notification.text(),
                          notification.information());
    m_resultModel.clearResults();
    load(unsentOnly);
}

void ReviewResultViewModel::deleteSelected()
{
    changeSelected([](DataBaseResult& db, int runNo) { return db.deleteSingleResultFromDb(runNo); }, false);
}

void ReviewResultViewModel::deleteUnsentSelected()
{
    // Reloads with unsent results only, unlike deleteSelected, which reloads all results.
    changeSelected([](DataBaseResult& db, int runNo) { return db.setSingleResultUnsentFlag(runNo, -1); }, true);
}

void ReviewResultViewModel::saveSelected()
{
    emit openConnectStatus(0, selectedRunNumbers());
}

void ReviewResultViewModel::printSelected()
{
    emit openBatchPrinting(selectedRunNumbers());
}
