/*
 * Drives the SelectTest and UpdateTest QML screens over their real viewmodels, against a method
 * database that is refilled before each screen with the catalogue rows, plus extra rows where a
 * test needs them. seed() empties the database and stores the rows. showSelection() and
 * showInstalled() seed, init the viewmodel and load the screen; showInstalled then sets the
 * screen's onlyDeleteTests property, which switches between viewing and deleting. Grids are read
 * through tileTexts(), which collects one property from tiles numbered from 0 until one is
 * missing. The tests tap, hold and type through the ScreenKit and check signals, the search term,
 * the current method and the database. Each test ends with deinit and an empty warning list.
 */
#include <QQuickItem>
#include <QSqlDatabase>
#include <QtTest>

#include "datahandling/database/databasemethod.h"
#include "datahandling/model/method.h"
#include "gui/viewmodels/measurement/selecttestviewmodel.h"
#include "gui/viewmodels/measurement/updatetestviewmodel.h"
#include "servicecollection/servicecollection.h"
#include "tests/gui/qml/screentest.h"
#include "tests/support/methodfile/methodfile.h"
#include "tests/support/screencontext/screencontexttest.h"
#include "tests/support/statewait.h"

using KT7Test::PseudoTranslator;
using KT7Test::ScreenKit;

namespace {

// The texts shown by the tiles of a grid, tile by tile.
QStringList tileTexts(ScreenKit& kit, const QString& tilePrefix, const char* property)
{
    // Tiles are looked up as prefix plus index: "productTile0", "productTile1" and so on. The
    // first missing number ends the list, so an empty list means there is no tile 0, and any tiles
    // after a gap are never read.
    QStringList texts;
    for (int index = 0;; ++index) {
        QQuickItem* tile = ScreenKit::child(kit.screen(), tilePrefix + QString::number(index));
        if (!tile)
            return texts;
        texts << tile->property(property).toString();
    }
}

// The text element of the tile that shows text.
QQuickItem* textOf(QQuickItem* tile, const QString& text)
{
    // Takes a null tile and gives back null, so a lookup result can be passed in without checking
    // it first.
    if (!tile)
        return nullptr;
    // findChildren searches every descendant, not only direct children. The first text item whose
    // text matches exactly is returned.
    const QList<QQuickItem*> children = tile->findChildren<QQuickItem*>();
    for (QQuickItem* child : children) {
        if (child->inherits("QQuickText") && child->property("text").toString() == text)
            return child;
    }
    return nullptr;
}

} // namespace

// The test selection and the installed tests, each screen over its real
// viewmodel and the method database of a running service collection.
class TestCatalogueScreens : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void productStep();
    void lotStep_data();
    void lotStep();
    void backFromTheProductStep();
    void preselectedTestIsTakenAtOnce();
    void markupShowsAsText();
    void selectionTextsAreTranslated();

    void installedTests_data();
    void installedTests();
    void searchOnTheKeyboard_data();
    void searchOnTheKeyboard();
    void selectAndDelete();
    void heldBackGoesHome();
    void installedTestsTextsAreTranslated();

private:
    // Goes through the service collection's database object, which the tests use as the running
    // program does.
    DataBaseMethod& methods() { return *context().collection().databaseMethod(); }
    // The method database holds the catalogue and nothing else.
    bool seed(const QList<KT7Test::MethodRow>& extra = {})
    {
        // The && stops at a failed delete, so nothing is stored and false is returned. The
        // connection named "METHOD" is fetched without being opened, and the extra rows are stored
        // after the catalogue rows.
        return methods().deleteAllMethodsFromDb()
               && KT7Test::storeMethods(methods(), QSqlDatabase::database(QStringLiteral("METHOD"), false),
                                        KT7Test::catalogueRows() + extra);
    }
    // The selection screen shown over a freshly opened viewmodel.
    bool showSelection(ScreenKit& kit, SelectTestViewModel& selection)
    {
        // Seeding comes before init, so the viewmodel starts over the seeded catalogue.
        if (!seed())
            return false;
        selection.init(&context());
        return kit.load("SelectTest", &selection);
    }
    // The installed-tests screen as the chart state shows it.
    bool showInstalled(ScreenKit& kit, UpdateTestViewModel& installed, bool onlyDelete)
    {
        if (!seed())
            return false;
        installed.init(&context());
        if (!kit.load("UpdateTest", &installed))
            return false;
        // Set after load because the screen's root item exists only then. With false the screen
        // offers New Test and disabled tiles; with true the tiles are enabled and a hold selects
        // one.
        kit.screen()->setProperty("onlyDeleteTests", onlyDelete);
        return true;
    }
};

void TestCatalogueScreens::productStep()
{
    SelectTestViewModel selection;
    ScreenKit kit(&context());
    QVERIFY2(showSelection(kit, selection), qPrintable(kit.problem()));
    QCOMPARE(KT7Test::shownProperty(kit, "title", "text").toString(), QStringLiteral("Select Method"));
    QVERIFY(KT7_FIND(kit, "backButton"));
    QQuickItem* newTest = KT7_FIND(kit, "newTestButton");
    QVERIFY(newTest);
    QCOMPARE(newTest->property("text").toString(), QStringLiteral("New Test"));
    // Upper case sorts first, and "a1" comes before "a10".
    QCOMPARE(tileTexts(kit, "productTile", "name"), (QStringList{"A1", "B1", "a1", "a10"}));
    for (int index = 0; index < 4; ++index)
        QVERIFY(KT7_FIND(kit, "productTile" + QString::number(index)));
    QVERIFY(!kit.find("lotGrid"));
    QVERIFY2(kit.screenshot("selecttest-products"), qPrintable(kit.problem()));
    QSignalSpy loadTest(&selection, &SelectTestViewModel::loadTest);
    // Tapped through the pointer already held, which is the same item the name would find.
    kit.tap(newTest);
    QTRY_COMPARE_WITH_TIMEOUT(loadTest.count(), 1, KT7Test::kStateWaitMs);
    selection.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCatalogueScreens::lotStep_data()
{
    QTest::addColumn<QString>("productTile");
    QTest::addColumn<QStringList>("lots");
    QTest::addColumn<QString>("chosenLot");
    QTest::addColumn<QString>("name");
    // Either case of the id, not the longer one; database order within a product.
    QTest::newRow("a1") << "productTile2" << QStringList{"LA-none", "LA-2", "La-today", "La-2"} << "La-today"
                        << "CRP";
    QTest::newRow("B1, yesterday's lot gone") << "productTile1" << QStringList{"LB-1"} << "LB-1" << "HbA1c";
}

void TestCatalogueScreens::lotStep()
{
    QFETCH(QString, productTile);
    QFETCH(QStringList, lots);
    QFETCH(QString, chosenLot);
    QFETCH(QString, name);
    SelectTestViewModel selection;
    ScreenKit kit(&context());
    QVERIFY2(showSelection(kit, selection), qPrintable(kit.problem()));
    QSignalSpy next(&selection, &SelectTestViewModel::next);
    QSignalSpy back(&selection, &SelectTestViewModel::back);

    // The data rows give "productTile2" for a1 and "productTile1" for B1, following the product
    // order checked in productStep.
    KT7_TAP(kit, productTile);
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("lotGrid"), KT7Test::kStateWaitMs);
    QCOMPARE(KT7Test::shownProperty(kit, "title", "text").toString(), QStringLiteral("Select LOT ID"));
    QCOMPARE(KT7Test::shownProperty(kit, "newTestButton", "text").toString(), QStringLiteral("New LOT-ID"));
    QCOMPARE(tileTexts(kit, "lotTile", "name"), lots);
    QVERIFY(!kit.find("productGrid"));
    // Only the data tag up to its first comma goes into the file name: "B1, yesterday's lot gone"
    // gives "selecttest-lots-B1".
    QVERIFY2(kit.screenshot("selecttest-lots-" + QString(QTest::currentDataTag()).section(',', 0, 0)),
             qPrintable(kit.problem()));

    // Back to the products, and the search is gone.
    KT7_TAP(kit, "backButton");
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("productGrid"), KT7Test::kStateWaitMs);
    // Back from the lots is a step inside the screen: it clears the search and sends no back
    // signal.
    QCOMPARE(selection.getMethodList()->searchTerm(), QString());
    QCOMPARE(back.count(), 0);

    KT7_TAP(kit, productTile);
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("lotGrid"), KT7Test::kStateWaitMs);
    // The tile's number is the chosen lot's place in the expected list, for example "La-today" at
    // index 2 gives "lotTile2".
    KT7_TAP(kit, "lotTile" + QString::number(lots.indexOf(chosenLot)));
    QTRY_COMPARE_WITH_TIMEOUT(next.count(), 1, KT7Test::kStateWaitMs);
    // Choosing a lot makes that lot's method the current one, which next announces.
    const MethodInfo& info = context().dataModel().currentMethod()->methodInfo();
    QCOMPARE(info.lotId(), chosenLot);
    QCOMPARE(info.methodName(), name);
    QCOMPARE(back.count(), 0);
    selection.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCatalogueScreens::backFromTheProductStep()
{
    SelectTestViewModel selection;
    ScreenKit kit(&context());
    QVERIFY2(showSelection(kit, selection), qPrintable(kit.problem()));
    QSignalSpy back(&selection, &SelectTestViewModel::back);
    KT7_TAP(kit, "backButton");
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, KT7Test::kStateWaitMs);
    selection.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCatalogueScreens::preselectedTestIsTakenAtOnce()
{
    SelectTestViewModel selection;
    // Set before showSelection inits the viewmodel, and next is spied before the screen loads,
    // because the preselected method is taken during start-up without any tap.
    selection.setCurrentMethodOnStart("a1", "La-2");
    QSignalSpy next(&selection, &SelectTestViewModel::next);
    ScreenKit kit(&context());
    QVERIFY2(showSelection(kit, selection), qPrintable(kit.problem()));
    // No tile touched.
    QTRY_COMPARE_WITH_TIMEOUT(next.count(), 1, KT7Test::kStateWaitMs);
    QCOMPARE(context().dataModel().currentMethod()->methodInfo().lotId(), QStringLiteral("La-2"));
    selection.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCatalogueScreens::markupShowsAsText()
{
    SelectTestViewModel selection;
    ScreenKit kit(&context());
    // One extra product whose product, lot and name all hold markup.
    QVERIFY(seed({{"<b>P</b>", "<i>L1</i>", "<u>Name</u>", ""}}));
    selection.init(&context());
    QVERIFY2(kit.load("SelectTest", &selection), qPrintable(kit.problem()));
    // The test expects the markup product as the first tile, ahead of "A1".
    QCOMPARE(tileTexts(kit, "productTile", "name").first(), QStringLiteral("<b>P</b>"));
    QQuickItem* product = textOf(KT7_FIND(kit, "productTile0"), "<b>P</b>");
    QVERIFY(product);
    // Plain text format means the tags are shown literally rather than rendered.
    QCOMPARE(product->property("textFormat").toInt(), int(Qt::PlainText));
    KT7_TAP(kit, "productTile0");
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("lotTile0"), KT7Test::kStateWaitMs);
    QQuickItem* lot = textOf(KT7_FIND(kit, "lotTile0"), "<i>L1</i>");
    QVERIFY(lot);
    QCOMPARE(lot->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY2(kit.screenshot("selecttest-markup"), qPrintable(kit.problem()));
    selection.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCatalogueScreens::selectionTextsAreTranslated()
{
    KT7Test::PseudoLanguage pseudo;
    QVERIFY(pseudo.isLoaded());
    SelectTestViewModel selection;
    ScreenKit kit(&context());
    QVERIFY2(showSelection(kit, selection), qPrintable(kit.problem()));
    QCOMPARE(KT7Test::untranslated(kit, {"Select Method", "New Test"}), QStringList());
    KT7_TAP(kit, "productTile0");
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("lotGrid"), KT7Test::kStateWaitMs);
    // The lot step's title and button texts are checked separately, because they replace the
    // product step's texts.
    QCOMPARE(KT7Test::untranslated(kit, {"Select LOT ID", "New LOT-ID"}), QStringList());
    QVERIFY2(kit.screenshot("selecttest-pseudo-language"), qPrintable(kit.problem()));
    selection.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCatalogueScreens::installedTests_data()
{
    QTest::addColumn<bool>("onlyDelete");
    // Viewing the installed tests versus deleting them, the two values of onlyDeleteTests.
    QTest::newRow("updatetest") << false;
    QTest::newRow("deleteMethods") << true;
}

void TestCatalogueScreens::installedTests()
{
    QFETCH(bool, onlyDelete);
    UpdateTestViewModel installed;
    ScreenKit kit(&context());
    QVERIFY2(showInstalled(kit, installed, onlyDelete), qPrintable(kit.problem()));
    QVERIFY(KT7_FIND(kit, "backButton"));
    QQuickItem* search = KT7_FIND(kit, "searchField");
    QVERIFY(search);
    QCOMPARE(search->property("placeholderText").toString(), QStringLiteral("Search for test"));
    // By name, upper case first; yesterday's test is gone.
    QCOMPARE(tileTexts(kit, "testTile", "testName"),
             (QStringList{"Another", "CRP", "Ferritin", "HbA1c", "Odd", "alpha"}));
    // The lots follow the same tile order as the names, so "CRP" is shown with "La-today".
    QCOMPARE(tileTexts(kit, "testTile", "lotId"),
             (QStringList{"LA-2", "La-today", "LA-none", "LB-1", "LX-odd", "La-2"}));
    // The fourth tile, HbA1c, shows its expiry as this text.
    QCOMPARE(tileTexts(kit, "testTile", "expiryDate").at(3), QStringLiteral("2031-01-01"));
    QQuickItem* tile = KT7_FIND(kit, "testTile1");
    QVERIFY(tile);
    // Tiles respond only in delete mode, and New Test is offered only when viewing.
    QCOMPARE(tile->isEnabled(), onlyDelete);
    QCOMPARE(kit.find("newTestButton") != nullptr, !onlyDelete);
    // Nothing that belongs to selection or typing is shown before any hold or tap.
    QVERIFY(!kit.find("deleteButton"));
    QVERIFY(!kit.find("selectAllButton"));
    QVERIFY(!kit.find("keyboard"));
    QVERIFY2(kit.screenshot(QStringLiteral("updatetest-") + QTest::currentDataTag()), qPrintable(kit.problem()));

    // Viewing only: a held tile selects nothing.
    kit.hold(tile);
    // In delete mode the hold selects exactly the held tile and brings up the delete button.
    QCOMPARE(kit.find("deleteButton") != nullptr, onlyDelete);
    QCOMPARE(installed.getMethodList()->getSelectedItems().size(), onlyDelete ? 1 : 0);
    if (!onlyDelete) {
        QSignalSpy next(&installed, &UpdateTestViewModel::next);
        KT7_TAP(kit, "newTestButton");
        QTRY_COMPARE_WITH_TIMEOUT(next.count(), 1, KT7Test::kStateWaitMs);
    }
    installed.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCatalogueScreens::searchOnTheKeyboard_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("name in another case") << "crp" << QStringList{"CRP"};
    // The search ignores case: "la-" matches LA-2, La-today, LA-none and La-2, which belong to
    // Another, CRP, Ferritin and alpha.
    QTest::newRow("lot id in mixed case") << "la-" << QStringList{"Another", "CRP", "Ferritin", "alpha"};
    QTest::newRow("expiry text") << "2031" << QStringList{"HbA1c"};
    // "b1" appears only in the product id B1 and in no name, lot or expiry shown, so no tile is
    // found.
    QTest::newRow("product id alone") << "b1" << QStringList{};
}

void TestCatalogueScreens::searchOnTheKeyboard()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    UpdateTestViewModel installed;
    ScreenKit kit(&context());
    QVERIFY2(showInstalled(kit, installed, false), qPrintable(kit.problem()));
    QSignalSpy back(&installed, &UpdateTestViewModel::back);

    // Tapping the field swaps the grid and New Test for the on-screen keyboard.
    KT7_TAP(kit, "searchField");
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("keyboard"), KT7Test::kStateWaitMs);
    QVERIFY(!kit.find("testGrid"));
    QVERIFY(!kit.find("newTestButton"));
    QVERIFY2(kit.type(typed), qPrintable(kit.problem()));
    QVERIFY2(kit.screenshot("updatetest-search-" + typed), qPrintable(kit.problem()));
    // Continue closes the keyboard and filters the grid with the typed term.
    KT7_TAP(kit, "continueButton");
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("testGrid"), KT7Test::kStateWaitMs);
    QCOMPARE(installed.getMethodList()->searchTerm(), typed);
    QCOMPARE(tileTexts(kit, "testTile", "testName"), found);
    QVERIFY(!kit.find("keyboard"));

    // Back clears the search and leaves.
    KT7_TAP(kit, "backButton");
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, KT7Test::kStateWaitMs);
    QCOMPARE(installed.getMethodList()->searchTerm(), QString());
    installed.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCatalogueScreens::selectAndDelete()
{
    UpdateTestViewModel installed;
    ScreenKit kit(&context());
    QVERIFY2(showInstalled(kit, installed, true), qPrintable(kit.problem()));
    QSignalSpy notified(&installed, &UpdateTestViewModel::showNotification);

    QQuickItem* held = KT7_FIND(kit, "testTile1");
    QVERIFY(held);
    kit.hold(held);
    // A hold on a tile enters selection mode, which hides the search field.
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("deleteButton"), KT7Test::kStateWaitMs);
    QQuickItem* remove = KT7_FIND(kit, "deleteButton");
    QQuickItem* selectAll = KT7_FIND(kit, "selectAllButton");
    QVERIFY(remove && selectAll);
    QVERIFY(!kit.find("searchField"));
    QVERIFY(remove->isEnabled());
    QCOMPARE(selectAll->property("text").toString(), QStringLiteral("Select All"));
    QVERIFY2(kit.screenshot("updatetest-selection"), qPrintable(kit.problem()));

    // Tapped again, nothing is selected and Delete is closed.
    KT7_TAP(kit, "testTile1");
    QTRY_VERIFY_WITH_TIMEOUT(!remove->isEnabled(), KT7Test::kStateWaitMs);
    // Delete is disabled, so this tap sends no notification.
    kit.tap(remove);
    QCOMPARE(notified.count(), 0);

    // Select All selects every tile and turns into Unselect All; the second tap undoes both.
    kit.tap(selectAll);
    QTRY_COMPARE_WITH_TIMEOUT(selectAll->property("text").toString(), QStringLiteral("Unselect All"),
                              KT7Test::kStateWaitMs);
    QVERIFY(remove->isEnabled());
    kit.tap(selectAll);
    QTRY_VERIFY_WITH_TIMEOUT(!remove->isEnabled(), KT7Test::kStateWaitMs);

    KT7_TAP(kit, "testTile1");
    // Tiles 1 and 5 are CRP and alpha in the installed order.
    KT7_TAP(kit, "testTile5");
    QTRY_VERIFY_WITH_TIMEOUT(remove->isEnabled(), KT7Test::kStateWaitMs);
    kit.tap(remove);
    QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 1, KT7Test::kStateWaitMs);
    QCOMPARE(notified.first().at(1).toInt(), 3005);
    // The fifth argument lists each deleted test as name and lot, each followed by a space.
    QCOMPARE(notified.first().at(4).toString(), QStringLiteral("CRP La-today alpha La-2 "));
    // Selection mode ends with the delete, and the grid shrinks to the four remaining tests.
    QVERIFY(!kit.find("deleteButton"));
    QTRY_COMPARE_WITH_TIMEOUT(tileTexts(kit, "testTile", "testName"),
                              (QStringList{"Another", "Ferritin", "HbA1c", "Odd"}),
                              KT7Test::kStateWaitMs);
    Method gone;
    // The deleted CRP row is looked up by lot and then product, and must be gone from the
    // database.
    QVERIFY(!methods().methodFromDb("La-today", "a1", gone));
    installed.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCatalogueScreens::heldBackGoesHome()
{
    UpdateTestViewModel installed;
    ScreenKit kit(&context());
    QVERIFY2(showInstalled(kit, installed, false), qPrintable(kit.problem()));
    // The term is set directly on the list, so the check below shows that the hold clears it.
    installed.getMethodList()->setSearchTerm("crp");
    QSignalSpy back(&installed, &UpdateTestViewModel::back);
    QSignalSpy home(&installed, &UpdateTestViewModel::home);
    QQuickItem* backButton = KT7_FIND(kit, "backButton");
    QVERIFY(backButton);
    // A held back button sends home, not back, and still clears the search.
    kit.hold(backButton);
    QTRY_COMPARE_WITH_TIMEOUT(home.count(), 1, KT7Test::kStateWaitMs);
    QCOMPARE(back.count(), 0);
    QCOMPARE(installed.getMethodList()->searchTerm(), QString());
    installed.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCatalogueScreens::installedTestsTextsAreTranslated()
{
    KT7Test::PseudoLanguage pseudo;
    QVERIFY(pseudo.isLoaded());
    UpdateTestViewModel installed;
    ScreenKit kit(&context());
    QVERIFY2(showInstalled(kit, installed, true), qPrintable(kit.problem()));
    // The placeholder is a property and not a shown text, so it is compared with its marked form
    // directly.
    QCOMPARE(KT7Test::shownProperty(kit, "searchField", "placeholderText").toString(),
             PseudoTranslator::mark("Search for test"));
    QQuickItem* held = KT7_FIND(kit, "testTile0");
    QVERIFY(held);
    kit.hold(held);
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("deleteButton"), KT7Test::kStateWaitMs);
    QCOMPARE(KT7Test::untranslated(kit, {"Delete", "Select All"}), QStringList());
    QVERIFY2(kit.screenshot("updatetest-pseudo-language"), qPrintable(kit.problem()));
    // Back from selection mode stays on the screen and brings the search field back.
    KT7_TAP(kit, "backButton");
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("searchField"), KT7Test::kStateWaitMs);
    // Switching the property on the loaded screen, without reloading it, brings up the New Test
    // button.
    kit.screen()->setProperty("onlyDeleteTests", false);
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("newTestButton"), KT7Test::kStateWaitMs);
    QCOMPARE(KT7Test::untranslated(kit, {"new Test"}), QStringList());
    installed.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

KT7_SHELL_TEST_MAIN(TestCatalogueScreens)
#include "tst_cataloguescreens.moc"
