#ifndef PRINTERHANDLING_H
#define PRINTERHANDLING_H

#include "common/labelpainttarget.h"
#include "common/systemcommand.h"

#include <QByteArray>
#include <QFuture>
#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QQueue>
#include <QString>

#include <atomic>

// One supported label printer.
struct printerDescription
{
    QString queueName;
    // The device URI up to the serial number.
    QString deviceUriPrefix;
    QString ppdModel;
    // "vvvv:pppp" as lsusb writes it.
    QByteArray usbId;
    // Chosen when both printers are connected.
    bool isDefault;
};

// Prints label images on a DYMO LabelWriter through the CUPS tools. A print
// runs on the global thread pool; finished() reports its result on the main
// thread. Prints asked for while one runs are queued, each gets its result.
class PrinterHandling : public QObject
{
    Q_OBJECT

public:
    enum PrintResult {
        PrintDone = 0,
        PrintFailed = 1,
        PrinterNotConnected = 2,
    };

    static const printerDescription _supportedPrinters[];
    static constexpr int _supportedPrintersSize = 2;

    PrinterHandling();
    // Stops a running print and waits for it to end; labels still queued are dropped.
    ~PrinterHandling() override;

    // Clears every CUPS job and the queues of the supported printers, so the
    // first print sets its queue up anew.
    void initialize(bool debug);
    void asyncStartPrintImage(const QImage& image);
    // Kills the running tool of the running print, which ends failed; labels
    // queued before the stop end failed without printing.
    void stopPrinting();

    // Where labels are painted; a QPrinter on the queue unless replaced.
    void setPaintTargetFactory(LabelPaintTargetFactory factory);

signals:
    void finished(int state);

private slots:
    void onPrinterFinished();

private:
    void startNextPrint();

    int printImage(const QImage& image);
    const printerDescription* choosePrinter() const;
    int startPrinting(const QImage& image, const QString& queueName, const QByteArray& usbId);
    void saveImage(const QImage& image) const;

    bool isPrinterConnectedPerUsb(const QByteArray& usbId) const;
    void getConnectedDevice(const QString& uriPrefix, QString& device) const;
    bool isPrinterServiceConfigured(const QString& queueName, const QString& device) const;
    void removePrintQueue(const QString& queueName) const;
    bool configPrintQueue(const QString& queueName, const QString& device, const QString& ppdModel) const;
    bool cupsPrinterEnable(const QString& queueName) const;
    void cancelAllPrinterJobs() const;
    // One CUPS or USB tool; a stop kills it. Its output counts only when it finished.
    Kt7Util::SystemCommand::Result runTool(const QString& program, const QStringList& arguments) const;

    QFuture<int> m_future;
    QFutureWatcher<int> m_watcher;
    std::atomic<bool> m_stop{false};
    bool m_debug = false;
    bool m_printing = false;
    QQueue<QImage> m_pending;
    LabelPaintTargetFactory m_paintTargetFactory;
};

#endif // PRINTERHANDLING_H
