/*
 * Tests the test-selection view model on a catalogue fixture that is renewed before each test with
 * catalogueRows and an empty current method. Every test except preselection calls init itself, and
 * init loads the method list and the product-id list. The view model's selectCurrentMethod signal,
 * given a product and a lot, either loads that method into the shared model and emits next, or
 * emits back with one notification. The tests cover listing on open, the product search filter,
 * valid and refused choices, a method deleted after listing, empty ids, preselection, and what
 * deinit clears.
 */
#include <QtTest>

#include <QStringListModel>

#include "common/test.h"
#include "datahandling/model/method.h"
#include "datahandling/model/rundata.h"
#include "gui/viewmodels/measurement/methodlistmodel.h"
#include "gui/viewmodels/measurement/selecttestviewmodel.h"
#include "tests/gui/viewmodels/measurement/cataloguefixture.h"

using KT7Test::CatalogueFixture;

class TestSelectTestViewModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsOnOpen();
    void productTileShowsItsLots();
    void validChoice_data();
    void validChoice();
    void refusedChoices_data();
    void refusedChoices();
    void deletedMeanwhile();
    void emptyIds();
    void preselection();
    void deinitClears();

private:
    // Started once, renewed with the catalogue rows in init and ended in cleanup.
    KT7Test::CatalogueCase<SelectTestViewModel> m_case;
};

void TestSelectTestViewModel::initTestCase()
{
    QVERIFY(m_case.start());
}

void TestSelectTestViewModel::init()
{
    QVERIFY(m_case.renew(KT7Test::catalogueRows(), false));
    // An empty method, so a refused choice can be shown to leave the current lot id as it was.
    m_case.fixture->model.setCurrentMethod(QVariant::fromValue(Method()));
}

void TestSelectTestViewModel::cleanup()
{
    m_case.end();
}

void TestSelectTestViewModel::listsOnOpen()
{
    m_case.viewModel->init(m_case.fixture->context.get());
    // Yesterday's test is gone from the database and never listed.
    QVERIFY(!m_case.fixture->stored("B1", "LB-old"));
    QVERIFY(!KT7Test::column(m_case.viewModel->getMethodList(), MethodListModel::LotIdRole).contains("LB-old"));
    // Six of the catalogue's methods remain listed after opening.
    QCOMPARE(m_case.viewModel->getMethodList()->rowCount(), 6);
    // Product tiles by character code.
    QCOMPARE(m_case.viewModel->getOnlyTestList()->stringList(), (QStringList{"A1", "B1", "a1", "a10"}));
    QVERIFY(!m_case.viewModel->getShowSelectedTest());
}

void TestSelectTestViewModel::productTileShowsItsLots()
{
    m_case.viewModel->init(m_case.fixture->context.get());
    QSignalSpy shown(m_case.viewModel.get(), &SelectTestViewModel::showSelectedTestChanged);
    QVERIFY(m_case.viewModel->setProperty("showSelectedTest", true));
    // Setting the same value a second time emits no change signal, so the count stays at one.
    QVERIFY(m_case.viewModel->setProperty("showSelectedTest", true));
    QCOMPARE(shown.count(), 1);
    m_case.viewModel->getMethodList()->setSearchTerm("a1");
    // Either case of the id, not a longer id; one product's lots in database order.
    QCOMPARE(KT7Test::column(m_case.viewModel->getMethodList(), MethodListModel::LotIdRole),
             (QStringList{"LA-none", "LA-2", "La-today", "La-2"}));
    m_case.viewModel->getMethodList()->setSearchTerm("B1");
    QCOMPARE(KT7Test::column(m_case.viewModel->getMethodList(), MethodListModel::LotIdRole), QStringList{"LB-1"});
}

void TestSelectTestViewModel::validChoice_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("lot");
    QTest::addColumn<QString>("name");
    QTest::newRow("expires today") << "a1" << "La-today" << "CRP";
    QTest::newRow("no expiry") << "A1" << "LA-none" << "Ferritin";
    QTest::newRow("expires later") << "B1" << "LB-1" << "HbA1c";
}

void TestSelectTestViewModel::validChoice()
{
    QFETCH(QString, product);
    QFETCH(QString, lot);
    QFETCH(QString, name);
    m_case.viewModel->init(m_case.fixture->context.get());
    // What an earlier run left behind.
    m_case.fixture->model.setCurrentDilutionSelection("1:10");
    // Stale values from an earlier run that a valid choice must clear.
    bool skip = true;
    m_case.fixture->model.setCurrentSkipIncubation(skip);
    QSignalSpy next(m_case.viewModel.get(), &SelectTestViewModel::next);
    QSignalSpy back(m_case.viewModel.get(), &SelectTestViewModel::back);
    QSignalSpy notified(m_case.viewModel.get(), &SelectTestViewModel::showNotification);
    // Emitting the view model's own signal drives its selection handler, just as a screen would.
    emit m_case.viewModel->selectCurrentMethod(product, lot);
    QCOMPARE(next.count(), 1);
    QCOMPARE(back.count(), 0);
    QCOMPARE(notified.count(), 0);
    const MethodInfo& info = m_case.fixture->model.currentMethod()->methodInfo();
    QCOMPARE(info.methodName(), name);
    QCOMPARE(info.lotId(), lot);
    QCOMPARE(info.productId(), product);
    // The chosen method gets one sample, and the dilution and skip-incubation values left from
    // before are cleared.
    QCOMPARE(m_case.fixture->model.currentMethod()->sampleList().size(), 1);
    QCOMPARE(m_case.fixture->model.currentRunData()->dilutionInput(), QString());
    QVERIFY(!m_case.fixture->model.currentRunData()->incuTimeSwitchOff());
}

void TestSelectTestViewModel::refusedChoices_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("lot");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("header");
    QTest::newRow("expiry not an ISO date") << "a10" << "LX-odd" << 2003 << "Test expired.";
}

void TestSelectTestViewModel::refusedChoices()
{
    QFETCH(QString, product);
    QFETCH(QString, lot);
    QFETCH(int, number);
    QFETCH(QString, header);
    m_case.viewModel->init(m_case.fixture->context.get());
    // The lot with an unusable expiry is still listed; it is refused only when it is chosen.
    QVERIFY(KT7Test::column(m_case.viewModel->getMethodList(), MethodListModel::LotIdRole).contains(lot));
    const QString before = m_case.fixture->model.currentMethod()->methodInfo().lotId();
    const int rows = m_case.fixture->logged(number);
    QSignalSpy next(m_case.viewModel.get(), &SelectTestViewModel::next);
    QSignalSpy back(m_case.viewModel.get(), &SelectTestViewModel::back);
    QSignalSpy notified(m_case.viewModel.get(), &SelectTestViewModel::showNotification);
    emit m_case.viewModel->selectCurrentMethod(product, lot);
    QCOMPARE(next.count(), 0);
    QCOMPARE(back.count(), 1);
    QCOMPARE(notified.count(), 1);
    QCOMPARE(CatalogueFixture::typeOf(notified.at(0).at(0)), int(Global::ATTENTION));
    QCOMPARE(notified.at(0).at(1).toInt(), number);
    QCOMPARE(notified.at(0).at(2).toString(), header);
    QCOMPARE(notified.at(0).at(3).toString(), QString("Check expiry date of test"));
    QCOMPARE(m_case.fixture->logged(number), rows + 1);
    // A refused choice leaves the current method untouched.
    QCOMPARE(m_case.fixture->model.currentMethod()->methodInfo().lotId(), before);
}

void TestSelectTestViewModel::deletedMeanwhile()
{
    m_case.viewModel->init(m_case.fixture->context.get());
    // Deleted after init, so the list still offers the lot when it is chosen.
    QVERIFY(m_case.fixture->methods().deleteMethodFromDb("LA-2", "A1"));
    const int rows = m_case.fixture->logged(1);
    QSignalSpy back(m_case.viewModel.get(), &SelectTestViewModel::back);
    QSignalSpy notified(m_case.viewModel.get(), &SelectTestViewModel::showNotification);
    emit m_case.viewModel->selectCurrentMethod("A1", "LA-2");
    QCOMPARE(back.count(), 1);
    QCOMPARE(notified.count(), 1);
    const KT7ErrorInfo* error = m_case.fixture->methods().lastError();
    QCOMPARE(CatalogueFixture::typeOf(notified.at(0).at(0)), int(Global::ERRORTYPE));
    QCOMPARE(notified.at(0).at(1).toInt(), 1);
    QCOMPARE(notified.at(0).at(2).toString(), QString("XERA10-SF-0011"));
    // The notification carries the method database's last error number and text.
    QCOMPARE(notified.at(0).at(3).toString(), QString::number(error->number()));
    QCOMPARE(notified.at(0).at(4).toString(), error->text());
    // Shown only.
    QCOMPARE(m_case.fixture->logged(1), rows);
}

void TestSelectTestViewModel::emptyIds()
{
    // Empty texts, as a screen hands them over, not null ones.
    Method blank;
    blank.methodInfo().setLotId(QStringLiteral(""));
    blank.methodInfo().setProductId(QStringLiteral(""));
    // Even with a method stored under empty ids, choosing empty ids is refused with 2002.
    QVERIFY(m_case.fixture->methods().methodToDb(blank, false, false));
    m_case.viewModel->init(m_case.fixture->context.get());
    const int rows = m_case.fixture->logged(2002);
    QSignalSpy next(m_case.viewModel.get(), &SelectTestViewModel::next);
    QSignalSpy back(m_case.viewModel.get(), &SelectTestViewModel::back);
    QSignalSpy notified(m_case.viewModel.get(), &SelectTestViewModel::showNotification);
    emit m_case.viewModel->selectCurrentMethod(QStringLiteral(""), QStringLiteral(""));
    QCOMPARE(next.count(), 0);
    QCOMPARE(back.count(), 1);
    QCOMPARE(notified.count(), 1);
    QCOMPARE(notified.at(0).at(1).toInt(), 2002);
    QCOMPARE(notified.at(0).at(2).toString(), QString("Invalid barcode / method."));
    QCOMPARE(notified.at(0).at(3).toString(), QString("Insert valid barcode and retry"));
    QCOMPARE(m_case.fixture->logged(2002), rows + 1);
}

void TestSelectTestViewModel::preselection()
{
    // Called without init. The preselection sets the flag and both ids.
    m_case.viewModel->setCurrentMethodOnStart("B1", "LB-1");
    QVERIFY(m_case.viewModel->property("selectTestOnStart").toBool());
    QCOMPARE(m_case.viewModel->property("curProductId").toString(), QString("B1"));
    QCOMPARE(m_case.viewModel->property("curLotId").toString(), QString("LB-1"));
    // prepareSelectionMode uses up the preselection: the flag is switched off and both ids are
    // cleared.
    m_case.viewModel->prepareSelectionMode();
    QVERIFY(!m_case.viewModel->selectTestOnStartActive());
    QVERIFY(m_case.viewModel->getCurProductId().isEmpty());
    QVERIFY(m_case.viewModel->getCurLotId().isEmpty());
}

void TestSelectTestViewModel::deinitClears()
{
    m_case.viewModel->setCurrentMethodOnStart("B1", "LB-1");
    m_case.viewModel->init(m_case.fixture->context.get());
    QVERIFY(m_case.viewModel->setProperty("showSelectedTest", true));
    m_case.viewModel->getMethodList()->setSearchTerm("B1");
    // The spy starts after showSelectedTest was set to true, so deinit resets it to false without
    // emitting a change.
    QSignalSpy shown(m_case.viewModel.get(), &SelectTestViewModel::showSelectedTestChanged);
    m_case.viewModel->deinit();
    QCOMPARE(shown.count(), 0);
    QVERIFY(!m_case.viewModel->getShowSelectedTest());
    QVERIFY(!m_case.viewModel->selectTestOnStartActive());
    QVERIFY(m_case.viewModel->getCurLotId().isEmpty());
    QCOMPARE(m_case.viewModel->getMethodList()->rowCount(), 0);
    QCOMPARE(m_case.viewModel->getOnlyTestList()->rowCount(), 0);
    // Opened again, the lists are read afresh.
    m_case.viewModel->init(m_case.fixture->context.get());
    // All four product ids are listed again.
    QCOMPARE(m_case.viewModel->getOnlyTestList()->rowCount(), 4);
}

QTEST_MAIN(TestSelectTestViewModel)
#include "tst_selecttestviewmodel.moc"
