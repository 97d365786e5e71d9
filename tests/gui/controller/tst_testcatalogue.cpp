#include <QtTest>

#include <memory>

#include <opencv2/imgcodecs.hpp>

#include "common/businesslogiccollectionbase.h"
#include "common/datacollectionbase.h"
#include "context/kt7context.h"
#include "datahandling/model/method.h"
#include "datahandling/model/rundata.h"
#include "gui/controller/screencontroller.h"
#include "gui/viewmodels/measurement/initializeviewmodel.h"
#include "simulation/scenerenderer.h"
#include "tests/support/chartpaths.h"
#include "tests/support/codetext/codetextgenerator.h"
#include "tests/support/contextbench/contextbench.h"
#include "tests/support/measurement/instrumentipm.h"
#include "tests/support/methodfile/methodfile.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/servicebench/fakeinstrumentdevices.h"
#include "tests/support/statewait.h"

using namespace KT7Test;

namespace {

// The method on the card, not among the installed tests.
const MethodRow kCard {"C7", "L-new", "New", ""};

// The screen controller over the whole back end on fake devices, the test
// selection and the card reading wired through the real chart; the card
// reading runs on the worker over the replaying camera.
struct Catalogue
{
    Catalogue()
        : devices(bench.root())
    {
        if (!bench.isValid() || !devices.isValid())
            return;
        ContextSetup setup;
        setup.devices = devices.layers();
        context = bench.create(setup);
        if (!bench.init(*context))
            return;
        // The start-up check runs on the workflow's thread once the chart has
        // started; it leaves the first screen on its own or tells why not. A
        // path walked before its answer would be crossed by it, and a card
        // read refused while it runs.
        controller.init(context.get());
        InitializeViewModel* startUp = controller.getInitializeViewModel();
        QSignalSpy next(startUp, &InitializeViewModel::next);
        QSignalSpy login(startUp, &InitializeViewModel::openLogin);
        QSignalSpy failed(startUp, &InitializeViewModel::showNotificationComplete);
        valid = QTest::qWaitFor([&] { return !next.isEmpty() || !login.isEmpty() || !failed.isEmpty(); },
                                kStateWaitMs);
    }

    bool submit(const QStringList& events)
    {
        for (const QString& event : events) {
            if (!submitAndSettle(*controller.getStateMachine(), event))
                return false;
        }
        return true;
    }
    bool walkTo(const QString& state) { return walk(*controller.getStateMachine(), stepsTo(state)); }
    bool active(const QString& state) { return controller.getStateMachine()->isActive(state); }
    bool reaches(const QString& state) { return KT7Test::reaches(*controller.getStateMachine(), state); }
    DataCollectionBase* data() { return context->businessLogic()->datahandling(); }
    // The card is put into the drawer, as the camera shows it, and read;
    // false when it cannot be put there.
    bool readCard(const cv::Mat& card)
    {
        if (!cv::imwrite((bench.replayFolder() + QStringLiteral("/card.png")).toStdString(), card))
            return false;
        emit controller.getReadBarcodeViewModel()->readBarcodeButtonClicked();
        return true;
    }
    // What the selection screen does when it is created with a preselection.
    void screenOpens()
    {
        SelectTestViewModel* selection = controller.getSelectTestViewModel();
        if (selection->selectTestOnStartActive())
            emit selection->selectCurrentMethod(selection->getCurProductId(), selection->getCurLotId());
    }

    ContextBench bench;
    FakeInstrumentDevices devices;
    std::unique_ptr<KT7Context> context;
    ScreenController controller;
    bool valid = false;
};

} // namespace

class TestTestCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lotTileLeadsToTheSampleId();
    void cardFromNewTestIsChosen();
    void cardFromSystemMenuIsNotPreselected();

private:
    std::unique_ptr<Catalogue> m_catalogue;
    // The camera's frame of the card in the drawer.
    cv::Mat m_card;
};

void TestTestCatalogue::initTestCase()
{
    // The code search logs every candidate it tries.
    setProgramLogThreshold(ProgramLogLevel::Info);
    const QString ipm = InstrumentIpm::sampleIpm(QStringLiteral("Serum"), {QStringLiteral("roi-1")});
    const QStringList codes = InstrumentIpm::packedCard({methodText(kCard), CodeTextGenerator::ipm(ipm)});
    m_card = Simulation::SceneRenderer::render(InstrumentIpm::cardWith(codes)).image;
}

void TestTestCatalogue::init()
{
    m_catalogue = std::make_unique<Catalogue>();
    QVERIFY(m_catalogue->valid);
    DataBaseMethod* methods = m_catalogue->context->services()->databaseMethod();
    QVERIFY(methods->deleteAllMethodsFromDb());
    QVERIFY(storeMethods(*methods, QSqlDatabase::database(QStringLiteral("METHOD"), false),
                         {{"A1", "L-1", "CRP", ""}, {"B1", "L-2", "Ferritin", isoDay(3)}}));
}

void TestTestCatalogue::cleanup()
{
    m_catalogue.reset();
}

void TestTestCatalogue::lotTileLeadsToTheSampleId()
{
    QVERIFY(m_catalogue->walkTo("selectTest"));
    SelectTestViewModel* selection = m_catalogue->controller.getSelectTestViewModel();
    QCOMPARE(selection->getOnlyTestList()->rowCount(), 2);
    emit selection->selectCurrentMethod("B1", "L-2");
    QVERIFY(m_catalogue->reaches("patientId"));
    QCOMPARE(m_catalogue->data()->currentMethod()->methodInfo().methodName(), QString("Ferritin"));
    QCOMPARE(m_catalogue->data()->currentRunData()->dilutionInput(), QString());
    QVERIFY(!m_catalogue->data()->currentRunData()->incuTimeSwitchOff());
}

void TestTestCatalogue::cardFromNewTestIsChosen()
{
    QVERIFY(m_catalogue->walkTo("loadNewTest"));
    QVERIFY(m_catalogue->readCard(m_card));
    QVERIFY(m_catalogue->reaches("selectTest"));
    QVERIFY(m_catalogue->reaches("success"));
    // The overlay is closed before the screen is created.
    QVERIFY(m_catalogue->submit({"close"}));
    QVERIFY(m_catalogue->reaches("no_notification"));
    m_catalogue->screenOpens();
    QVERIFY(m_catalogue->reaches("patientId"));
    QCOMPARE(m_catalogue->data()->currentMethod()->methodInfo().methodName(), kCard.name);
}

void TestTestCatalogue::cardFromSystemMenuIsNotPreselected()
{
    QVERIFY(m_catalogue->walkTo("readbarcode"));
    QVERIFY(m_catalogue->readCard(m_card));
    QVERIFY(m_catalogue->reaches("system"));
    QVERIFY(m_catalogue->reaches("success"));
    QVERIFY(m_catalogue->submit({"close", "backToHome"}));
    QVERIFY(m_catalogue->reaches("home"));
    emit m_catalogue->controller.getHomeViewModel()->startFastTrack();
    QVERIFY(m_catalogue->reaches("selectTest"));
    QVERIFY(!m_catalogue->controller.getSelectTestViewModel()->selectTestOnStartActive());
    m_catalogue->screenOpens();
    QTest::qWait(200); // short: nothing may come
    QVERIFY(m_catalogue->active("selectTest"));
}

QTEST_MAIN(TestTestCatalogue)
#include "tst_testcatalogue.moc"
