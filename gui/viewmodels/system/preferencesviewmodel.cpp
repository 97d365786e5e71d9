/*
 * Lifecycle hooks for the preferences menu; entering and leaving only write a debug line, and
 * nothing is kept between visits.
 */
#include "gui/viewmodels/system/preferencesviewmodel.h"

#include <QDebug>

PreferencesViewModel::PreferencesViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void PreferencesViewModel::doInit()
{
    qDebug().noquote() << "doInit - PreferencesViewModel";
}

void PreferencesViewModel::deinit()
{
    qDebug().noquote() << "deinit - PreferencesViewModel";
}
