#ifndef PATIENTIDVIEWMODEL_H
#define PATIENTIDVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class PatientIdViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit PatientIdViewModel(QObject* parent = nullptr);

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void next();
    void backToFastTrackMode();
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
};

#endif // PATIENTIDVIEWMODEL_H
