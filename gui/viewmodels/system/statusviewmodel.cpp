/*
 * Builds the status menu's model; its init and deinit only write a debug line.
 */
#include "gui/viewmodels/system/statusviewmodel.h"

#include <QDebug>

StatusViewModel::StatusViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void StatusViewModel::doInit()
{
    qDebug().noquote() << "doInit - StatusViewModel";
}

void StatusViewModel::deinit()
{
    qDebug().noquote() << "deinit - StatusViewModel";
}
