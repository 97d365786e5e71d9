#ifndef REVIEWRESULTVIEWMODEL_H
#define REVIEWRESULTVIEWMODEL_H

#include <QObject>
#include <QString>
#include <QVector>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class ReviewResultViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit ReviewResultViewModel(QObject* parent = nullptr);
    Q_INVOKABLE void setUnsentResult(bool unsentResult);

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void openResultDetail(int runNo);
    void openConnectStatus(int expType, QVector<int> listRunNo);
    void openBatchPrinting(QVector<int> listRunNo);
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);

private:
    bool m_unsentResult = false;
};

#endif // REVIEWRESULTVIEWMODEL_H
