#ifndef TESTVIEWMODEL_H
#define TESTVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class TestViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit TestViewModel(QObject* parent = nullptr);
    Q_INVOKABLE void setIsTryMeasurementAgainAllowed(bool isTryMeasurementAgainAllowed);

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void next();
    void tryAgain();
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);

private:
    bool m_isTryMeasurementAgainAllowed = false;
};

#endif // TESTVIEWMODEL_H
