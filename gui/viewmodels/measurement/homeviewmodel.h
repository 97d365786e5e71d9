#ifndef HOMEVIEWMODEL_H
#define HOMEVIEWMODEL_H

#include <QObject>
#include <QString>

#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class HomeViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit HomeViewModel(QObject* parent = nullptr);
    Q_INVOKABLE void setInitCheck(bool initCheck);

    void deinit() override;
    void doInit() override;

signals:
    void startFastTrack();
    void reviewResults();
    void openSystem();
    void openLogin();
    void initCheckChanged(bool initCheck);

private:
    bool m_initCheck = false;
};

#endif // HOMEVIEWMODEL_H
