#ifndef PREFERENCESVIEWMODEL_H
#define PREFERENCESVIEWMODEL_H

#include <QObject>
#include <QString>

#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class PreferencesViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit PreferencesViewModel(QObject* parent = nullptr);

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void home();
    void openLanguage();
    void openBrightness();
};

#endif // PREFERENCESVIEWMODEL_H
