#ifndef DETAILRESULTVIEWMODEL_H
#define DETAILRESULTVIEWMODEL_H

#include <QObject>
#include <QString>
#include <QVector>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class DetailResultViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit DetailResultViewModel(QObject* parent = nullptr);
    Q_INVOKABLE void setResult(int runNo);
    Q_INVOKABLE void setResultsToPrint(const QVector<int>& listRunNo);

    void deinit() override;
    void doInit() override;

signals:
    void sameTestAgain();
    void backToFastTrackMode();
    void back();
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);

private:
    int m_runNo = 0;
    QVector<int> m_listRunNo;
};

#endif // DETAILRESULTVIEWMODEL_H
