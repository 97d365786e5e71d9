/*
 * Runs the update screen as a tick-driven sequence. The stick poll's timer calls updateTestStatus,
 * which picks one step from the flags set so far: finding a stick or taking a requested host
 * download, then mounting, then handing the package to UpdatePreparation's worker. Its result
 * comes back in onPrepared, which either asks the version question or refuses and leaves. A "yes"
 * arrives as startUpdate and starts the package's updater.
 */
#include "gui/viewmodels/system/updatesoftwareviewmodel.h"

#include <QDebug>
#include <QTimer>

#include <utility>

#include "common/contextbase.h"
#include "common/guisettings.h"
#include "common/notification.h"
#include "common/notificationhandler.h"
#include "gui/shell/contextaccess.h"
#include "gui/viewmodels/measurement/updateoutcomenotice.h"
#include "network/connecthandling.h"
#include "servicecollection/exporthandling.h"

namespace {

// Numbers passed to the notification handler, which fills the shown notification from them.
const int kSeveralSticks = 2022;
const int kUpdateError = 2027;
const int kUpdateQuestion = 2028;
const int kDownloadFailed = 2041;
const char kUpdaterLanguage[] = "English";
const char kUpdateResultPath[] = "/opt/Device/tmp/updateResult.cfg";

} // namespace

// Both helpers are members parented to this screen. The connections make the poll's tick the
// screen's clock, and route the worker's result and the view's "yes" back here.
UpdateSoftwareViewModel::UpdateSoftwareViewModel(QObject* parent)
    : AbstractViewModel(parent)
    , m_stick(this)
    , m_preparation(this)
{
    connect(&m_stick, &UsbStickPoll::tick, this, &UpdateSoftwareViewModel::updateTestStatus);
    connect(&m_preparation, &UpdatePreparation::finished, this, &UpdateSoftwareViewModel::onPrepared);
    connect(this, &UpdateSoftwareViewModel::startUpdate, this, &UpdateSoftwareViewModel::onStartUpdate);
}

// Every visit starts from the same state. The setters emit where a flag changes, so the view drops
// the last visit's flags, and the poll's progress returns to 0.
void UpdateSoftwareViewModel::doInit()
{
    qDebug().noquote() << "doInit - UpdateSoftwareViewModel";
    setTransferActive(false);
    setUsbConnected(false);
    setIconActive(false);
    setDownloadActive(false);
    m_stickMounted = false;
    m_downloadRequested = false;
    m_questionOpen = false;
    m_stick.reset();

    ExportHandling* handling = m_context ? m_context->exportHandling() : nullptr;
    KT7Connectivity::ConnectHandling* host = m_context ? m_context->testConnectServer() : nullptr;
    GuiSettings* gui = ContextAccess::guiSettings(m_context);
    // Missing any of the three leaves the poll stopped, so no tick runs and the screen stays idle.
    if (!handling || !host || !gui)
        return;
    m_stick.setExportHandling(handling);
    // With the host link on, the package folder is cleared and the host is asked whether an update
    // waits; a yes only lights the download button.
    if (!gui->connectDisabled()) {
        handling->clearUpdateDirectory();
        connect(host, &KT7Connectivity::ConnectHandling::endIsIswUpdateAvailable, this,
                &UpdateSoftwareViewModel::onEndIswUpdateAvailable, Qt::UniqueConnection);
        host->startIsIswUpdateAvailable(nullptr);
    }
    m_stick.start();
}

void UpdateSoftwareViewModel::deinit()
{
    qDebug().noquote() << "deinit - UpdateSoftwareViewModel";
    // A download that beginTransfer planned in this visit now finds a changed number and does not
    // start.
    ++m_visit;
    if (KT7Connectivity::ConnectHandling* host = m_context ? m_context->testConnectServer() : nullptr) {
        disconnect(host, &KT7Connectivity::ConnectHandling::endIsIswUpdateAvailable, this,
                   &UpdateSoftwareViewModel::onEndIswUpdateAvailable);
        disconnect(host, &KT7Connectivity::ConnectHandling::endIswDownload, this,
                   &UpdateSoftwareViewModel::onEndIswDownload);
    }
    // Without the stop, ticks would keep stepping after the screen is left.
    m_stick.stop();
    // Joined before the stick it reads from goes; what it copied is removed.
    m_preparation.cancel();
    // Leaving between mount and import must not leave the stick mounted.
    if (m_stickMounted)
        m_stick.unmount();
    m_stickMounted = false;
    m_stick.reset();
    // "No", or a package no updater was started from: its unpacked copy
    // (twice its size) must not fill the package folder until the next import.
    if (std::exchange(m_questionOpen, false)) {
        if (ExportHandling* handling = m_context ? m_context->exportHandling() : nullptr)
            handling->clearUpdateDirectory();
    }
}

void UpdateSoftwareViewModel::setUsbConnected(bool usbConnected)
{
    if (m_usbConnected == usbConnected)
        return;
    m_usbConnected = usbConnected;
    emit usbConnectedChanged(m_usbConnected);
}

void UpdateSoftwareViewModel::setTransferActive(bool transferActive)
{
    if (m_transferActive == transferActive)
        return;
    m_transferActive = transferActive;
    emit transferActiveChanged(m_transferActive);
}

void UpdateSoftwareViewModel::setDownloadActive(bool downloadActive)
{
    if (m_downloadActive == downloadActive)
        return;
    m_downloadActive = downloadActive;
    emit downloadActiveChanged(m_downloadActive);
}

void UpdateSoftwareViewModel::setIconActive(bool iconActive)
{
    if (m_iconActive == iconActive)
        return;
    m_iconActive = iconActive;
    emit iconActiveChanged(m_iconActive);
}

void UpdateSoftwareViewModel::onEndIswUpdateAvailable(bool status, QVariant, QByteArray)
{
    // An answer arriving after a stick was found or the download was asked for
    // (the link's status loop asks the host too) must not offer the button again.
    setIconActive(status && !m_usbConnected && !m_transferActive && !m_downloadRequested);
}

// This only sets the request; the next tick begins the transfer. A found stick or a running
// transfer makes the press do nothing.
void UpdateSoftwareViewModel::startUpdateDownload()
{
    if (m_usbConnected || m_transferActive)
        return;
    m_downloadRequested = true;
    setIconActive(false);
}

// Called from beginTransfer's delayed shot. Without a host link it reports a failed download at
// once.
void UpdateSoftwareViewModel::onStartUpdateDownload()
{
    KT7Connectivity::ConnectHandling* host = m_context ? m_context->testConnectServer() : nullptr;
    if (!host) {
        onEndIswDownload(false, QVariant(), QByteArray());
        return;
    }
    connect(host, &KT7Connectivity::ConnectHandling::endIswDownload, this, &UpdateSoftwareViewModel::onEndIswDownload,
            Qt::UniqueConnection);
    host->startIswDownload(nullptr);
}

void UpdateSoftwareViewModel::onEndIswDownload(bool status, QVariant, QByteArray)
{
    // Over either way, so that a new try can be offered.
    setDownloadActive(false);
    if (status) {
        // The package is in "/tmp": the next tick prepares it.
        return;
    }
    m_stick.stop();
    refuse(kDownloadFailed);
}

void UpdateSoftwareViewModel::updateTestStatus()
{
    // While the package is copied and checked, the ticks only show progress.
    if (!m_stick.advanceProgress() || m_preparation.isRunning()) {
        emit testStatusUpdated(m_stick.progress());
        return;
    }
    // One step per tick, chosen by the flags set so far. For a stick: lookForStick sets
    // usbConnected, beginTransfer sets transferActive, mountStick sets stickMounted, then
    // importFromStick starts the worker. For a download: beginTransfer, then prepareDownloaded,
    // which waits while downloadActive is set.
    if (!m_usbConnected && !m_downloadRequested)
        lookForStick();
    else if (!m_transferActive)
        beginTransfer();
    else if (m_downloadRequested)
        prepareDownloaded();
    else if (m_stickMounted)
        importFromStick();
    else
        mountStick();
    emit testStatusUpdated(m_stick.progress());
}

// Several sticks stop the poll and refuse, with the given text as the argument. None leaves the
// next tick to look again.
void UpdateSoftwareViewModel::lookForStick()
{
    switch (m_stick.recognize()) {
    case UsbStickPoll::Sticks::One:
        setUsbConnected(true);
        setIconActive(false);
        break;
    case UsbStickPoll::Sticks::Several:
        m_stick.stop();
        refuse(kSeveralSticks, tr("More than one usb memory stick recognized"));
        break;
    case UsbStickPoll::Sticks::None:
        break;
    }
}

// For a stick, the next tick mounts. For a download, the host request starts DownloadDelayMs (1000
// ms) later, and only if the screen was not left in the meantime.
void UpdateSoftwareViewModel::beginTransfer()
{
    setTransferActive(true);
    if (!m_downloadRequested)
        return;
    setDownloadActive(true);
    const int visit = m_visit;
    QTimer::singleShot(DownloadDelayMs, this, [this, visit] {
        if (visit == m_visit)
            onStartUpdateDownload();
    });
}

// Each tick during the download returns here; the worker starts on the first tick after
// onEndIswDownload reported success.
void UpdateSoftwareViewModel::prepareDownloaded()
{
    if (m_downloadActive)
        return;
    m_preparation.start(m_stick.exportHandling(), false);
}

void UpdateSoftwareViewModel::importFromStick()
{
    m_preparation.start(m_stick.exportHandling(), true);
}

// The worker was joined before finished was emitted, so the mount is released here on the GUI
// thread before any question or refusal.
void UpdateSoftwareViewModel::onPrepared(bool prepared, const QString& version, const QString& failure)
{
    m_stick.stop();
    // Read before the flag is cleared, because only a stick import can blame a pulled stick.
    const bool fromStick = m_stickMounted;
    if (m_stickMounted)
        m_stick.unmount();
    m_stickMounted = false;
    // A stick pulled is what the operator needs to know, not only service.
    const QString removed = fromStick && !prepared ? m_stick.removedReason(failure) : QString();
    if (!removed.isEmpty()) {
        qCritical().noquote() << "Update refused:" << removed;
        refuse(kUpdateError, QString(), UsbStickPoll::removedText(), removed);
        return;
    }
    askOrRefuse(prepared, version, failure);
}

// A success only sets the flag; the import starts on the next tick.
void UpdateSoftwareViewModel::mountStick()
{
    if (m_stick.mount()) {
        m_stickMounted = true;
        return;
    }
    // A mount that failed half-way may still have left the stick mounted.
    m_stick.unmount();
    m_stick.stop();
    // A pulled stick is reported as such; otherwise the stick counts as unreadable.
    const QString removed = m_stick.removedReason();
    if (!removed.isEmpty())
        refuse(kUpdateError, QString(), UsbStickPoll::removedText(), removed);
    else
        refuse(kUpdateError, QString(), refusalText(Services::UpdateImport::Refusal::StickUnreadable),
               QStringLiteral("The USB stick could not be mounted."));
}

void UpdateSoftwareViewModel::askOrRefuse(bool prepared, const QString& version, const QString& failure)
{
    if (!prepared) {
        refuse(kUpdateError, QString(), refusalText(Services::UpdateImport::refusalOf(failure)), failure);
        return;
    }
    NotificationHandler* handler = ContextAccess::notificationHandler(m_context);
    if (!handler)
        return;
    Notification question;
    // E.g. version "4.2" becomes the information "4.2?".
    question.setInformation(version + QLatin1Char('?'));
    handler->getNotification(question, kUpdateQuestion);
    m_questionOpen = true;
    emitNotification(question, question.information());
}

void UpdateSoftwareViewModel::refuse(int number, const QString& argument, const QString& information,
                                     const QString& why)
{
    if (NotificationHandler* handler = ContextAccess::notificationHandler(m_context)) {
        Notification notification;
        // The notification keeps why when it is given, while the signal carries only information.
        // E.g. in mountStick's unreadable case the operator reads the unreadable sentence and the
        // notification keeps "The USB stick could not be mounted."
        notification.setInformation(why.isEmpty() ? information : why);
        if (argument.isEmpty())
            handler->getNotification(notification, number);
        else
            handler->getNotification(notification, number, argument);
        // Paths and system errors would only puzzle the operator.
        emitNotification(notification, information);
    }
    emit back();
}

// Instrument, and any value without a case, gets the service sentence after the switch.
QString UpdateSoftwareViewModel::refusalText(Services::UpdateImport::Refusal refusal)
{
    using Refusal = Services::UpdateImport::Refusal;
    switch (refusal) {
    case Refusal::NoUpdateFolder:
        return tr("The USB stick has no folder \"install\".");
    case Refusal::NoPackage:
        return tr("The folder \"install\" on the USB stick holds no update package.");
    case Refusal::SeveralPackages:
        return tr("The folder \"install\" on the USB stick holds more than one update package.");
    case Refusal::TooLarge:
        return tr("The update package is too large.");
    case Refusal::StickUnreadable:
        return tr("The USB stick could not be read.");
    case Refusal::NoKey:
        return tr("The instrument has no update key. Call service.");
    case Refusal::NotSigned:
        // A copy cut short has lost the signature block at its end.
        return tr("The update package is not signed or is incomplete. Copy it again.");
    case Refusal::OtherSigner:
        return tr("The update package is signed by another maker or was changed.");
    case Refusal::Damaged:
        return tr("The update package is damaged or incomplete.");
    case Refusal::NotUnpacked:
        return tr("The update package could not be unpacked.");
    case Refusal::Instrument:
        break;
    }
    return tr("The instrument could not prepare the update. Call service.");
}

void UpdateSoftwareViewModel::emitNotification(const Notification& notification, const QString& information)
{
    emit showNotification(notification.type(), notification.number(), notification.header(), notification.text(),
                          information);
}

// Handles a "yes" to the question. A block outranks an earlier outcome. Both cases leave
// m_questionOpen set, so deinit clears the unpacked package.
void UpdateSoftwareViewModel::onStartUpdate()
{
    ExportHandling* handling = m_context ? m_context->exportHandling() : nullptr;
    if (!handling || !ContextAccess::services(m_context))
        return;
    // As at a start: what an earlier update left is recovered and reported
    // first, and an outcome no start has read is never written over.
    const bool earlierOutcome = handling->isUpdatePerformed();
    const QString blocked = handling->updateBlocked();
    if (!blocked.isEmpty()) {
        refuse(kUpdateError, QString(), tr("An earlier update could not be undone. Call service."), blocked);
        return;
    }
    if (earlierOutcome) {
        reportEarlierOutcome(*handling);
        return;
    }
    qCritical().noquote() << "Update is running.....";
    // A false return means no updater was started, so the package stays for deinit to clear.
    if (!handling->executeUpdate(QLatin1String(kUpdaterLanguage), QLatin1String(kUpdateResultPath))) {
        refuse(kUpdateError, QString(), tr("The update could not be started."),
               QStringLiteral("The updater of the package is missing or could not be started."));
        return;
    }
    // The updater runs from the unpacked package: leaving keeps it.
    m_questionOpen = false;
}

// A take result of 0 shows the failed-and-undone sentence, and any other value the ended sentence.
// Both ask for this update to be started again, and the screen is left.
void UpdateSoftwareViewModel::reportEarlierOutcome(ExportHandling& handling)
{
    NotificationHandler* handler = ContextAccess::notificationHandler(m_context);
    if (handler) {
        Notification report;
        const int result = UpdateOutcomeNotice::take(handling, *handler, report);
        qCritical().noquote() << "Update not started: the outcome of an earlier update is reported first";
        emitNotification(report, result == 0 ? tr("An earlier update failed and was undone. Start this update again.")
                                            : tr("An earlier update ended. Start this update again."));
    }
    emit back();
}
