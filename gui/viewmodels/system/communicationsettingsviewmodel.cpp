/*
 * Only logs the start and end of each visit; the menu's choices are plain signals with no state to
 * set up.
 */
#include "gui/viewmodels/system/communicationsettingsviewmodel.h"

#include <QDebug>

CommunicationSettingsViewModel::CommunicationSettingsViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void CommunicationSettingsViewModel::doInit()
{
    qDebug().noquote() << "doInit - CommunicationSettingsViewModel";
}

void CommunicationSettingsViewModel::deinit()
{
    qDebug().noquote() << "deinit - CommunicationSettingsViewModel";
}
