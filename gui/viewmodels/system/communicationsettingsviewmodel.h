/*
 * Declares a stateless menu viewmodel whose only offer to the screen, besides the init hooks, is
 * back, home and three open signals.
 */
#ifndef COMMUNICATIONSETTINGSVIEWMODEL_H
#define COMMUNICATIONSETTINGSVIEWMODEL_H

#include <QObject>

#include "gui/shell/abstractviewmodel.h"

// The communication settings menu: network, host connection and security.
class CommunicationSettingsViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit CommunicationSettingsViewModel(QObject* parent = nullptr);

    void doInit() override;
    void deinit() override;

signals:
    void back();
    void home();
    void openNetwork();
    void openConnect();
    void openSecurity();
};

#endif // COMMUNICATIONSETTINGSVIEWMODEL_H
