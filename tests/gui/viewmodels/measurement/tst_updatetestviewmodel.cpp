/*
 * Checks UpdateTestViewModel's method list and its deletion of selected methods against a
 * catalogue fixture held in a CatalogueCase. The case is started once, renewed with the catalogue
 * rows before each test and ended after it. Tests mark items through their selected property and
 * call deleteSelected. They then compare the single showNotification it raises (type, number,
 * header, information) with the list left behind and with what the fixture stored and logged.
 * Failures come from making the method database refuse DELETE on chosen rows.
 */
#include <QtTest>

#include "common/test.h"
#include "gui/viewmodels/measurement/methodlistmodel.h"
#include "gui/viewmodels/measurement/updatetestviewmodel.h"
#include "tests/gui/viewmodels/measurement/cataloguefixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/resultfixture/resultfixture.h"

using KT7Test::CatalogueFixture;

namespace {

QStringList names(const QAbstractItemModel* model)
{
    // The names in the list's current row order, read through MethodListModel::NameRole.
    return KT7Test::column(model, MethodListModel::NameRole);
}

} // namespace

class TestUpdateTestViewModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsOnOpen();
    void deleted_data();
    void deleted();
    void oneOfTwoFails();
    void reloadedItemsComeBackUnselected();
    void deinitEmptiesTheList();

private:
    void select(const QStringList& selectedNames);

    KT7Test::CatalogueCase<UpdateTestViewModel> m_case;
};

void TestUpdateTestViewModel::initTestCase()
{
    QVERIFY(m_case.start());
}

void TestUpdateTestViewModel::init()
{
    QVERIFY(m_case.renew(KT7Test::catalogueRows(), true));
}

void TestUpdateTestViewModel::cleanup()
{
    m_case.end();
}

void TestUpdateTestViewModel::select(const QStringList& selectedNames)
{
    MethodListSearchModel* list = m_case.viewModel->getMethodList();
    // Marks every listed item whose name property is in selectedNames; names that are not in the
    // list are ignored.
    for (int row = 0; row < list->rowCount(); ++row) {
        QObject* item = list->itemAt(row);
        if (selectedNames.contains(item->property("name").toString()))
            item->setProperty("selected", true);
    }
}

void TestUpdateTestViewModel::listsOnOpen()
{
    // The list opens in this order, with the lower-case alpha after all the capitalised names.
    QCOMPARE(names(m_case.viewModel->getMethodList()),
             (QStringList{"Another", "CRP", "Ferritin", "HbA1c", "Odd", "alpha"}));
    QVERIFY(!m_case.fixture->stored("B1", "LB-old"));
    QCOMPARE(m_case.viewModel->getKeyboardLocale(), QString("en_GB"));
}

void TestUpdateTestViewModel::deleted_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("information");
    // One deletion names the method and lot in the header and leaves the information empty;
    // several use a general header and list each deleted name and lot in the information.
    QTest::newRow("one") << QStringList{"Ferritin"} << "Ferritin LA-none  \n deleted successfully" << "";
    // The information follows list order, not selection order: alpha, CRP, HbA1c come out as CRP,
    // HbA1c, alpha.
    QTest::newRow("three") << QStringList{"alpha", "CRP", "HbA1c"} << "Tests \n deleted successfully"
                           << "CRP La-today HbA1c LB-1 alpha La-2 ";
}

void TestUpdateTestViewModel::deleted()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, header);
    QFETCH(QString, information);
    select(selected);
    // Counted before the delete, so exactly one more 3005 entry is expected whatever was logged
    // before.
    const int rows = m_case.fixture->logged(3005);
    QSignalSpy notified(m_case.viewModel.get(), &UpdateTestViewModel::showNotification);
    m_case.viewModel->deleteSelected();
    QCOMPARE(notified.count(), 1);
    QCOMPARE(CatalogueFixture::typeOf(notified.at(0).at(0)), int(Global::SUCCESSTYPE));
    QCOMPARE(notified.at(0).at(1).toInt(), 3005);
    QCOMPARE(notified.at(0).at(2).toString(), header);
    QCOMPARE(notified.at(0).at(4).toString(), information);
    QCOMPARE(m_case.fixture->logged(3005), rows + 1);
    for (const QString& name : selected)
        QVERIFY(!names(m_case.viewModel->getMethodList()).contains(name));
    // Six rows at the start, one fewer per deleted name: deleting three leaves 3.
    QCOMPARE(m_case.viewModel->getMethodList()->rowCount(), 6 - selected.size());
}

void TestUpdateTestViewModel::oneOfTwoFails()
{
    // Only the HbA1c row with lot LB-1 refuses deletion, so Ferritin goes and HbA1c stays.
    QVERIFY(KT7Test::refuse(m_case.fixture->methodConnection(), "DELETE", "methodlist", "OLD.lotid = 'LB-1'"));
    select({"Ferritin", "HbA1c"});
    KT7Test::LogCapture log;
    QSignalSpy notified(m_case.viewModel.get(), &UpdateTestViewModel::showNotification);
    m_case.viewModel->deleteSelected();
    QCOMPARE(notified.count(), 1);
    QCOMPARE(CatalogueFixture::typeOf(notified.at(0).at(0)), int(Global::ATTENTION));
    // A partial failure shows one ATTENTION notification, 2026, naming only the failed entry, with
    // empty information.
    QCOMPARE(notified.at(0).at(1).toInt(), 2026);
    QCOMPARE(notified.at(0).at(2).toString(), QString("HbA1c LB-1  delete error."));
    QCOMPARE(notified.at(0).at(4).toString(), QString());
    QCOMPARE(log.count(QtCriticalMsg, "Delete method failed"), 1);
    QCOMPARE(names(m_case.viewModel->getMethodList()), (QStringList{"Another", "CRP", "HbA1c", "Odd", "alpha"}));
    // Ferritin is gone from the store as well as from the list.
    QVERIFY(!m_case.fixture->stored("A1", "LA-none"));
}

void TestUpdateTestViewModel::reloadedItemsComeBackUnselected()
{
    // Every DELETE on methodlist is refused.
    QVERIFY(KT7Test::refuse(m_case.fixture->methodConnection(), "DELETE", "methodlist"));
    m_case.viewModel->getMethodList()->selectAll();
    QSignalSpy notified(m_case.viewModel.get(), &UpdateTestViewModel::showNotification);
    m_case.viewModel->deleteSelected();
    // Every one failed: the entries go to the information.
    QCOMPARE(notified.at(0).at(2).toString(), QString("Tests delete error."));
    // With all six failing, the information lists every name and lot in list order.
    QCOMPARE(notified.at(0).at(4).toString(),
             QString("Another LA-2 CRP La-today Ferritin LA-none HbA1c LB-1 Odd LX-odd alpha La-2 "));
    QCOMPARE(m_case.viewModel->getMethodList()->rowCount(), 6);
    // The list is reloaded with all six rows, none of them selected any more.
    QVERIFY(m_case.viewModel->getMethodList()->getSelectedItems().isEmpty());
}

void TestUpdateTestViewModel::deinitEmptiesTheList()
{
    m_case.viewModel->getMethodList()->setSearchTerm("crp");
    // deinit empties the list but keeps the search term, so the next init shows only what matches
    // crp, regardless of case: CRP.
    m_case.viewModel->deinit();
    QCOMPARE(m_case.viewModel->getMethodList()->rowCount(), 0);
    QCOMPARE(m_case.viewModel->getMethodList()->searchTerm(), QString("crp"));
    m_case.viewModel->init(m_case.fixture->context.get());
    QCOMPARE(names(m_case.viewModel->getMethodList()), QStringList{"CRP"});
}

QTEST_MAIN(TestUpdateTestViewModel)
#include "tst_updatetestviewmodel.moc"
