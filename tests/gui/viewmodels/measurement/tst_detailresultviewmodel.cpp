/*
 * Checks the detail-result view model over a RoadBench holding stored runs 1 to 6. The tests cover
 * how it loads, formats and clears one run's result, how it reports a run that cannot be loaded,
 * and how it prints. Printing goes through the real printer handling, and the bench paints each
 * label as an image. The printer counts as present only while the bench's recorded lsusb output
 * names it; init restores that output, and single tests empty it. For batches, printOnProgress
 * plays the screen: each non-empty progress text prints the run now shown while the view model
 * steps through the listed runs.
 */
#include <QtTest>

#include <QElapsedTimer>
#include <QPainter>
#include <QSqlQuery>

#include "common/kt7settings.h"
#include "common/settings_system.h"
#include "datahandling/database/databaseresult.h"
#include "datahandling/model/rundata.h"
#include "gui/viewmodels/measurement/detailresultviewmodel.h"
#include "roadbench.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/statewait.h"

using namespace KT7Test;

namespace {

// Upper bound for one label; batch waits multiply it by the number of labels.
const int kPrintTimeoutMs = 60000;
// Size of the grabbed template; the painted label is larger (255 x 477), so it keeps a white
// margin.
const QSize kTemplateSize(244, 440);

// A template grab that shows every wrong turn: black corner at the top left.
QImage grabbedTemplate()
{
    // The two black blocks are off-centre and not symmetric, so any mirror or turn moves them to a
    // place the pixel check can tell apart.
    QImage image(kTemplateSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 60, 30), Qt::black);
    painter.fillRect(QRect(100, 200, 10, 90), Qt::black);
    return image;
}

} // namespace

class TestDetailResultViewModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void temperature_data();
    void temperature();
    void noRunGoesHome();
    void missingRunGoesBack();
    void sampleIdShownUnchanged_data();
    void sampleIdShownUnchanged();
    void deinitClears();
    void propertySignals();
    void printsTheTurnedGrab();
    void printerMissing();
    void screenFailureIsReported();
    void batchOfThree();
    void batchStopsOnFailure();
    void nextBatchMayStartWithTheLastLabel();

private:
    void storeRun(int runNo, const QString& sampleId = QString());
    void setTemperature(const QString& value, const QString& unit);
    void setExternal(bool on);
    // Acts as the screen: every change of the progress text prints the run shown.
    struct Labels
    {
        Labels() { clock.start(); }
        QElapsedTimer clock;
        // Run numbers in the order their labels started, and when.
        QList<int> printed;
        QList<qint64> startedAt;
    };
    void printOnProgress(DetailResultViewModel& viewModel, Labels& labels);

    std::unique_ptr<RoadBench> m_road;
};

void TestDetailResultViewModel::initTestCase()
{
    m_road = std::make_unique<RoadBench>();
    QVERIFY(m_road->isValid());
    // Six runs are stored once for all tests; sampleIdShownUnchanged adds its own runs from 101
    // on.
    for (int runNo = 1; runNo <= 6; ++runNo)
        storeRun(runNo);
}

void TestDetailResultViewModel::cleanupTestCase()
{
    m_road.reset();
}

void TestDetailResultViewModel::init()
{
    setExternal(false);
    // The printer-reporting lsusb output is restored before each test, since printerMissing and
    // batchStopsOnFailure empty it.
    m_road->bench().tools().setOutput(QStringLiteral("lsusb"), RoadBench::lsusb450);
}

void TestDetailResultViewModel::storeRun(int runNo, const QString& sampleId)
{
    RunInfo run = fixtureRun(runNo, 64);
    // A null sampleId keeps the fixture's id, while any non-null string, even an empty one,
    // replaces it.
    if (!sampleId.isNull())
        run.runData()->setTestSampleId(sampleId);
    QVERIFY(m_road->services().databaseResult()->resultToDb(run));
}

void TestDetailResultViewModel::setTemperature(const QString& value, const QString& unit)
{
    QSqlQuery query(m_road->services().databaseResult()->database());
    // The statement has no WHERE clause, so every stored sample gets this value and unit, and the
    // last call decides what any run shows.
    QVERIFY(query.prepare(QStringLiteral("UPDATE samplelist SET temperatureexttempsens=?, unittempexttempsens=?")));
    query.addBindValue(value);
    query.addBindValue(unit);
    QVERIFY(query.exec());
}

void TestDetailResultViewModel::setExternal(bool on)
{
    m_road->services().settings()->settingsSystem()->setOptionExternalTemperatureSensor(on);
}

void TestDetailResultViewModel::temperature_data()
{
    QTest::addColumn<bool>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");

    // For example, "23.456" is rounded to two decimals and followed by the unit, giving "23.46 U".
    // Like an empty or non-numeric value, -300 shows "~", while -299.99 still shows as a reading.
    // With the option off the text stays empty whatever is stored.
    QTest::newRow("two decimals") << true << "23.456" << "23.46 U";
    QTest::newRow("empty") << true << "" << "~";
    QTest::newRow("not a number") << true << "abc" << "~";
    QTest::newRow("no reading") << true << "-300" << "~";
    QTest::newRow("just above no reading") << true << "-299.99" << "-299.99 U";
    QTest::newRow("option off") << false << "23.456" << "";
}

void TestDetailResultViewModel::temperature()
{
    QFETCH(bool, option);
    QFETCH(QString, value);
    QFETCH(QString, text);

    setExternal(option);
    setTemperature(value, QStringLiteral("U"));
    DetailResultViewModel viewModel;
    QSignalSpy shown(&viewModel, &DetailResultViewModel::showNotification);
    // setResult must come before init, which loads the run number set here.
    viewModel.setResult(2);
    viewModel.init(&m_road->context());
    QCOMPARE(shown.count(), 0);
    QCOMPARE(viewModel.getTemperature(), text);
    QCOMPARE(viewModel.getName(), QStringLiteral("CRP quantitative"));
    QCOMPARE(viewModel.getMainResult(), QStringLiteral("positive"));
    QVERIFY(!viewModel.getValues().isEmpty());
    viewModel.deinit();
}

void TestDetailResultViewModel::noRunGoesHome()
{
    DetailResultViewModel viewModel;
    QSignalSpy shown(&viewModel, &DetailResultViewModel::showNotification);
    QSignalSpy back(&viewModel, &DetailResultViewModel::back);
    m_road->workflow().setRunNumber(-1);
    // With the workflow reporting -1, loading fails with 2021 "Load result failed" carrying the
    // number as information, and the view model goes back.
    viewModel.setResult(m_road->workflow().runNumber());
    viewModel.init(&m_road->context());
    QCOMPARE(shownNumber(shown), 2021);
    QCOMPARE(shown.first().at(2).toString(), QStringLiteral("Load result failed"));
    QCOMPARE(shownInformation(shown), QStringLiteral("-1"));
    QCOMPARE(back.count(), 1);
}

void TestDetailResultViewModel::missingRunGoesBack()
{
    DetailResultViewModel viewModel;
    QSignalSpy shown(&viewModel, &DetailResultViewModel::showNotification);
    QSignalSpy back(&viewModel, &DetailResultViewModel::back);
    // 4711 was never stored, so loading fails the same way as -1 and names 4711.
    viewModel.setResult(4711);
    viewModel.init(&m_road->context());
    QCOMPARE(shownNumber(shown), 2021);
    QCOMPARE(shownInformation(shown), QStringLiteral("4711"));
    QCOMPARE(back.count(), 1);
}

void TestDetailResultViewModel::sampleIdShownUnchanged_data()
{
    addSampleIdRows();
}

void TestDetailResultViewModel::sampleIdShownUnchanged()
{
    QFETCH(QString, sampleId);
    // The number is static so each data row stores and reads its own run (101, 102 and so on)
    // instead of overwriting one.
    static int runNo = 100;
    ++runNo;
    storeRun(runNo, sampleId);
    DetailResultViewModel viewModel;
    viewModel.setResult(runNo);
    viewModel.init(&m_road->context());
    // The sample id must come back as the patient id exactly, blanks, quotes and markup included.
    QCOMPARE(viewModel.getPatientId(), sampleId);
    viewModel.deinit();
}

void TestDetailResultViewModel::deinitClears()
{
    DetailResultViewModel viewModel;
    viewModel.setResult(3);
    viewModel.init(&m_road->context());
    QCOMPARE(viewModel.getRunNumber(), 3);
    QCOMPARE(viewModel.getProductId(), QStringLiteral("P-100"));
    QCOMPARE(viewModel.getDateFormat(), QStringLiteral("yyyy-MM-dd"));
    QVERIFY(viewModel.getDate().isValid());
    viewModel.deinit();
    // deinit resets the run number to -1 and empties the name, values, date, expiry and the batch
    // list.
    QCOMPARE(viewModel.getRunNumber(), -1);
    QCOMPARE(viewModel.getName(), QString());
    QVERIFY(viewModel.getValues().isEmpty());
    QVERIFY(!viewModel.getDate().isValid());
    QVERIFY(viewModel.getExpiry().isNull());
    QVERIFY(viewModel.resultsToPrint().isEmpty());
    // Device texts and the date format stay until the next visit.
    QCOMPARE(viewModel.getDateFormat(), QStringLiteral("yyyy-MM-dd"));
}

void TestDetailResultViewModel::propertySignals()
{
    DetailResultViewModel viewModel;
    QSignalSpy name(&viewModel, &DetailResultViewModel::nameChanged);
    QSignalSpy lot(&viewModel, &DetailResultViewModel::lotIdChanged);
    QSignalSpy values(&viewModel, &DetailResultViewModel::valuesChanged);
    QSignalSpy user(&viewModel, &DetailResultViewModel::userChanged);
    // setName and setLotId change the value without emitting their signals (counts 0), setValues
    // emits on every call even with equal lists, and setUser emits only on a real change.
    viewModel.setName(QStringLiteral("n"));
    viewModel.setLotId(QStringLiteral("l"));
    viewModel.setValues({QStringLiteral("a :"), QStringLiteral("1")});
    viewModel.setValues({QStringLiteral("a :"), QStringLiteral("1")});
    viewModel.setUser(QStringLiteral("u"));
    viewModel.setUser(QStringLiteral("u"));
    QCOMPARE(name.count(), 0);
    QCOMPARE(lot.count(), 0);
    QCOMPARE(values.count(), 2);
    QCOMPARE(user.count(), 1);
    QCOMPARE(viewModel.getName(), QStringLiteral("n"));
    QVERIFY(viewModel.getPrintTemplate().toLocalFile().endsWith(QStringLiteral("/opt/Device/isw/print/print.qml")));
}

void TestDetailResultViewModel::printsTheTurnedGrab()
{
    DetailResultViewModel viewModel;
    viewModel.setResult(1);
    viewModel.init(&m_road->context());
    QSignalSpy shown(&viewModel, &DetailResultViewModel::showNotification);
    QSignalSpy finished(&m_road->printer(), &PrinterHandling::finished);
    // Labels are counted across tests, so this test's label is the one at index before.
    const int before = m_road->labelCount();

    const QImage grab = grabbedTemplate();
    viewModel.printResult(QVariant::fromValue(grab));
    QVERIFY(finished.wait(kPrintTimeoutMs));
    // The printer's finished reports 0 for this print, and the view model shows 3002 "Printed
    // successfully".
    QCOMPARE(finished.first().first().toInt(), 0);
    QCOMPARE(shownNumber(shown), 3002);
    QCOMPARE(shown.first().at(2).toString(), QStringLiteral("Printed successfully"));

    QCOMPARE(m_road->labelCount(), before + 1);
    const QImage label = m_road->label(before);
    QCOMPARE(label.size(), QSize(255, 477));
    // Mirrored left to right, then turned by 180 degrees: upside down.
    for (int y = 0; y < label.height(); ++y) {
        for (int x = 0; x < label.width(); ++x) {
            const bool inside = x < kTemplateSize.width() && y < kTemplateSize.height();
            // Label row y maps to grab row 439 - y. For example, the black corner at grab rows 0
            // to 29 must appear at label rows 410 to 439, columns 0 to 59, and every pixel past
            // column 243 or row 439 must be white.
            const int expected = inside ? qGray(grab.pixel(x, kTemplateSize.height() - 1 - y)) : 255;
            if (qGray(label.pixel(x, y)) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    }
    viewModel.deinit();
}

void TestDetailResultViewModel::printerMissing()
{
    // An empty lsusb output makes the printer appear absent.
    m_road->bench().tools().setOutput(QStringLiteral("lsusb"), QByteArray());
    DetailResultViewModel viewModel;
    viewModel.setResult(1);
    viewModel.init(&m_road->context());
    QSignalSpy shown(&viewModel, &DetailResultViewModel::showNotification);
    QSignalSpy back(&viewModel, &DetailResultViewModel::back);
    const int before = m_road->labelCount();
    viewModel.printResult(QVariant::fromValue(grabbedTemplate()));
    // The error arrives asynchronously, so the test waits for it; a print error shows 2020 but
    // stays on this screen with no back, and paints no label.
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), kPrintTimeoutMs);
    QCOMPARE(shownNumber(shown), 2020);
    QCOMPARE(shown.first().at(2).toString(), QStringLiteral("Print error"));
    QCOMPARE(back.count(), 0);
    QCOMPARE(m_road->labelCount(), before);
    viewModel.deinit();
}

void TestDetailResultViewModel::screenFailureIsReported()
{
    DetailResultViewModel viewModel;
    viewModel.setResult(1);
    viewModel.init(&m_road->context());
    QSignalSpy shown(&viewModel, &DetailResultViewModel::showNotification);
    // errorOccurs comes from the print screen, and its text becomes the information of
    // notification 2020.
    emit viewModel.errorOccurs(QStringLiteral("Load print template is failed."));
    QCOMPARE(shownNumber(shown), 2020);
    QCOMPARE(shownInformation(shown), QStringLiteral("Load print template is failed."));
    viewModel.deinit();
}

void TestDetailResultViewModel::printOnProgress(DetailResultViewModel& viewModel, Labels& labels)
{
    // The handler is connected with the view model as context, so it goes away with it.
    connect(&viewModel, &DetailResultViewModel::batchCountChanged, &viewModel,
            [&viewModel, &labels](const QString& text) {
                // An empty text is the cleared progress and prints nothing.
                if (text.isEmpty())
                    return;
                // The text must name the run currently loaded, so each label belongs to the run
                // the text announces.
                QCOMPARE(text, QStringLiteral("just printing: %1").arg(viewModel.getRunNumber()));
                labels.printed << viewModel.getRunNumber();
                labels.startedAt << labels.clock.elapsed();
                viewModel.printResult(QVariant::fromValue(grabbedTemplate()));
            });
}

void TestDetailResultViewModel::batchOfThree()
{
    DetailResultViewModel viewModel;
    Labels labels;
    QList<qint64> endedAt;
    printOnProgress(viewModel, labels);
    connect(&m_road->printer(), &PrinterHandling::finished, &viewModel,
            [&endedAt, &labels] { endedAt << labels.clock.elapsed(); });
    QSignalSpy shown(&viewModel, &DetailResultViewModel::showNotification);
    QSignalSpy back(&viewModel, &DetailResultViewModel::back);

    // The given order is kept, not sorted, so labels must come out 5, 2, 4; init already loads the
    // first run and turns manual printing on.
    viewModel.setResultsToPrint({5, 2, 4});
    viewModel.init(&m_road->context());
    QVERIFY(viewModel.getManualPrinting());
    QCOMPARE(viewModel.getRunNumber(), 5);
    emit viewModel.checkBatchPrinting();

    // The wait allows one label timeout per run, three in all.
    KT7_TRY_VERIFY(back.count() == 1, 3 * kPrintTimeoutMs);
    QCOMPARE(labels.printed, (QList<int>{5, 2, 4}));
    QCOMPARE(endedAt.size(), 3);
    // Each following label starts at least 1500 ms after the previous one finished; for example,
    // after a finish at 4000 ms the next start may come at 5500 ms at the earliest.
    for (int i = 1; i < 3; ++i)
        QVERIFY2(labels.startedAt.at(i) - endedAt.at(i - 1) >= 1500,
                 qPrintable(QString::number(labels.startedAt.at(i) - endedAt.at(i - 1))));
    // The whole batch shows only one notification, a single 3002 at the end, not one per label.
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shownNumber(shown), 3002);
    QVERIFY(!viewModel.getManualPrinting());
    viewModel.deinit();
    // deinit empties the progress text.
    QCOMPARE(viewModel.getBatchCount(), QString());
}

void TestDetailResultViewModel::batchStopsOnFailure()
{
    DetailResultViewModel viewModel;
    Labels labels;
    printOnProgress(viewModel, labels);
    // The printer goes away after the first label.
    connect(&m_road->printer(), &PrinterHandling::finished, &viewModel, [this] {
        m_road->bench().tools().setOutput(QStringLiteral("lsusb"), QByteArray());
    });
    QSignalSpy shown(&viewModel, &DetailResultViewModel::showNotification);
    QSignalSpy back(&viewModel, &DetailResultViewModel::back);

    viewModel.setResultsToPrint({1, 2, 3});
    viewModel.init(&m_road->context());
    emit viewModel.checkBatchPrinting();
    KT7_TRY_VERIFY(back.count() == 1, 3 * kPrintTimeoutMs);
    QCOMPARE(shownNumber(shown), 2020);
    QCOMPARE(shown.count(), 1);
    QVERIFY(!viewModel.getManualPrinting());
    // Run 2 is recorded because its progress text appears before its print fails; run 3 is never
    // reached, and the batch ends with one 2020 and goes back.
    QCOMPARE(labels.printed, (QList<int>{1, 2}));
    viewModel.deinit();
}

void TestDetailResultViewModel::nextBatchMayStartWithTheLastLabel()
{
    DetailResultViewModel viewModel;
    Labels labels;
    printOnProgress(viewModel, labels);
    QSignalSpy back(&viewModel, &DetailResultViewModel::back);

    // The back count adds up across the two batches, hence 1 and then 2.
    viewModel.setResultsToPrint({6});
    viewModel.init(&m_road->context());
    emit viewModel.checkBatchPrinting();
    QTRY_VERIFY_WITH_TIMEOUT(back.count() == 1, kPrintTimeoutMs);
    viewModel.deinit();

    viewModel.setResultsToPrint({6, 3});
    viewModel.init(&m_road->context());
    emit viewModel.checkBatchPrinting();
    KT7_TRY_VERIFY(back.count() == 2, 2 * kPrintTimeoutMs);
    // Run 6 may be printed again as the first label of the next batch, right after it ended the
    // previous batch.
    QCOMPARE(labels.printed, (QList<int>{6, 6, 3}));
    viewModel.deinit();
}

QTEST_MAIN(TestDetailResultViewModel)
#include "tst_detailresultviewmodel.moc"
