#ifndef READBARCODEVIEWMODEL_H
#define READBARCODEVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class ReadBarcodeViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit ReadBarcodeViewModel(QObject* parent = nullptr);

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void selectCurrentTest(QString productId, QString lotId);
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
};

#endif // READBARCODEVIEWMODEL_H
