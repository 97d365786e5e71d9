/*
 * Drives PrinterHandling end to end against a temporary sysroot and recording print-system tools
 * (lsusb, lpinfo, lpstat, lpadmin, cancel, cupsenable), with labels painted into PNG files instead
 * of on paper. PrintBench wires these together, and each print goes through asyncStartPrintImage
 * and then waits for the finished signal: 0 on success, 1 when a step fails and 2 when no
 * supported printer is on USB. The checks cover the order of tool calls (USB probe, device lookup,
 * queue set-up, USB re-check before painting), the painted page's size and resolution, the
 * optional debug picture, the queuing of prints asked for while one runs, and how destruction and
 * stopPrinting end a running tool and drop queued prints.
 */
#include <QtTest>

#include "common/imagepainttarget.h"
#include "common/printerhandling.h"
#include "common/printerpainttarget.h"
#include "tests/support/faketools.h"
#include "tests/support/logcapture.h"
#include "tests/support/processlist.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"

#include <memory>

namespace {

// lsusb lines for the two supported USB ids; the two device URIs below are the matching lpinfo
// entries.
const QByteArray kLsusb450("Bus 001 Device 005: ID 0922:0020 Dymo-CoStar Corp. LabelWriter 450\n");
const QByteArray kLsusb550("Bus 001 Device 006: ID 0922:0028 Dymo-CoStar Corp. LabelWriter 550\n");
const QString kDevice450("usb://DYMO/LabelWriter%20450?serial=01010112345600");
const QString kDevice550("usb://DYMO/LabelWriter%20550?serial=0123456789");
// Network backends come before the two direct USB devices, so the lookup has to skip ahead to the
// matching line.
const QByteArray kLpinfo("network ipps\nnetwork http\ndirect " + kDevice450.toUtf8() + "\ndirect "
                         + kDevice550.toUtf8() + "\n");
// Folder under the sysroot where debug pictures go once initialize(true) has been called and the
// folder exists.
const char kLogFolder[] = "/media/sdcard/kt/logs/";

// The recording tools answer to these names and log each call in order as "name args".
QStringList cupsTools()
{
    return {QStringLiteral("lsusb"), QStringLiteral("lpinfo"), QStringLiteral("lpstat"), QStringLiteral("lpadmin"),
            QStringLiteral("cancel"), QStringLiteral("cupsenable")};
}

// A sysroot, recording CUPS tools (the 450 on USB unless told otherwise) and
// a handler that paints each label into "<queue>.png" in a temporary folder.
class PrintBench
{
public:
    // By default lsusb shows only the first supported printer, while lpinfo lists both devices.
    // The factory captures the folder path by value, and each queue paints to its own file, so two
    // queues never share a label.
    explicit PrintBench(const QByteArray& lsusb = kLsusb450)
        : tools(cupsTools())
    {
        tools.setOutput(QStringLiteral("lsusb"), lsusb);
        tools.setOutput(QStringLiteral("lpinfo"), kLpinfo);
        const QString folder = labels.path();
        handler.setPaintTargetFactory([folder](const QString& queue) -> std::unique_ptr<LabelPaintTarget> {
            return std::make_unique<ImagePaintTarget>(folder + QLatin1Char('/') + queue + QStringLiteral(".png"));
        });
    }

    bool isValid() const { return root.isValid() && tools.isValid() && labels.isValid(); }

    // The result of one print, or -1 when none came.
    int print(const QImage& image)
    {
        QSignalSpy spy(&handler, &PrinterHandling::finished);
        handler.asyncStartPrintImage(image);
        // A missing signal and a second signal are both treated as no result.
        if (!spy.wait(KT7Test::kStateWaitMs) || spy.count() != 1)
            return -1;
        return spy.first().first().toInt();
    }

    // A null image when the queue never painted, because a QImage loaded from a missing file is
    // null.
    QImage label(const QString& queue) const { return QImage(labels.filePath(queue + QStringLiteral(".png"))); }

    // Members are destroyed in reverse order, so the handler goes first, before the tools and the
    // sysroot it may still be using.
    KT7Test::TestSysroot root;
    KT7Test::FakeTools tools;
    QTemporaryDir labels;
    PrinterHandling handler;
};

// Filled black in grayscale, so every painted pixel of the image reads gray 0.
QImage blackImage(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(Qt::black);
    return image;
}

// The queue set-up in order: list devices, list queues, delete the queue, add it with its device
// and model file, then list printer states.
QStringList setUpCalls(const QString& queue, const QString& device, const QString& ppd)
{
    return {QStringLiteral("lpinfo -v"), QStringLiteral("lpstat -v"), QStringLiteral("lpadmin -x ") + queue,
            QStringLiteral("lpadmin -p %1 -E -v %2 -m %3").arg(queue, device, ppd), QStringLiteral("lpstat -p")};
}

} // namespace

class TestPrinterHandling : public QObject
{
    Q_OBJECT
private slots:
    void supportedPrinters();
    void initializeClearsJobsAndQueues();
    void choosesPrinterByUsbId_data();
    void choosesPrinterByUsbId();
    void noPrinterRunsNothingElse();
    void deviceUri_data();
    void deviceUri();
    void configuredQueueIsKept_data();
    void configuredQueueIsKept();
    void disabledQueueIsEnabled();
    void failedStep_data();
    void failedStep();
    void labelGeometry();
    void printerTargetGeometry();
    void debugPicture_data();
    void debugPicture();
    void printsAskedDuringAPrintAreQueued();
    void destructorWaitsForRunningPrint();
    void destructionStopsASlowTool();
    void stopEndsTheRunningAndTheQueuedPrints();
};

void TestPrinterHandling::supportedPrinters()
{
    // Two supported printers; only the first is marked as the default.
    QCOMPARE(PrinterHandling::_supportedPrintersSize, 2);
    const printerDescription& first = PrinterHandling::_supportedPrinters[0];
    const printerDescription& second = PrinterHandling::_supportedPrinters[1];
    QCOMPARE(first.queueName, QStringLiteral("dymo"));
    QCOMPARE(first.usbId, QByteArray("0922:0020"));
    QVERIFY(first.isDefault);
    QCOMPARE(second.queueName, QStringLiteral("dymo550"));
    QCOMPARE(second.usbId, QByteArray("0922:0028"));
    QVERIFY(!second.isDefault);
}

void TestPrinterHandling::initializeClearsJobsAndQueues()
{
    PrintBench bench;
    QVERIFY(bench.isValid());
    // initialize cancels all jobs and deletes every supported queue, and probes nothing else.
    bench.handler.initialize(false);
    QCOMPARE(bench.tools.callOrder(),
             (QStringList{"cancel -a", "lpadmin -x dymo", "lpadmin -x dymo550"}));
}

void TestPrinterHandling::choosesPrinterByUsbId_data()
{
    QTest::addColumn<QByteArray>("lsusb");
    QTest::addColumn<QStringList>("usbChecks");
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("ppd");

    // usbChecks holds the lsusb probes in order: the default id alone when it is present,
    // otherwise both ids.
    QTest::newRow("only 450") << kLsusb450 << QStringList{"0922:0020"} << "dymo" << kDevice450 << "lw450.ppd";
    QTest::newRow("only 550") << kLsusb550 << QStringList{"0922:0020", "0922:0028"} << "dymo550" << kDevice550
                              << "lw550.ppd";
    // With both printers plugged in, the default one wins even though its line comes second in the
    // output.
    QTest::newRow("both: the default") << kLsusb550 + kLsusb450 << QStringList{"0922:0020"} << "dymo" << kDevice450
                                       << "lw450.ppd";
}

void TestPrinterHandling::choosesPrinterByUsbId()
{
    QFETCH(QByteArray, lsusb);
    QFETCH(QStringList, usbChecks);
    QFETCH(QString, queue);
    QFETCH(QString, device);
    QFETCH(QString, ppd);

    PrintBench bench(lsusb);
    QVERIFY(bench.isValid());
    QCOMPARE(bench.print(blackImage(40, 20)), 0);

    QStringList expected;
    for (const QString& id : usbChecks)
        expected << QStringLiteral("lsusb -d ") + id;
    expected << setUpCalls(queue, device, ppd);
    // The printer is checked again right before painting.
    expected << expected.at(usbChecks.size() - 1);
    QCOMPARE(bench.tools.callOrder(), expected);
    // A 40 x 20 image still yields a full label page of 255 x 477 pixels.
    QCOMPARE(bench.label(queue).size(), QSize(255, 477));
}

void TestPrinterHandling::noPrinterRunsNothingElse()
{
    // Only an unrelated USB device is present, so both ids are probed and nothing else runs.
    PrintBench bench("Bus 001 Device 002: ID 8087:0024 Intel Corp. Hub\n");
    QVERIFY(bench.isValid());
    KT7Test::LogCapture log;
    // 2 means no supported printer was found; no queue tool runs and no label is painted.
    QCOMPARE(bench.print(blackImage(40, 20)), 2);
    QCOMPARE(bench.tools.callOrder(), (QStringList{"lsusb -d 0922:0020", "lsusb -d 0922:0028"}));
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Dymo printer is not connected! ")), 1);
    QVERIFY(QDir(bench.labels.path()).isEmpty());
}

void TestPrinterHandling::deviceUri_data()
{
    QTest::addColumn<QByteArray>("lpinfo");
    QTest::addColumn<QString>("device");

    // The URI is taken from the first line with the case-sensitive prefix, up to the line end or
    // the end of the output. A line that stops right after "?serial" gives no device, and so does
    // a match after a NUL byte, which the explicit length of 59 keeps in the data.
    QTest::newRow("serial to the end of the line")
        << QByteArray("network ipp\ndirect usb://DYMO/LabelWriter%20450?serial=42\nnetwork http\n")
        << "usb://DYMO/LabelWriter%20450?serial=42";
    QTest::newRow("last line without line feed") << QByteArray("direct usb://DYMO/LabelWriter%20450?serial=42")
                                                 << "usb://DYMO/LabelWriter%20450?serial=42";
    QTest::newRow("first of two") << QByteArray("direct usb://DYMO/LabelWriter%20450?serial=1\n"
                                                "direct usb://DYMO/LabelWriter%20450?serial=2\n")
                                  << "usb://DYMO/LabelWriter%20450?serial=1";
    QTest::newRow("prefix ends the line") << QByteArray("direct usb://DYMO/LabelWriter%20450?serial\n") << "";
    QTest::newRow("prefix ends the listing") << QByteArray("direct usb://DYMO/LabelWriter%20450?serial") << "";
    QTest::newRow("other case") << QByteArray("direct usb://dymo/labelwriter%20450?serial=42\n") << "";
    QTest::newRow("no printer") << QByteArray("network ipp\n") << "";
    QTest::newRow("after a NUL") << QByteArray("network ipp\0direct usb://DYMO/LabelWriter%20450?serial=42\n", 59)
                                 << "";
}

void TestPrinterHandling::deviceUri()
{
    QFETCH(QByteArray, lpinfo);
    QFETCH(QString, device);

    PrintBench bench;
    QVERIFY(bench.isValid());
    bench.tools.setOutput(QStringLiteral("lpinfo"), lpinfo);
    QCOMPARE(bench.print(blackImage(10, 10)), 0);
    const QList<QStringList> lpadmin = bench.tools.calls(QStringLiteral("lpadmin"));
    // Two lpadmin calls: the delete, then the add with the device that was found, or an empty one.
    // The print still reports 0 when no device was found.
    QCOMPARE(lpadmin.size(), 2);
    QCOMPARE(lpadmin.last(), (QStringList{"-p", "dymo", "-E", "-v", device, "-m", "lw450.ppd"}));
}

void TestPrinterHandling::configuredQueueIsKept_data()
{
    QTest::addColumn<QByteArray>("lpstat");
    QTest::addColumn<QString>("ppdFile");
    QTest::addColumn<bool>("kept");

    // The queue is kept, with no lpadmin call, only when lpstat lists exactly this device for
    // "dymo" in the same letter case and a regular file "dymo.ppd" exists in the model folder.
    const QByteArray listed = "device for dymo: " + kDevice450.toUtf8() + "\n";
    QTest::newRow("device listed, model file there") << listed << "dymo.ppd" << true;
    QTest::newRow("device listed, no model folder") << listed << "" << false;
    QTest::newRow("device listed, other model file") << listed << "dymo550.ppd" << false;
    QTest::newRow("device listed, model file in other case") << listed << "Dymo.ppd" << false;
    QTest::newRow("device listed, model name is a folder") << listed << "dymo.ppd/" << false;
    QTest::newRow("device not listed") << QByteArray("device for dymo: usb://DYMO/LabelWriter%20450?serial=9\n")
                                       << "dymo.ppd" << false;
    QTest::newRow("device listed in other case") << listed.toLower() << "dymo.ppd" << false;
}

void TestPrinterHandling::configuredQueueIsKept()
{
    QFETCH(QByteArray, lpstat);
    QFETCH(QString, ppdFile);
    QFETCH(bool, kept);

    PrintBench bench;
    QVERIFY(bench.isValid());
    bench.tools.setOutput(QStringLiteral("lpstat"), lpstat);
    // A trailing slash asks for a folder of that name instead of a file.
    if (ppdFile.endsWith(QLatin1Char('/')))
        QVERIFY(bench.root.mkpath(QStringLiteral("/etc/cups/ppd/") + ppdFile));
    else if (!ppdFile.isEmpty())
        QVERIFY(bench.root.writeFile(QStringLiteral("/etc/cups/ppd/") + ppdFile, "*PPD-Adobe: \"4.3\"\n"));

    QCOMPARE(bench.print(blackImage(10, 10)), 0);
    QCOMPARE(bench.tools.calls(QStringLiteral("lpadmin")).isEmpty(), kept);
    // None of these lpstat outputs reports a disabled printer, so cupsenable never runs.
    QVERIFY(bench.tools.calls(QStringLiteral("cupsenable")).isEmpty());
}

void TestPrinterHandling::disabledQueueIsEnabled()
{
    PrintBench bench;
    QVERIFY(bench.isValid());
    // Any disabled printer in the listing, here the other one.
    bench.tools.setOutput(QStringLiteral("lpstat"), "printer dymo550 disabled since Mon 01 Jun 2026\n");
    KT7Test::LogCapture log;
    QCOMPARE(bench.print(blackImage(10, 10)), 0);
    // The queue enabled is the chosen one, "dymo", and the critical message is logged once.
    QCOMPARE(bench.tools.calls(QStringLiteral("cupsenable")), (QList<QStringList>{{"dymo"}}));
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("cups printer is disabled! ")), 1);
}

void TestPrinterHandling::failedStep_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("message");

    QTest::newRow("queue set-up fails") << "lpadmin" << "print queue set-up failed";
    QTest::newRow("queue stays disabled") << "cupsenable" << "print queue stays disabled";
    QTest::newRow("printer not valid") << "invalid" << "Printer is not valid! ";
    QTest::newRow("no printer object") << "null" << "Printer is not valid! ";
    QTest::newRow("unplugged before painting") << "unplug" << "Dymo printer is not connected! ";
    QTest::newRow("page not handed on") << "unwritable" << "could not be handed on";
}

void TestPrinterHandling::failedStep()
{
    QFETCH(QString, step);
    QFETCH(QString, message);

    PrintBench bench;
    QVERIFY(bench.isValid());
    // Every row starts with the chosen queue disabled, so cupsenable is reached and its exit code
    // matters.
    bench.tools.setOutput(QStringLiteral("lpstat"), "printer dymo disabled since Mon 01 Jun 2026\n");
    // For these two rows, a non-zero exit from the named tool is the failure.
    if (step == QLatin1String("lpadmin") || step == QLatin1String("cupsenable"))
        bench.tools.setExitCode(step, 1);

    KT7Test::FakeTools* tools = &bench.tools;
    const QString labels = bench.labels.path();
    // The factory produces the other failures: a null target, a target whose isValid is false,
    // lsusb emptied just before painting so that the re-check finds nothing, or a path inside a
    // folder that does not exist.
    bench.handler.setPaintTargetFactory([step, tools, labels](const QString&) -> std::unique_ptr<LabelPaintTarget> {
        if (step == QLatin1String("null"))
            return nullptr;
        if (step == QLatin1String("unplug"))
            tools->setOutput(QStringLiteral("lsusb"), QByteArray());
        const QString path = step == QLatin1String("unwritable") ? labels + QStringLiteral("/missing/label.png")
                                                                 : labels + QStringLiteral("/label.png");
        struct InvalidTarget : ImagePaintTarget
        {
            using ImagePaintTarget::ImagePaintTarget;
            bool isValid() const override { return false; }
        };
        if (step == QLatin1String("invalid"))
            return std::make_unique<InvalidTarget>(path);
        return std::make_unique<ImagePaintTarget>(path);
    });

    KT7Test::LogCapture log;
    // Every failure ends the print with 1, logs its message once and leaves no label file behind.
    QCOMPARE(bench.print(blackImage(10, 10)), 1);
    QCOMPARE(log.count(QtCriticalMsg, message), 1);
    QVERIFY(!QFile::exists(labels + QStringLiteral("/label.png")));
}

void TestPrinterHandling::labelGeometry()
{
    PrintBench bench;
    QVERIFY(bench.isValid());
    QCOMPARE(bench.print(blackImage(100, 50)), 0);

    const QImage label = bench.label(QStringLiteral("dymo"));
    // 54 x 101 mm at 120 dpi.
    QCOMPARE(label.size(), QSize(255, 477));
    // 120 dpi divided by 0.0254 m per inch is 4724.4, stored as 4724 dots per metre.
    QCOMPARE(label.dotsPerMeterX(), 4724);
    QCOMPARE(label.dotsPerMeterY(), 4724);
    // Unscaled, from the label's corner.
    QCOMPARE(qGray(label.pixel(0, 0)), 0);
    // The 100 x 50 image covers pixels 0 to 99 by 0 to 49, so the first pixel to its right, the
    // first below it and the far corner are all white.
    QCOMPARE(qGray(label.pixel(99, 49)), 0);
    QCOMPARE(qGray(label.pixel(100, 49)), 255);
    QCOMPARE(qGray(label.pixel(99, 50)), 255);
    QCOMPARE(qGray(label.pixel(254, 476)), 255);
}

void TestPrinterHandling::printerTargetGeometry()
{
    // Built without any queue; only its page set-up is checked.
    const PrinterPaintTarget target(QStringLiteral("dymo"));
    const QPrinter& printer = target.printer();
    // The queue does not exist here, so Qt leaves the printer name empty; the page is what counts.
    QCOMPARE(printer.resolution(), LabelPaintTarget::kResolutionDpi);
    QCOMPARE(printer.pageLayout().pageSize().size(QPageSize::Millimeter), QSizeF(54.0, 101.0));
    QCOMPARE(printer.pageLayout().pageSize().name(), QStringLiteral("DYMOLabel54mmX101mm"));
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
    QVERIFY(printer.fullPage());
    QCOMPARE(printer.colorMode(), QPrinter::GrayScale);
    const QRectF page = printer.paperRect(QPrinter::DevicePixel);
    // 54 mm and 101 mm at 120 dpi are 255.1 and 477.2 pixels, which round to 255 and 477.
    QCOMPARE(qRound(page.width()), 255);
    QCOMPARE(qRound(page.height()), 477);
}

void TestPrinterHandling::debugPicture_data()
{
    QTest::addColumn<bool>("logFolder");
    QTest::newRow("log folder there") << true;
    QTest::newRow("no log folder") << false;
}

void TestPrinterHandling::debugPicture()
{
    QFETCH(bool, logFolder);

    PrintBench bench;
    QVERIFY(bench.isValid());
    if (logFolder)
        QVERIFY(bench.root.mkpath(QString::fromLatin1(kLogFolder)));
    // initialize(true) turns the debug picture on; it is saved only when the log folder exists,
    // under a name that holds the image's width and height.
    bench.handler.initialize(true);

    QImage image = blackImage(200, 400);
    // One white pixel in the corner marks where the image lands in the picture.
    image.setPixel(0, 0, 0xffffffff);
    QCOMPARE(bench.print(image), 0);

    const QString file = bench.root.path(QString::fromLatin1(kLogFolder) + "9000_printImage_w200-h400.png");
    QCOMPARE(QFile::exists(file), logFolder);
    if (!logFolder)
        return;
    const QImage picture(file);
    QCOMPARE(picture.size(), QSize(320, 960));
    // The frame, then the image one pixel in, on light gray.
    QCOMPARE(picture.pixel(0, 0), QColor(Qt::black).rgb());
    // The white pixel from image position (0, 0) appears at (1, 1), inside the black frame.
    QCOMPARE(picture.pixel(1, 1), QColor(Qt::white).rgb());
    QCOMPARE(picture.pixel(2, 2), QColor(Qt::black).rgb());
    QCOMPARE(picture.pixel(319, 959), QColor(Qt::lightGray).rgb());
}

void TestPrinterHandling::printsAskedDuringAPrintAreQueued()
{
    PrintBench bench;
    QVERIFY(bench.isValid());
    // A slow lpinfo keeps the first print running while the second one is asked for.
    bench.tools.setDelaySeconds(QStringLiteral("lpinfo"), 0.2);
    QSignalSpy spy(&bench.handler, &PrinterHandling::finished);
    bench.handler.asyncStartPrintImage(blackImage(10, 10));
    bench.handler.asyncStartPrintImage(blackImage(20, 20));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, KT7Test::kStateWaitMs);
    QCOMPARE(spy.at(0).first().toInt(), 0);
    QCOMPARE(spy.at(1).first().toInt(), 0);

    // One print after the other, never interleaved.
    QStringList once{"lsusb -d 0922:0020"};
    once << setUpCalls(QStringLiteral("dymo"), kDevice450, QStringLiteral("lw450.ppd")) << "lsusb -d 0922:0020";
    // Each print repeats the whole sequence, queue set-up included, and nothing is reused from the
    // first.
    QCOMPARE(bench.tools.callOrder(), once + once);
    // The second label is the last one painted.
    QCOMPARE(qGray(bench.label(QStringLiteral("dymo")).pixel(15, 15)), 0);
}

void TestPrinterHandling::destructorWaitsForRunningPrint()
{
    KT7Test::FakeTools tools(cupsTools());
    QVERIFY(tools.isValid());
    tools.setOutput(QStringLiteral("lsusb"), kLsusb450);
    // The handler is built outside PrintBench so that it is destroyed inside the scope while
    // lpinfo is still sleeping.
    tools.setDelaySeconds(QStringLiteral("lpinfo"), 0.3);
    QTemporaryDir labels;
    QVERIFY(labels.isValid());
    const QString path = labels.filePath(QStringLiteral("label.png"));
    {
        PrinterHandling handler;
        handler.setPaintTargetFactory([path](const QString&) -> std::unique_ptr<LabelPaintTarget> {
            return std::make_unique<ImagePaintTarget>(path);
        });
        handler.asyncStartPrintImage(blackImage(10, 10));
        handler.asyncStartPrintImage(blackImage(10, 10));
        // Leave the scope only once the first print has reached lpinfo.
        QTRY_COMPARE_WITH_TIMEOUT(tools.calls(QStringLiteral("lpinfo")).size(), 1, KT7Test::kStateWaitMs);
    }
    // The running print was stopped and ended inside the destructor; the queued one was dropped.
    QCOMPARE(KT7Test::childProcesses(), QList<qint64>());
    // lpinfo ran only once, so the queued second print never started.
    QCOMPARE(tools.calls(QStringLiteral("lpinfo")).size(), 1);
    QVERIFY(!QFile::exists(path));
}

void TestPrinterHandling::destructionStopsASlowTool()
{
    KT7Test::FakeTools tools(cupsTools());
    QVERIFY(tools.isValid());
    // The tool would run until the test lets it go: only a killed tool lets
    // the destructor return while it is still held.
    tools.hold(QStringLiteral("lsusb"));
    {
        PrinterHandling handler;
        handler.asyncStartPrintImage(blackImage(10, 10));
        // Leave the scope once lsusb is running and held.
        QTRY_COMPARE_WITH_TIMEOUT(tools.calls(QStringLiteral("lsusb")).size(), 1, KT7Test::kStateWaitMs);
    }
    // No call got past the hold, so the tool was ended rather than let go.
    QCOMPARE(tools.callsPastHold(QStringLiteral("lsusb")), 0);
    QCOMPARE(tools.callOrder(), QStringList{"lsusb -d 0922:0020"});
}

void TestPrinterHandling::stopEndsTheRunningAndTheQueuedPrints()
{
    PrintBench bench;
    QVERIFY(bench.isValid());
    // The 60 s delay keeps lpinfo running until stopPrinting ends it.
    bench.tools.setDelaySeconds(QStringLiteral("lpinfo"), 60);
    QSignalSpy spy(&bench.handler, &PrinterHandling::finished);
    bench.handler.asyncStartPrintImage(blackImage(10, 10));
    bench.handler.asyncStartPrintImage(blackImage(20, 20));
    QTRY_COMPARE_WITH_TIMEOUT(bench.tools.calls(QStringLiteral("lpinfo")).size(), 1, KT7Test::kStateWaitMs);

    // Stopping ends the running print and empties the queue, and both prints report PrintFailed.
    bench.handler.stopPrinting();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, KT7Test::kStateWaitMs);
    QCOMPARE(spy.at(0).first().toInt(), int(PrinterHandling::PrintFailed));
    QCOMPARE(spy.at(1).first().toInt(), int(PrinterHandling::PrintFailed));
    // Nothing after the killed tool ran, and no label was painted.
    QCOMPARE(bench.tools.callOrder(), (QStringList{"lsusb -d 0922:0020", "lpinfo -v"}));
    QVERIFY(bench.label(QStringLiteral("dymo")).isNull());

    // A label asked for after the stop prints.
    bench.tools.setDelaySeconds(QStringLiteral("lpinfo"), 0);
    // After a stop, the handler still takes new prints and completes them.
    QCOMPARE(bench.print(blackImage(10, 10)), 0);
}

QTEST_MAIN(TestPrinterHandling)
#include "tst_printerhandling.moc"
