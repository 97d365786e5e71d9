#include <QtTest>

#include <memory>

#include "common/businesslogiccollectionbase.h"
#include "common/datacollectionbase.h"
#include "common/measurementworkflowbase.h"
#include "context/kt7context.h"
#include "datahandling/model/method.h"
#include "datahandling/model/rundata.h"
#include "gui/controller/screencontroller.h"
#include "tests/support/chartpaths.h"
#include "tests/support/contextbench/contextbench.h"
#include "tests/support/methodfile/methodfile.h"
#include "tests/support/servicebench/fakeinstrumentdevices.h"

using namespace KT7Test;

namespace {

// The screen controller over the whole back end on fake devices, the test
// selection and the card reading wired through the real chart.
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
        controller.init(context.get());
        settle();
        valid = true;
    }

    void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    void submit(const QStringList& events)
    {
        for (const QString& event : events) {
            controller.getStateMachine()->submitEvent(event);
            settle();
        }
    }
    bool active(const QString& state) { return controller.getStateMachine()->isActive(state); }
    DataCollectionBase* data() { return context->businessLogic()->datahandling(); }
    // The workflow has read a card carrying this method.
    bool readCard(const MethodRow& row)
    {
        Method method;
        if (!parsedMethod(row, method))
            return false;
        data()->setCurrentMethod(QVariant::fromValue(method));
        emit controller.getReadBarcodeViewModel()->readBarcodeButtonClicked();
        emit context->businessLogic()->measurementwf()->processFinished(true);
        settle();
        return true;
    }
    // What the selection screen does when it is created with a preselection.
    void screenOpens()
    {
        SelectTestViewModel* selection = controller.getSelectTestViewModel();
        if (selection->selectTestOnStartActive())
            emit selection->selectCurrentMethod(selection->getCurProductId(), selection->getCurLotId());
        settle();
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
    void init();
    void cleanup();
    void lotTileLeadsToTheSampleId();
    void cardFromNewTestIsChosen();
    void cardFromSystemMenuIsNotPreselected();

private:
    std::unique_ptr<Catalogue> m_catalogue;
};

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
    m_catalogue->submit(pathTo("selectTest"));
    QVERIFY(m_catalogue->active("selectTest"));
    SelectTestViewModel* selection = m_catalogue->controller.getSelectTestViewModel();
    QCOMPARE(selection->getOnlyTestList()->rowCount(), 2);
    emit selection->selectCurrentMethod("B1", "L-2");
    m_catalogue->settle();
    QVERIFY(m_catalogue->active("patientId"));
    QCOMPARE(m_catalogue->data()->currentMethod()->methodInfo().methodName(), QString("Ferritin"));
    QCOMPARE(m_catalogue->data()->currentRunData()->dilutionInput(), QString());
    QVERIFY(!m_catalogue->data()->currentRunData()->incuTimeSwitchOff());
}

void TestTestCatalogue::cardFromNewTestIsChosen()
{
    m_catalogue->submit(pathTo("loadNewTest"));
    QVERIFY(m_catalogue->active("loadNewTest"));
    QVERIFY(m_catalogue->readCard({"C7", "L-new", "New", ""}));
    QVERIFY(m_catalogue->active("selectTest"));
    QVERIFY(m_catalogue->active("success"));
    // The overlay is closed before the screen is created.
    m_catalogue->submit({"close"});
    m_catalogue->screenOpens();
    QVERIFY(m_catalogue->active("patientId"));
    QCOMPARE(m_catalogue->data()->currentMethod()->methodInfo().methodName(), QString("New"));
}

void TestTestCatalogue::cardFromSystemMenuIsNotPreselected()
{
    m_catalogue->submit(pathTo("readbarcode"));
    QVERIFY(m_catalogue->active("readbarcode"));
    QVERIFY(m_catalogue->readCard({"C8", "L-menu", "Menu", ""}));
    QVERIFY(m_catalogue->active("system"));
    m_catalogue->submit({"close", "backToHome"});
    QVERIFY(m_catalogue->active("home"));
    emit m_catalogue->controller.getHomeViewModel()->startFastTrack();
    m_catalogue->settle();
    QVERIFY(m_catalogue->active("selectTest"));
    QVERIFY(!m_catalogue->controller.getSelectTestViewModel()->selectTestOnStartActive());
    m_catalogue->screenOpens();
    QVERIFY(m_catalogue->active("selectTest"));
}

QTEST_MAIN(TestTestCatalogue)
#include "tst_testcatalogue.moc"
