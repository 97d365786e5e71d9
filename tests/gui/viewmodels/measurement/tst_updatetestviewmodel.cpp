#include <QtTest>

#include "common/test.h"
#include "gui/viewmodels/measurement/methodlistmodel.h"
#include "gui/viewmodels/measurement/updatetestviewmodel.h"
#include "tests/gui/viewmodels/measurement/cataloguefixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/resultfixture/resultfixture.h"

using KT7Test::CatalogueFixture;
using KT7Test::MethodRow;
using KT7Test::isoDay;

namespace {

QList<MethodRow> installed()
{
    return {
        {"P-1", "L-old", "Expired", isoDay(-1)},
        {"P-1", "L-1", "CRP", isoDay(0)},
        {"P-2", "L-2", "Ferritin", ""},
        {"P-3", "L-3", "HbA1c", "2031-01-01"},
        {"P-4", "L-4", "alpha", ""},
    };
}

QStringList names(const QAbstractItemModel* model)
{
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

    std::unique_ptr<CatalogueFixture> m_fixture;
    std::unique_ptr<UpdateTestViewModel> m_viewModel;
};

void TestUpdateTestViewModel::initTestCase()
{
    m_fixture = std::make_unique<CatalogueFixture>();
    QVERIFY(m_fixture->valid);
}

void TestUpdateTestViewModel::init()
{
    QVERIFY(m_fixture->seed(installed()));
    m_viewModel = std::make_unique<UpdateTestViewModel>();
    m_viewModel->init(m_fixture->context.get());
}

void TestUpdateTestViewModel::cleanup()
{
    m_viewModel.reset();
    KT7Test::dropRefusal(m_fixture->methodConnection());
}

void TestUpdateTestViewModel::select(const QStringList& selectedNames)
{
    MethodListSearchModel* list = m_viewModel->getMethodList();
    for (int row = 0; row < list->rowCount(); ++row) {
        QObject* item = list->itemAt(row);
        if (selectedNames.contains(item->property("name").toString()))
            item->setProperty("selected", true);
    }
}

void TestUpdateTestViewModel::listsOnOpen()
{
    QCOMPARE(names(m_viewModel->getMethodList()), (QStringList{"CRP", "Ferritin", "HbA1c", "alpha"}));
    QVERIFY(!m_fixture->stored("P-1", "L-old"));
    QCOMPARE(m_viewModel->getKeyboardLocale(), QString("en_GB"));
}

void TestUpdateTestViewModel::deleted_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("information");
    QTest::newRow("one") << QStringList{"Ferritin"} << "Ferritin L-2  \n deleted successfully" << "";
    QTest::newRow("three") << QStringList{"alpha", "CRP", "HbA1c"} << "Tests \n deleted successfully"
                           << "CRP L-1 HbA1c L-3 alpha L-4 ";
}

void TestUpdateTestViewModel::deleted()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, header);
    QFETCH(QString, information);
    select(selected);
    const int rows = m_fixture->logged(3005);
    QSignalSpy notified(m_viewModel.get(), &UpdateTestViewModel::showNotification);
    m_viewModel->deleteSelected();
    QCOMPARE(notified.count(), 1);
    QCOMPARE(CatalogueFixture::typeOf(notified.at(0).at(0)), int(Global::SUCCESSTYPE));
    QCOMPARE(notified.at(0).at(1).toInt(), 3005);
    QCOMPARE(notified.at(0).at(2).toString(), header);
    QCOMPARE(notified.at(0).at(4).toString(), information);
    QCOMPARE(m_fixture->logged(3005), rows + 1);
    for (const QString& name : selected)
        QVERIFY(!names(m_viewModel->getMethodList()).contains(name));
    QCOMPARE(m_viewModel->getMethodList()->rowCount(), 4 - selected.size());
}

void TestUpdateTestViewModel::oneOfTwoFails()
{
    QVERIFY(KT7Test::refuse(m_fixture->methodConnection(), "DELETE", "methodlist", "OLD.lotid = 'L-3'"));
    select({"Ferritin", "HbA1c"});
    KT7Test::LogCapture log;
    QSignalSpy notified(m_viewModel.get(), &UpdateTestViewModel::showNotification);
    m_viewModel->deleteSelected();
    QCOMPARE(notified.count(), 1);
    QCOMPARE(CatalogueFixture::typeOf(notified.at(0).at(0)), int(Global::ATTENTION));
    QCOMPARE(notified.at(0).at(1).toInt(), 2026);
    QCOMPARE(notified.at(0).at(2).toString(), QString("HbA1c L-3  delete error."));
    QCOMPARE(notified.at(0).at(4).toString(), QString());
    QCOMPARE(log.count(QtCriticalMsg, "Delete method failed"), 1);
    QCOMPARE(names(m_viewModel->getMethodList()), (QStringList{"CRP", "HbA1c", "alpha"}));
    QVERIFY(!m_fixture->stored("P-2", "L-2"));
}

void TestUpdateTestViewModel::reloadedItemsComeBackUnselected()
{
    QVERIFY(KT7Test::refuse(m_fixture->methodConnection(), "DELETE", "methodlist"));
    m_viewModel->getMethodList()->selectAll();
    QSignalSpy notified(m_viewModel.get(), &UpdateTestViewModel::showNotification);
    m_viewModel->deleteSelected();
    // Every one failed: the entries go to the information.
    QCOMPARE(notified.at(0).at(2).toString(), QString("Tests delete error."));
    QCOMPARE(notified.at(0).at(4).toString(), QString("CRP L-1 Ferritin L-2 HbA1c L-3 alpha L-4 "));
    QCOMPARE(m_viewModel->getMethodList()->rowCount(), 4);
    QVERIFY(m_viewModel->getMethodList()->getSelectedItems().isEmpty());
}

void TestUpdateTestViewModel::deinitEmptiesTheList()
{
    m_viewModel->getMethodList()->setSearchTerm("crp");
    m_viewModel->deinit();
    QCOMPARE(m_viewModel->getMethodList()->rowCount(), 0);
    QCOMPARE(m_viewModel->getMethodList()->searchTerm(), QString("crp"));
    m_viewModel->init(m_fixture->context.get());
    QCOMPARE(names(m_viewModel->getMethodList()), QStringList{"CRP"});
}

QTEST_MAIN(TestUpdateTestViewModel)
#include "tst_updatetestviewmodel.moc"
