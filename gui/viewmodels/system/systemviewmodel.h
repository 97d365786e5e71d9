#ifndef SYSTEMVIEWMODEL_H
#define SYSTEMVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// The system menu, and clean mode: after the operator confirms, the program
// ends without switching the instrument off.
class SystemViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    static const QString cleanModeMarker;

    explicit SystemViewModel(QObject* parent = nullptr);

    void doInit() override;
    void deinit() override;

signals:
    void backToHome();
    void openStatus();
    void openUpdateTests();
    void openSettings();
    void openCleanMode();
    void startCleanMode();
    void showNotification(Global::NotificationType type, int id, QString header, QString description,
                          QString information);

private slots:
    void onShowNotification();
    void onStartCleanMode();
};

#endif // SYSTEMVIEWMODEL_H
