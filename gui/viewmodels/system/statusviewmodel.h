#ifndef STATUSVIEWMODEL_H
#define STATUSVIEWMODEL_H

#include <QObject>

#include "gui/shell/abstractviewmodel.h"

// The status menu: leads to the device information, the event log, the
// message view and the external temperature.
class StatusViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit StatusViewModel(QObject* parent = nullptr);

    void doInit() override;
    void deinit() override;

signals:
    void back();
    void backToHome();
    void openInfoMenu();
    void openEventLog();
    void openMessageView();
    void openTempMenu();
};

#endif // STATUSVIEWMODEL_H
