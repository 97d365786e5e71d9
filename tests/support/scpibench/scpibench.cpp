/*
 * Assembles the SCPI test path around a service collection. The first constructor prepares a
 * service bench with a run counter, copies the first-start databases and creates fake devices. It
 * then lets the test adjust them, and creates and initialises the services. Both constructors
 * finish in connectStudio, which opens the studio link over the SCPI dispatcher, starts a loopback
 * link and connects a framed client. isValid is true only once that client connects.
 */
#include "tests/support/scpibench/scpibench.h"

#include "common/eventlogmsghandler.h"
#include "common/instrumentrunnumber.h"
#include "common/instrumentstatus.h"
#include "common/kt7settings.h"
#include "common/notificationhandler.h"
#include "datahandling/model/rawdata.h"
#include "datahandling/model/runinfo.h"
#include "network/messagetype.h"
#include "servicecollection/servicecollection.h"
#include "tests/network/linkfixture.h"
#include "tests/support/network/framedclient.h"

namespace KT7Test {

ScpiBench::ScpiBench(const std::function<void(ScpiBench&)>& prepare)
    // The run counter comes with an installed instrument.
    : m_bench(std::make_unique<ServiceBench>([](KT7Settings& settings) { settings.runnumber()->create(20); }))
{
    // Its tests are about the studio's commands, not about making the databases.
    if (!m_bench->isValid() || !m_bench->copyFirstStartDatabases())
        return;
    m_devices = std::make_unique<FakeInstrumentDevices>(m_bench->root());
    if (!m_devices->isValid())
        return;
    if (prepare)
        prepare(*this);
    // The shared instrument status is reset here and again in the destructor, so no state carries
    // over between benches.
    InstrumentStatus().setState(InstrumentStatus::DeviceNotSet);
    // A device that a test made fail fails the start; the rest is wired all the same.
    m_services = m_bench->create(m_devices->layers());
    m_bench->init(*m_services);
    m_workflow.setRunnumber(m_services->runnumber());
    connectStudio(m_services.get(), &m_workflow);
}

ScpiBench::ScpiBench(ServiceCollectionBase& services, MeasurementWorkflowBase& workflow)
{
    connectStudio(&services, &workflow);
}

void ScpiBench::connectStudio(ServiceCollectionBase* services, MeasurementWorkflowBase* workflow)
{
    m_context = std::make_unique<ServiceContext>(services, workflow, &m_scpi);
    m_studioLink.open(m_scpi, m_context.get());
    m_link = std::make_unique<LinkFixture>();
    // Port 0 means the link did not start; m_valid then stays false, and ask gives "<no answer>".
    const quint16 port = m_link->start();
    if (port == 0)
        return;
    m_client = std::make_unique<FramedClient>(port);
    m_valid = m_client->waitForConnected();
}

void ScpiBench::logNotifications()
{
    QObject::connect(m_services->notificationHandler(), &NotificationHandler::logNotification,
                     m_services->eventLogMsgHandler(), &EventLogMsgHandler::guiNotificationtoEventLog);
}

ScpiBench::~ScpiBench()
{
    // Teardown runs in reverse order of connectStudio: the client, then the loopback link, then
    // the studio link.
    m_client.reset();
    m_link.reset();
    m_studioLink.close();
    InstrumentStatus().setState(InstrumentStatus::DeviceNotSet);
}

QString ScpiBench::curvePoints(const RunInfo& run, int first, int last)
{
    // Points come from scan 0, each with six significant digits and a trailing semicolon, e.g.
    // 12.3456789 becomes "12.3457;".
    const QVector<double>& curve = run.rawData()->scans().at(0).scanData();
    QString text;
    for (int i = first; i < last; ++i)
        text += QString::number(curve.at(i), 'g', 6) + QLatin1Char(';');
    return text;
}

QString ScpiBench::ask(const QString& line)
{
    if (!m_client)
        return QStringLiteral("<no answer>");
    // Answers are counted before sending, so the answer at index before belongs to this line even
    // when earlier answers are still stored.
    const int before = m_client->answers().size();
    m_client->send(studioFrame(KT7Connectivity::ScpiMessage, line.toUtf8()));
    if (!m_client->waitForAnswers(before + 1))
        return QStringLiteral("<no answer>");
    return QString::fromUtf8(m_client->answers().at(before).payload);
}

} // namespace KT7Test
