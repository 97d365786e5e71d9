/*
 * Drives the USB export screen: UsbStickPoll ticks call updateTestStatus, which waits for exactly
 * one stick and a second later starts the export chosen by m_exportType. Results and the event log
 * are written between a mount and an unmount; the raw-data archive runs in ExportHandling, is
 * watched on each tick for a pulled stick, and reports through exportFinished. Every outcome
 * passes endTransfer and onShowNotification, which choose the screen to leave and the row to show.
 * m_visit and m_leaving keep work started in one visit from acting after deinit.
 */
#include "gui/viewmodels/system/connectstatusviewmodel.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QTimer>
#include <QTransform>

#include "common/contextbase.h"
#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/notificationhandler.h"
#include "common/plainfilename.h"
#include "common/printerhandling.h"
#include "common/savefilecommit.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "datahandling/database/databaseeventlog.h"
#include "gui/viewmodels/system/resultexporttext.h"
#include "servicecollection/exporthandling.h"

namespace {

// Gives a file-name prefix of the form yyyy-MM-dd_hh-mm-ss, with no colons or spaces.
QString stamp()
{
    QString text = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return text.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char(' '), QLatin1Char('_'));
}

} // namespace

ConnectStatusViewModel::ConnectStatusViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
    // Polling drives all detection and transfer steps; this connection lasts across visits.
    connect(&m_stick, &UsbStickPoll::tick, this, &ConnectStatusViewModel::updateTestStatus);
}

void ConnectStatusViewModel::doInit()
{
    qDebug().noquote() << "doInit - ConnectStatusViewModel";
    ServiceCollectionBase* services = m_context ? m_context->services() : nullptr;
    // Without settings, the date format and serial number keep their earlier values and polling
    // never starts, so no stick is ever detected.
    const bool settings = services && services->settings();
    if (settings) {
        m_dateFormat = services->settings()->guiSettings()->dateFormat();
        m_serialNo = services->settings()->settingsDevice()->serialNo();
    }
    if (m_context) {
        m_stick.setExportHandling(m_context->exportHandling());
        // UniqueConnection prevents a second connection if doInit runs again before deinit has
        // disconnected.
        if (ExportHandling* handling = m_stick.exportHandling())
            connect(handling, &ExportHandling::exportFinished, this,
                    [this](bool success, const KT7ErrorInfo& error) { onExportFinished(success, error.text()); },
                    Qt::UniqueConnection);
    }
    setTransferActive(false);
    setUsbConnected(false);
    if (settings)
        m_stick.start();
}

void ConnectStatusViewModel::deinit()
{
    qDebug().noquote() << "deinit - ConnectStatusViewModel";
    // Bumping the visit makes any start still queued by updateTestStatus's single shot return
    // without starting.
    ++m_visit;
    if (m_context) {
        if (ExportHandling* handling = m_stick.exportHandling()) {
            // A running archive ends here, its partial file gone from the
            // stick before the unmount; the event log keeps that it was cancelled.
            m_leaving = true;
            handling->terminateProcess();
            // m_leaving is set only around terminateProcess, so only an end reported during that
            // call is logged without navigating or showing.
            m_leaving = false;
            // Later exportFinished signals no longer reach this object; doInit connects again.
            handling->disconnect(this);
        }
        m_stick.unmount();
    }
    m_stick.stop();
    m_stick.reset();
    // Fields are reset directly rather than through the setters, so no change signals go out; the
    // next visit defaults to type 0, the results.
    m_usbConnected = false;
    m_transferActive = false;
    m_exportType = 0;
    m_archiveWatch = false;
    m_stickPulled = false;
}

void ConnectStatusViewModel::setExportType(int exportType)
{
    if (m_exportType == exportType)
        return;
    m_exportType = exportType;
    emit exportTypeChanged(m_exportType);
}

void ConnectStatusViewModel::setListRunNo(const QVector<int>& listRunNo)
{
    m_listRunNo = listRunNo;
}

void ConnectStatusViewModel::setUsbConnected(bool usbConnected)
{
    if (m_usbConnected == usbConnected)
        return;
    m_usbConnected = usbConnected;
    emit usbConnectedChanged(m_usbConnected);
}

void ConnectStatusViewModel::setTransferActive(bool transferActive)
{
    if (m_transferActive == transferActive)
        return;
    m_transferActive = transferActive;
    emit transferActiveChanged(m_transferActive);
}

void ConnectStatusViewModel::updateTestStatus()
{
    // On ticks where advanceProgress returns false only the progress is emitted; detection and
    // transfer steps run only when it returns true.
    if (!m_stick.advanceProgress()) {
        emit testStatusUpdated(m_stick.progress());
        return;
    }
    // A transfer is scheduled only once: m_transferActive stays true afterwards, and the copied
    // visit number drops the start if the screen was left within StartDelayMs (1000 ms).
    if (m_usbConnected) {
        if (!m_transferActive) {
            setTransferActive(true);
            const int visit = m_visit;
            QTimer::singleShot(StartDelayMs, this, [this, visit] {
                if (visit == m_visit)
                    startTransfer();
            });
        }
        if (m_archiveWatch)
            watchingUsbConnected();
    } else {
        switch (m_stick.recognize()) {
        case UsbStickPoll::Sticks::One:
            setUsbConnected(true);
            break;
        case UsbStickPoll::Sticks::Several:
            // Several sticks count as a failed transfer, so onShowNotification also emits the
            // leave signal for the current type.
            onShowNotification(false, tr("More than one usb memory stick recognized"));
            break;
        case UsbStickPoll::Sticks::None:
            break;
        }
    }
    emit testStatusUpdated(m_stick.progress());
}

void ConnectStatusViewModel::startTransfer()
{
    // Types outside 0 to 2 start nothing, while m_transferActive stays set, so nothing is tried
    // again this visit.
    switch (m_exportType) {
    case 0:
        startExportResults();
        break;
    case 1:
        startExportEventlog();
        break;
    case 2:
        startExportRawdata();
        break;
    default:
        break;
    }
}

bool ConnectStatusViewModel::mountForTransfer()
{
    // On failure the unmount still runs, and the report prefers the poll's removal reason, when it
    // has one, over the generic mount message.
    if (m_stick.mount())
        return true;
    m_stick.unmount();
    const QString removed = m_stick.removedReason();
    onShowNotification(false, removed.isEmpty() ? tr("USB stick could not be mounted") : removed);
    return false;
}

void ConnectStatusViewModel::endTransfer(bool done, const QString& failure)
{
    // The watch that stopped the archive has named the pulled stick already.
    if (m_stickPulled) {
        onShowNotification(false, failure);
        return;
    }
    // A stick pulled is named as such, whatever failed with it.
    const QString removed = m_stick.removedReason(done ? QString() : failure);
    // On success no failure is handed to removedReason, and empty information lets
    // onShowNotification show the row's own.
    if (!removed.isEmpty())
        onShowNotification(false, removed);
    else
        onShowNotification(done, done ? QString() : failure);
}

void ConnectStatusViewModel::startExportResults()
{
    // Both texts are built before mounting, so the stick is mounted only for the writes.
    QString results;
    QString rawData;
    createExportResult(m_listRunNo, results);
    createExportRawData(m_listRunNo, rawData);
    if (!mountForTransfer())
        return;
    ExportHandling* handling = m_stick.exportHandling();
    // One stamp for both files.
    const QFileInfo path(handling->exportResultPath(m_serialNo));
    // Only the file name of exportResultPath is kept; for a name N both files land in its folder
    // as results_N and rawdata_N.
    const QString folder = path.absolutePath() + QLatin1Char('/');
    // An empty name stops the export, and the raw-data file is written only if the results file
    // was; any failure gives the same message.
    const bool saved = !path.fileName().isEmpty()
                       && handling->saveFile(results, folder + QStringLiteral("results_") + path.fileName())
                       && handling->saveFile(rawData, folder + QStringLiteral("rawdata_") + path.fileName());
    m_stick.unmount();
    endTransfer(saved, tr("The files could not be written to the USB stick"));
}

void ConnectStatusViewModel::startExportEventlog()
{
    if (!mountForTransfer())
        return;
    ExportHandling* handling = m_stick.exportHandling();
    ServiceCollectionBase* services = m_context ? m_context->services() : nullptr;
    // The event-log database, a path and a stick that ExportHandling still sees are all required;
    // if one is missing, nothing is tried and the failure message is reported.
    DatabaseEventLog* eventLog = services ? services->databaseEventLog() : nullptr;
    const QString path = handling->exportEventLogPath(m_serialNo);
    const bool exported =
        eventLog && !path.isEmpty() && handling->isUsbConnected() && eventLog->exportEventLog2Csv(path);
    m_stick.unmount();
    endTransfer(exported, tr("The event log could not be written to the USB stick"));
}

void ConnectStatusViewModel::startExportRawdata()
{
    if (!mountForTransfer())
        return;
    // Set before the start, so the next due tick already watches the stick; m_stickPulled is
    // cleared for this archive.
    m_archiveWatch = true;
    m_stickPulled = false;
    // A refused start has reported its end already.
    m_stick.exportHandling()->exportRawData();
}

void ConnectStatusViewModel::onExportFinished(bool success, const QString& reason)
{
    // The watch ends first, so no later tick terminates an archive that has already finished.
    m_archiveWatch = false;
    m_stick.unmount();
    // A refused or failed archive says why on the screen, not only in the log.
    endTransfer(success, reason);
}

void ConnectStatusViewModel::watchingUsbConnected()
{
    // Acts once per archive: m_stickPulled stays set after the first miss, and the removed text
    // becomes the failure reason that endTransfer shows as is.
    if (m_stickPulled || m_stick.deviceStillThere())
        return;
    m_stickPulled = true;
    m_stick.exportHandling()->terminateProcess(UsbStickPoll::removedText());
}

void ConnectStatusViewModel::onShowNotification(bool success, const QString& information)
{
    QString label;
    // leave holds the navigation signal for the type; an unknown type gets no label and no
    // navigation, but its row is still fetched and shown.
    void (ConnectStatusViewModel::*leave)() = nullptr;
    switch (m_exportType) {
    case 0:
        label = tr("Result data");
        leave = &ConnectStatusViewModel::back;
        break;
    case 1:
        label = tr("Event log");
        leave = &ConnectStatusViewModel::goToEventLog;
        break;
    case 2:
        label = tr("Raw data");
        leave = &ConnectStatusViewModel::goToRawdataExport;
        break;
    default:
        break;
    }
    // A screen being left shows nothing more; the event log still gets the row.
    if (leave && !m_leaving)
        emit (this->*leave)();
    ServiceCollectionBase* services = m_context ? m_context->services() : nullptr;
    NotificationHandler* handler = services ? services->notificationHandler() : nullptr;
    if (!handler)
        return;
    Notification notification;
    // The event-log row carries the reason too.
    notification.setInformation(information);
    // Success and failure select two different catalogue rows, and the label names the export in
    // them.
    handler->getNotification(notification, success ? 3003 : 2022, label);
    if (m_leaving)
        return;
    // Non-empty information from the caller replaces the row's own.
    emit showNotification(notification.type(), notification.number(), notification.header(), notification.text(),
                          information.isEmpty() ? notification.information() : information);
}

void ConnectStatusViewModel::createExportResult(const QVector<int>& listRunNo, QString& output)
{
    ServiceCollectionBase* services = m_context ? m_context->services() : nullptr;
    // Without services or settings the output is cleared, and the export goes on with empty text.
    if (!services || !services->settings()) {
        output.clear();
        return;
    }
    const ResultExportText text(services->databaseResult(), m_dateFormat,
                                services->settings()->settingsDevice()->serialNo());
    output = text.results(listRunNo);
}

void ConnectStatusViewModel::createExportRawData(const QVector<int>& listRunNo, QString& output)
{
    ServiceCollectionBase* services = m_context ? m_context->services() : nullptr;
    if (!services || !services->settings()) {
        output.clear();
        return;
    }
    KT7Settings* settings = services->settings();
    const ResultExportText text(services->databaseResult(), m_dateFormat, settings->settingsDevice()->serialNo());
    output = text.rawData(listRunNo, settings->settingsSystem()->getOptionExternalTemperatureSensor());
}

void ConnectStatusViewModel::printResult(QVariant image)
{
    PrinterHandling* printer = m_context ? m_context->printer() : nullptr;
    if (!printer)
        return;
    // A horizontal mirror followed by a 180° turn is a vertical flip: a pixel at (x, y) ends at
    // (x, height-1-y).
    const QImage flipped = image.value<QImage>().mirrored(true, false).transformed(QTransform().rotate(180));
    printer->asyncStartPrintImage(flipped);
}

void ConnectStatusViewModel::refuseScreenShot(const QString& message)
{
    emit showNotification(Global::ATTENTION, 2034, tr("Create screenshot failed"), message, QString());
}

void ConnectStatusViewModel::saveScreenShot(QPixmap& image, const QString& name)
{
    ExportHandling* handling = m_context ? m_context->exportHandling() : nullptr;
    // An empty name becomes "image", giving <stamp>_image.png.
    const QString fileName = stamp() + QLatin1Char('_') + (name.isEmpty() ? QStringLiteral("image") : name);
    if (!handling) {
        refuseScreenShot(tr("USB stick not detected"));
        return;
    }
    // A running transfer owns the stick: mounting it again and unmounting it would cut the transfer.
    if (m_transferActive || m_archiveWatch) {
        refuseScreenShot(tr("USB stick could not be mounted"));
        return;
    }
    // The name comes from the remote peer; it must not lead out of the stick's folder.
    if (!Kt7Util::PlainFileName::isValid(fileName + QStringLiteral(".png"))) {
        refuseScreenShot(tr("Save operation failed"));
        return;
    }
    // A local poll, so the screen's own detection and progress state stay untouched.
    UsbStickPoll stick;
    stick.setExportHandling(handling);
    // Exactly one stick is required, as for transfers; none or several give the same message.
    if (stick.recognize() != UsbStickPoll::Sticks::One) {
        refuseScreenShot(tr("USB stick not detected"));
        return;
    }
    // From here on a failure may be the stick pulled: that is what the operator needs to know.
    const auto refuseUnlessPulled = [this, &stick](const QString& message) {
        const QString removed = stick.removedReason();
        refuseScreenShot(removed.isEmpty() ? message : removed);
    };
    if (!stick.mount()) {
        stick.unmount();
        refuseUnlessPulled(tr("USB stick could not be mounted"));
        return;
    }
    // A null pixmap skips the write after mounting and reports that no image was found.
    QString message = tr("No image found");
    bool saved = false;
    if (!image.isNull()) {
        message = tr("Save operation failed");
        QSaveFile file(handling->mountPoint() + QLatin1Char('/') + fileName + QStringLiteral(".png"));
        // QSaveFile writes to a temporary file that replaces the target only when committed; an
        // uncommitted one is discarded when file goes out of scope.
        saved = file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && Kt7Util::SaveFileCommit::commit(file);
    }
    stick.unmount();
    if (!saved)
        refuseUnlessPulled(message);
}
