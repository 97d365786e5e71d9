/*
 * Tests the result-review view model against a real result database inside a context bench that is
 * built once per run. Before each test, init empties the result table, stores the four storedRuns
 * with their own times, test names, sample ids and result texts, and opens a fresh view model;
 * cleanup deinits it. The visible helper reads run numbers from the filtered list in display
 * order. The select helper marks Result items through the unfiltered source, so rows hidden by a
 * search can be selected too. The tests check newest-first ordering, search, selection flags,
 * deleting with one row refused by a database trigger, deleting unsent results, the save and print
 * signals, and that the search term is kept across deinit.
 */
#include <QtTest>

#include <memory>

#include "common/notification.h"
#include "common/notificationhandler.h"
#include "common/result.h"
#include "common/servicecollectionbase.h"
#include "context/kt7context.h"
#include "datahandling/database/databaseresult.h"
#include "gui/viewmodels/measurement/reviewresultviewmodel.h"
#include "tests/support/contextbench/contextbench.h"
#include "tests/support/resultfixture/resultfixture.h"

namespace {

// One run to store. The texts become QStrings in init and overwrite the matching fields of a
// fixture run.
struct StoredRun
{
    int runNo;
    const char* created;
    const char* test;
    const char* sampleId;
    const char* result;
};

// In the order they are stored; 2 and 3 share their time.
const StoredRun storedRuns[] = {
    {1, "2026-12-10 08:00:00", "CRP quantitative", "PAT-1", "positive"},
    {2, "2026-12-11 09:30:00", "Ferritin", "Ward 4 / bed 2", "negative"},
    {3, "2026-12-11 09:30:00", "CRP quantitative", "pat-3", "12.5 mg/l"},
    {4, "2026-12-09 23:59:59", "HbA1c", "X-9", "NEGATIVE (low)"},
};

using Runs = QVector<int>;

} // namespace

class TestReviewResultViewModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void newestFirst();
    void search_data();
    void search();
    void selectionFlags_data();
    void selectionFlags();
    void deleteWithOneRefused();
    void deleteUnsent();
    void saveAndPrintSelection();
    void nothingSelected();
    void searchTermKept();

private:
    // The result database of the shared context. Both the tests and the view model read and write
    // it.
    DataBaseResult* db() { return m_context->services()->databaseResult(); }
    Runs visible();
    // Selects the results with these run numbers, visible or not.
    void select(const Runs& runs);

    std::unique_ptr<KT7Test::ContextBench> m_bench;
    // The bench created this context, so cleanupTestCase releases it before the bench.
    std::unique_ptr<KT7Context> m_context;
    // Created again for every test in init, so each one loads the freshly stored runs.
    std::unique_ptr<ReviewResultViewModel> m_model;
};

void TestReviewResultViewModel::initTestCase()
{
    // Set before the bench builds the context, so the context sees the platform value.
    qputenv("KT7_PLATFORM", "desktop");
    // QSignalSpy can record showNotification arguments of this enum type only once the type is
    // registered.
    qRegisterMetaType<Global::NotificationType>("Global::NotificationType");
    m_bench.reset(new KT7Test::ContextBench);
    QVERIFY(m_bench->isValid());
    m_context = m_bench->create();
    QVERIFY(m_bench->init(*m_context));
}

void TestReviewResultViewModel::cleanupTestCase()
{
    m_context.reset();
    m_bench.reset();
}

void TestReviewResultViewModel::init()
{
    // Clears everything, including the effects of delete tests, so each test starts from exactly
    // the four runs below.
    QVERIFY(db()->deleteAllResultsFromDb());
    for (const StoredRun& stored : storedRuns) {
        // Starts from the fixture's full run and overrides only the fields that sorting and search
        // read.
        RunInfo run = KT7Test::fixtureRun(stored.runNo);
        run.runData()->setCreateDate(QString::fromUtf8(stored.created));
        run.runData()->setTestSampleId(QString::fromUtf8(stored.sampleId));
        run.methodData()->methodInfo().setMethodName(QString::fromUtf8(stored.test));
        run.resultData()->SetMethodResult(QString::fromUtf8(stored.result));
        QVERIFY(db()->resultToDb(run));
    }
    m_model.reset(new ReviewResultViewModel);
    // The list is loaded during init, so the model must be created after the runs are stored.
    m_model->init(m_context.get());
}

void TestReviewResultViewModel::cleanup()
{
    if (m_model)
        m_model->deinit();
    m_model.reset();
}

Runs TestReviewResultViewModel::visible()
{
    Runs runs;
    const ResultListSearchModel* list = m_model->getResultList();
    // Walks the filtered list, so hidden rows are left out and the order is the display order.
    for (int row = 0; row < list->rowCount(); ++row)
        runs << list->data(list->index(row, 0), ResultListModel::RunNumberRole).toInt();
    return runs;
}

void TestReviewResultViewModel::select(const Runs& runs)
{
    // Through the source, so that hidden rows can be selected too.
    ResultListSearchModel* list = m_model->getResultList();
    for (int row = 0; row < list->sourceModel()->rowCount(); ++row) {
        auto* result = qobject_cast<Result*>(list->sourceItem(row));
        // A failed QVERIFY leaves only this helper; the calling test still goes on.
        QVERIFY(result);
        if (runs.contains(result->getRunNumber()))
            result->setSelected(true);
    }
}

void TestReviewResultViewModel::newestFirst()
{
    // Newest first. Runs 2 and 3 share a time and keep the order they were stored in, then come
    // run 1 and the earliest run, 4.
    QCOMPARE(visible(), (Runs{2, 3, 1, 4}));
    const ResultListSearchModel* list = m_model->getResultList();
    const QModelIndex first = list->index(0, 0);
    QCOMPARE(list->data(first, ResultListModel::NameRole).toString(), QStringLiteral("Ferritin"));
    QCOMPARE(list->data(first, ResultListModel::PatientIdRole).toString(), QStringLiteral("Ward 4 / bed 2"));
    QCOMPARE(list->data(first, ResultListModel::ResultRole).toString(), QStringLiteral("negative"));
    QCOMPARE(list->data(first, ResultListModel::DateRole).toDateTime(),
             QDateTime::fromString(QStringLiteral("2026-12-11 09:30:00"), QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    QVERIFY(qobject_cast<Result*>(list->data(first, ResultListModel::ObjectRole).value<QObject*>()));
    // The list exposes six roles.
    QCOMPARE(list->roleNames().size(), 6);
}

void TestReviewResultViewModel::search_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<Runs>("runs");

    // Matching ignores case, keeps display order and covers test name, sample id, result text and
    // the date part. A time such as 09:30 matches nothing, and an empty term shows every run.
    QTest::newRow("test name, other case") << "crp" << Runs{3, 1};
    QTest::newRow("sample id, other case") << "PAT-3" << Runs{3};
    QTest::newRow("sample id with blanks") << "4 / BED" << Runs{2};
    QTest::newRow("result text, any case") << "negative" << Runs{2, 4};
    QTest::newRow("whole date") << "2026-12-11" << Runs{2, 3};
    QTest::newRow("month and day") << "12-09" << Runs{4};
    QTest::newRow("time is not searched") << "09:30" << Runs{};
    QTest::newRow("nothing") << "zzz" << Runs{};
    QTest::newRow("empty") << "" << Runs{2, 3, 1, 4};
}

void TestReviewResultViewModel::search()
{
    QFETCH(QString, term);
    QFETCH(Runs, runs);
    m_model->getResultList()->setSearchTerm(term);
    QCOMPARE(visible(), runs);
}

void TestReviewResultViewModel::selectionFlags_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<Runs>("selected");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("all");
    QTest::addColumn<bool>("none");
    QTest::addColumn<Runs>("selectedItems");

    QTest::newRow("none") << "" << Runs{} << "" << false << true << Runs{};
    QTest::newRow("some") << "" << Runs{1, 3} << "" << false << false << Runs{3, 1};
    QTest::newRow("all one by one") << "" << Runs{1, 2, 3, 4} << "" << true << false << Runs{2, 3, 1, 4};
    QTest::newRow("select all") << "" << Runs{} << "selectAll" << true << false << Runs{2, 3, 1, 4};
    QTest::newRow("unselect all") << "" << Runs{1, 2} << "unSelectAll" << false << true << Runs{};
    // When the search changes after selectAll, all and none are both false, and only the visible
    // selected runs are returned.
    QTest::newRow("all, then a search") << "" << Runs{} << "selectAll, search crp" << false << false << Runs{3, 1};
    QTest::newRow("select all within a search") << "crp" << Runs{} << "selectAll" << true << false << Runs{3, 1};
    // Run 4 was selected but is hidden by the search, so it is left out of the selected items.
    QTest::newRow("hidden ones stay out") << "crp" << Runs{4} << "selectAll" << true << false << Runs{3, 1};
    QTest::newRow("search left after select all") << "crp" << Runs{} << "selectAll, unsearch" << false << false
                                                  << Runs{3, 1};
    // With no visible row, selectAll still reports all as true and none as false.
    QTest::newRow("no visible row") << "zzz" << Runs{} << "selectAll" << true << false << Runs{};
}

void TestReviewResultViewModel::selectionFlags()
{
    QFETCH(QString, term);
    QFETCH(Runs, selected);
    QFETCH(QString, action);
    QFETCH(bool, all);
    QFETCH(bool, none);
    QFETCH(Runs, selectedItems);

    ResultListSearchModel* list = m_model->getResultList();
    list->setSearchTerm(term);
    select(selected);
    // The action is matched by prefix and suffix, so a single row can combine selectAll with a
    // later change of search. The steps run in this order: select, selectAll, unSelectAll, then
    // the search change.
    if (action.startsWith(QLatin1String("selectAll")))
        list->selectAll();
    if (action == QLatin1String("unSelectAll"))
        list->unSelectAll();
    if (action.endsWith(QLatin1String("search crp")))
        list->setSearchTerm(QStringLiteral("crp"));
    if (action.endsWith(QLatin1String("unsearch")))
        list->setSearchTerm(QString());
    QCOMPARE(list->selectedAll(), all);
    QCOMPARE(list->selectedNone(), none);
    Runs items;
    // Selected items come in display order: selecting runs 1 and 3 returns 3 and then 1.
    for (QObject* item : list->getSelectedItems())
        items << qobject_cast<Result*>(item)->getRunNumber();
    QCOMPARE(items, selectedItems);
}

void TestReviewResultViewModel::deleteWithOneRefused()
{
    // The trigger aborts deleting run 3 only, so the delete fails for that one row and succeeds
    // for the others.
    QVERIFY(KT7Test::exec(db()->database(),
                          "CREATE TRIGGER refuse BEFORE DELETE ON resultlist WHEN old.runNo = 3 BEGIN "
                          "SELECT RAISE(ABORT, 'refused by test'); END"));
    QSignalSpy shown(m_model.get(), &ReviewResultViewModel::showNotification);
    QSignalSpy logged(m_context->services()->notificationHandler(), &NotificationHandler::logNotification);
    select({1, 3, 4});
    m_model->deleteSelected();
    // Removes the refusal before any check can fail and end the test early. Otherwise the next
    // init's delete-all could still be refused for run 3.
    QVERIFY(KT7Test::dropRefusal(db()->database()));

    QCOMPARE(shown.count(), 1);
    // One attention notification, 2026, is shown for the refused row, while both 3005 and 2026 are
    // logged.
    QCOMPARE(shown.first().at(1).toInt(), 2026);
    QCOMPARE(shown.first().at(0).toInt(), int(Global::ATTENTION));
    QVERIFY2(shown.first().at(2).toString().contains(QLatin1String("Result")), qPrintable(shown.first().at(2).toString()));
    QList<int> numbers;
    for (const QList<QVariant>& entry : logged)
        numbers << entry.at(0).value<Notification>().number();
    QCOMPARE(numbers, (QList<int>{3005, 2026}));
    // Runs 1 and 4 are deleted, run 3 survives its refusal, and run 2 was never selected. The
    // database confirms that two rows remain.
    QCOMPARE(visible(), (Runs{2, 3}));
    const QList<Result*> stored = db()->getResultListWithResultText(false);
    QCOMPARE(stored.size(), 2);
    // The caller owns the Result objects in the returned list, so the test deletes them.
    qDeleteAll(stored);
}

void TestReviewResultViewModel::deleteUnsent()
{
    // The unsent mode is set between deinit and init, so the next init loads the list in that
    // mode.
    m_model->deinit();
    m_model->setUnsentResult(true);
    m_model->init(m_context.get());
    QCOMPARE(visible(), (Runs{2, 3, 1, 4}));
    QSignalSpy shown(m_model.get(), &ReviewResultViewModel::showNotification);
    select({3});
    // Only the selected run 3 leaves the list, and the notification number is the same 3005 a
    // normal delete shows.
    m_model->deleteUnsentSelected();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(1).toInt(), 3005);
    QCOMPARE(visible(), (Runs{2, 1, 4}));
    m_model->deinit();
    // The run stays stored and is listed with all results.
    m_model->init(m_context.get());
    QCOMPARE(visible(), (Runs{2, 3, 1, 4}));
}

void TestReviewResultViewModel::saveAndPrintSelection()
{
    QSignalSpy save(m_model.get(), &ReviewResultViewModel::openConnectStatus);
    QSignalSpy print(m_model.get(), &ReviewResultViewModel::openBatchPrinting);
    select({4, 2, 1});
    // Both signals list the selection in display order, 2, 1, 4, not in the order it was selected.
    // The save signal's first argument is 0.
    m_model->saveSelected();
    m_model->printSelected();
    QCOMPARE(save.count(), 1);
    QCOMPARE(save.first().at(0).toInt(), 0);
    QCOMPARE(save.first().at(1).value<Runs>(), (Runs{2, 1, 4}));
    QCOMPARE(print.count(), 1);
    QCOMPARE(print.first().at(0).value<Runs>(), (Runs{2, 1, 4}));
}

void TestReviewResultViewModel::nothingSelected()
{
    QSignalSpy shown(m_model.get(), &ReviewResultViewModel::showNotification);
    QSignalSpy save(m_model.get(), &ReviewResultViewModel::openConnectStatus);
    // With nothing selected, delete shows one 3005 notification and removes nothing, and save
    // still emits its signal with an empty list.
    m_model->deleteSelected();
    m_model->saveSelected();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(1).toInt(), 3005);
    QCOMPARE(save.first().at(1).value<Runs>(), Runs{});
    QCOMPARE(visible().size(), 4);
}

void TestReviewResultViewModel::searchTermKept()
{
    m_model->getResultList()->setSearchTerm(QStringLiteral("crp"));
    m_model->deinit();
    // deinit empties the list but keeps the term; after init the same filter applies again to the
    // reloaded runs.
    QCOMPARE(m_model->getResultList()->rowCount(), 0);
    m_model->init(m_context.get());
    QCOMPARE(m_model->getResultList()->searchTerm(), QStringLiteral("crp"));
    QCOMPARE(visible(), (Runs{3, 1}));
}

QTEST_MAIN(TestReviewResultViewModel)
#include "tst_reviewresultviewmodel.moc"
