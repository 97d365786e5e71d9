#ifndef KT7TEST_ROADBENCH_H
#define KT7TEST_ROADBENCH_H

#include <memory>

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "common/printerhandling.h"
#include "datahandling/model/datamodel.h"
#include "datahandling/model/method.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/dongleplug.h"
#include "tests/support/fakehidraw.h"
#include "tests/support/scpibench/servicecontext.h"
#include "tests/support/scpibench/standinworkflow.h"
#include "tests/support/servicebench/fakeinstrumentdevices.h"
#include "tests/support/servicebench/servicebench.h"

class NotificationHandler;

namespace KT7Test {

// The measuring road's back end for its viewmodels: a started service
// collection on fake devices (the dongle pluggable, the external temperature
// option on), the real data model,
// the stand-in workflow and the real printer over recording CUPS tools,
// painting label N into "<labels>/label-N.png".
class RoadBench
{
public:
    static const QByteArray lsusb450;

    RoadBench();
    ~RoadBench();

    bool isValid() const { return m_valid; }
    ServiceContext& context() { return *m_context; }
    ServiceCollection& services() { return *m_services; }
    DataModel& data() { return m_data; }
    StandInWorkflow& workflow() { return m_workflow; }
    PrinterHandling& printer() { return m_printer; }
    ServiceBench& bench() { return m_bench; }
    NotificationHandler& handler();

    // A method of one scanned sample with this incubation, optionally
    // needing a math-extension plug-in, made current.
    static Method method(int incubationSeconds, bool mathExtension);
    void setCurrentMethod(const Method& method);

    // Plugs the dongle in or pulls it, then lets the sensor find out with one reading.
    bool setDongle(bool plugged);

    // The labels painted so far, in order.
    QImage label(int index) const;
    int labelCount() const;

private:
    ServiceBench m_bench;
    FakeInstrumentDevices m_devices;
    std::shared_ptr<FakeHidraw> m_dongle;
    DonglePlug m_plug;
    std::unique_ptr<ServiceCollection> m_services;
    DataModel m_data;
    StandInWorkflow m_workflow;
    QTemporaryDir m_labels;
    PrinterHandling m_printer;
    std::unique_ptr<ServiceContext> m_context;
    int m_painted = 0;
    bool m_valid = false;
};

// The column "sampleId" with free texts a sample id may hold: separators,
// quotes, markup, 200 characters, umlauts, blanks around it.
void addSampleIdRows();

// showNotification(type, number, header, text, information) of a viewmodel, by column.
int shownNumber(const QSignalSpy& spy, int index = -1);
QString shownInformation(const QSignalSpy& spy, int index = -1);

} // namespace KT7Test

#endif // KT7TEST_ROADBENCH_H
