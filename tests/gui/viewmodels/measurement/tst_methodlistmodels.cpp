/*
 * Tests MethodListModel and the two search proxies built on it, TestSearchModel and
 * MethodListSearchModel. Each test function gets a new model from init. loadInstalled stores the
 * six kInstalled rows in a MethodFile database and loads them back into the model, while other
 * tests add Test objects directly. Proxies are attached with setSourceModel and sorted on column 0
 * before a search term is set, and QAbstractItemModelTester checks the model contract while rows
 * change. The selection tests drive the selectedAll and selectedNone flags through each item's
 * selected property and through the proxy's selectAll and unSelectAll.
 */
#include <QtTest>

#include <QAbstractItemModelTester>

#include "common/test.h"
#include "gui/viewmodels/measurement/methodlistmodel.h"
#include "gui/viewmodels/measurement/methodlistsearchmodel.h"
#include "gui/viewmodels/measurement/testsearchmodel.h"
#include "tests/gui/viewmodels/measurement/cataloguefixture.h"
#include "tests/support/methodfile/methodfile.h"

using KT7Test::MethodRow;
using KT7Test::column;

namespace {

// Builds count parentless Test objects whose name is prefix plus the index and whose lot id is "L"
// plus the index, so tests(2, "old") gives old0/L0 and old1/L1. The model takes ownership once
// they are added, as the clearing test shows.
QList<Test*> tests(int count, const QString& prefix = QStringLiteral("T"))
{
    QList<Test*> list;
    for (int i = 0; i < count; ++i)
        list << new Test(prefix + QString::number(i), "L" + QString::number(i), "P", QString(), false, nullptr);
    return list;
}

// Reads each item's name property in list order, so a selection can be compared with the NameRole
// column of a proxy.
QStringList names(const QList<QObject*>& items)
{
    QStringList values;
    for (const QObject* item : items)
        values << item->property("name").toString();
    return values;
}

// The installed tests of a seeded method database, in database order.
const QList<MethodRow> kInstalled{
    {"B1", "LB-1", "Zeta", ""},
    {"a1", "La-2", "alpha", ""},
    {"A1", "LA-1", "ALPHA Plus", "2099-12-31"},
    {"a10", "LX-10", "Beta", ""},
    {"a1", "lA-Mixed", "Gamma", "2031-05-06"},
    {"A1", "LA-2", "Delta", ""},
};

} // namespace

// Each slot ending in _data supplies rows to the slot of the same name, and init and cleanup run
// around every row, so each row starts from an empty model.
class TestMethodListModels : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void addAnnouncesTheNewRows_data();
    void addAnnouncesTheNewRows();
    void clearing();
    void roles();
    void lotsOfOneProduct_data();
    void lotsOfOneProduct();
    void searchTable_data();
    void searchTable();
    void searchOrdersByName();
    void selectionFlags();
    void selectAllRecountsOnce();
    void noVisibleRowCountsAsAllSelected();
    void searchClearsOnlySelectedAll();

private:
    void loadInstalled();

    // Set only by loadInstalled; tests that add Test objects themselves leave it null.
    std::unique_ptr<KT7Test::MethodFile> m_file;
    std::unique_ptr<MethodListModel> m_model;
};

void TestMethodListModels::init()
{
    m_model = std::make_unique<MethodListModel>();
}

// The model goes first, deleting the Test objects it owns, and then the method database.
void TestMethodListModels::cleanup()
{
    m_model.reset();
    m_file.reset();
}

// Requires the model from init. The final row-count check expects getMethodListFiltered to return
// every seeded row, six in all.
void TestMethodListModels::loadInstalled()
{
    m_file = std::make_unique<KT7Test::MethodFile>();
    QVERIFY(m_file->isOpen());
    QVERIFY(m_file->store(kInstalled));
    m_model->addMethods(m_file->db().getMethodListFiltered());
    QCOMPARE(m_model->rowCount(), kInstalled.size());
}

// present rows exist before the add under test, and added rows arrive in one call; "four to two"
// starts at 2 rows and adds 4.
void TestMethodListModels::addAnnouncesTheNewRows_data()
{
    QTest::addColumn<int>("present");
    QTest::addColumn<int>("added");
    QTest::newRow("three to none") << 0 << 3;
    QTest::newRow("one to one") << 1 << 1;
    QTest::newRow("four to two") << 2 << 4;
}

// Checks that appended rows go after the existing ones in a single insertion, and that ObjectRole
// hands back the very pointers that were added, in order.
void TestMethodListModels::addAnnouncesTheNewRows()
{
    QFETCH(int, present);
    QFETCH(int, added);
    QAbstractItemModelTester tester(m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_model->addMethods(tests(present, "old"));
    // Spies are attached after the first add, so only the second addMethods is counted; for "three
    // to none" the first add is of an empty list.
    QSignalSpy before(m_model.get(), &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy after(m_model.get(), &QAbstractItemModel::rowsInserted);
    const QList<Test*> list = tests(added);
    m_model->addMethods(list);
    QCOMPARE(before.count(), 1);
    // Signal arguments are parent, first row and last row: for "four to two" the insertion spans
    // rows 2 to 5.
    QCOMPARE(before.at(0).at(1).toInt(), present);
    QCOMPARE(before.at(0).at(2).toInt(), present + added - 1);
    QCOMPARE(after.count(), 1);
    QCOMPARE(m_model->rowCount(), present + added);
    for (int k = 0; k < added; ++k)
        QCOMPARE(m_model->data(m_model->index(present + k, 0), MethodListModel::ObjectRole).value<Test*>(), list.at(k));
}

// Clearing an empty model must emit no removal. Clearing three rows emits one removal covering
// rows 0 to 2 and deletes the items.
void TestMethodListModels::clearing()
{
    QAbstractItemModelTester tester(m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy removing(m_model.get(), &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);
    m_model->clearMethods();
    QCOMPARE(removing.count(), 0);
    QCOMPARE(removed.count(), 0);

    QList<Test*> list = tests(3);
    // QPointer turns null when the Test is deleted, which the last check relies on.
    QPointer<Test> watched = list.at(1);
    m_model->addMethods(list);
    m_model->clearMethods();
    QCOMPARE(removing.count(), 1);
    QCOMPARE(removing.at(0).at(1).toInt(), 0);
    QCOMPARE(removing.at(0).at(2).toInt(), 2);
    QCOMPARE(m_model->rowCount(), 0);
    // The model owned its items.
    QVERIFY(!watched);
}

// The model exposes five named roles starting at 257, one past Qt::UserRole. Roles 257 to 260
// return the constructor's first, third, second and fourth arguments, and role 261 is named
// object. DisplayRole and ObjectRole return the same Test pointer, and row 1 of a one-row model
// yields invalid variants.
void TestMethodListModels::roles()
{
    m_model->addMethods({new Test("CRP", "L-1", "P-9", "2030-01-02", false, nullptr)});
    const QModelIndex row = m_model->index(0, 0);
    const QHash<int, QByteArray> roleNames = m_model->roleNames();
    QCOMPARE(roleNames.size(), 5);
    const QStringList expected{"CRP", "P-9", "L-1", "2030-01-02"};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(m_model->data(row, 257 + i).toString(), expected.at(i));
    QCOMPARE(roleNames.value(257 + 4), QByteArray("object"));
    Test* item = m_model->data(row, Qt::DisplayRole).value<Test*>();
    QVERIFY(item);
    QCOMPARE(m_model->data(row, MethodListModel::ObjectRole).value<Test*>(), item);
    QCOMPARE(QString(m_model->data(row, Qt::DisplayRole).typeName()), QString("Test*"));
    QVERIFY(!m_model->data(m_model->index(1, 0), MethodListModel::NameRole).isValid());
    QVERIFY(!m_model->data(m_model->index(1, 0), Qt::DisplayRole).isValid());
}

// A term must equal a whole product id, ignoring case: "a1" finds the A1 and a1 rows but not a10,
// and "a" finds nothing. With the empty term, upper-case letters sort first, giving A1 (LA-1,
// LA-2), then B1 (LB-1), then a1 (La-2, lA-Mixed), then a10 (LX-10).
void TestMethodListModels::lotsOfOneProduct_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QStringList>("lots");
    // Ordered by product id, by character code; one product's lots in database order.
    QTest::newRow("all") << "" << QStringList{"LA-1", "LA-2", "LB-1", "La-2", "lA-Mixed", "LX-10"};
    QTest::newRow("a1, either case, not a10") << "a1" << QStringList{"LA-1", "LA-2", "La-2", "lA-Mixed"};
    QTest::newRow("A1 the same") << "A1" << QStringList{"LA-1", "LA-2", "La-2", "lA-Mixed"};
    QTest::newRow("a10") << "a10" << QStringList{"LX-10"};
    QTest::newRow("part of an id") << "a" << QStringList{};
    QTest::newRow("unknown") << "C7" << QStringList{};
}

// searchTermChanged fires only on a real change. Setting the empty term on a new proxy emits
// nothing, and repeating a term adds nothing. The proxy is sorted before the term is set, so
// filtered rows come out in product order.
void TestMethodListModels::lotsOfOneProduct()
{
    QFETCH(QString, term);
    QFETCH(QStringList, lots);
    loadInstalled();
    TestSearchModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(m_model.get());
    proxy.sort(0, Qt::AscendingOrder);
    QSignalSpy changed(&proxy, &TestSearchModel::searchTermChanged);
    proxy.setSearchTerm(term);
    QCOMPARE(changed.count(), term.isEmpty() ? 0 : 1);
    proxy.setSearchTerm(term);
    QCOMPARE(changed.count(), term.isEmpty() ? 0 : 1);
    QCOMPARE(column(&proxy, MethodListModel::LotIdRole), lots);
}

// Matches are case-insensitive substrings of name, lot id or expiry text, never of product id.
// "B1" misses Zeta because its lot LB-1 holds "B-1", and "a10" misses Beta because its lot is
// LX-10. Results sort by name in character code order, which puts "alpha" after "Zeta".
void TestMethodListModels::searchTable_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("lower case finds upper-case names") << "alpha" << QStringList{"ALPHA Plus", "alpha"};
    QTest::newRow("mixed-case lot id") << "la-m" << QStringList{"Gamma"};
    QTest::newRow("expiry text") << "2031-05" << QStringList{"Gamma"};
    QTest::newRow("a product id alone finds nothing") << "B1" << QStringList{};
    QTest::newRow("another product id") << "a10" << QStringList{};
    QTest::newRow("lot id") << "lx-1" << QStringList{"Beta"};
    QTest::newRow("empty term shows all by name")
        << "" << QStringList{"ALPHA Plus", "Beta", "Delta", "Gamma", "Zeta", "alpha"};
}

// Same flow as lotsOfOneProduct, but through MethodListSearchModel, reading back the NameRole of
// each visible row.
void TestMethodListModels::searchTable()
{
    QFETCH(QString, term);
    QFETCH(QStringList, found);
    loadInstalled();
    MethodListSearchModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(m_model.get());
    proxy.sort(0, Qt::AscendingOrder);
    proxy.setSearchTerm(term);
    QCOMPARE(column(&proxy, MethodListModel::NameRole), found);
}

// Rows added after the proxy is attached and sorted are filtered and placed as they arrive. By
// character code "A" < "B" < "b", giving L4 then L2, and the two rows named "b" follow as L1 then
// L3. Clearing the source empties the proxy.
void TestMethodListModels::searchOrdersByName()
{
    MethodListSearchModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(m_model.get());
    proxy.sort(0, Qt::AscendingOrder);
    // Equal names keep the order they came in.
    m_model->addMethods({new Test("b", "L1", "P", "", false, nullptr), new Test("B", "L2", "P", "", false, nullptr),
                         new Test("b", "L3", "P", "", false, nullptr), new Test("A", "L4", "P", "", false, nullptr)});
    QCOMPARE(column(&proxy, MethodListModel::LotIdRole), (QStringList{"L4", "L2", "L1", "L3"}));
    m_model->clearMethods();
    QCOMPARE(proxy.rowCount(), 0);
}

// Both flags start as nothing selected. Selecting row 2 of the name-sorted proxy (Delta, after
// ALPHA Plus and Beta) flips selectedNone once and leaves selectedAll alone.
void TestMethodListModels::selectionFlags()
{
    loadInstalled();
    MethodListSearchModel proxy;
    proxy.setSourceModel(m_model.get());
    proxy.sort(0, Qt::AscendingOrder);
    QVERIFY(!proxy.selectedAll());
    QVERIFY(proxy.selectedNone());
    QSignalSpy all(&proxy, &MethodListSearchModel::selectedAllChanged);
    QSignalSpy none(&proxy, &MethodListSearchModel::selectedNoneChanged);

    proxy.itemAt(2)->setProperty("selected", true);
    QVERIFY(!proxy.selectedAll());
    QVERIFY(!proxy.selectedNone());
    QCOMPARE(none.count(), 1);
    QCOMPARE(all.count(), 0);
    QCOMPARE(names(proxy.getSelectedItems()), QStringList{"Delta"});

    // Selecting every visible row sets selectedAll, and getSelectedItems lists the items in proxy
    // order.
    for (int row = 0; row < proxy.rowCount(); ++row)
        proxy.itemAt(row)->setProperty("selected", true);
    QVERIFY(proxy.selectedAll());
    QVERIFY(!proxy.selectedNone());
    QCOMPARE(names(proxy.getSelectedItems()), column(&proxy, MethodListModel::NameRole));

    proxy.unSelectAll();
    QVERIFY(!proxy.selectedAll());
    QVERIFY(proxy.selectedNone());
    QVERIFY(proxy.getSelectedItems().isEmpty());

    // Items added later are watched too, once each.
    Test* late = new Test("Late", "L9", "P", "", false, nullptr);
    m_model->addMethods({late});
    // Spies are cleared so only the late item's own change is counted.
    all.clear();
    none.clear();
    late->setSelected(true);
    QCOMPARE(none.count(), 1);
    QVERIFY(!proxy.selectedNone());
    QCOMPARE(names(proxy.getSelectedItems()), QStringList{"Late"});
}

// "ta" matches only the names Beta, Delta and Zeta, so 3 of 6 rows show, which the range check
// needs. selectAll then selects just those rows and emits each flag signal exactly once.
void TestMethodListModels::selectAllRecountsOnce()
{
    loadInstalled();
    MethodListSearchModel proxy;
    proxy.setSourceModel(m_model.get());
    proxy.sort(0, Qt::AscendingOrder);
    proxy.setSearchTerm("ta");
    const int visible = proxy.rowCount();
    QVERIFY(visible > 2 && visible < m_model->rowCount());
    QSignalSpy all(&proxy, &MethodListSearchModel::selectedAllChanged);
    QSignalSpy none(&proxy, &MethodListSearchModel::selectedNoneChanged);
    proxy.selectAll();
    QCOMPARE(all.count(), 1);
    QCOMPARE(none.count(), 1);
    QVERIFY(proxy.selectedAll());
    QVERIFY(!proxy.selectedNone());
    QCOMPARE(proxy.getSelectedItems().size(), visible);
    // Hidden items stay as they were.
    proxy.setSearchTerm(QString());
    // With the filter cleared, all six rows show but only three are selected, so selectedAll is
    // false.
    QCOMPARE(proxy.getSelectedItems().size(), visible);
    QVERIFY(!proxy.selectedAll());
}

void TestMethodListModels::noVisibleRowCountsAsAllSelected()
{
    loadInstalled();
    MethodListSearchModel proxy;
    proxy.setSourceModel(m_model.get());
    proxy.setSearchTerm("no such test");
    QCOMPARE(proxy.rowCount(), 0);
    // A hidden item's change recounts: zero of zero rows.
    m_model->data(m_model->index(0, 0)).value<Test*>()->setSelected(true);
    QVERIFY(proxy.selectedAll());
    QVERIFY(!proxy.selectedNone());
}

// With all six rows selected, setting a search term turns selectedAll false while the items stay
// selected, so selectedNone stays false and never signals. getSelectedItems then reports only the
// two rows matching "alpha".
void TestMethodListModels::searchClearsOnlySelectedAll()
{
    loadInstalled();
    MethodListSearchModel proxy;
    proxy.setSourceModel(m_model.get());
    proxy.sort(0, Qt::AscendingOrder);
    proxy.selectAll();
    QSignalSpy none(&proxy, &MethodListSearchModel::selectedNoneChanged);
    proxy.setSearchTerm("alpha");
    QVERIFY(!proxy.selectedAll());
    QVERIFY(!proxy.selectedNone());
    QCOMPARE(none.count(), 0);
    // Only what the filter shows counts as selected.
    QCOMPARE(names(proxy.getSelectedItems()), (QStringList{"ALPHA Plus", "alpha"}));
}

// Runs under a QCoreApplication with no GUI; the moc include is needed because the test class is
// declared in this source file.
QTEST_GUILESS_MAIN(TestMethodListModels)
#include "tst_methodlistmodels.moc"
