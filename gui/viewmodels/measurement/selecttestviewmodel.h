#ifndef SELECTTESTVIEWMODEL_H
#define SELECTTESTVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class SelectTestViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit SelectTestViewModel(QObject* parent = nullptr);
    Q_INVOKABLE void prepareSelectionMode();
    Q_INVOKABLE void setCurrentMethodOnStart(const QString& productId, const QString& lotId);

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void next();
    void loadTest();
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);

private:
    QString m_productId;
    QString m_lotId;
    bool m_preselect = false;
};

#endif // SELECTTESTVIEWMODEL_H
