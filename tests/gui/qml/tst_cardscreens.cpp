/*
 * Drives the ReadBarcode and BarcodeInsert QML screens through their states over real viewmodels,
 * with the scripted workflow standing in for the instrument. A tap on the read or main button
 * makes the viewmodel call the workflow, and cardRead() plays the instrument's answer by setting
 * the current method and then emitting processFinished. Each test inits a viewmodel on the shared
 * context, loads its screen through a ScreenKit, steps it with taps while polling stateOf(), and
 * checks the items found, the texts shown and the spied signals. It then deinits the viewmodel and
 * requires an empty warning list. reach() replays the BarcodeInsert steps so that data rows can
 * start from a later state.
 */
#include <QQuickItem>
#include <QtTest>

#include "common/datacollectionbase.h"
#include "datahandling/database/databasemethod.h"
#include "datahandling/model/method.h"
#include "datahandling/model/rundata.h"
#include "gui/viewmodels/measurement/barcodeinsertviewmodel.h"
#include "gui/viewmodels/measurement/dilutionview.h"
#include "gui/viewmodels/measurement/readbarcodeviewmodel.h"
#include "servicecollection/servicecollection.h"
#include "tests/gui/qml/screentest.h"
#include "tests/support/methodfile/methodfile.h"
#include "tests/support/screencontext/screencontexttest.h"
#include "tests/support/statewait.h"

using KT7Test::ScreenKit;

namespace {

// The card the workflow is made to have read: its product and lot are what selectCurrentTest and
// the current method are later compared with.
const KT7Test::MethodRow kCard{"C7", "L-card", "Card test", ""};
// Compared verbatim with the instruction shown in START_MODE, so any change to the screen's
// wording must be mirrored here. untranslated() also takes it and looks for its pseudo-marked
// form.
const QString kInsertCard =
    QStringLiteral("Insert barcode card into drawer as indicated, close the drawer and press \"Read Barcode\"");
// The instruction the BarcodeInsert screen shows in FINISH_MODE, used in the same two ways as
// kInsertCard.
const QString kRemoveCard = QStringLiteral("Remove barcode card from drawer and press \"Continue\"");

// The state is read afresh on each call, so the QTRY macros can poll it until the screen has
// switched.
QString stateOf(ScreenKit& kit)
{
    return kit.screen()->property("state").toString();
}

} // namespace

// The two screens that read a method card, over their real viewmodels and
// the scripted workflow, whose outcome the test reports as the instrument would.
class TestCardScreens : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void readBarcodeModes();
    void readBarcodeCancelled();
    void readBarcodeBusy();
    void readBarcodeTextsAreTranslated();

    void barcodeInsertModes_data();
    void barcodeInsertModes();
    void dilutionChoice();
    void backToTheStart_data();
    void backToTheStart();
    void barcodeInsertTextsAreTranslated();

private:
    // The workflow read the card: its method is the current one.
    void cardRead()
    {
        // Plays a successful card read: the card's row is parsed into a Method and becomes the
        // current method before the workflow reports the finish.
        Method method;
        // A failure here returns only from cardRead, not from the test; the caller then fails when
        // it waits for the next state.
        QVERIFY(KT7Test::parsedMethod(kCard, method));
        // Set before processFinished is emitted, so whatever reacts to the finish already finds
        // the card's method, as the selectCurrentTest check in readBarcodeModes shows.
        context().dataModel().setCurrentMethod(QVariant::fromValue(method));
        emit context().workflow().processFinished(true);
    }
    // Taps from the start to the screen state.
    void reach(ScreenKit& kit, const QString& state)
    {
        // The states are passed in order, START_MODE, SEARCH_MODE, FINISH_MODE, SHOW_DILUTION.
        // Each step waits for its state before the next tap, so a tap never lands on a screen that
        // is still switching. Any state not named here ends in SHOW_DILUTION.
        if (state == "START_MODE")
            return;
        KT7_TAP(kit, "mainButton");
        // Like the QVERIFY in cardRead, a timeout here returns only from reach; the test's own
        // checks then fail.
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(kit), QStringLiteral("SEARCH_MODE"), KT7Test::kStateWaitMs);
        if (state == "SEARCH_MODE")
            return;
        // The step from SEARCH_MODE to FINISH_MODE comes from the workflow's finish, not from a
        // tap.
        cardRead();
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(kit), QStringLiteral("FINISH_MODE"), KT7Test::kStateWaitMs);
        if (state == "FINISH_MODE")
            return;
        // The second main-button tap, which reads "Continue" in FINISH_MODE, moves on to the
        // dilution choice.
        KT7_TAP(kit, "mainButton");
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(kit), QStringLiteral("SHOW_DILUTION"), KT7Test::kStateWaitMs);
    }
};

void TestCardScreens::readBarcodeModes()
{
    QVERIFY(context().collection().databaseMethod()->deleteAllMethodsFromDb());
    // The viewmodel is inited before the screen is loaded over it, and the spies are set up before
    // any tap, so that signals sent on success are counted.
    ReadBarcodeViewModel reading;
    reading.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("ReadBarcode", &reading), qPrintable(kit.problem()));
    QSignalSpy selected(&reading, &ReadBarcodeViewModel::selectCurrentTest);
    QSignalSpy notified(&reading, &ReadBarcodeViewModel::showNotification);

    QCOMPARE(stateOf(kit), QStringLiteral("START_MODE"));
    QCOMPARE(KT7Test::shownProperty(kit, "instruction", "text").toString(), kInsertCard);
    QQuickItem* picture = KT7_FIND(kit, "picture");
    QVERIFY(picture);
    // The first picture of the round; the wait that follows checks that it moves on by itself.
    QVERIFY(picture->property("source").toString().endsWith("cassette_barcode_A1.png"));
    // The pictures go round.
    QTRY_VERIFY_WITH_TIMEOUT(picture->property("source").toString().endsWith("cassette_barcode_A2.png"),
                             KT7Test::kStateWaitMs);
    QVERIFY(KT7_FIND(kit, "backButton"));
    QVERIFY(!kit.find("closeButton"));
    QVERIFY2(kit.screenshot("readbarcode-start"), qPrintable(kit.problem()));

    // The tap must make the viewmodel call the workflow's read exactly once.
    KT7_TAP(kit, "readButton");
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(kit), QStringLiteral("SEARCH_MODE"), KT7Test::kStateWaitMs);
    QCOMPARE(context().workflow().calls("readMethodFromBarcodeCard"), 1);
    QCOMPARE(KT7Test::shownProperty(kit, "searchLabel", "text").toString(), QStringLiteral("BARCODE SEARCH"));
    QCOMPARE(KT7Test::shownProperty(kit, "progressLabel", "text").toString(), QStringLiteral("IN PROGRESS ..."));
    QQuickItem* progress = KT7_FIND(kit, "progress");
    QVERIFY(progress);
    QVERIFY(KT7_FIND(kit, "closeButton"));
    QVERIFY(!kit.find("backButton"));
    QVERIFY(!kit.find("instruction"));
    QVERIFY(!kit.find("readButton"));
    // The ring follows the viewmodel's ticks.
    QTRY_VERIFY_WITH_TIMEOUT(progress->property("progress").toInt() >= 10, KT7Test::kStateWaitMs);
    QCOMPARE(progress->property("progress").toInt(), reading.getProgressInPercent());
    QVERIFY2(kit.screenshot("readbarcode-search"), qPrintable(kit.problem()));

    // This finish ends the search; the screen goes to SUCCESS_MODE with only the back button left.
    cardRead();
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(kit), QStringLiteral("SUCCESS_MODE"), KT7Test::kStateWaitMs);
    QVERIFY(KT7_FIND(kit, "backButton"));
    // Each item named here was shown in one of the earlier modes; the name is passed as the
    // failure message so that it says which one stayed.
    for (const char* gone : {"closeButton", "readButton", "instruction", "progress", "searchLabel"})
        QVERIFY2(!kit.find(gone), gone);
    QCOMPARE(notified.count(), 1);
    // The notification's second argument carries the number that is checked here.
    QCOMPARE(notified.first().at(1).toInt(), 3001);
    QCOMPARE(selected.count(), 1);
    // selectCurrentTest carries the card's product and lot, in that order.
    QCOMPARE(selected.first(), (QVariantList{kCard.product, kCard.lot}));
    QVERIFY2(kit.screenshot("readbarcode-success"), qPrintable(kit.problem()));
    // Spied only now, because a back signal is expected only from this tap.
    QSignalSpy back(&reading, &ReadBarcodeViewModel::back);
    KT7_TAP(kit, "backButton");
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, KT7Test::kStateWaitMs);
    // Deinit comes before the warning check, so anything logged while the viewmodel shuts down is
    // counted too.
    reading.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

// Closing during the search leaves the screen with back and tells the workflow once that the read
// was cancelled.
void TestCardScreens::readBarcodeCancelled()
{
    ReadBarcodeViewModel reading;
    reading.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("ReadBarcode", &reading), qPrintable(kit.problem()));
    QSignalSpy back(&reading, &ReadBarcodeViewModel::back);
    KT7_TAP(kit, "readButton");
    // The close button exists only in SEARCH_MODE, so its appearance stands in for the state
    // change.
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("closeButton"), KT7Test::kStateWaitMs);
    KT7_TAP(kit, "closeButton");
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, KT7Test::kStateWaitMs);
    QCOMPARE(context().workflow().calls("readMethodFromBarcodeCardCanceled"), 1);
    reading.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCardScreens::readBarcodeBusy()
{
    // The workflow refuses the read, so the viewmodel must send back at once and never start the
    // progress ticks.
    context().workflow().setResult("readMethodFromBarcodeCard", false);
    ReadBarcodeViewModel reading;
    reading.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("ReadBarcode", &reading), qPrintable(kit.problem()));
    QSignalSpy back(&reading, &ReadBarcodeViewModel::back);
    QSignalSpy ticks(&reading, &ReadBarcodeViewModel::testStatusUpdated);
    KT7_TAP(kit, "readButton");
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, KT7Test::kStateWaitMs);
    QCOMPARE(context().workflow().calls("readMethodFromBarcodeCard"), 1);
    QCOMPARE(ticks.count(), 0);
    reading.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCardScreens::readBarcodeTextsAreTranslated()
{
    // Installed before the screen loads so that its texts are looked up through the
    // pseudo-language. The destructor removes it when the test ends.
    KT7Test::PseudoLanguage pseudo;
    QVERIFY(pseudo.isLoaded());
    ReadBarcodeViewModel reading;
    reading.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("ReadBarcode", &reading), qPrintable(kit.problem()));
    // An empty list means that every text given is shown in its marked form.
    QCOMPARE(KT7Test::untranslated(kit, {"Read Barcode", kInsertCard}), QStringList());
    QVERIFY2(kit.screenshot("readbarcode-pseudo-language"), qPrintable(kit.problem()));
    KT7_TAP(kit, "readButton");
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(kit), QStringLiteral("SEARCH_MODE"), KT7Test::kStateWaitMs);
    QCOMPARE(KT7Test::untranslated(kit, {"BARCODE SEARCH", "IN PROGRESS ..."}), QStringList());
    reading.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

// Each row names a state, the items that must be found in it, the items that must not be found,
// and one text the screen must show.
void TestCardScreens::barcodeInsertModes_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << "START_MODE" << QStringList{"backButton", "mainButton", "instruction", "picture"}
                           << QStringList{"closeButton", "progress", "title", "dilutionList"} << kInsertCard;
    QTest::newRow("search") << "SEARCH_MODE"
                            << QStringList{"closeButton", "progress", "searchLabel", "progressLabel"}
                            << QStringList{"backButton", "mainButton", "instruction", "title"} << "BARCODE SEARCH";
    QTest::newRow("finish") << "FINISH_MODE" << QStringList{"backButton", "mainButton", "instruction", "picture"}
                            << QStringList{"closeButton", "progress", "title", "dilutionList"} << kRemoveCard;
    QTest::newRow("dilution") << "SHOW_DILUTION" << QStringList{"backButton", "title"}
                              << QStringList{"closeButton", "mainButton", "instruction", "progress"}
                              << "SELECT SPECIMEN / DILUTION";
}

void TestCardScreens::barcodeInsertModes()
{
    QFETCH(QString, state);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    QFETCH(QString, text);
    BarcodeInsertViewModel insert;
    insert.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("BarcodeInsert", &insert), qPrintable(kit.problem()));
    QSignalSpy next(&insert, &BarcodeInsertViewModel::next);
    // The kit, the viewmodel and the spy exist before reach, so the next signal sent on the way to
    // SHOW_DILUTION is counted.
    reach(kit, state);
    for (const QString& name : shown)
        QVERIFY2(kit.find(name), qPrintable(kit.problem()));
    for (const QString& name : hidden)
        QVERIFY2(!kit.find(name), qPrintable(name));
    // On failure the message lists every shown text, separated by '|'.
    QVERIFY2(kit.shownTexts().contains(text), qPrintable(kit.shownTexts().join('|')));
    if (state == "FINISH_MODE") {
        QCOMPARE(KT7Test::shownProperty(kit, "mainButton", "text").toString(), QStringLiteral("Continue"));
        // Taking the card out: the pictures backwards.
        QVERIFY(KT7Test::shownProperty(kit, "picture", "source").toString().endsWith("cassette_B4.png"));
    }
    // No choice to offer: on at once, with the card's method.
    QCOMPARE(next.count(), state == "SHOW_DILUTION" ? 1 : 0);
    // The file name follows the state, for example SHOW_DILUTION gives
    // "barcodeinsert-show_dilution".
    QVERIFY2(kit.screenshot("barcodeinsert-" + state.toLower()), qPrintable(kit.problem()));
    insert.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCardScreens::dilutionChoice()
{
    BarcodeInsertViewModel insert;
    insert.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("BarcodeInsert", &insert), qPrintable(kit.problem()));
    // Reaches FINISH_MODE, then taps on to the dilution choice.
    reach(kit, "FINISH_MODE");
    KT7_TAP(kit, "mainButton");
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(kit), QStringLiteral("SHOW_DILUTION"), KT7Test::kStateWaitMs);
    // Choices as a composed name would offer them.
    insert.getDilutionList()->addDilutionRow(DilutionView("Serum 1:20", 20.0, "1"));
    // A name with markup, so the check below shows that the tile's name property passes it on
    // unchanged.
    insert.getDilutionList()->addDilutionRow(DilutionView("<b>Plasma</b> 1:10", 10.0, "2"));
    // Tiles are numbered from 0, so the second choice shows as dilutionTile1.
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("dilutionTile1"), KT7Test::kStateWaitMs);
    QCOMPARE(KT7Test::shownProperty(kit, "dilutionTile1", "name").toString(), QStringLiteral("<b>Plasma</b> 1:10"));
    QVERIFY2(kit.screenshot("barcodeinsert-dilution-choices"), qPrintable(kit.problem()));
    // Choosing the tile writes its name into the current run data and its factor, 10.0, into every
    // sample of the current method.
    KT7_TAP(kit, "dilutionTile1");
    QTRY_COMPARE_WITH_TIMEOUT(context().dataModel().currentRunData()->dilutionInput(),
                              QStringLiteral("<b>Plasma</b> 1:10"),
                              KT7Test::kStateWaitMs);
    const Method* method = context().dataModel().currentMethod();
    // Guards the loop below, which would pass vacuously on an empty sample list.
    QVERIFY(!method->sampleList().isEmpty());
    for (const MethodSampleList& sample : method->sampleList())
        QCOMPARE(sample.dilutionFactor(), 10.0);
    insert.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCardScreens::backToTheStart_data()
{
    QTest::addColumn<QString>("state");
    // Both rows are states from which back stays inside the screen.
    QTest::newRow("finish") << "FINISH_MODE";
    QTest::newRow("dilution") << "SHOW_DILUTION";
}

void TestCardScreens::backToTheStart()
{
    QFETCH(QString, state);
    BarcodeInsertViewModel insert;
    insert.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("BarcodeInsert", &insert), qPrintable(kit.problem()));
    QSignalSpy back(&insert, &BarcodeInsertViewModel::back);
    reach(kit, state);
    // The first back only returns the screen to START_MODE without a back signal. The second,
    // tapped from START_MODE, leaves the screen.
    KT7_TAP(kit, "backButton");
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(kit), QStringLiteral("START_MODE"), KT7Test::kStateWaitMs);
    QCOMPARE(back.count(), 0);
    // The card's method stays.
    QCOMPARE(context().dataModel().currentMethod()->methodInfo().lotId(), kCard.lot);
    KT7_TAP(kit, "backButton");
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, KT7Test::kStateWaitMs);
    insert.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCardScreens::barcodeInsertTextsAreTranslated()
{
    // Installed before the screen loads, as in the ReadBarcode translation test.
    KT7Test::PseudoLanguage pseudo;
    QVERIFY(pseudo.isLoaded());
    BarcodeInsertViewModel insert;
    insert.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("BarcodeInsert", &insert), qPrintable(kit.problem()));
    reach(kit, "FINISH_MODE");
    QCOMPARE(KT7Test::untranslated(kit, {"Continue", kRemoveCard}), QStringList());
    KT7_TAP(kit, "mainButton");
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(kit), QStringLiteral("SHOW_DILUTION"), KT7Test::kStateWaitMs);
    // Checked only after the tap, because this title exists only in SHOW_DILUTION.
    QCOMPARE(KT7Test::untranslated(kit, {"SELECT SPECIMEN / DILUTION"}), QStringList());
    QVERIFY2(kit.screenshot("barcodeinsert-pseudo-language"), qPrintable(kit.problem()));
    insert.deinit();
    QCOMPARE(kit.warnings(), QStringList());
}

KT7_SHELL_TEST_MAIN(TestCardScreens)
#include "tst_cardscreens.moc"
