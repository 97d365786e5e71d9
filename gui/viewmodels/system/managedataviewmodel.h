#ifndef MANAGEDATAVIEWMODEL_H
#define MANAGEDATAVIEWMODEL_H

#include <QObject>
#include <QString>

#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class ManageDataViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit ManageDataViewModel(QObject* parent = nullptr);

    void deinit() override;
    void doInit() override;

signals:
    void openDeleteMethod();
    void openDeleteResult();
    void openDeleteEventlog();
    void openUnsentResults();
    void openRawdataExport(int exportType);
    void back();
    void home();
};

#endif // MANAGEDATAVIEWMODEL_H
