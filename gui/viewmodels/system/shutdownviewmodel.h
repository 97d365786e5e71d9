#ifndef SHUTDOWNVIEWMODEL_H
#define SHUTDOWNVIEWMODEL_H

#include <QObject>
#include <QString>
#include <QList>

#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class ShutDownViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit ShutDownViewModel(QObject* parent = nullptr);
    QList<int> getShutdownTimeList() const;
    int getUserLogoffTime() const;
    Q_INVOKABLE void setUserLogOutMode(int mode);
    Q_INVOKABLE void setDeviceShutdownMode(int mode);

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void home();
};

#endif // SHUTDOWNVIEWMODEL_H
