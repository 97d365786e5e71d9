/*
 * Lists every catalogue number for a message screen and shows any of them on demand. doInit fills
 * the sorted list and reads optional arguments from a JSON file beside the executable.
 * setNotification looks the number up there, has the handler build the notification with up to two
 * arguments and emits it.
 */
#include "gui/shell/messageviewmodel.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

#include "common/contextbase.h"
#include "common/notification.h"
#include "common/notificationhandler.h"
#include "common/servicecollectionbase.h"
#include "gui/shell/notificationtable.h"

MessageViewModel::MessageViewModel(QObject* parent)
    : AbstractViewModel(parent)
    , m_notificationList(new QStringListModel)
{
}

MessageViewModel::~MessageViewModel()
{
    // The list model has no parent, so it is deleted here.
    delete m_notificationList;
}

QString MessageViewModel::argumentFilePath()
{
    return QString("%1/%2").arg(QCoreApplication::applicationDirPath(), "_messagesArguments.json");
}

void MessageViewModel::doInit()
{
    QStringList numbers;
    for (int number : NotificationTable::getNotificationIdList())
        numbers << QString("%1").arg(number);
    setNotificationList(numbers);
}

void MessageViewModel::deinit()
{
    m_notificationList->removeRows(0, m_notificationList->rowCount());
}

void MessageViewModel::setNotificationList(QStringList& list)
{
    QFile file(argumentFilePath());
    QByteArray content;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        content = file.readAll();
        file.close();
    }
    // A missing or unreadable file leaves the content empty; the document is then null and every
    // number gets no arguments.
    m_arguments = QJsonDocument::fromJson(content);
    m_notificationList->setStringList(list);
    // Sorting is textual, so "10000" would come before "5000".
    m_notificationList->sort(0, Qt::AscendingOrder);
}

void MessageViewModel::setNotification(QString number)
{
    if (!m_context || !m_context->services())
        return;
    NotificationHandler* handler = m_context->services()->notificationHandler();
    if (!handler)
        return;
    Notification notification;
    // The file is one object keyed by number text, for example {"5011": ["name"]}.
    const QJsonValue entry = m_arguments.object().value(number);
    const QJsonArray arguments = entry.isArray() ? entry.toArray() : QJsonArray();
    const int id = number.toInt();
    // An element that is no string counts as an empty one.
    auto argument = [&arguments](int index) { return arguments.at(index).toString(); };
    switch (arguments.size()) {
    case 0:
        handler->getNotification(notification, id);
        break;
    case 1:
        handler->getNotification(notification, id, argument(0));
        break;
    case 2:
        handler->getNotification(notification, id, argument(0), argument(1));
        break;
    // Three or more arguments skip the handler, and the default notification is emitted.
    default:
        break;
    }
    emit showNotification(notification.type(), notification.number(), notification.header(),
                          notification.text(), notification.information());
}
