#ifndef MESSAGEVIEWMODEL_H
#define MESSAGEVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// Stand-in for the message viewer's viewmodel with the signals the screen
// controller connects; it records the calls it receives (see
// standinrecord.h) and shows nothing yet.
class MessageViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit MessageViewModel(QObject* parent = nullptr);

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void showNotification(Global::NotificationType type, int id, QString header,
                          QString description, QString information);
};

#endif // MESSAGEVIEWMODEL_H
