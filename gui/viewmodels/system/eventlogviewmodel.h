#ifndef EVENTLOGVIEWMODEL_H
#define EVENTLOGVIEWMODEL_H

#include <QObject>
#include <QString>
#include <QVariant>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"
#include "gui/viewmodels/system/eventlogsqlmodel.h"

// The event log screen: the newest entries, newest first, one shown in full
// when touched, the export of the whole log and its deletion.
class EventLogViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(EventLogSqlModel* eventLogList READ getEventLogList CONSTANT)
    Q_PROPERTY(QString dateFormat READ getDateFormat NOTIFY dateFormatChanged)
public:
    explicit EventLogViewModel(QObject* parent = nullptr);

    EventLogSqlModel* getEventLogList() const { return m_eventLogList; }
    QString getDateFormat() const { return m_dateFormat; }

    // Deletes the whole log; the screen has no row selection.
    Q_INVOKABLE void deleteSelected();
    Q_INVOKABLE void saveEventlog();
    Q_INVOKABLE void showSelectedRow(QVariant dateTime, QVariant user, QVariant action, QVariant number, QVariant info);
    // The stored "yyyy-MM-dd HH:mm:ss" text as the date in dateFormat, a line
    // break and the time; the stored text itself when it does not parse.
    Q_INVOKABLE QString rowDateTime(const QString& stored) const;

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void home();
    void openExport(int exportType);
    void dateFormatChanged(QString dateFormat);
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);

private:
    EventLogSqlModel* m_eventLogList;
    QString m_dateFormat;
};

#endif // EVENTLOGVIEWMODEL_H
