#ifndef INITIALIZEVIEWMODEL_H
#define INITIALIZEVIEWMODEL_H

#include <QObject>
#include <QString>
#include <QVariant>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class InitializeViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit InitializeViewModel(QObject* parent = nullptr);

    void deinit() override;
    void doInit() override;

signals:
    void next(bool showRunTestBtn);
    void openLogin(bool showRunTestBtn);
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
    void showNotificationComplete(QVariant notification);
};

#endif // INITIALIZEVIEWMODEL_H
