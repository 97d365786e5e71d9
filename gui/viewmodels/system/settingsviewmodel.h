#ifndef SETTINGSVIEWMODEL_H
#define SETTINGSVIEWMODEL_H

#include <QObject>

#include "gui/shell/abstractviewmodel.h"

// The settings menu: the preferences for everyone, the admin area for
// administrators only.
class SettingsViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(bool isAdmin READ getIsAdmin NOTIFY uacActiveChanged)
public:
    explicit SettingsViewModel(QObject* parent = nullptr);

    void doInit() override;
    void deinit() override;

    bool getIsAdmin() const { return m_isAdmin; }

signals:
    void back();
    void backToHome();
    void openPreferences();
    // Raised only for an administrator, whatever the screen's button allows.
    void openAdminArea();
    void uacActiveChanged(bool isAdmin);

public slots:
    void requestAdminArea();

private:
    bool m_isAdmin = true;
};

#endif // SETTINGSVIEWMODEL_H
