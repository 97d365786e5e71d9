/*
 * Lists the installed tests for search and deletes the selected ones. doInit reads the keyboard
 * locale from the GUI settings and loads the methods into m_methodModel, which the search proxy
 * shows sorted. deleteSelected removes each selected test from the method database, reports the
 * outcome in one notification and reloads the list.
 */
#include "gui/viewmodels/measurement/updatetestviewmodel.h"

#include <QDebug>

#include "common/contextbase.h"
#include "common/guisettings.h"
#include "common/kt7errorinfo.h"
#include "common/kt7settings.h"
#include "common/notificationhandler.h"
#include "common/servicecollectionbase.h"
#include "common/test.h"
#include "datahandling/database/databasemethod.h"

UpdateTestViewModel::UpdateTestViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
    m_methodList.setSourceModel(&m_methodModel);
}

DataBaseMethod* UpdateTestViewModel::database() const
{
    ServiceCollectionBase* services = m_context ? m_context->services() : nullptr;
    return services ? services->databaseMethod() : nullptr;
}

void UpdateTestViewModel::loadMethods()
{
    if (DataBaseMethod* db = database())
        m_methodModel.addMethods(db->getMethodListFiltered());
    // Sorts even when no database was found, on whatever the model holds.
    m_methodList.sort(0, Qt::AscendingOrder);
}

void UpdateTestViewModel::doInit()
{
    qDebug().noquote() << "doInit - UpdateTestViewModel";
    ServiceCollectionBase* services = m_context ? m_context->services() : nullptr;
    if (services && services->settings())
        m_keyboardLocale = services->settings()->guiSettings()->selectedLocale();
    loadMethods();
}

void UpdateTestViewModel::deinit()
{
    qDebug().noquote() << "deinit - UpdateTestViewModel";
    m_methodModel.clearMethods();
}

void UpdateTestViewModel::deleteSelected()
{
    DataBaseMethod* db = database();
    // Without a database there is no handler lookup, and the call does nothing.
    NotificationHandler* handler = db ? m_context->services()->notificationHandler() : nullptr;
    if (!handler)
        return;
    QString deleted;
    QString failed;
    int deletedCount = 0;
    int failedCount = 0;
    for (QObject* object : m_methodList.getSelectedItems()) {
        const Test* test = qobject_cast<Test*>(object);
        if (!test)
            continue;
        // Each entry is name, lot id and a trailing space, so entries join without a separator.
        const QString entry = QStringLiteral("%1 %2 ").arg(test->getName(), test->getLotId());
        if (db->deleteMethodFromDb(test->getLotId(), test->getProductId())) {
            deleted += entry;
            ++deletedCount;
        } else {
            qCritical().noquote() << db->lastError()->text() << "Delete method failed";
            failed += entry;
            ++failedCount;
        }
    }

    Notification notification;
    const bool failures = failedCount > 0;
    // Failures take precedence: with 3 selected and 1 failing, only the failed entry is reported,
    // under 2026. With none failing, the deleted ones are reported under 3005.
    const QString& entries = failures ? failed : deleted;
    const int count = failures ? failedCount : deletedCount;
    const int number = failures ? 2026 : 3005;
    // Several entries go into the information, and the text gets the word Tests; a single entry
    // goes into the text itself.
    if (count > 1) {
        notification.setInformation(entries);
        handler->getNotification(notification, number, tr("Tests"));
    } else {
        handler->getNotification(notification, number, entries);
    }
    emit showNotification(notification.type(), notification.number(), notification.header(), notification.text(),
                          notification.information());

    // Rebuilt from the database so that deleted tests leave the list.
    m_methodModel.clearMethods();
    loadMethods();
}
