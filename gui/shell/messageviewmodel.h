#ifndef MESSAGEVIEWMODEL_H
#define MESSAGEVIEWMODEL_H

#include <QJsonDocument>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringListModel>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// Lists every number of the screen catalogue and shows a tapped one in the
// overlay, its placeholders filled from "_messagesArguments.json" beside the
// program.
class MessageViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(QStringListModel* notificationList READ getNotificationList CONSTANT)
public:
    explicit MessageViewModel(QObject* parent = nullptr);
    ~MessageViewModel() override;

    QStringListModel* getNotificationList() const { return m_notificationList; }

    Q_INVOKABLE void setNotification(QString number);

    void doInit() override;
    void deinit() override;

    // "<application folder>/_messagesArguments.json"
    static QString argumentFilePath();

signals:
    void back();
    void showNotification(Global::NotificationType type, int id, QString header,
                          QString description, QString information);

private:
    // Fills the list and reads the argument file.
    void setNotificationList(QStringList& list);

    QStringListModel* m_notificationList;
    QJsonDocument m_arguments;
};

#endif // MESSAGEVIEWMODEL_H
