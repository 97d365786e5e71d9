#ifndef ADMINAREAVIEWMODEL_H
#define ADMINAREAVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class AdminAreaViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit AdminAreaViewModel(QObject* parent = nullptr);

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void home();
    void openOrderMode();
    void openUpdateSoftware();
    void openManageData();
    void openDateTime();
    void openUac();
    void openCommunicationSettings();
    void openShutDown();
    void prepareReset();
    void startReset();
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
};

#endif // ADMINAREAVIEWMODEL_H
