/*
 * A view model with no state of its own whose whole interface to the screen is the navigation
 * signals it declares, besides the base class's init and deinit hooks.
 */
#ifndef PREFERENCESVIEWMODEL_H
#define PREFERENCESVIEWMODEL_H

#include <QObject>

#include "gui/shell/abstractviewmodel.h"

// The preferences menu: language and brightness.
class PreferencesViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit PreferencesViewModel(QObject* parent = nullptr);

    void doInit() override;
    void deinit() override;

signals:
    void back();
    void home();
    void openLanguage();
    void openBrightness();
};

#endif // PREFERENCESVIEWMODEL_H
