#ifndef SETTINGSVIEWMODEL_H
#define SETTINGSVIEWMODEL_H

#include <QObject>
#include <QString>

#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class SettingsViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit SettingsViewModel(QObject* parent = nullptr);

    void deinit() override;
    void doInit() override;

signals:
    void openPreferences();
    void openAdminArea();
    void back();
    void backToHome();
};

#endif // SETTINGSVIEWMODEL_H
