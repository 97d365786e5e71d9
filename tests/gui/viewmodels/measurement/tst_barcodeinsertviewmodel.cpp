#include <QtTest>

#include <QAbstractItemModelTester>

#include "datahandling/model/method.h"
#include "datahandling/model/rundata.h"
#include "datahandling/protocol/protocolhandling.h"
#include "gui/viewmodels/measurement/barcodeinsertviewmodel.h"
#include "gui/viewmodels/measurement/dilutionlistmodel.h"
#include "tests/gui/viewmodels/measurement/cataloguefixture.h"
#include "tests/support/codetext/codetextgenerator.h"

using Gen = KT7Test::CodeTextGenerator;
using KT7Test::CatalogueFixture;

namespace {

// The generated card with dilution items of type "GUI" in either case and a
// METHOD item of reference "1".
Method cardWithDilutions()
{
    // The first nine generated fields make up the card's fixed part, and the three rows appended
    // after them are the additional data items under test.
    QStringList data = Gen::additionalDataFields().mid(0, 9);
    data << "Serum;1/20;;Serum 1/20;20;GUI;1"
         << "Plasma;1/10;;Plasma 1/10;10;gui;2"
         << "Lot;L9;;Lot override;false;METHOD;1";
    // Parsing goes through the real protocol handling, so a card that fails to analyse or yields
    // no method comes back as a default Method, and the check in initTestCase then fails.
    ProtocolHandling handling;
    handling.init(QString());
    if (!handling.analyse(Gen::method() + "\r\n " + Gen::withChecksum(data), false) || !handling.method())
        return Method();
    return *handling.method();
}

// Collects the dilution factor of each sample in the method's sample list, in order, so a test can
// see what a dilution choice wrote into the method.
QList<double> factors(const Method* method)
{
    QList<double> values;
    for (const MethodSampleList& sample : method->sampleList())
        values << sample.dilutionFactor();
    return values;
}

} // namespace

class TestBarcodeInsertViewModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dilutionList();
    void continueWithoutChoices();
    void readAndBackToStart_data();
    void readAndBackToStart();
    void busyAndCancel();
    void choice_data();
    void choice();
    void goToHome();
    void backToDilution();

private:
    void readCard();

    std::unique_ptr<CatalogueFixture> m_fixture;
    std::unique_ptr<BarcodeInsertViewModel> m_viewModel;
    bool m_commandsSucceed = false;
    QStringList m_commands;
};

void TestBarcodeInsertViewModel::initTestCase()
{
    m_fixture = std::make_unique<CatalogueFixture>();
    QVERIFY(m_fixture->valid);
    // Both the "GUI" and the "gui" row must count under "GUI"; otherwise the dilution tests below
    // would be checking a different card.
    QCOMPARE(cardWithDilutions().additionalData().additionalData().dataList("GUI").size(), 2);
    // As the application context answers the data model's method commands.
    connect(&m_fixture->model, &DataCollectionBase::doScpiCommand, this,
            [this](const QString& command, QVariant*, bool* success) {
                // Every command is kept in order so a test can compare the exact list that was
                // sent; success is written only when the caller passes a pointer.
                m_commands << command;
                if (success)
                    *success = m_commandsSucceed;
            });
}

void TestBarcodeInsertViewModel::init()
{
    m_commandsSucceed = false;
    m_commands.clear();
    m_fixture->bench.workflow().setCardReadAccepted(true);
    // This happens before the view model exists, so its init reads this card and these settings.
    m_fixture->model.setCurrentMethod(QVariant::fromValue(cardWithDilutions()));
    bool skip = true;
    m_fixture->model.setCurrentSkipIncubation(skip);
    m_fixture->model.setCurrentDilutionSelection("old");
    m_viewModel = std::make_unique<BarcodeInsertViewModel>();
    m_viewModel->init(m_fixture->context.get());
}

void TestBarcodeInsertViewModel::cleanup()
{
    // Destroying the view model after each test drops its connections to the shared fixture
    // workflow, so the next test's signals reach only its own view model.
    m_viewModel.reset();
}

void TestBarcodeInsertViewModel::readCard()
{
    // With the read accepted, the click confirms the read, and the workflow's successful finish
    // then marks the barcode detected; most tests start from this state.
    emit m_viewModel->readBarcodeBtnClicked();
    QVERIFY(m_viewModel->getReadBarcodeConfirmed());
    emit m_fixture->bench.workflow().processFinished(true);
    QVERIFY(m_viewModel->getBarcodeDetected());
}

void TestBarcodeInsertViewModel::dilutionList()
{
    DilutionListModel list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsAboutToBeRemoved);
    // Clearing an already empty list must not announce a removal.
    list.clearDilutions();
    QCOMPARE(removed.count(), 0);
    list.addDilutionRow(DilutionView("Serum 1:20", 20.0, "1"));
    list.addDilutionRow(DilutionView("Plasma", 10.0, "2"));
    QCOMPARE(inserted.count(), 2);
    // The second addDilutionRow inserts exactly row 1 as first and last, so rows are added one at
    // a time.
    QCOMPARE(inserted.at(1).at(1).toInt(), 1);
    QCOMPARE(inserted.at(1).at(2).toInt(), 1);
    const QModelIndex second = list.index(1, 0);
    QCOMPARE(list.data(second, list.roleNames().key("name")).toString(), QString("Plasma"));
    QCOMPARE(list.data(second, list.roleNames().key("value")).toDouble(), 10.0);
    QCOMPARE(list.data(second, list.roleNames().key("ref")).toString(), QString("2"));
    // Only the three named roles answer, while DisplayRole and a row past the end give an invalid
    // QVariant.
    QVERIFY(!list.data(second, Qt::DisplayRole).isValid());
    QVERIFY(!list.data(list.index(2, 0), DilutionListModel::NameRole).isValid());
    QCOMPARE(list.roleNames().size(), 3);
    list.clearDilutions();
    QCOMPARE(removed.count(), 1);
    QVERIFY(list.isEmpty());
    // No composed name: a method's GUI items give no choice.
    const Method card = cardWithDilutions();
    list.setDilution(&card);
    QVERIFY(list.isEmpty());
    // A null method is accepted and leaves the list empty.
    list.setDilution(nullptr);
    QVERIFY(list.isEmpty());
}

void TestBarcodeInsertViewModel::continueWithoutChoices()
{
    readCard();
    QSignalSpy next(m_viewModel.get(), &BarcodeInsertViewModel::next);
    // With an empty dilution list, continuing emits next once and moves to the dilution-only view
    // without writing a dilution text or switching the incubation time off.
    emit m_viewModel->continueBtnClicked();
    QCOMPARE(next.count(), 1);
    QVERIFY(m_viewModel->getContinueConfirmed());
    QVERIFY(m_viewModel->getShowOnlyDilution());
    QVERIFY(m_viewModel->getDilutionList()->isEmpty());
    QCOMPARE(m_fixture->model.currentRunData()->dilutionInput(), QString());
    QVERIFY(!m_fixture->model.currentRunData()->incuTimeSwitchOff());
    // Nothing is stored from this screen.
    QVERIFY(!m_fixture->stored("P-100", "L-7"));
}

void TestBarcodeInsertViewModel::readAndBackToStart_data()
{
    // Covers both states the reset can start from: right after the read, and after continue.
    QTest::addColumn<bool>("continued");
    QTest::newRow("from FINISH") << false;
    QTest::newRow("from SHOW_DILUTION") << true;
}

void TestBarcodeInsertViewModel::readAndBackToStart()
{
    QFETCH(bool, continued);
    readCard();
    if (continued)
        emit m_viewModel->continueBtnClicked();
    QSignalSpy detected(m_viewModel.get(), &BarcodeInsertViewModel::barcodeDetectedChanged);
    QSignalSpy back(m_viewModel.get(), &BarcodeInsertViewModel::back);
    // startingPosition clears every flag and announces the lost barcode once, but stays on this
    // screen instead of going back; the method's lot id "L-7" is left untouched.
    emit m_viewModel->startingPosition();
    QCOMPARE(detected.count(), 1);
    QCOMPARE(back.count(), 0);
    QVERIFY(!m_viewModel->getBarcodeDetected());
    QVERIFY(!m_viewModel->getReadBarcodeConfirmed());
    QVERIFY(!m_viewModel->getContinueConfirmed());
    QVERIFY(!m_viewModel->getShowOnlyDilution());
    QCOMPARE(m_fixture->model.currentMethod()->methodInfo().lotId(), QString("L-7"));
}

void TestBarcodeInsertViewModel::busyAndCancel()
{
    // The view model's busy timer is reached directly as a QTimer child, so its activity shows
    // whether a read is in progress.
    QTimer* timer = m_viewModel->findChild<QTimer*>();
    QVERIFY(timer);
    // A refused card read goes back at once and never starts the timer, making the back count 1.
    m_fixture->bench.workflow().setCardReadAccepted(false);
    QSignalSpy back(m_viewModel.get(), &BarcodeInsertViewModel::back);
    emit m_viewModel->readBarcodeBtnClicked();
    QCOMPARE(back.count(), 1);
    QVERIFY(!timer->isActive());

    m_fixture->bench.workflow().setCardReadAccepted(true);
    // cardCancels accumulates over the shared fixture, so the check compares against the value
    // taken just before this cancel.
    const int cancels = m_fixture->bench.workflow().cardCancels();
    emit m_viewModel->readBarcodeBtnClicked();
    QVERIFY(timer->isActive());
    // Cancelling while busy asks the workflow to cancel the card read once, goes back (count 2)
    // and stops the timer.
    emit m_viewModel->cancelBtnClicked();
    QCOMPARE(m_fixture->bench.workflow().cardCancels(), cancels + 1);
    QCOMPARE(back.count(), 2);
    QVERIFY(!timer->isActive());

    // A failed reading leaves at once.
    emit m_viewModel->readBarcodeBtnClicked();
    emit m_fixture->bench.workflow().processFinished(false);
    QCOMPARE(back.count(), 3);
    QVERIFY(!timer->isActive());
}

void TestBarcodeInsertViewModel::choice_data()
{
    QTest::addColumn<bool>("applied");
    QTest::newRow("reference applied") << true;
    QTest::newRow("reference refused") << false;
}

void TestBarcodeInsertViewModel::choice()
{
    QFETCH(bool, applied);
    // The recording handler returns this as the success of the METHOD command.
    m_commandsSucceed = applied;
    QSignalSpy next(m_viewModel.get(), &BarcodeInsertViewModel::next);
    // Reference "1" matches the METHOD row "Lot;L9;;Lot override;false;METHOD;1", so the choice
    // sends "Method:Lot L9", and next follows only when that command succeeds.
    emit m_viewModel->currentDilutionSelection(20.0, "Serum 1:20", "1");
    QCOMPARE(next.count(), applied ? 1 : 0);
    QCOMPARE(m_commands, QStringList{"Method:Lot L9"});
    // Text and factors are set all the same.
    QCOMPARE(m_fixture->model.currentRunData()->dilutionInput(), QString("Serum 1:20"));
    QCOMPARE(factors(m_fixture->model.currentMethod()), QList<double>{20.0});
}

void TestBarcodeInsertViewModel::goToHome()
{
    QSignalSpy back(m_viewModel.get(), &BarcodeInsertViewModel::back);
    // private_GoToHome is called by name through the meta-object system; in the normal view it
    // emits nothing, and in the dilution-only view it goes back.
    QVERIFY(QMetaObject::invokeMethod(m_viewModel.get(), "private_GoToHome"));
    QCOMPARE(back.count(), 0);
    m_viewModel->setShowOnlyDilution(true);
    QVERIFY(QMetaObject::invokeMethod(m_viewModel.get(), "private_GoToHome"));
    QCOMPARE(back.count(), 1);
    // With no choice listed, no default is applied.
    QCOMPARE(m_fixture->model.currentRunData()->dilutionInput(), QString("old"));
    QVERIFY(m_commands.isEmpty());
    // 2.5 is the factor the generated card already holds, unchanged because no choice was applied.
    QCOMPARE(factors(m_fixture->model.currentMethod()), QList<double>{2.5});
}

void TestBarcodeInsertViewModel::backToDilution()
{
    // Deinit comes first so the flag is set while the view model is inactive, as before
    // re-entering the screen.
    m_viewModel->deinit();
    QSignalSpy changed(m_viewModel.get(), &BarcodeInsertViewModel::backToDilutionChanged);
    m_viewModel->setBackToDilution(true);
    // Setting the same value again emits nothing, so only one change is counted.
    m_viewModel->setBackToDilution(true);
    QCOMPARE(changed.count(), 1);
    QSignalSpy next(m_viewModel.get(), &BarcodeInsertViewModel::next);
    // Entering with backToDilution set jumps straight to the dilution-only view and emits next
    // once.
    m_viewModel->init(m_fixture->context.get());
    QVERIFY(m_viewModel->getShowOnlyDilution());
    QCOMPARE(next.count(), 1);
    m_viewModel->deinit();
    // deinit clears both flags without emitting backToDilutionChanged, as the unchanged count
    // shows.
    QVERIFY(!m_viewModel->getBackToDilution());
    QVERIFY(!m_viewModel->getShowOnlyDilution());
    QCOMPARE(changed.count(), 1);
    // A finish after leaving is not heard.
    QSignalSpy detected(m_viewModel.get(), &BarcodeInsertViewModel::barcodeDetectedChanged);
    emit m_fixture->bench.workflow().processFinished(true);
    QCOMPARE(detected.count(), 0);
}

QTEST_MAIN(TestBarcodeInsertViewModel)
#include "tst_barcodeinsertviewmodel.moc"
