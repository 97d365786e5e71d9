/*
 * Runs the read-barcode screen end to end against a simulated instrument whose card packs a method
 * section and an IPM section. The view model is wired through a StubServiceCollection to a
 * MethodFile database and a local NotificationHandler, so the test can check what the screen
 * stored and announced. Pressing read starts the reading on the worker thread. The test waits for
 * selectCurrentTest, checks notification 3001 and the stored method, confirms the status ring
 * stopped, and after deinit waits for the workflow to reach WorkstepDone.
 */
#include <QtTest>

#include "common/notificationhandler.h"
#include "datahandling/model/method.h"
#include "gui/shell/notificationtable.h"
#include "gui/viewmodels/measurement/readbarcodeviewmodel.h"
#include "tests/measurementworkflow/workerchecks.h"
#include "tests/measurementworkflow/workflowrig.h"
#include "tests/support/codetext/codetextgenerator.h"
#include "tests/support/measurement/instrumentipm.h"
#include "tests/support/methodfile/methodfile.h"
#include "tests/support/scpibench/servicecontext.h"
#include "tests/support/statewait.h"

using namespace KT7Test;
using Gen = CodeTextGenerator;

// A method card in the drawer of the simulated instrument, read by the real
// measurement facade on its worker thread and stored by the screen.
class TestReadBarcodeInstrument : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cardStoredAndShown();
};

void TestReadBarcodeInstrument::initTestCase()
{
    quietSearches();
    // QSignalSpy can record showNotification arguments of this type only once it is registered.
    qRegisterMetaType<Global::NotificationType>("Global::NotificationType");
}

void TestReadBarcodeInstrument::cardStoredAndShown()
{
    // The stored sample's IPM text must equal this string exactly.
    const QString ipm = InstrumentIpm::sampleIpm(QStringLiteral("Serum"), {QStringLiteral("roi-1")});
    WorkflowRig rig(MeasurementFixture::method(0),
                    InstrumentIpm::cardWith(InstrumentIpm::packedCard({Gen::method(), Gen::ipm(ipm)})));
    QVERIFY(rig.initialised);
    MethodFile file;
    QVERIFY(file.isOpen());
    NotificationTable table;
    NotificationHandler handler(nullptr, &table);
    StubServiceCollection services(rig.fixture.services().settings());
    services.setDatabaseMethod(&file.db());
    services.setNotificationHandler(&handler);
    ServiceContext context(&services, rig.workflow.get(), nullptr, &rig.model);

    ReadBarcodeViewModel viewModel;
    viewModel.init(&context);
    QSignalSpy selected(&viewModel, &ReadBarcodeViewModel::selectCurrentTest);
    QSignalSpy notified(&viewModel, &ReadBarcodeViewModel::showNotification);
    QSignalSpy logged(&handler, &NotificationHandler::logNotification);
    QSignalSpy ring(&viewModel, &ReadBarcodeViewModel::testStatusUpdated);
    emit viewModel.readBarcodeButtonClicked();
    // The flag is set right after the click, before the reading ends; the spy then waits up to 180
    // s for the result.
    QVERIFY(viewModel.getReadBarcodeConfirmed());
    QVERIFY(selected.wait(180000));

    QCOMPARE(selected.at(0), (QVariantList{"P-100", "L-7"}));
    QCOMPARE(notified.count(), 1);
    QCOMPARE(notified.at(0).at(1).toInt(), 3001);
    QCOMPARE(notified.at(0).at(2).toString(), QString("CRP \n L-7"));
    QCOMPARE(logged.count(), 1);
    QVERIFY(viewModel.getBarcodeDetected());
    Method stored;
    // methodFromDb takes the lot id before the product id.
    QVERIFY(file.db().methodFromDb("L-7", "P-100", stored));
    QCOMPARE(stored.methodInfo().methodName(), QString("CRP"));
    QCOMPARE(stored.sampleList().value(0).ipmText(), ipm);
    // The ring stopped with the reading.
    const int steps = ring.count();
    QTest::qWait(1500); // short: nothing may come
    QCOMPARE(ring.count(), steps);
    viewModel.deinit();
    // Polls until the worker reports the workstep finished after deinit.
    QTRY_COMPARE_WITH_TIMEOUT(rig.workflow->workstep(), int(MeasurementSharedData::WorkstepDone),
                              KT7Test::kStateWaitMs);
}

QTEST_MAIN(TestReadBarcodeInstrument)
#include "tst_readbarcodeinstrument.moc"
