/*
 * Exercises the barcode-reading view model against a catalogue fixture whose bench workflow the
 * tests drive by hand: they set whether card reads are accepted, count reads and cancels, and emit
 * processFinished themselves. Before each test, init switches off method replacing and lower-lot
 * deletion, lets the workflow accept reads and renews the case with an empty catalogue. The
 * cardRead helper makes a parsed method current, clicks the read button, checks that a reading
 * started, then reports success. Later checks then see the outcome: the method stored or refused,
 * one notification, and either selectCurrentTest or back. Other tests cover a busy reader,
 * cancelling, a failed reading, a finish arriving after leaving, and the progress circle.
 */
#include <QtTest>

#include <functional>

#include "common/kt7settings.h"
#include "common/measurementworkflowbase.h"
#include "common/settings_system.h"
#include "datahandling/model/method.h"
#include "gui/viewmodels/measurement/readbarcodeviewmodel.h"
#include "tests/gui/viewmodels/measurement/cataloguefixture.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/spyarguments.h"

using KT7Test::CatalogueFixture;
using KT7Test::MethodRow;

namespace {

using Prepare = std::function<bool(CatalogueFixture&)>;

} // namespace

// Registers the preparation callback type so notStored_data can carry it in a data column and
// QFETCH can read it back.
Q_DECLARE_METATYPE(Prepare)

class TestReadBarcodeViewModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stored_data();
    void stored();
    void notStored_data();
    void notStored();
    void replacesWhenAllowed();
    void busy();
    void cancelled();
    void failedReading();
    void lateFinishAfterLeaving();
    void circle();

private:
    // The workflow has read the card: its method is the current one.
    void cardRead(const MethodRow& row);
    // The tests treat this timer's activity as whether a reading is in progress.
    QTimer* timer() const { return m_case.viewModel->findChild<QTimer*>(); }

    // Started once in initTestCase, renewed in init and ended in cleanup, so each test gets a
    // fresh view model over the same fixture.
    KT7Test::CatalogueCase<ReadBarcodeViewModel> m_case;
};

void TestReadBarcodeViewModel::initTestCase()
{
    QVERIFY(m_case.start());
}

void TestReadBarcodeViewModel::init()
{
    // These settings are reset for every test because replacesWhenAllowed and the "newer version
    // stored" row turn them on, and busy refuses card reads; otherwise those changes would carry
    // into later tests.
    SettingsSystem* system = m_case.fixture->bench.services().settings()->settingsSystem();
    system->setReplaceMethod(false);
    system->setDeleteWithLowerLotNumber(false);
    m_case.fixture->bench.workflow().setCardReadAccepted(true);
    QVERIFY(m_case.renew({}, true));
}

void TestReadBarcodeViewModel::cleanup()
{
    m_case.end();
}

void TestReadBarcodeViewModel::cardRead(const MethodRow& row)
{
    Method method;
    // A failed QVERIFY here only returns from this helper; the calling test is still marked failed
    // but goes on running its own checks.
    QVERIFY(KT7Test::parsedMethod(row, method));
    m_case.fixture->model.setCurrentMethod(QVariant::fromValue(method));
    emit m_case.viewModel->readBarcodeButtonClicked();
    // The click must have confirmed the reading and started the timer before the finish is sent,
    // because lateFinishAfterLeaving shows that a finish without a running reading is ignored.
    QVERIFY(m_case.viewModel->getReadBarcodeConfirmed());
    QVERIFY(timer()->isActive());
    emit m_case.fixture->bench.workflow().processFinished(true);
}

void TestReadBarcodeViewModel::stored_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("lot");
    QTest::addColumn<QString>("header");
    // One blank from the header text, the rest from the right-justification.
    QTest::newRow("name shorter than the lot") << "AB" << "L2345" << "AB \n    L2345";
    // Across the rows, the blanks before the lot fall from four to one as the name grows from two
    // to five characters, and stay at one for a longer name.
    QTest::newRow("name longer than the lot") << "ABCDEF" << "L2345" << "ABCDEF \n L2345";
    QTest::newRow("equal lengths") << "ABCDE" << "L2345" << "ABCDE \n L2345";
    QTest::newRow("one character shorter") << "ABCD" << "L2345" << "ABCD \n  L2345";
}

void TestReadBarcodeViewModel::stored()
{
    QFETCH(QString, name);
    QFETCH(QString, lot);
    QFETCH(QString, header);
    // Counts existing log entries first, so the final check sees exactly one new entry no matter
    // what earlier tests logged.
    const int rows = m_case.fixture->logged(3001);
    QSignalSpy selected(m_case.viewModel.get(), &ReadBarcodeViewModel::selectCurrentTest);
    QSignalSpy back(m_case.viewModel.get(), &ReadBarcodeViewModel::back);
    QSignalSpy notified(m_case.viewModel.get(), &ReadBarcodeViewModel::showNotification);
    cardRead({"P-1", lot, name, "2099-12-31"});
    QVERIFY(m_case.viewModel->getBarcodeDetected());
    // A stored read stops the timer.
    QVERIFY(!timer()->isActive());
    QCOMPARE(m_case.fixture->bench.workflow().cardReader(), QString("ADMIN"));
    QCOMPARE(notified.count(), 1);
    QCOMPARE(CatalogueFixture::typeOf(notified.at(0).at(0)), int(Global::SUCCESSTYPE));
    QCOMPARE(notified.at(0).at(1).toInt(), 3001);
    QCOMPARE(notified.at(0).at(2).toString(), header);
    QCOMPARE(notified.at(0).at(3).toString(),
             QString("New Test loaded successfully. Please remove barcode card from drawer."));
    // A success notification leaves its fifth argument empty.
    QCOMPARE(notified.at(0).at(4).toString(), QString());
    QCOMPARE(selected.count(), 1);
    // The selection signal carries the product id first, then the lot.
    QCOMPARE(selected.at(0), (QVariantList{"P-1", lot}));
    QCOMPARE(back.count(), 0);
    QVERIFY(m_case.fixture->stored("P-1", lot));
    QCOMPARE(m_case.fixture->logged(3001), rows + 1);
}

void TestReadBarcodeViewModel::notStored_data()
{
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<QString>("lot");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("header");

    // Builds a preparation that seeds one method under product P-1 with the given lot, so the
    // card's method collides with it.
    const auto storedAs = [](const QString& lot) {
        return [lot](CatalogueFixture& f) { return f.seed({{"P-1", lot, "Stored", ""}}); };
    };
    QTest::newRow("same lot, no replacing") << Prepare(storedAs("L-5")) << "L-5" << 2012 << "Test already exists";
    // Fills the catalogue up to MaxMethods rows under a different product, so only the capacity
    // limit can refuse the card's method.
    QTest::newRow("database full") << Prepare([](CatalogueFixture& f) {
        QList<MethodRow> rows;
        for (int i = 0; i < CatalogueFixture::MaxMethods; ++i)
            rows.append({"P-2", "L-" + QString::number(i), "Full", ""});
        return f.seed(rows);
    }) << "L-new" << 2032 << "Database full.";
    // With lower-lot deletion on, the stored lot L123.3 ranks above the card's L123.2, so the
    // card's older lot is refused instead of replacing it.
    QTest::newRow("newer version stored") << Prepare([](CatalogueFixture& f) {
        f.bench.services().settings()->settingsSystem()->setDeleteWithLowerLotNumber(true);
        return f.seed({{"P-1", "L123.3", "Newer", ""}});
    }) << "L123.2" << 2045 << "Method already exists";
    // Makes the method connection reject inserts into methodlist, a failure that none of the other
    // rows cause, which leads to the generic system error.
    QTest::newRow("other database error") << Prepare([](CatalogueFixture& f) {
        return KT7Test::refuse(f.methodConnection(), "INSERT", "methodlist");
    }) << "L-9" << 2000 << "System error";
}

void TestReadBarcodeViewModel::notStored()
{
    QFETCH(Prepare, prepare);
    QFETCH(QString, lot);
    QFETCH(int, number);
    QFETCH(QString, header);
    // Runs after init has renewed an empty catalogue, so each preparation starts from the same
    // state.
    QVERIFY(prepare(*m_case.fixture));
    const int rows = m_case.fixture->logged(number);
    QSignalSpy selected(m_case.viewModel.get(), &ReadBarcodeViewModel::selectCurrentTest);
    QSignalSpy back(m_case.viewModel.get(), &ReadBarcodeViewModel::back);
    QSignalSpy notified(m_case.viewModel.get(), &ReadBarcodeViewModel::showNotification);
    cardRead({"P-1", lot, "Card", "2099-12-31"});
    QCOMPARE(notified.count(), 1);
    QCOMPARE(notified.at(0).at(1).toInt(), number);
    QCOMPARE(notified.at(0).at(2).toString(), header);
    QCOMPARE(back.count(), 1);
    QCOMPARE(selected.count(), 0);
    QCOMPARE(m_case.fixture->logged(number), rows + 1);
    Method kept;
    // Passes when the lot is missing or still holds another method's name, so either way the
    // card's method "Card" did not get stored.
    QVERIFY(!m_case.fixture->methods().methodFromDb(lot, "P-1", kept) || kept.methodInfo().methodName() != "Card");
}

void TestReadBarcodeViewModel::replacesWhenAllowed()
{
    QVERIFY(m_case.fixture->seed({{"P-1", "L-5", "Stored", ""}}));
    // Same product and lot as the card, but with replacing allowed the result matches a fresh
    // store, and the stored name becomes the card's.
    m_case.fixture->bench.services().settings()->settingsSystem()->setReplaceMethod(true);
    QSignalSpy selected(m_case.viewModel.get(), &ReadBarcodeViewModel::selectCurrentTest);
    QSignalSpy notified(m_case.viewModel.get(), &ReadBarcodeViewModel::showNotification);
    cardRead({"P-1", "L-5", "Card", "2099-12-31"});
    QCOMPARE(notified.count(), 1);
    QCOMPARE(notified.at(0).at(1).toInt(), 3001);
    QCOMPARE(selected.count(), 1);
    Method stored;
    QVERIFY(m_case.fixture->methods().methodFromDb("L-5", "P-1", stored));
    QCOMPARE(stored.methodInfo().methodName(), QString("Card"));
}

void TestReadBarcodeViewModel::busy()
{
    m_case.fixture->bench.workflow().setCardReadAccepted(false);
    const int reads = m_case.fixture->bench.workflow().cardReads();
    QSignalSpy back(m_case.viewModel.get(), &ReadBarcodeViewModel::back);
    emit m_case.viewModel->readBarcodeButtonClicked();
    // A refused read still counts as one request to the workflow, then the view model goes back
    // without starting the timer.
    QCOMPARE(m_case.fixture->bench.workflow().cardReads(), reads + 1);
    QCOMPARE(back.count(), 1);
    QVERIFY(!timer()->isActive());
}

void TestReadBarcodeViewModel::cancelled()
{
    const int cancels = m_case.fixture->bench.workflow().cardCancels();
    QSignalSpy back(m_case.viewModel.get(), &ReadBarcodeViewModel::back);
    emit m_case.viewModel->readBarcodeButtonClicked();
    QVERIFY(timer()->isActive());
    emit m_case.viewModel->readBarcodeCanceledClicked();
    // A cancel click reaches the workflow once, leads back, and stops the timer.
    QCOMPARE(m_case.fixture->bench.workflow().cardCancels(), cancels + 1);
    QCOMPARE(back.count(), 1);
    QVERIFY(!timer()->isActive());
}

void TestReadBarcodeViewModel::failedReading()
{
    QSignalSpy back(m_case.viewModel.get(), &ReadBarcodeViewModel::back);
    QSignalSpy notified(m_case.viewModel.get(), &ReadBarcodeViewModel::showNotification);
    emit m_case.viewModel->readBarcodeButtonClicked();
    emit m_case.fixture->bench.workflow().processFinished(false);
    // A failed reading still marks the barcode as detected, but it only leads back and shows no
    // notification.
    QVERIFY(m_case.viewModel->getBarcodeDetected());
    QCOMPARE(back.count(), 1);
    QCOMPARE(notified.count(), 0);
    QVERIFY(!timer()->isActive());
}

void TestReadBarcodeViewModel::lateFinishAfterLeaving()
{
    Method method;
    QVERIFY(KT7Test::parsedMethod({"P-1", "L-late", "Late", ""}, method));
    m_case.fixture->model.setCurrentMethod(QVariant::fromValue(method));
    emit m_case.viewModel->readBarcodeButtonClicked();
    // The spies are made after the click, so they record only what deinit and the late finish
    // cause.
    QSignalSpy detected(m_case.viewModel.get(), &ReadBarcodeViewModel::barcodeDetectedChanged);
    QSignalSpy confirmed(m_case.viewModel.get(), &ReadBarcodeViewModel::readBarcodeConfirmedChanged);
    m_case.viewModel->deinit();
    QCOMPARE(confirmed.count(), 1);
    QSignalSpy back(m_case.viewModel.get(), &ReadBarcodeViewModel::back);
    QSignalSpy selected(m_case.viewModel.get(), &ReadBarcodeViewModel::selectCurrentTest);
    // The finish comes after deinit and must change nothing: no flags, no signals, and nothing
    // stored.
    emit m_case.fixture->bench.workflow().processFinished(true);
    QCOMPARE(detected.count(), 0);
    QCOMPARE(back.count(), 0);
    QCOMPARE(selected.count(), 0);
    QVERIFY(!m_case.viewModel->getBarcodeDetected());
    QVERIFY(!m_case.fixture->stored("P-1", "L-late"));
    // Entered again, it listens once, not twice.
    m_case.viewModel->init(m_case.fixture->context.get());
    m_case.viewModel->init(m_case.fixture->context.get());
    emit m_case.fixture->bench.workflow().processFinished(false);
    // The back spy has counted nothing until now, so one emission here shows that the repeated
    // init connected to the workflow only once.
    QCOMPARE(back.count(), 1);
}

void TestReadBarcodeViewModel::circle()
{
    QSignalSpy ring(m_case.viewModel.get(), &ReadBarcodeViewModel::testStatusUpdated);
    for (int i = 0; i < 14; ++i)
        QVERIFY(QMetaObject::invokeMethod(m_case.viewModel.get(), "statusUpdate"));
    QCOMPARE(KT7Test::intArguments(ring), (QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 0, 10, 20}));
    QCOMPARE(m_case.viewModel->getProgressInPercent(), 20);
    // deinit sets the progress back to 0 without emitting testStatusUpdated, which is why the
    // count stays at 14.
    m_case.viewModel->deinit();
    QCOMPARE(m_case.viewModel->getProgressInPercent(), 0);
    QCOMPARE(ring.count(), 14);
    // One step a second while a reading runs.
    emit m_case.viewModel->readBarcodeButtonClicked();
    QCOMPARE(timer()->interval(), 1000);
}

QTEST_MAIN(TestReadBarcodeViewModel)
#include "tst_readbarcodeviewmodel.moc"
