#ifndef MANAGEDATAVIEWMODEL_H
#define MANAGEDATAVIEWMODEL_H

#include <QObject>

#include "gui/shell/abstractviewmodel.h"

// The data management menu: deleting methods, results and the event log,
// the unsent results and the raw-data export.
class ManageDataViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit ManageDataViewModel(QObject* parent = nullptr);

    void doInit() override;
    void deinit() override;

signals:
    void back();
    void home();
    void openDeleteMethod();
    void openDeleteResult();
    void openDeleteEventlog();
    void openUnsentResults();
    // exportType 2 is the raw-data transfer of the data transfer screen.
    void openRawdataExport(int exportType);
};

#endif // MANAGEDATAVIEWMODEL_H
