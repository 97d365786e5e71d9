/*
 * Tests the message view in the program's window. The shell is walked to "messageview" and the
 * notification numbers are read from the MessageViewModel's list model. Tapping a tile leads to
 * the Notification screen, whose view model and the eventlog table are then checked. Arguments for
 * each number come from a JSON file at MessageViewModel::argumentFilePath(): writeArguments writes
 * it, prepareCase removes it before each case and cleanupTestCase removes it at the end. The cases
 * cover ordering with and without a valid file, the list emptied on leaving, argument shapes, the
 * file read again on re-entry, and a view model without services.
 */
#include <QtTest>

#include <memory>

#include <QFile>
#include <QQuickItem>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringListModel>

#include "datahandling/database/databaseeventlog.h"
#include "gui/shell/messageviewmodel.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/chartpaths.h"
#include "tests/support/screenkit/programwindowtest.h"
#include "tests/support/statewait.h"
#include "tests/support/stubcontext.h"

using KT7Test::ScreenContext;
using KT7Test::ShellScene;

class TestMessageView : public KT7Test::ProgramWindowTest
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void listsTheCatalogueAscending_data();
    void listsTheCatalogueAscending();
    void leavingEmptiesTheList();
    void tappedNumberWithArguments_data();
    void tappedNumberWithArguments();
    void editedFileReadOnReentry();
    void withoutServicesNothingIsShown();

private:
    // Each case starts with no argument file, and the cases that need one write it themselves.
    void prepareCase(ScreenContext&) override { QFile::remove(MessageViewModel::argumentFilePath()); }
    ShellScene* scene() { return &kit().scene(); }
    void writeArguments(const QByteArray& json);
    // Scrolls the number into view and taps its tile.
    void tapNumber(const QString& number);
    int eventLogRows();
};

void TestMessageView::cleanupTestCase()
{
    ProgramWindowTest::cleanupTestCase();
    // Runs after the base's cleanup, so no argument file remains once the cases are done.
    QFile::remove(MessageViewModel::argumentFilePath());
}

void TestMessageView::writeArguments(const QByteArray& json)
{
    QFile file(MessageViewModel::argumentFilePath());
    // Truncates any earlier contents, and every byte of json must be written.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(json), qint64(json.size()));
}

void TestMessageView::tapNumber(const QString& number)
{
    QQuickItem* grid = scene()->find("notificationGrid");
    QVERIFY(grid);
    // A number's position in the list model is its index in the grid, which is scrolled so that
    // index comes first.
    const QStringList numbers = scene()->controller().getMessageViewModel()->getNotificationList()->stringList();
    // GridView.Beginning
    QVERIFY(QMetaObject::invokeMethod(grid, "positionViewAtIndex", Q_ARG(int, numbers.indexOf(number)),
                                      Q_ARG(int, 0)));
    QQuickItem* tile = nullptr;
    // Waits until the number's tile exists and is visible, since a GridView makes its delegates
    // only for rows in or near view.
    QTRY_VERIFY_WITH_TIMEOUT((tile = scene()->find("tile" + number)) && tile->isVisible(), KT7Test::kStateWaitMs);
    scene()->tap(tile);
}

int TestMessageView::eventLogRows()
{
    QSqlQuery query(QSqlDatabase::database(context().collection().databaseEventLog()->connectionName()));
    // Counts rows with SQL on the event log's own connection. Returns -1 when the query fails or
    // yields no row.
    return query.exec("SELECT COUNT(*) FROM eventlog") && query.next() ? query.value(0).toInt() : -1;
}

void TestMessageView::listsTheCatalogueAscending_data()
{
    QTest::addColumn<QByteArray>("arguments");
    // The list must come out the same with no file, with a valid file and with a file whose JSON
    // is cut off.
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("arguments") << QByteArray(R"({"2022": ["USB"], "3001": ["a", "b"], "5008": [1, 2, 3]})");
    QTest::newRow("malformed") << QByteArray("{\"2022\": [");
}

void TestMessageView::listsTheCatalogueAscending()
{
    QFETCH(QByteArray, arguments);
    if (!arguments.isEmpty())
        writeArguments(arguments);
    QVERIFY(scene()->walkTo("messageview"));
    QVERIFY(scene()->waitForScreen("MessageView"));
    const QStringList numbers = scene()->controller().getMessageViewModel()->getNotificationList()->stringList();
    QCOMPARE(numbers.size(), 71);
    QStringList sorted = numbers;
    // Sorts by numeric value, so "1001" comes before "2000" and "5008". The list must already be
    // in that order and hold 71 numbers from 1001 to 5008, with 2000 and 2001 at indices 4 and 5.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    QCOMPARE(numbers, sorted);
    QCOMPARE(numbers.first(), QString("1001"));
    QCOMPARE(numbers.last(), QString("5008"));
    QCOMPARE(numbers.mid(4, 2), (QStringList{"2000", "2001"}));
    QQuickItem* first = scene()->find("tile1001");
    QVERIFY(first && first->isVisible());
    QCOMPARE(first->size(), QSizeF(420, 36));
    scene()->grab("messageview");
}

void TestMessageView::leavingEmptiesTheList()
{
    QVERIFY(scene()->walkTo("messageview"));
    QVERIFY(scene()->waitForScreen("MessageView"));
    scene()->tap(scene()->find("backButton"));
    QVERIFY(scene()->waitForScreen("Status"));
    // Returning to Status leaves the list model with no rows.
    QCOMPARE(scene()->controller().getMessageViewModel()->getNotificationList()->rowCount(), 0);
}

void TestMessageView::tappedNumberWithArguments_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("rows");
    // These rows use the file written below. One argument turns 2022's header into "Host transfer
    // error", and 3001's two arguments give "Lot 7 \n Flu A". Three arguments for 5004 give id 0,
    // empty texts and no log row. 5002's non-list value leaves "%1" in place, and 5007's number
    // instead of a string leaves the header ending in a space. 1001, absent from the file, keeps
    // its catalogue texts.
    QTest::newRow("2022, one argument") << "2022" << "attentionPanel" << 2022 << "Host transfer error" << "" << 1;
    QTest::newRow("3001, two arguments")
        << "3001" << "successPanel" << 3001 << "Lot 7 \n Flu A"
        << "New Test loaded successfully. Please remove barcode card from drawer." << 1;
    QTest::newRow("three arguments") << "5004" << "attentionPanel" << 0 << "" << "" << 0;
    QTest::newRow("no list") << "5002" << "infoPanel" << 5002 << "User %1 logged in" << "" << 1;
    QTest::newRow("no string") << "5007" << "successPanel" << 5007 << "Language changed successfully to " << "" << 1;
    QTest::newRow("no key") << "1001" << "errorPanel" << 1001 << "Reader Initialization Check failed."
                            << "Call service." << 1;
}

void TestMessageView::tappedNumberWithArguments()
{
    QFETCH(QString, number);
    QFETCH(QString, panel);
    QFETCH(int, id);
    QFETCH(QString, header);
    QFETCH(QString, description);
    QFETCH(int, rows);
    writeArguments(R"({"2022": ["Host"], "3001": ["Lot 7", "Flu A"], "5004": ["a", "b", "c"],
                       "5002": "not a list", "5007": [3]})");
    QVERIFY(scene()->walkTo("messageview"));
    QVERIFY(scene()->waitForScreen("MessageView"));
    // Counts rows before the tap. The tap must add exactly rows log rows: the test waits for them,
    // then checks again after 100 ms.
    const int before = eventLogRows();
    tapNumber(number);
    QVERIFY(scene()->waitForScreen("Notification"));
    NotificationViewModel* shown = scene()->controller().getNotificationViewModel();
    QCOMPARE(shown->getId(), id);
    QCOMPARE(shown->getHeader(), header);
    QCOMPARE(shown->getDescription(), description);
    QVERIFY(scene()->find(panel));
    QTRY_COMPARE_WITH_TIMEOUT(eventLogRows(), before + rows, KT7Test::kStateWaitMs);
    // Nothing more arrives later.
    QTest::qWait(100); // short: nothing may come
    QCOMPARE(eventLogRows(), before + rows);
    scene()->grab("messageview-" + number);
}

void TestMessageView::editedFileReadOnReentry()
{
    writeArguments(R"({"2022": ["First"]})");
    QVERIFY(scene()->walkTo("messageview"));
    QVERIFY(scene()->waitForScreen("MessageView"));
    // The file changes while the view is open, yet the tap still shows the first text, so the file
    // is read on entering the view, not on tapping.
    writeArguments(R"({"2022": ["Second"]})");
    tapNumber("2022");
    QVERIFY(scene()->waitForScreen("Notification"));
    QCOMPARE(scene()->controller().getNotificationViewModel()->getHeader(), QString("First transfer error"));
    scene()->tap(scene()->find("closeButton"));
    QVERIFY(scene()->waitForScreen("MessageView"));
    scene()->tap(scene()->find("backButton"));
    QVERIFY(scene()->waitForScreen("Status"));
    // Re-entering from Status reads the file again, and the header then carries the second text.
    QVERIFY(scene()->submit({"openMessageView"}));
    QVERIFY(scene()->waitForScreen("MessageView"));
    tapNumber("2022");
    QVERIFY(scene()->waitForScreen("Notification"));
    QCOMPARE(scene()->controller().getNotificationViewModel()->getHeader(), QString("Second transfer error"));
}

void TestMessageView::withoutServicesNothingIsShown()
{
    MessageViewModel viewModel;
    QSignalSpy shown(&viewModel, &MessageViewModel::showNotification);
    // Before init nothing is emitted. After init with an empty StubContext the list still holds 71
    // numbers, yet setNotification still emits no showNotification.
    viewModel.setNotification("2022");
    KT7Test::StubContext empty;
    viewModel.init(&empty);
    QCOMPARE(viewModel.getNotificationList()->rowCount(), 71);
    viewModel.setNotification("2022");
    QCOMPARE(shown.count(), 0);
}

KT7_SHELL_TEST_MAIN(TestMessageView)
#include "tst_messageview.moc"
