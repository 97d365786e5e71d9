/*
 * Holds the type, number and texts of the notification on show and turns the operator's button
 * presses into answer signals. The setters store a value and emit its change signal only when it
 * differs, so a repeated value causes no signal. Each answer method emits its own answer signal
 * and then close, except resetDevice, which emits only resetConfirm. chartEvent maps a type to the
 * name of the chart event that opens the matching panel.
 */
#include "gui/shell/notificationviewmodel.h"

NotificationViewModel::NotificationViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

// The five warning variants share one "warning" panel. A type not handled in the switch reaches
// the final return and gives the empty string, which means no event.
QString NotificationViewModel::chartEvent(Global::NotificationType type)
{
    switch (type) {
    case Global::INFOTYPE:
        return QStringLiteral("info");
    case Global::SUCCESSTYPE:
        return QStringLiteral("success");
    case Global::WARNINGTYPE:
    case Global::WARNINGYESCANCEL:
    case Global::WARNINGSHUTDOWN:
    case Global::WARNINGRESET:
    case Global::WARNINGCLEANMODE:
        return QStringLiteral("warning");
    // A fatal error needs the error panel and its close button as much as
    // an ordinary one does; no overlay at all would leave it unseen.
    case Global::ERRORTYPE:
    case Global::FATALERRORTYPE:
        return QStringLiteral("error");
    case Global::ATTENTION:
        return QStringLiteral("attention");
    }
    return QString();
}

void NotificationViewModel::confirmNotification()
{
    // The answer signal is emitted before close, in that order, in every answer method that
    // closes.
    emit confirm();
    emit close();
}

void NotificationViewModel::yesNotification()
{
    emit yesConfirm();
    emit close();
}

void NotificationViewModel::noNotification()
{
    emit noConfirm();
    emit close();
}

void NotificationViewModel::shutdownDevice()
{
    emit shutDownConfirm();
    emit close();
}

void NotificationViewModel::resetDevice()
{
    emit resetConfirm();
}

void NotificationViewModel::cleanMode()
{
    emit cleanModeConfirm();
    emit close();
}

void NotificationViewModel::doInit()
{
}

void NotificationViewModel::deinit()
{
    // No change signal is sent, so the view keeps showing the old texts; a later setter call with
    // the same text as before the clear still emits, because it is compared with the cleared
    // value.
    m_id = 0;
    m_header.clear();
    m_description.clear();
    m_information.clear();
}

void NotificationViewModel::setType(Global::NotificationType type)
{
    // Equal values return early, so setting the same type twice emits typeChanged only once; the
    // other setters follow the same rule.
    if (m_type == type)
        return;
    m_type = type;
    emit typeChanged(m_type);
}

void NotificationViewModel::setId(int id)
{
    if (m_id == id)
        return;
    m_id = id;
    emit idChanged(m_id);
}

void NotificationViewModel::setHeader(const QString& header)
{
    if (m_header == header)
        return;
    m_header = header;
    emit headerChanged(m_header);
}

void NotificationViewModel::setDescription(const QString& description)
{
    if (m_description == description)
        return;
    m_description = description;
    emit descriptionChanged(m_description);
}

void NotificationViewModel::setInformation(const QString& information)
{
    if (m_information == information)
        return;
    m_information = information;
    emit informationChanged(m_information);
}

void NotificationViewModel::closeNotification()
{
    emit close();
}
