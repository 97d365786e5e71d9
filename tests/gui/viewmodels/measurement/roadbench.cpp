/*
 * Builds a measurement bench for the viewmodel tests. It combines fake device layers with a
 * pluggable hidraw dongle, fake printing and USB tools with canned outputs, and services created
 * with the external temperature sensor option switched on. It also provides a printer that paints
 * each label to a numbered PNG file in the m_labels folder. The constructor returns early at the
 * first failing step, so m_valid is true only when every step succeeded; handler() and setDongle
 * dereference m_services. The file also holds helpers for data-driven tests: sample id rows, and
 * readers for a notification spy's number and information arguments.
 */
#include "roadbench.h"

#include <QSignalSpy>
#include <QTest>

#include "common/imagepainttarget.h"
#include "common/kt7settings.h"
#include "common/settings_system.h"
#include "common/notificationhandler.h"
#include "hardware/externaltemperatuesensor.h"
#include "tests/support/statewait.h"

namespace KT7Test {

// Canned output for the fake lsusb tool.
const QByteArray RoadBench::lsusb450("Bus 001 Device 005: ID 0922:0020 Dymo-CoStar Corp. LabelWriter 450\n");

namespace {
// Canned output for the fake lpinfo tool.
const QByteArray kLpinfo("direct usb://DYMO/LabelWriter%20450?serial=01010112345600\n");
// The device node the plug creates and removes for the dongle.
const char kDongleNode[] = "hidraw1";
const int kReadingTimeoutMs = KT7Test::kStateWaitMs;
} // namespace

// The comma operator registers the notification metatype before m_devices is built from the bench
// root.
RoadBench::RoadBench()
    : m_devices((qRegisterMetaType<Global::NotificationType>("Global::NotificationType"), m_bench.root()))
    , m_dongle(std::make_shared<FakeHidraw>())
    , m_plug(m_bench.root(), m_dongle)
{
    // The && chain stops adding tools after the first failure.
    bool tools = m_bench.isValid() && m_devices.isValid() && m_labels.isValid();
    for (const char* tool : {"cancel", "lpstat", "lpinfo", "lpadmin", "lsusb", "cupsenable"})
        tools = tools && m_bench.tools().addTool(QString::fromLatin1(tool));
    if (!tools)
        return;
    m_bench.tools().setOutput(QStringLiteral("lsusb"), lsusb450);
    m_bench.tools().setOutput(QStringLiteral("lpinfo"), kLpinfo);

    // The result file gets its temperature columns only with the option on at start.
    if (!m_bench.editSettings([](KT7Settings& settings) {
            settings.settingsSystem()->setOptionExternalTemperatureSensor(true);
        }))
        return;
    // Swapping in the fake dongle lets the services see plugIn and unplug on m_plug.
    Services::DeviceLayers layers = m_devices.layers();
    layers.dongle = m_dongle;
    m_services = m_bench.create(layers);
    if (!m_services || !m_bench.init(*m_services))
        return;
    // The workflow takes its run number from the services.
    m_workflow.setRunnumber(m_services->runnumber());

    const QString folder = m_labels.path();
    // folder is copied into the factory; each call claims the next index, so the first label is
    // label-0.png, the second label-1.png, and m_painted ends as the count.
    m_printer.setPaintTargetFactory([this, folder](const QString&) -> std::unique_ptr<LabelPaintTarget> {
        return std::make_unique<ImagePaintTarget>(QStringLiteral("%1/label-%2.png").arg(folder).arg(m_painted++));
    });
    m_context = std::make_unique<ServiceContext>(m_services.get(), &m_workflow, nullptr, &m_data, &m_printer);
    m_valid = true;
}

// The context is released before the services it was built with.
RoadBench::~RoadBench()
{
    m_context.reset();
    m_services.reset();
}

NotificationHandler& RoadBench::handler()
{
    return *m_services->notificationHandler();
}

Method RoadBench::method(int incubationSeconds, bool mathExtension)
{
    Method method;
    method.methodInfo().setMethodName(QStringLiteral("CRP quantitative"));
    method.methodInfo().setLotId(QStringLiteral("L2024.2"));
    method.methodInfo().setProductId(QStringLiteral("P-100"));
    MethodSampleList sample;
    sample.setSampleNo(1);
    sample.setIncuTime(incubationSeconds);
    method.sampleList().append(sample);
    MethodScanList scan;
    scan.setScanNo(1);
    scan.setSampleNo(1);
    method.scanList().append(scan);
    if (mathExtension) {
        AdditionalDataItem item;
        item.number = 1;
        item.name = QStringLiteral("kt7mathtest");
        item.type = QStringLiteral("MATHEXT");
        method.additionalData().additionalData().setAdditionalDataRow(item);
    }
    return method;
}

void RoadBench::setCurrentMethod(const Method& method)
{
    m_data.setCurrentMethod(QVariant::fromValue(method));
}

// Changes the plug state, starts a measurement and waits for a reading, then waits until the
// sensor reports the new dongle state. It returns false on any failed step or timeout.
bool RoadBench::setDongle(bool plugged)
{
    if (plugged) {
        if (!m_plug.plugIn(QString::fromLatin1(kDongleNode)))
            return false;
    } else {
        m_plug.unplug(QString::fromLatin1(kDongleNode));
    }
    Hardware::ExternalTemperatureSensor* sensor = m_services->externalTemperatureSensor();
    QSignalSpy readings(sensor, &Hardware::ExternalTemperatureSensor::temperature);
    if (!sensor->startTemperatureMeasurement(1, 0.5, true))
        return false;
    if (!readings.wait(kReadingTimeoutMs))
        return false;
    return QTest::qWaitFor([sensor, plugged] { return sensor->getDongleConnected() == plugged; }, kReadingTimeoutMs);
}

QImage RoadBench::label(int index) const
{
    // Gives a null image when no label with that index was painted.
    return QImage(m_labels.filePath(QStringLiteral("label-%1.png").arg(index)));
}

int RoadBench::labelCount() const
{
    return m_painted;
}

// Adds a sampleId column with rows covering a separator, quotes, markup, length, non-ASCII letters
// and surrounding blanks.
void addSampleIdRows()
{
    QTest::addColumn<QString>("sampleId");
    QTest::newRow("separator") << QStringLiteral("A;B");
    QTest::newRow("quote") << QStringLiteral("O'Brien \"7\"");
    QTest::newRow("markup") << QStringLiteral("<b>x</b>");
    QTest::newRow("200 characters") << QString(200, QLatin1Char('7'));
    QTest::newRow("umlauts") << QStringLiteral("Ärzt-ß 1");
    QTest::newRow("blanks kept") << QStringLiteral("  S-001 ");
}

// Reads argument 1 of the chosen emission; a negative index picks the latest one, and an empty spy
// gives -1.
int shownNumber(const QSignalSpy& spy, int index)
{
    if (spy.isEmpty())
        return -1;
    return spy.at(index < 0 ? spy.count() - 1 : index).at(1).toInt();
}

// Reads argument 4 of the chosen emission; a negative index picks the latest one, and an empty spy
// gives an empty string.
QString shownInformation(const QSignalSpy& spy, int index)
{
    if (spy.isEmpty())
        return QString();
    return spy.at(index < 0 ? spy.count() - 1 : index).at(4).toString();
}

} // namespace KT7Test
