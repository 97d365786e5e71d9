/*
 * Tests drive one Evaluation object through Qt Test slots: most build a RunInfo with setUpRun from
 * the reference method and dips, or an edited copy, attach it, run EvalData or a single step, read
 * the results from the run and detach. The single steps are FindPeakFromList, CalcSlope,
 * CalcRatio, EvaluateParameterResults and EvaluateMethodResult, and a test can seed the run's
 * result fields by hand before calling one. The Evaluation is initialised once and reused by every
 * slot, so each slot that attaches a run detaches it at its end. The static helpers, the inverse
 * calibration functions and MMToDatapointRoundOff, are called directly without any run.
 * Data-driven slots pair a _data table with QFETCH in the slot of the same name.
 */
#include <QtTest>

#include "ktmath/evaluation.h"
#include "ktmath/ktmath_global.h"
#include "ktmath/scanpeaklistdata.h"
#include "tests/support/referencerun.h"

using namespace KT7Test;

namespace {

// Each value selects one edit that variants() makes to its copy of the reference method or dips
// before evaluating; None leaves both as they are.
enum class Change {
    None,
    Area,
    Average,
    RelativeT,
    WithoutT,
    WithoutC,
    TwoDipsInT,
    RelativeToMissingC,
    IntensityWithoutPeak,
    AverageOfOnePoint,
    NoScanDefinition,
};

} // namespace

// Registering the types lets them be QTest columns and QFETCH targets; bins_data uses a
// QList<ParaBinData> column.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(ParaBinData)

class TestEvaluation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void referenceRun();
    void variants_data();
    void variants();
    void runWithoutMethodOrInitialize();

    void findPeakFromList_data();
    void findPeakFromList();
    void calcSlope_data();
    void calcSlope();
    void slopeBorders();

    void methodReferences_data();
    void methodReferences();

    void inverseFunctions_data();
    void inverseFunctions();
    void calibrationParts_data();
    void calibrationParts();

    void calcRatio_data();
    void calcRatio();

    void bins_data();
    void bins();

    void matrix_data();
    void matrix();

    void setResult();
    void roundOff_data();
    void roundOff();

private:
    // Attaches and evaluates; the run keeps the results.
    int evaluate(RunInfo& run);
    // A run of three parameters whose results a test sets by hand.
    void threeParameters(RunInfo& run);

    // Shared by all slots; initialised once in initTestCase, then attached to a fresh RunInfo by
    // each slot that needs one.
    Evaluation m_evaluation;
};

// Runs once before every other slot; runWithoutMethodOrInitialize shows that an Evaluation never
// initialised refuses EvalData with -2505 even with a run attached.
void TestEvaluation::initTestCase()
{
    // The rule turns off only the debug level of kt7.ktmath, so warnings and above still reach the
    // log.
    QLoggingCategory::setFilterRules(QStringLiteral("kt7.ktmath.debug=false"));
    QVERIFY(m_evaluation.Initialize(QString(), false, QString()));
}

// Returns 1 when the run cannot be attached, a value distinct from the 0 and negative codes
// EvalData is expected to give here. Detaching right after EvalData leaves m_evaluation with no
// run, while the results stay in run.resultData() for the caller to check.
int TestEvaluation::evaluate(RunInfo& run)
{
    if (!m_evaluation.AttachRawData(&run))
        return 1;
    const int result = m_evaluation.EvalData();
    m_evaluation.DetachRawData();
    return result;
}

void TestEvaluation::referenceRun()
{
    RunInfo run;
    setUpRun(run, referenceMethod(), referenceDips());
    QCOMPARE(evaluate(run), 0);

    // EvalData fills one peak list per scan; the reference data has a single scan, number 1, with
    // the dips at 500 and 750.
    const QList<PeakListData>& lists = m_evaluation.scanPeakLists()->PeakLists();
    QCOMPARE(lists.size(), 1);
    QCOMPARE(lists.first().scanNo, 1);
    QCOMPARE(lists.first().peaks.size(), 2);
    const TPeak first = lists.first().peaks.at(0);
    const TPeak second = lists.first().peaks.at(1);
    // Positions go through int(), which drops any fractional part before the comparison.
    QCOMPARE(int(first.xValue), 500);
    QCOMPARE(int(first.start), 497);
    QCOMPARE(int(first.end), 503);
    QCOMPARE(int(first.center), 500);
    QCOMPARE(first.yValue, 150.0);
    QCOMPARE(int(second.xValue), 750);
    QCOMPARE(int(second.start), 748);
    QCOMPARE(int(second.end), 752);

    const QVector<TParameterResult>& results = run.resultData()->ParameterResult();
    QCOMPARE(results.size(), 2);
    const TParameterResult& t = results.at(0);
    const TParameterResult& c = results.at(1);
    QCOMPARE(t.binResultState, 0);
    QVERIFY(!t.noPeak);
    QCOMPARE(t.peakIndex, 0);
    // With the reference settings the parameter borders are the outer window, 25 points on each
    // side of xPos (475..525), not the narrower peak-list borders 497..503.
    QCOMPARE(t.xPos, 500);
    QCOMPARE(t.peakStart, 475);
    QCOMPARE(t.peakEnd, 525);
    QCOMPARE(t.peakResult.text, QStringLiteral("50.00"));
    QCOMPARE(t.peakResult.unit, QStringLiteral("Au"));
    QCOMPARE(c.peakResult.text, QStringLiteral("100.00"));
    QCOMPARE(c.peakIndex, 1);
    // The BC ratio is T's peak over C's: 50 / 100 = 0.50.
    QCOMPARE(t.ratioBc.text, QStringLiteral("0.50"));
    QVERIFY(qAbs(t.ratioBc.value - 0.5) < 1e-3);
    QCOMPARE(t.concentration.text, QStringLiteral("50.0"));
    QCOMPARE(t.concentration.unit, QStringLiteral("ng/ml"));
    QCOMPARE(t.format, 1);
    // The diluted concentration is twice the plain one, 100.0 against 50.0.
    QCOMPARE(t.concentrationWithDilutionFactor.text, QStringLiteral("100.0"));
    QCOMPARE(t.ratioAc.text, QStringLiteral("100.0"));
    QCOMPARE(t.binResult, QStringLiteral("pos"));
    QCOMPARE(t.paramBinNo, 2);
    // C has no calibration: its concentration is its peak value, undiluted.
    QCOMPARE(c.concentrationWithDilutionFactor.text, QStringLiteral("100.00"));
    QCOMPARE(c.binResult, QStringLiteral("valid"));
    QCOMPARE(c.paramBinNo, 2);
    QCOMPARE(run.resultData()->MethodResult(), QStringLiteral("POSITIVE"));
    // Without a plug-in the Org result keeps the reset text.
    QCOMPARE(run.resultData()->MethodResultOrg(), QStringLiteral("INVALID"));
    QVERIFY(!t.ratioBcOrg.isSet);
}

// Each row names an edit and gives what T's state, T's and C's peak texts, T's bin text and the
// method result must be after evaluation.
void TestEvaluation::variants_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("tState");
    QTest::addColumn<QString>("tPeak");
    QTest::addColumn<QString>("cPeak");
    QTest::addColumn<QString>("tBin");
    QTest::addColumn<QString>("method");

    QTest::newRow("area") << Change::Area << 0 << "25.07" << "50.13" << "pos" << "POSITIVE";
    QTest::newRow("average") << Change::Average << 0 << "187.71" << "100.00" << "pos" << "POSITIVE";
    QTest::newRow("T relative to C") << Change::RelativeT << 0 << "50.00" << "100.00" << "pos" << "POSITIVE";
    // With T's dip gone T still gets a state of 0 and a peak text of 0.00, and its bin becomes
    // neg.
    QTest::newRow("without T") << Change::WithoutT << 0 << "0.00" << "100.00" << "neg" << "NEGATIVE";
    QTest::newRow("without C") << Change::WithoutC << -2006 << "50.00" << "0.00" << "INVALID"
                               << "INVALID CONTROL";
    QTest::newRow("two dips in T's window") << Change::TwoDipsInT << -10220 << "" << "100.00"
                                            << "INVALID" << "INVALID";
    // Only noPeak is set; the ratio then divides by C's height 0.
    QTest::newRow("relative to a missing C") << Change::RelativeToMissingC << -2006 << "" << "0.00"
                                             << "INVALID" << "INVALID CONTROL";
    // Intensity (evaluation function 0) still reads a value, 200.00, where T's dip was removed;
    // variants also checks that noPeak is set.
    QTest::newRow("intensity without a peak") << Change::IntensityWithoutPeak << 0 << "200.00"
                                              << "100.00" << "pos" << "POSITIVE";
    // A window from 0 to -0.5 mm yields 150.00, the dip's bottom value that referenceRun sees as
    // the first peak's yValue.
    QTest::newRow("average window of one point") << Change::AverageOfOnePoint << 0 << "150.00"
                                                 << "100.00" << "pos" << "POSITIVE";
    // The method's scan is renumbered to 2 while the raw data only holds scan 1, so T's state is
    // -2506 and no peak text is written.
    QTest::newRow("scan without definition") << Change::NoScanDefinition << -2506 << "" << ""
                                             << "INVALID" << "INVALID";
}

void TestEvaluation::variants()
{
    QFETCH(Change, change);
    QFETCH(int, tState);
    QFETCH(QString, tPeak);
    QFETCH(QString, cPeak);
    QFETCH(QString, tBin);
    QFETCH(QString, method);

    // The references t and c point into this copy, so the edits below change only this row's
    // method.
    Method definition = referenceMethod();
    ParameterData& t = definition.parameterList()[0];
    ParameterData& c = definition.parameterList()[1];
    QList<Dip> dips = referenceDips();
    switch (change) {
    case Change::None:
        break;
    case Change::Area:
        t.evalInfo().setEvalFct(2);
        c.evalInfo().setEvalFct(2);
        break;
    case Change::Average:
        t.evalInfo().setEvalFct(4);
        break;
    case Change::RelativeT:
        // T is placed relative to parameter 2, which is C at 750; -10 mm at 25 points per mm is
        // -250 points, giving the xPos of 500 checked below.
        t.info().setRelativeTo(2);
        t.info().setPosition(-10.0);
        break;
    case Change::WithoutT:
        dips.removeFirst();
        break;
    case Change::WithoutC:
        dips.removeLast();
        break;
    case Change::TwoDipsInT:
        // T's single dip becomes two equal dips at 490 and 510; with the highest-peak choice off,
        // two candidates in the window are refused, as the "both, not highest" row of
        // findPeakFromList also shows with -10220.
        dips.replace(0, Dip(490, 50.0));
        dips.append(Dip(510, 50.0));
        t.info().setHighestPeak(false);
        break;
    case Change::RelativeToMissingC:
        t.info().setRelativeTo(2);
        t.info().setPosition(-10.0);
        dips.removeLast();
        break;
    case Change::IntensityWithoutPeak:
        t.evalInfo().setEvalFct(0);
        dips.removeFirst();
        break;
    case Change::AverageOfOnePoint:
        t.evalInfo().setEvalFct(4);
        t.evalInfo().setLeft(0.0);
        t.evalInfo().setRight(-0.5);
        break;
    case Change::NoScanDefinition:
        // The scan definition now names scan 2, which the raw data does not contain.
        definition.scanList()[0].setScanNo(2);
        break;
    }
    RunInfo run;
    setUpRun(run, definition, dips);
    QCOMPARE(evaluate(run), 0);

    const TParameterResult& tResult = run.resultData()->ParameterResult().at(0);
    QCOMPARE(tResult.binResultState, tState);
    QCOMPARE(tResult.peakResult.text, tPeak);
    QCOMPARE(run.resultData()->ParameterResult().at(1).peakResult.text, cPeak);
    QCOMPARE(tResult.binResult, tBin);
    QCOMPARE(run.resultData()->MethodResult(), method);
    if (change == Change::RelativeT)
        QCOMPARE(tResult.xPos, 500);
    if (change == Change::RelativeToMissingC || change == Change::IntensityWithoutPeak)
        QVERIFY(tResult.noPeak);
    if (change == Change::TwoDipsInT) {
        QVERIFY(tResult.noPeak);
        QCOMPARE(tResult.peakIndex, -1);
    }
    if (change == Change::Average) {
        QCOMPARE(tResult.peakStart, 475);
        QCOMPARE(tResult.peakEnd, 525);
    }
}

void TestEvaluation::runWithoutMethodOrInitialize()
{
    Evaluation fresh;
    // With nothing attached EvalData answers -2500.
    QCOMPARE(fresh.EvalData(), -2500);

    RunInfo run;
    setUpRun(run, referenceMethod(), referenceDips());
    QVERIFY(fresh.AttachRawData(&run));
    // Never initialised: no channel table for the peak lists.
    QCOMPARE(fresh.EvalData(), -2505);
    // The -2505 refusal leaves lastError's number at 0.
    QCOMPARE(fresh.lastError().number(), 0);
    fresh.DetachRawData();
    // After detaching, the fresh object is back to the unattached code.
    QCOMPARE(fresh.EvalData(), -2500);
}

// Each row gives a search window from..to, the highest-peak flag, scan number, channel, expected
// return code and expected peak index.
void TestEvaluation::findPeakFromList_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("highest");
    QTest::addColumn<int>("scanNo");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("peak");

    // A window starting or ending exactly on a centre finds that peak, and 501..749 below finds
    // none although it overlaps the ends 503 and 748, so a peak counts only when its centre lies
    // in from..to, both ends included.
    QTest::newRow("centre on the left edge") << 500 << 520 << true << 1 << 1 << 1 << 0;
    QTest::newRow("centre on the right edge") << 480 << 500 << false << 1 << 1 << 1 << 0;
    QTest::newRow("between the peaks") << 501 << 749 << true << 1 << 1 << 0 << -1;
    // In these rows a success returns the number of peaks in the window; with two and the highest
    // flag set, index 1 is chosen.
    QTest::newRow("both, highest: the lower value") << 400 << 800 << true << 1 << 1 << 2 << 1;
    QTest::newRow("both, not highest") << 400 << 800 << false << 1 << 1 << -10220 << 0;
    // Scan 2 has no peaks: the code is 0 and the index is -1.
    QTest::newRow("scan without peaks") << 400 << 800 << true << 2 << 1 << 0 << -1;
    // Each refusal here leaves the output at the 77 it was preset to.
    QTest::newRow("negative scan") << 400 << 800 << true << -1 << 1 << -2506 << 77;
    QTest::newRow("no channel") << 400 << 800 << true << 1 << -1 << -2506 << 77;
    QTest::newRow("channel past the table") << 400 << 800 << true << 1 << 9 << -2506 << 77;
}

void TestEvaluation::findPeakFromList()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, highest);
    QFETCH(int, scanNo);
    QFETCH(int, channel);
    QFETCH(int, result);
    QFETCH(int, peak);

    RunInfo run;
    setUpRun(run, referenceMethod(), referenceDips());
    QVERIFY(m_evaluation.AttachRawData(&run));
    // EvalData runs first so the peak lists exist before FindPeakFromList searches them.
    QCOMPARE(m_evaluation.EvalData(), 0);
    // 77 lets the check tell an untouched output from one that was written.
    int found = 77;
    QCOMPARE(m_evaluation.FindPeakFromList(&found, from, to, highest, scanNo, channel), result);
    QCOMPARE(found, peak);
    m_evaluation.DetachRawData();
}

void TestEvaluation::calcSlope_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("scanNo");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("sign");

    // On the minima channel the curve is negated: the left flank of a dip rises.
    QTest::newRow("left flank rises") << 495 << 5 << 1 << 0 << 1;
    // Each row gives position, window width, scan number, expected code and the expected sign of
    // the slope.
    QTest::newRow("right flank falls") << 505 << 5 << 1 << 0 << -1;
    QTest::newRow("bottom is flat") << 500 << 5 << 1 << 0 << 0;
    // A window at position 2 is accepted while one at 1 is refused, so the window reaches back
    // before its position.
    QTest::newRow("window from the first point") << 2 << 5 << 1 << 0 << 0;
    QTest::newRow("window before the curve") << 1 << 5 << 1 << -2006 << 0;
    QTest::newRow("window past the curve") << 2373 << 5 << 1 << -2006 << 0;
    // A width of 1 is refused just like a window outside the curve.
    QTest::newRow("window without width") << 500 << 1 << 1 << -2006 << 0;
    QTest::newRow("no raw scan") << 500 << 5 << 2 << -2502 << 0;
}

void TestEvaluation::calcSlope()
{
    QFETCH(int, position);
    QFETCH(int, width);
    QFETCH(int, scanNo);
    QFETCH(int, result);
    QFETCH(int, sign);

    RunInfo run;
    setUpRun(run, referenceMethod(), referenceDips());
    QVERIFY(m_evaluation.AttachRawData(&run));
    // 123 must survive every refusal; a success either writes a near-zero slope or one whose size
    // exceeds 100 with the row's sign.
    double slope = 123.0;
    QCOMPARE(m_evaluation.CalcSlope(&slope, position, width, scanNo, 1), result);
    if (result == 0 && sign == 0)
        QVERIFY(qAbs(slope) < 1e-9);
    else if (result == 0)
        QVERIFY(slope * sign > 100.0);
    else
        QCOMPARE(slope, 123.0);
    m_evaluation.DetachRawData();
}

void TestEvaluation::slopeBorders()
{
    Method definition = referenceMethod();
    // Base 2 makes the borders follow the slope instead of the fixed outer window.
    definition.parameterList()[0].evalInfo().setBase(2);
    RunInfo run;
    setUpRun(run, definition, referenceDips());
    QCOMPARE(evaluate(run), 0);
    const TParameterResult& t = run.resultData()->ParameterResult().at(0);
    // The first points from outside that are steeper than 2 per mm: about 17
    // points from the centre, where 50 |d| exp(-d^2 / 50) passes 2.
    QVERIFY2(t.peakStart >= 480 && t.peakStart <= 486, qPrintable(QString::number(t.peakStart)));
    // The dip is symmetric about 500, so the right border mirrors the left: start 483 gives end
    // 517.
    QCOMPARE(t.peakEnd, 1000 - t.peakStart);
    QCOMPARE(t.binResultState, 0);
    // The baseline between those borders lies 0.15 below 200.
    QCOMPARE(t.peakResult.text, QStringLiteral("49.85"));

    // No point steeper than the threshold: the borders are the outer window.
    run.methodData()->parameterList()[0].evalInfo().setSlope(1e9);
    QCOMPARE(evaluate(run), 0);
    QCOMPARE(run.resultData()->ParameterResult().at(0).peakStart, 475);
    QCOMPARE(run.resultData()->ParameterResult().at(0).peakEnd, 525);
}

// Each row sets T's scan number and reference, C's reference, and the state and noPeak flag T must
// end with.
void TestEvaluation::methodReferences_data()
{
    QTest::addColumn<int>("tScanNo");
    QTest::addColumn<int>("tRelativeTo");
    QTest::addColumn<int>("cRelativeTo");
    QTest::addColumn<int>("tState");
    QTest::addColumn<bool>("tNoPeak");

    // Scan numbers count from 1, and the raw data holds one scan, so both 2 and 0 are refused with
    // -2506.
    QTest::newRow("scan number past the raw scans") << 2 << 0 << 0 << -2506 << true;
    QTest::newRow("scan number 0") << 0 << 0 << 0 << -2506 << true;
    QTest::newRow("reference past the list") << 1 << 3 << 0 << -2506 << true;
    QTest::newRow("reference to itself") << 1 << 1 << 0 << -2506 << true;
    // T refers to C while C refers to T; T is refused because C is placed after it.
    QTest::newRow("reference evaluated later") << 1 << 2 << 1 << -2506 << true;
    // C refers back to T, which sits before it in the relative pass.
    QTest::newRow("reference evaluated earlier") << 1 << 0 << 1 << 0 << false;
}

void TestEvaluation::methodReferences()
{
    QFETCH(int, tScanNo);
    QFETCH(int, tRelativeTo);
    QFETCH(int, cRelativeTo);
    QFETCH(int, tState);
    QFETCH(bool, tNoPeak);

    Method definition = referenceMethod();
    definition.parameterList()[0].info().setScanNo(tScanNo);
    definition.parameterList()[0].info().setRelativeTo(tRelativeTo);
    definition.parameterList()[1].info().setRelativeTo(cRelativeTo);
    // C is placed 10 mm, that is 250 points, after T at 500, which gives the 750 checked at the
    // end.
    if (cRelativeTo > 0)
        definition.parameterList()[1].info().setPosition(10.0);
    RunInfo run;
    setUpRun(run, definition, referenceDips());
    QCOMPARE(evaluate(run), 0);
    const TParameterResult& t = run.resultData()->ParameterResult().at(0);
    QCOMPARE(t.binResultState, tState);
    QCOMPARE(t.noPeak, tNoPeak);
    // A refused parameter still gets a non-empty bin text.
    QVERIFY(!t.binResult.isEmpty());
    if (tState == 0)
        QCOMPARE(run.resultData()->ParameterResult().at(1).xPos, 750);
}

void TestEvaluation::inverseFunctions_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<double>("y");
    QTest::addColumn<QVector<double>>("p");
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("x");

    using P = QVector<double>;
    // Linear y = p0 + p1 x: (4.5 - 0.5) / 2 = 2.
    QTest::newRow("linear") << 1 << 4.5 << P{0.5, 2} << 0 << 2.0;
    QTest::newRow("linear, slope 0") << 1 << 4.5 << P{0.5, 0} << -10200 << 0.0;
    // y = 10 + (0 - 10) / (1 + (x / 5)^2): x = 5 gives 5.
    QTest::newRow("rodbard") << 2 << 5.0 << P{0, 2, 5, 10} << 0 << 5.0;
    QTest::newRow("rodbard, steepness 0") << 2 << 5.0 << P{0, 0, 5, 10} << -10200 << 0.0;
    // For a rising Rodbard curve, p0 = 0 below p3 = 10, a y at or under the low asymptote gives
    // -10201 and one at or over the high asymptote gives -10202; the falling rows swap the two,
    // and a flat curve gives -10202.
    QTest::newRow("rodbard rising, low") << 2 << 0.0 << P{0, 2, 5, 10} << -10201 << 0.0;
    QTest::newRow("rodbard rising, high") << 2 << 10.0 << P{0, 2, 5, 10} << -10202 << 0.0;
    QTest::newRow("rodbard falling, low") << 2 << 10.0 << P{10, 2, 5, 0} << -10201 << 0.0;
    QTest::newRow("rodbard falling, high") << 2 << 0.0 << P{10, 2, 5, 0} << -10202 << 0.0;
    QTest::newRow("rodbard flat") << 2 << 3.0 << P{3, 2, 5, 3} << -10202 << 0.0;
    // y = 1 + 2 e^(0.5 x): x = 2 gives 1 + 2e.
    QTest::newRow("exponent") << 5 << 1 + 2 * std::exp(1.0) << P{1, 2, 0.5} << 0 << 2.0;
    QTest::newRow("exponent, p1 0") << 5 << 3.0 << P{1, 0, 0.5} << -10206 << 0.0;
    QTest::newRow("exponent, p2 0") << 5 << 3.0 << P{1, 2, 0} << -10206 << 0.0;
    // y = 1 equals p0, the exponent curve's asymptote, so it counts as too low.
    QTest::newRow("exponent rising, low") << 5 << 1.0 << P{1, 2, 0.5} << -10201 << 0.0;
    QTest::newRow("exponent falling, beyond") << 5 << 1.0 << P{1, 2, -0.5} << -10202 << 0.0;
    // With p1 = -2 the value handed to the logarithm is negative, which is refused with -10202.
    QTest::newRow("exponent, log of a negative") << 5 << 3.0 << P{1, -2, -0.5} << -10202 << 0.0;
    // y = 1 + 2 ln(x + 1): x = e - 1 gives 3.
    QTest::newRow("logarithm") << 6 << 3.0 << P{1, 2, 1} << 0 << std::exp(1.0) - 1;
    QTest::newRow("logarithm, p1 0") << 6 << 3.0 << P{1, 0, 1} << -10207 << 0.0;
}

void TestEvaluation::inverseFunctions()
{
    QFETCH(int, function);
    QFETCH(double, y);
    QFETCH(QVector<double>, p);
    QFETCH(int, code);
    QFETCH(double, x);

    // resize pads shorter parameter lists with 0.0, so p[2] and p[3] can be passed even for the
    // linear function.
    p.resize(4);
    // Every refused row expects 0.0 here, so a refusal writes 0 over the preset 99.
    double out = 99.0;
    int result = 0;
    switch (function) {
    case 1: result = Evaluation::LinearInvers(y, p[0], p[1], &out); break;
    case 2: result = Evaluation::RodbardInvers(y, p[0], p[1], p[2], p[3], &out); break;
    case 5: result = Evaluation::ExponentInvers(y, p[0], p[1], p[2], &out); break;
    // The default branch covers function 6, the logarithm.
    default: result = Evaluation::LogarithmusInvers(y, p[0], p[1], p[2], &out); break;
    }
    QCOMPARE(result, code);
    QVERIFY2(qAbs(out - x) < 1e-9, qPrintable(QString::number(out)));
    // Without a result pointer the code is the same.
    switch (function) {
    case 1: QCOMPARE(Evaluation::LinearInvers(y, p[0], p[1], nullptr), code); break;
    case 2: QCOMPARE(Evaluation::RodbardInvers(y, p[0], p[1], p[2], p[3], nullptr), code); break;
    case 5: QCOMPARE(Evaluation::ExponentInvers(y, p[0], p[1], p[2], nullptr), code); break;
    default: QCOMPARE(Evaluation::LogarithmusInvers(y, p[0], p[1], p[2], nullptr), code); break;
    }
}

// Each row sets T's calibration function and its parameter text and gives T's expected state and
// concentration text.
void TestEvaluation::calibrationParts_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("concentration");

    // Without a calibration the BC ratio 0.50 is copied as the concentration, keeping precision 2.
    QTest::newRow("none: the BC ratio") << 0 << "" << 0 << "0.50";
    // Inverting y = 0 + 0.01 x for the ratio 0.5 gives 50.
    QTest::newRow("linear") << 1 << "0;0.01" << 0 << "50.0";
    // A "~" text means the concentration was set but marked invalid, as the setResult slot shows
    // for the fallback text; the function 3 and 7 rows leave it empty instead.
    QTest::newRow("linear, empty text") << 1 << "" << -10200 << "~";
    QTest::newRow("linear, unreadable slope") << 1 << "0;x" << -10200 << "~";
    // Parts past the ones the function uses are ignored, giving the same 50.0.
    QTest::newRow("more than four parts") << 1 << "0;0.01;7;8;9;10" << 0 << "50.0";
    QTest::newRow("function 3") << 3 << "0;0.01" << -10104 << "";
    QTest::newRow("function 7") << 7 << "0;0.01" << -10104 << "";
}

void TestEvaluation::calibrationParts()
{
    QFETCH(int, function);
    QFETCH(QString, parameters);
    QFETCH(int, state);
    QFETCH(QString, concentration);

    Method definition = referenceMethod();
    definition.parameterList()[0].evalCal().setFct(function);
    definition.parameterList()[0].evalCal().setFunctionParameter(parameters);
    RunInfo run;
    setUpRun(run, definition, referenceDips());
    QCOMPARE(evaluate(run), 0);
    const TParameterResult& t = run.resultData()->ParameterResult().at(0);
    QCOMPARE(t.binResultState, state);
    QCOMPARE(t.concentration.text, concentration);
    if (function == 0)
        QCOMPARE(t.concentration.precision, 2);
}

// Extends the reference method with a third parameter, X, so ratio and matrix tests have a
// parameter to refer to by number 3.
void TestEvaluation::threeParameters(RunInfo& run)
{
    Method definition = referenceMethod();
    definition.parameterList().append(lineParameter(3, QStringLiteral("X"), 1, 60.0));
    setUpRun(run, definition, referenceDips());
}

void TestEvaluation::calcRatio_data()
{
    QTest::addColumn<bool>("ac");
    QTest::addColumn<int>("fct");
    QTest::addColumn<int>("ratioWith");
    QTest::addColumn<QString>("par");
    QTest::addColumn<int>("partnerState");
    QTest::addColumn<bool>("thirdNoPeak");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");

    // Values: numerator 6, partner 2, third 1 (BC reads the peak results and the
    // third's diluted concentration, AC the other way round).
    QTest::newRow("-1: copy") << false << -1 << 2 << "" << 0 << false << 0 << "6.00";
    QTest::newRow("0: copy") << true << 0 << 0 << "" << 0 << false << 0 << "6.00";
    QTest::newRow("-2: unknown") << false << -2 << 2 << "" << 0 << false << -2006 << "~";
    // Function 1 divides by the partner plus the second field of the text: 6 / (2 + 1) = 2; the
    // first field is not read, so "x" passes.
    QTest::newRow("1: plus constant") << false << 1 << 2 << "x;1" << 0 << false << 0 << "2.00";
    // An empty text gives a constant of 0: 6 / 2 = 3.
    QTest::newRow("1: no constant") << false << 1 << 2 << "" << 0 << false << 0 << "3.00";
    QTest::newRow("1: unreadable constant") << false << 1 << 2 << "x;y" << 0 << false << -2006 << "";
    // 2 + (-2) makes the divisor 0, which is refused.
    QTest::newRow("1: divisor 0") << false << 1 << 2 << "0;-2" << 0 << false << -2006 << "";
    // Function 2 divides by the partner times the constant: 6 / (2 * 1.5) = 2; with an empty text
    // the constant is 0 and the divisor vanishes.
    QTest::newRow("2: times constant") << true << 2 << 2 << ";1.5" << 0 << false << 0 << "2.00";
    QTest::newRow("2: divisor 0") << false << 2 << 2 << "" << 0 << false << -2006 << "";
    // Functions 3 and 4 take the third parameter's number from the text and add or subtract its
    // value: 6 / (2 + 1) = 2 and 6 / (2 - 1) = 6.
    QTest::newRow("3: plus third") << false << 3 << 2 << "3" << 0 << false << 0 << "2.00";
    QTest::newRow("4: minus third") << true << 4 << 2 << "3" << 0 << false << 0 << "6.00";
    QTest::newRow("3: third unreadable") << false << 3 << 2 << "" << 0 << false << -2006 << "";
    QTest::newRow("3: third 0") << false << 3 << 2 << "0" << 0 << false << -2006 << "";
    QTest::newRow("3: third past the list") << false << 3 << 2 << "4" << 0 << false << -2006 << "";
    // A third parameter without a peak leaves the ratio empty but T's state at 0.
    QTest::newRow("3: third without peak") << false << 3 << 2 << "3" << 0 << true << 0 << "";
    // A partner above or below its range turns into a state of its own, which depends on the
    // function and on AC or BC.
    QTest::newRow("3: partner high") << false << 3 << 2 << "3" << -10202 << false << -10217 << "";
    QTest::newRow("4: partner low") << false << 4 << 2 << "3" << -10201 << false << -10219 << "";
    QTest::newRow("5: unknown") << false << 5 << 2 << "" << 0 << false << -2006 << "~";
    QTest::newRow("AC partner high") << true << 1 << 2 << "" << -10202 << false << -10216 << "";
    QTest::newRow("AC partner low") << true << 1 << 2 << "" << -10201 << false << -10218 << "";
    // Partner states other than the high and low ones do not stop the AC ratio: 6 / 2 = 3.
    QTest::newRow("AC partner other state") << true << 1 << 2 << "" << -10220 << false << 0 << "3.00";
    // The partner number counts from 1; 0 and numbers past the three parameters are refused.
    QTest::newRow("partner 0") << false << 1 << 0 << "" << 0 << false << -2006 << "";
    QTest::newRow("partner past the list") << true << 1 << 4 << "" << 0 << false << -2006 << "";
}

void TestEvaluation::calcRatio()
{
    QFETCH(bool, ac);
    QFETCH(int, fct);
    QFETCH(int, ratioWith);
    QFETCH(QString, par);
    QFETCH(int, partnerState);
    QFETCH(bool, thirdNoPeak);
    QFETCH(int, state);
    QFETCH(QString, text);

    RunInfo run;
    threeParameters(run);
    // A reference into the run's own method, so the edits below are what CalcRatio reads.
    ParaEvalRatioData& ratio = ac ? run.methodData()->parameterList()[0].evalRatioAC()
                                  : run.methodData()->parameterList()[0].evalRatioBC();
    ratio.setFct(fct);
    ratio.setRatioWith(ratioWith);
    ratio.setPar(par);
    QVERIFY(m_evaluation.AttachRawData(&run));
    QVector<TParameterResult>& results = run.resultData()->ParameterResult();
    const double values[3] = {6.0, 2.0, 1.0};
    for (int i = 0; i < 3; ++i) {
        // For parameters 1 and 2 BC reads the peak result and AC the diluted concentration; the
        // third parameter is read from the other field.
        CalcResult& numeratorSide = i == 2 ? (ac ? results[i].peakResult : results[i].concentrationWithDilutionFactor)
                                           : (ac ? results[i].concentrationWithDilutionFactor : results[i].peakResult);
        numeratorSide.SetResult(values[i], true, QStringLiteral("Au"), QStringLiteral("~"), 2);
    }
    results[1].binResultState = partnerState;
    results[2].noPeak = thirdNoPeak;

    // Only parameter 0 is evaluated; the other results stay as seeded above.
    m_evaluation.CalcRatio(0, ac);
    const CalcResult& target = ac ? results[0].ratioAc : results[0].ratioBc;
    QCOMPARE(results[0].binResultState, state);
    QCOMPARE(target.text, text);
    // A computed ratio is marked valid and carries no unit, while a copied one keeps the
    // numerator's Au.
    if (fct >= 1 && state == 0 && !text.isEmpty()) {
        QVERIFY(target.valid);
        QVERIFY(target.unit.isEmpty());
    }
    if (fct == 0 || fct == -1)
        QCOMPARE(target.unit, QStringLiteral("Au"));
    m_evaluation.DetachRawData();
}

// Each row gives the bin list, T's state before binning, the AC function, the AC ratio value and
// unit, and the expected bin text, bin number and state after.
void TestEvaluation::bins_data()
{
    QTest::addColumn<QList<ParaBinData>>("bins");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("acFct");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("binResult");
    QTest::addColumn<int>("binNo");
    QTest::addColumn<int>("stateAfter");

    // bin() takes a bin number, a limit and a text, as the rows below use them.
    const QList<ParaBinData> two{bin(1, 10.0, "low"), bin(2, 5.0, "high")};
    const QList<ParaBinData> hash{bin(1, 10.0, "#"), bin(2, 0.0, "#")};
    // A value below a bin's limit takes that bin; 10.0 is not below 10, so it falls to the last
    // bin, which takes every remaining value whatever its own limit.
    QTest::newRow("below the limit") << two << 0 << 0 << 9.99 << "" << "low" << 1 << 0;
    QTest::newRow("equal to the limit") << two << 0 << 0 << 10.0 << "" << "high" << 2 << 0;
    QTest::newRow("last limit not looked at") << two << 0 << 0 << 1e300 << "" << "high" << 2 << 0;
    // The bin number reported is the bin's position counting from 1, not its own number 7.
    QTest::newRow("one bin") << QList<ParaBinData>{bin(7, -5.0, "only")} << 0 << 0 << -1e9 << ""
                             << "only" << 1 << 0;
    QTest::newRow("no bins") << QList<ParaBinData>{} << 0 << 0 << 1.0 << "" << "INVALID" << 0 << -10108;
    // A "#" bin reports the value as text, with the unit after a space when there is one; with a
    // nonzero state the unit is left out.
    QTest::newRow("# without unit") << hash << 0 << 0 << 2.5 << "" << "2.50" << 1 << 0;
    QTest::newRow("# with unit") << hash << 0 << 0 << 12.5 << "ng/ml" << "12.50 ng/ml" << 2 << 0;
    QTest::newRow("# with a state") << hash << -10201 << 0 << 2.5 << "ng/ml" << "2.50" << 1 << -10201;
    // States -10202 and -10201 choose the last and the first bin whatever the value.
    QTest::newRow("high: the last bin") << two << -10202 << 0 << 1.0 << "" << "high" << 2 << -10202;
    QTest::newRow("low: the first bin") << two << -10201 << 0 << 99.0 << "" << "low" << 1 << -10201;
    QTest::newRow("other state") << two << -2006 << 0 << 1.0 << "" << "INVALID" << -1 << -2006;
    // With an AC function set these states give fixed n/c texts and bin numbers from 20001 to
    // 20003; any other state gives "~" and -1.
    QTest::newRow("AC, high") << two << -10202 << 1 << 1.0 << "" << "n/c high" << 20003 << -10202;
    QTest::newRow("AC, low") << two << -10201 << 1 << 1.0 << "" << "n/c low" << 20002 << -10201;
    QTest::newRow("AC, partner") << two << -10217 << 1 << 1.0 << "" << "n/c normal" << 20001 << -10217;
    QTest::newRow("AC, other") << two << -10220 << 1 << 1.0 << "" << "~" << -1 << -10220;
}

void TestEvaluation::bins()
{
    QFETCH(QList<ParaBinData>, bins);
    QFETCH(int, state);
    QFETCH(int, acFct);
    QFETCH(double, value);
    QFETCH(QString, unit);
    QFETCH(QString, binResult);
    QFETCH(int, binNo);
    QFETCH(int, stateAfter);

    RunInfo run;
    setUpRun(run, referenceMethod(), referenceDips());
    run.methodData()->parameterList()[0].setBinList(bins);
    run.methodData()->parameterList()[0].evalRatioAC().setFct(acFct);
    QVERIFY(m_evaluation.AttachRawData(&run));
    TParameterResult& t = run.resultData()->ParameterResult()[0];
    t.binResultState = state;
    // The bins are chosen from the AC ratio, so this value and the state above are all the binning
    // step sees.
    t.ratioAc.SetResult(value, true, unit, QStringLiteral("~"), 2);
    m_evaluation.EvaluateParameterResults();
    QCOMPARE(t.binResult, binResult);
    QCOMPARE(t.paramBinNo, binNo);
    QCOMPARE(t.binResultState, stateAfter);
    m_evaluation.DetachRawData();
}

// Each row gives the matrix row's conditions, its result text, the bin numbers of the three
// parameters, the expected return value and the method result.
void TestEvaluation::matrix_data()
{
    QTest::addColumn<QList<int>>("conditions");
    QTest::addColumn<QString>("rowResult");
    QTest::addColumn<QList<int>>("binNumbers");
    QTest::addColumn<int>("matched");
    QTest::addColumn<QString>("methodResult");

    using L = QList<int>;
    // A 0 condition accepts any bin, even -1.
    QTest::newRow("0 takes any bin") << L{0, 0, 0} << "ANY" << L{-1, 5, 0} << 1 << "ANY";
    QTest::newRow("+v: that bin") << L{2, 0, 0} << "R" << L{2, 1, 1} << 1 << "R";
    QTest::newRow("+v: another bin") << L{2, 0, 0} << "R" << L{1, 1, 1} << 0 << "INVALID";
    // A negative condition -v accepts an existing bin other than v; a missing bin, -1, fails.
    QTest::newRow("-v: another bin") << L{-2, 0, 0} << "R" << L{1, 1, 1} << 1 << "R";
    QTest::newRow("-v: that bin") << L{-2, 0, 0} << "R" << L{2, 1, 1} << 0 << "INVALID";
    QTest::newRow("-v: no bin") << L{-2, 0, 0} << "R" << L{-1, 1, 1} << 0 << "INVALID";
    // "#n" is replaced by the bin text of parameter n counting from 1; #0, a letter or a number
    // past the list stay as they are.
    QTest::newRow("#3") << L{0, 0, 0} << "#3" << L{1, 1, 1} << 1 << "bin of X";
    QTest::newRow("#0") << L{0, 0, 0} << "#0" << L{1, 1, 1} << 1 << "#0";
    QTest::newRow("#letter") << L{0, 0, 0} << "#a" << L{1, 1, 1} << 1 << "#a";
    QTest::newRow("# past the list") << L{0, 0, 0} << "#4" << L{1, 1, 1} << 1 << "#4";
    // A row shorter than the parameter list counts the missing conditions as 0.
    QTest::newRow("short row: missing ones are 0") << L{1} << "SHORT" << L{1, 7, -1} << 1 << "SHORT";
    QTest::newRow("lowest condition") << L{std::numeric_limits<int>::min(), 0, 0} << "R" << L{1, 1, 1}
                                      << 1 << "R";
}

void TestEvaluation::matrix()
{
    QFETCH(QList<int>, conditions);
    QFETCH(QString, rowResult);
    QFETCH(QList<int>, binNumbers);
    QFETCH(int, matched);
    QFETCH(QString, methodResult);

    RunInfo run;
    threeParameters(run);
    run.methodData()->setFinalEvaluationMatrix({matrixRow(conditions, rowResult)});
    QVERIFY(m_evaluation.AttachRawData(&run));
    QVector<TParameterResult>& results = run.resultData()->ParameterResult();
    // Bin numbers are set directly, so the matrix is tested without the binning step before it.
    for (int i = 0; i < 3; ++i)
        results[i].paramBinNo = binNumbers.at(i);
    // The text "#3" must bring back.
    results[2].binResult = QStringLiteral("bin of X");
    QCOMPARE(m_evaluation.EvaluateMethodResult(), matched);
    QCOMPARE(run.resultData()->MethodResult(), methodResult);
    // Without a plug-in the Org result keeps the reset text here too.
    QCOMPARE(run.resultData()->MethodResultOrg(), QStringLiteral("INVALID"));
    m_evaluation.DetachRawData();
}

void TestEvaluation::setResult()
{
    CalcResult result;
    // SetResult does not touch isSet, as the check below shows.
    result.isSet = false;
    // A precision of -1 is stored as 2.
    result.SetResult(1.005, true, QStringLiteral("Au"), QStringLiteral("~"), -1);
    QCOMPARE(result.precision, 2);
    // The expected text is built with the same formatting because 1.005 has no exact double value,
    // so its rounding to two places is not obvious.
    QCOMPARE(result.text, QString::number(1.005, 'f', 2));
    QCOMPARE(result.unit, QStringLiteral("Au"));
    QVERIFY(!result.isSet);
    // When marked invalid the fallback text is used, while the given precision 4 is still stored.
    result.SetResult(3.0, false, QString(), QStringLiteral("~"), 4);
    QCOMPARE(result.text, QStringLiteral("~"));
    QCOMPARE(result.precision, 4);
}

void TestEvaluation::roundOff_data()
{
    QTest::addColumn<double>("mm");
    QTest::addColumn<int>("points");

    // At 25 points per mm: 0.02 mm is 0.5 points and rounds away from zero to 1, -0.02 to -1, 0.01
    // gives 0.25 and rounds to 0, and 20 mm gives 500.
    QTest::newRow("+0.02") << 0.02 << 1;
    QTest::newRow("-0.02") << -0.02 << -1;
    QTest::newRow("0.01") << 0.01 << 0;
    QTest::newRow("20") << 20.0 << 500;
    // NaN maps to -1000000 and infinity to 1000000.
    QTest::newRow("NaN: far off") << std::nan("") << -1000000;
    QTest::newRow("infinite: far off") << std::numeric_limits<double>::infinity() << 1000000;
}

void TestEvaluation::roundOff()
{
    QFETCH(double, mm);
    QFETCH(int, points);
    QCOMPARE(Evaluation::MMToDatapointRoundOff(mm, 25), points);
}

// Qt Test's main runs the slots with a QCoreApplication; the moc include supplies the Q_OBJECT
// code of this .cpp.
QTEST_GUILESS_MAIN(TestEvaluation)
#include "tst_evaluation.moc"
