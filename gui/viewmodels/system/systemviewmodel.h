#ifndef SYSTEMVIEWMODEL_H
#define SYSTEMVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class SystemViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit SystemViewModel(QObject* parent = nullptr);

    void deinit() override;
    void doInit() override;

signals:
    void openStatus();
    void openUpdateTests();
    void openSettings();
    void backToHome();
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
    void startCleanMode();
};

#endif // SYSTEMVIEWMODEL_H
