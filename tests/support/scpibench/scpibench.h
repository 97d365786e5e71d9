#ifndef KT7TEST_SCPIBENCH_H
#define KT7TEST_SCPIBENCH_H

#include <functional>
#include <memory>

#include <QString>

#include "scpicom/scpicom.h"
#include "scpicom/scpistudiolink.h"
#include "tests/support/scpibench/servicecontext.h"
#include "tests/support/scpibench/standinworkflow.h"
#include "tests/support/servicebench/fakeinstrumentdevices.h"
#include "tests/support/servicebench/servicebench.h"

class MeasurementWorkflowBase;
class RunInfo;
class ServiceCollection;
class ServiceCollectionBase;

namespace KT7Test {

class FramedClient;
struct LinkFixture;

// The studio's SCPI path end to end: a service collection started in a
// temporary sysroot on fake devices, the stand-in workflow, a context, the
// dispatcher behind the registered SCPI handler factory, a studio server on
// a loopback port and one connected framed client.
class ScpiBench
{
public:
    // prepare may change the devices or the settings before the collection starts.
    explicit ScpiBench(const std::function<void(ScpiBench&)>& prepare = {});
    // The same path over a collection and a workflow of the test's own (the
    // real measurement workflow, say); no sysroot, devices or stand-in of
    // the bench's: bench(), devices() and services() are not to be used.
    ScpiBench(ServiceCollectionBase& services, MeasurementWorkflowBase& workflow);
    ~ScpiBench();
    ScpiBench(const ScpiBench&) = delete;
    ScpiBench& operator=(const ScpiBench&) = delete;

    bool isValid() const { return m_valid; }
    // One command line as a type-2 frame; its answer, or "<no answer>".
    QString ask(const QString& line);

    // The curve of the run's first scan from point first to point last - 1,
    // as the instrument writes it.
    static QString curvePoints(const RunInfo& run, int first, int last);

    ServiceBench& bench() { return *m_bench; }
    FakeInstrumentDevices& devices() { return *m_devices; }
    ServiceCollection& services() { return *m_services; }
    StandInWorkflow& workflow() { return m_workflow; }
    ServiceContext& context() { return *m_context; }
    ScpiCom& scpi() { return m_scpi; }

private:
    void connectStudio(ServiceCollectionBase* services, MeasurementWorkflowBase* workflow);

    std::unique_ptr<ServiceBench> m_bench;
    std::unique_ptr<FakeInstrumentDevices> m_devices;
    std::unique_ptr<ServiceCollection> m_services;
    StandInWorkflow m_workflow;
    ScpiCom m_scpi;
    std::unique_ptr<ServiceContext> m_context;
    ScpiStudioLink m_studioLink;
    std::unique_ptr<LinkFixture> m_link;
    std::unique_ptr<FramedClient> m_client;
    bool m_valid = false;
};

} // namespace KT7Test

#endif // KT7TEST_SCPIBENCH_H
