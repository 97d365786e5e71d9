#ifndef COMMUNICATIONSETTINGSVIEWMODEL_H
#define COMMUNICATIONSETTINGSVIEWMODEL_H

#include <QObject>
#include <QString>

#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class CommunicationSettingsViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit CommunicationSettingsViewModel(QObject* parent = nullptr);

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void home();
    void openNetwork();
    void openConnect();
    void openSecurity();
};

#endif // COMMUNICATIONSETTINGSVIEWMODEL_H
