#ifndef STATUSVIEWMODEL_H
#define STATUSVIEWMODEL_H

#include <QObject>
#include <QString>

#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class StatusViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit StatusViewModel(QObject* parent = nullptr);

    void deinit() override;
    void doInit() override;

signals:
    void openInfoMenu();
    void openEventLog();
    void openTempMenu();
    void openMessageView();
    void back();
    void backToHome();
};

#endif // STATUSVIEWMODEL_H
