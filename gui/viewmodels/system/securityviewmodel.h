#ifndef SECURITYVIEWMODEL_H
#define SECURITYVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class SecurityViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit SecurityViewModel(QObject* parent = nullptr);

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void home();
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
};

#endif // SECURITYVIEWMODEL_H
