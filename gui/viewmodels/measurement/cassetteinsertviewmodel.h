#ifndef CASSETTEINSERTVIEWMODEL_H
#define CASSETTEINSERTVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class CassetteInsertViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit CassetteInsertViewModel(QObject* parent = nullptr);
    Q_INVOKABLE void setStartMeasurementAgainActive(bool startMeasurementAgainActive);

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void next();
    void onestepback();
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
    void startMeasurementAgainActiveChanged(bool startMeasurementAgainActive);

private:
    bool m_startMeasurementAgainActive = false;
};

#endif // CASSETTEINSERTVIEWMODEL_H
