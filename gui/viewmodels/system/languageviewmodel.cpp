/*
 * Lists the installed languages of LanguageTranslation in a QStringListModel, created on first
 * entry, filled and sorted ascending on each entry and emptied on leave. setLanguage asks the
 * translation to select a language and acts on its three outcomes.
 */
#include "gui/viewmodels/system/languageviewmodel.h"

#include <QDebug>

#include "common/notification.h"
#include "common/notificationhandler.h"
#include "gui/shell/contextaccess.h"
#include "gui/shell/languagetranslation.h"

namespace {

const int kLanguageChanged = 5007;

} // namespace

LanguageViewModel::LanguageViewModel(QObject* parent, LanguageTranslation* translation)
    : AbstractViewModel(parent)
    , m_translation(translation)
{
}

void LanguageViewModel::doInit()
{
    qDebug().noquote() << "doInit - LanguageViewModel";
    // Created once and parented to this object, so later entries reuse it.
    if (!m_languageList)
        m_languageList = new QStringListModel(this);
    // Without a translation the list is empty.
    m_languageList->setStringList(m_translation ? m_translation->installedLanguageList() : QStringList());
    m_languageList->sort(0, Qt::AscendingOrder);
}

void LanguageViewModel::deinit()
{
    qDebug().noquote() << "deinit - LanguageViewModel";
    if (!m_languageList)
        return;
    const int rows = m_languageList->rowCount();
    qDebug().noquote() << "row count: " << rows;
    // Rows are removed but the model is kept, so the CONSTANT property still points at a live
    // object.
    m_languageList->removeRows(0, rows);
}

void LanguageViewModel::setLanguage(QString language)
{
    // Without a translation nothing happens.
    if (!m_translation)
        return;
    switch (m_translation->select(language)) {
    case LanguageTranslation::Selection::NotStored:
        ContextAccess::showNotStored(this, m_context, ContextAccess::kSystemError, tr("Language not saved"));
        return;
    case LanguageTranslation::Selection::NotLoaded:
        // Only a language that now shows is recorded as the new one.
        return;
    case LanguageTranslation::Selection::Shown:
        break;
    }
    NotificationHandler* handler = ContextAccess::notificationHandler(m_context);
    if (!handler)
        return;
    Notification entry;
    // Reached only for a language that is shown, with the language name as argument.
    handler->getNotification(entry, kLanguageChanged, language);
}
