/*
 * Turns the system menu's clean mode request into a confirmation question and, once confirmed,
 * into an end of the program. openCleanMode shows the question as a catalogue notification.
 * startCleanMode writes the marker file, tells the context not to shut the system down, and asks
 * the application to quit.
 */
#include "gui/viewmodels/system/systemviewmodel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/contextbase.h"
#include "common/systempath.h"
#include "gui/viewmodels/system/cataloguenotification.h"

namespace {

const int cleanModeQuestion = 2040;

} // namespace

const QString SystemViewModel::cleanModeMarker = QStringLiteral("/tmp/KT7CleanMode.txt");

SystemViewModel::SystemViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
    // Both signals are handled by this object itself, so the view only emits them.
    connect(this, &SystemViewModel::openCleanMode, this, &SystemViewModel::onShowNotification);
    connect(this, &SystemViewModel::startCleanMode, this, &SystemViewModel::onStartCleanMode);
}

void SystemViewModel::doInit()
{
    qDebug().noquote() << "doInit - SystemViewModel";
}

void SystemViewModel::deinit()
{
    qDebug().noquote() << "deinit - SystemViewModel";
}

void SystemViewModel::onShowNotification()
{
    showCatalogueNotification(this, m_context, cleanModeQuestion);
}

void SystemViewModel::onStartCleanMode()
{
    // Without a context nothing is written and the program keeps running.
    if (!m_context)
        return;
    qCritical() << "--------close application clean mode--------------";
    // Created empty when missing; an existing marker keeps its content.
    QFile marker(Kt7Util::SystemPath::resolve(cleanModeMarker));
    // A moved root may not have its "/tmp" yet.
    QDir().mkpath(QFileInfo(marker).path());
    // Opening read-write creates the file when it is absent; a failure is only logged, and the
    // quit goes ahead anyway.
    if (marker.open(QIODevice::ReadWrite))
        marker.close();
    else
        qWarning() << "clean mode marker not written" << marker.fileName() << marker.errorString();
    m_context->setDoShutdownSystem(false);
    QCoreApplication::quit();
    emit backToHome();
}
