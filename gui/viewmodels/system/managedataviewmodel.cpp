/*
 * Lifecycle hooks for the data management menu; entering and leaving only write a debug line and
 * keep no state between visits.
 */
#include "gui/viewmodels/system/managedataviewmodel.h"

#include <QDebug>

ManageDataViewModel::ManageDataViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void ManageDataViewModel::doInit()
{
    qDebug().noquote() << "doInit - ManageDataViewModel";
}

void ManageDataViewModel::deinit()
{
    qDebug().noquote() << "deinit - ManageDataViewModel";
}
