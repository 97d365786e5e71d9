/*
 * Prints label images one at a time on a USB label printer through the CUPS command-line tools.
 * Images queue in m_pending on the caller's thread. startNextPrint runs printImage on a
 * thread-pool worker, and onPrinterFinished, called through the watcher, emits finished and starts
 * the next image. The worker picks a connected printer with lsusb, sets up and enables its CUPS
 * queue, then paints the image on a target made by the factory. m_stop is shared between the
 * threads: it cuts running tools short and drops queued labels.
 */
#include "common/printerhandling.h"

#include "common/printerpainttarget.h"
#include "common/systemcommand.h"
#include "common/systempath.h"

#include <QDebug>
#include <QDir>
#include <QFont>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

// Passed as the timeout of every tool run through runTool.
constexpr int kCommandTimeoutMs = 30000;
const char kDebugImageFolder[] = "/media/sdcard/kt/logs/";

} // namespace

// The first entry is marked default, so choosePrinter prefers it when both printers are connected.
const printerDescription PrinterHandling::_supportedPrinters[] = {
    {QStringLiteral("dymo"), QStringLiteral("usb://DYMO/LabelWriter%20450?serial"), QStringLiteral("lw450.ppd"),
     QByteArrayLiteral("0922:0020"), true},
    {QStringLiteral("dymo550"), QStringLiteral("usb://DYMO/LabelWriter%20550?serial"), QStringLiteral("lw550.ppd"),
     QByteArrayLiteral("0922:0028"), false},
};

PrinterHandling::PrinterHandling()
    : m_paintTargetFactory([](const QString& queueName) -> std::unique_ptr<LabelPaintTarget> {
        return std::make_unique<PrinterPaintTarget>(queueName);
    })
{
    // The watcher is a member, so onPrinterFinished runs in this object's thread; m_pending and
    // m_printing are only used there.
    connect(&m_watcher, &QFutureWatcher<int>::finished, this, &PrinterHandling::onPrinterFinished);
}

PrinterHandling::~PrinterHandling()
{
    if (!m_pending.isEmpty())
        qCritical() << __FILE__ << __LINE__ << Q_FUNC_INFO << "labels not printed:" << m_pending.size();
    // The worker uses this object until the print ends; the stop cuts its running tool short.
    m_stop = true;
    m_future.waitForFinished();
}

void PrinterHandling::initialize(bool debug)
{
    m_debug = debug;
    // Clears all jobs and deletes both queues so that printImage builds the queue anew for the
    // device it finds at print time.
    cancelAllPrinterJobs();
    removePrintQueue(_supportedPrinters[0].queueName);
    removePrintQueue(_supportedPrinters[1].queueName);
}

void PrinterHandling::asyncStartPrintImage(const QImage& image)
{
    const QThreadPool* pool = QThreadPool::globalInstance();
    qCritical() << Q_FUNC_INFO << QThread::currentThreadId() << "active threads" << pool->activeThreadCount()
                << "max threads" << pool->maxThreadCount();
    m_pending.enqueue(image);
    // Only one print runs at a time; while m_printing is set, images wait here for
    // onPrinterFinished.
    if (!m_printing)
        startNextPrint();
}

void PrinterHandling::stopPrinting()
{
    m_stop = true;
}

void PrinterHandling::setPaintTargetFactory(LabelPaintTargetFactory factory)
{
    m_paintTargetFactory = std::move(factory);
}

void PrinterHandling::startNextPrint()
{
    if (m_pending.isEmpty())
        return;
    const QImage image = m_pending.dequeue();
    m_printing = true;
    // Cleared here, not on the worker, so that a stop sent before the worker begins is kept.
    m_stop = false;
    // The worker gets its own copy of the image but uses this object, which is why the destructor
    // waits for it.
    m_future = QtConcurrent::run([this, image] { return printImage(image); });
    m_watcher.setFuture(m_future);
}

void PrinterHandling::onPrinterFinished()
{
    // The watcher reports finished, so result() does not block here.
    const int state = m_future.result();
    qCritical() << Q_FUNC_INFO << "finished";
    qCritical() << Q_FUNC_INFO << state;
    m_printing = false;
    // A stop also drops the labels asked for before it; each still gets its result.
    QQueue<QImage> dropped;
    // The exchange also clears the stop, so the next label starts without it.
    if (m_stop.exchange(false))
        dropped.swap(m_pending);
    // A receiver may ask for the next label right away; it joins the queue.
    emit finished(state);
    for (int i = 0; i < dropped.size(); ++i)
        emit finished(PrintFailed);
    // Checked again because a receiver of finished may already have started the next print through
    // asyncStartPrintImage.
    if (!m_printing)
        startNextPrint();
}

int PrinterHandling::printImage(const QImage& image)
{
    qCritical() << Q_FUNC_INFO << QThread::currentThreadId();
    // The debug image is saved before any printer check, so it is written even when no printer is
    // found.
    saveImage(image);

    const printerDescription* printer = choosePrinter();
    // Checked after the lsusb runs, which a stop may have cut short, so an interrupted lookup
    // reports PrintFailed rather than PrinterNotConnected.
    if (m_stop)
        return PrintFailed;
    if (!printer) {
        qCritical() << __FILE__ << __LINE__ << Q_FUNC_INFO << "Dymo printer is not connected! ";
        return PrinterNotConnected;
    }

    QString device;
    getConnectedDevice(printer->deviceUriPrefix, device);
    // The queue is rebuilt only when lpstat does not list the device or no PPD file bears the
    // queue's name.
    if (!isPrinterServiceConfigured(printer->queueName, device)) {
        removePrintQueue(printer->queueName);
        if (!configPrintQueue(printer->queueName, device, printer->ppdModel))
            return PrintFailed;
    }
    if (!cupsPrinterEnable(printer->queueName) || m_stop)
        return PrintFailed;
    return startPrinting(image, printer->queueName, printer->usbId);
}

const printerDescription* PrinterHandling::choosePrinter() const
{
    const printerDescription& first = _supportedPrinters[0];
    const printerDescription& second = _supportedPrinters[1];
    // With both printers connected the first one wins because it is marked default; with only one
    // connected, that one is used.
    if (isPrinterConnectedPerUsb(first.usbId)) {
        if (!first.isDefault && isPrinterConnectedPerUsb(second.usbId))
            return &second;
        return &first;
    }
    if (isPrinterConnectedPerUsb(second.usbId))
        return &second;
    return nullptr;
}

int PrinterHandling::startPrinting(const QImage& image, const QString& queueName, const QByteArray& usbId)
{
    const std::unique_ptr<LabelPaintTarget> target = m_paintTargetFactory(queueName);
    // A null target from the factory counts as invalid.
    const bool valid = target && target->isValid();
    qDebug() << "printer valid: " << (valid ? "true" : "false");
    if (!valid) {
        qCritical() << __FILE__ << __LINE__ << Q_FUNC_INFO << "Printer is not valid! ";
        return PrintFailed;
    }
    // Checked again because the printer may have been unplugged while the queue was set up.
    if (!isPrinterConnectedPerUsb(usbId)) {
        qCritical() << __FILE__ << __LINE__ << Q_FUNC_INFO << "Dymo printer is not connected! ";
        return PrintFailed;
    }

    QPainter painter;
    if (!painter.begin(target->device())) {
        qCritical() << __FILE__ << __LINE__ << Q_FUNC_INFO << "Failed to open file, is it writable? ";
        return PrintFailed;
    }
    // One image pixel per device pixel, from the label's corner.
    painter.drawImage(QPointF(0.0, 0.0), image);
    if (!painter.end()) {
        qCritical() << __FILE__ << __LINE__ << Q_FUNC_INFO << "Painter is aktive! ";
        return PrintFailed;
    }
    if (!target->finish()) {
        qCritical() << __FILE__ << __LINE__ << Q_FUNC_INFO << "The label page could not be handed on";
        return PrintFailed;
    }
    return PrintDone;
}

void PrinterHandling::saveImage(const QImage& image) const
{
    if (!m_debug)
        return;
    // The canvas is fixed at 320x960, so a larger image is clipped.
    QImage picture(320, 960, QImage::Format_RGB32);
    picture.fill(Qt::lightGray);
    QPainter painter;
    if (!painter.begin(&picture)) {
        qCritical() << "PrinterHandling::saveImage: Failed to 'begin' painter for debug image";
        return;
    }
    painter.setFont(QFont(QStringLiteral("Helvetica"), 8));
    // The frame at (0,0), one pixel wider and higher than the image, encloses the image drawn at
    // (1,1).
    painter.drawRect(0, 0, image.width() + 1, image.height() + 1);
    painter.drawImage(QPointF(1.0, 1.0), image);
    painter.drawText(QPointF(1.0, image.height() + 10),
                     QStringLiteral("width=%1 height=%2").arg(image.width()).arg(image.height()));
    if (!painter.end()) {
        qCritical() << "PrinterHandling::saveImage: Failed to 'end' painter for debug image";
        return;
    }
    const QString folder = Kt7Util::SystemPath::resolve(QString::fromLatin1(kDebugImageFolder));
    // The name depends only on the size, so a later label of the same size overwrites the earlier
    // picture.
    const QString fileName = QStringLiteral("9000_printImage_w%1-h%2.png").arg(image.width()).arg(image.height());
    if (!picture.save(folder + fileName, "PNG")) {
        qCritical() << "PrinterHandling::saveImage: Failed to save debug image" << folder << fileName;
        return;
    }
    qDebug() << "PrinterHandling::saveImage: " << folder << fileName;
}

bool PrinterHandling::isPrinterConnectedPerUsb(const QByteArray& usbId) const
{
    const auto run = runTool(QStringLiteral("lsusb"), {QStringLiteral("-d"), QString::fromLatin1(usbId)});
    // Needs both a finished run and the id in its output.
    return run.finished && run.output.contains(usbId);
}

void PrinterHandling::getConnectedDevice(const QString& uriPrefix, QString& device) const
{
    const auto run = runTool(QStringLiteral("lpinfo"), {QStringLiteral("-v")});
    if (!run.finished)
        return;
    // The listing as text ends at a first NUL.
    const QString listing = QString::fromUtf8(run.output.constData());
    const int start = listing.indexOf(uriPrefix);
    if (start < 0)
        return;
    const int end = listing.indexOf(QLatin1Char('\n'), start);
    // A line "direct P=123" with prefix P yields the URI from P to the end of the line, "P=123".
    const QString uri = listing.mid(start, end < 0 ? -1 : end - start);
    // A prefix with no serial number after it names no device.
    device = uri.size() > uriPrefix.size() ? uri : QString();
}

bool PrinterHandling::isPrinterServiceConfigured(const QString& queueName, const QString& device) const
{
    const auto run = runTool(QStringLiteral("lpstat"), {QStringLiteral("-v")});
    if (!run.finished || !QString::fromUtf8(run.output).contains(device))
        return false;
    const QDir ppdFolder(Kt7Util::SystemPath::resolve(QStringLiteral("/etc/cups/ppd")));
    if (!ppdFolder.exists())
        return false;
    // The queue counts as set up only with a PPD file named after it, the queue name plus ".ppd".
    return ppdFolder.entryList({QStringLiteral("*.ppd")}, QDir::Files).contains(queueName + QStringLiteral(".ppd"));
}

void PrinterHandling::removePrintQueue(const QString& queueName) const
{
    // Fails harmlessly when the queue does not exist.
    runTool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queueName});
}

bool PrinterHandling::configPrintQueue(const QString& queueName, const QString& device,
                                       const QString& ppdModel) const
{
    const auto run = runTool(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queueName, QStringLiteral("-E"),
                                                         QStringLiteral("-v"), device, QStringLiteral("-m"),
                                                         ppdModel});
    // The set-up counts only when run.ok is set; otherwise the tool's output is logged.
    if (!run.ok) {
        qCritical() << __FILE__ << __LINE__ << Q_FUNC_INFO << "print queue set-up failed" << queueName << device
                    << ppdModel << run.output;
        return false;
    }
    return true;
}

bool PrinterHandling::cupsPrinterEnable(const QString& queueName) const
{
    const auto status = runTool(QStringLiteral("lpstat"), {QStringLiteral("-p")});
    // The word "disabled" anywhere in the listing, for any queue, leads to enabling this queue.
    if (!status.output.contains("disabled"))
        return true;
    qCritical() << "cups printer is disabled! ";
    const auto enable = runTool(QStringLiteral("cupsenable"), {queueName});
    if (!enable.ok) {
        qCritical() << __FILE__ << __LINE__ << Q_FUNC_INFO << "print queue stays disabled" << queueName
                    << enable.output;
        return false;
    }
    return true;
}

Kt7Util::SystemCommand::Result PrinterHandling::runTool(const QString& program, const QStringList& arguments) const
{
    Kt7Util::SystemCommand::Options options;
    options.timeoutMs = kCommandTimeoutMs;
    // Passing m_stop lets stopPrinting or the destructor interrupt a running tool from another
    // thread.
    options.stop = &m_stop;
    const Kt7Util::SystemCommand::Result run = Kt7Util::SystemCommand::run(program, arguments, options);
    // Only runs that did not finish are logged here; finished runs are passed on as they are.
    if (!run.finished)
        qWarning() << __FILE__ << __LINE__ << program << arguments << run.errorText;
    return run;
}

void PrinterHandling::cancelAllPrinterJobs() const
{
    // Cancels the jobs of every queue, not only this program's queues.
    runTool(QStringLiteral("cancel"), {QStringLiteral("-a")});
}
