#ifndef BARCODEINSERTVIEWMODEL_H
#define BARCODEINSERTVIEWMODEL_H

#include <QObject>
#include <QString>

#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class BarcodeInsertViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit BarcodeInsertViewModel(QObject* parent = nullptr);

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void next();
};

#endif // BARCODEINSERTVIEWMODEL_H
