#ifndef ADMINAREAVIEWMODEL_H
#define ADMINAREAVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

class ServiceCollectionBase;

// The administrator's menu, and the factory reset: all stored data and the
// GUI settings go, the network returns to its factory values and the
// instrument restarts.
class AdminAreaViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    static const int restartDelayMs = 6000;

    explicit AdminAreaViewModel(QObject* parent = nullptr);

    void doInit() override;
    void deinit() override;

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
    void showNotification(Global::NotificationType type, int id, QString header, QString description,
                          QString information);
    void startReset();

private slots:
    void onStartReset();
    void onPrepareReset();
    void onResetDevice();

private:
    // Every deletion runs, whatever the earlier ones returned.
    bool deleteEverything(ServiceCollectionBase& services);
    void notify(int number);
};

#endif // ADMINAREAVIEWMODEL_H
