/*
 * Evaluates thousands of randomly mutated copies of the reference method, each with a possibly
 * mutated raw data set, using one initialised Evaluation. Each method is evaluated in turn:
 * EvalData must still return 0, every parameter must get a result with a state of 0 or below and a
 * non-empty bin text, and the method result must not be empty. A fixed seed makes every run draw
 * the same mutations. At the end a list of states must each have been seen at least once, so the
 * mutations are shown to reach the refusal paths.
 */
#include <QtTest>

#include "ktmath/evaluation.h"
#include "tests/support/referencerun.h"

#include <limits>
#include <random>

using namespace KT7Test;

namespace {

// Changing this count or the seed changes which states the final check can count.
const int kMethods = 3000;

// Methods come from cards and the studio: values at and beyond every edge.
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kMax = std::numeric_limits<double>::max();
const int kIntMin = std::numeric_limits<int>::min();
const int kIntMax = std::numeric_limits<int>::max();

// Every draw comes from the one mt19937, so the order of calls fixes every mutation; adding,
// removing or reordering a call changes all later draws.
class Mutator
{
public:
    explicit Mutator(unsigned seed) : m_random(seed) {}

    template<typename T>
    T pick(std::initializer_list<T> values)
    {
        std::uniform_int_distribution<int> index(0, int(values.size()) - 1);
        return *(values.begin() + index(m_random));
    }
    // True with the given percent chance, from a uniform draw of 1..100.
    bool chance(int percent) { return std::uniform_int_distribution<int>(1, 100)(m_random) <= percent; }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    double millimetres() { return pick({kNan, kInf, -kInf, -kMax, -1e300, -10.0, -0.02, 0.0, 0.5, 1.0, 20.0, 30.0, 94.99, 1e300, kMax}); }
    int smallNumber() { return pick({kIntMin, -1, 0, 1, 2, 3, 4, 7, kIntMax}); }
    // Texts for ratio and calibration parameters: empty, unreadable, non-finite, overlong and
    // extra-field forms.
    QString text() { return pick<QString>({"", ";", "1", "2", "3;1", "x;y", "0;nan", "inf;inf", "99999999999", "-1", "3;1e308", "0;0.01", "nan;nan;nan;nan", "inf;-inf;0;1", "1;2;3;4;5;6", "1e308;1e-308;1e308;1"}); }

    void mutate(ParameterData& p)
    {
        if (chance(30)) p.info().setPosition(millimetres());
        if (chance(20)) p.info().setTol(millimetres());
        if (chance(30)) p.info().setRelativeTo(smallNumber());
        if (chance(20)) p.info().setScanNo(smallNumber());
        if (chance(20)) p.info().setHighestPeak(chance(50));
        if (chance(40)) p.evalInfo().setEvalFct(pick({-1, 0, 1, 2, 3, 4, 5, kIntMax}));
        if (chance(30)) p.evalInfo().setBase(pick({kIntMin, 0, 1, 2, 3}));
        if (chance(20)) p.evalInfo().setLeft(millimetres());
        if (chance(20)) p.evalInfo().setRight(millimetres());
        if (chance(20)) p.evalInfo().setSlope(pick({kNan, -kInf, -1.0, 0.0, 2.0, 1e9}));
        for (ParaEvalRatioData* ratio : {&p.evalRatioBC(), &p.evalRatioAC()}) {
            if (chance(40)) ratio->setFct(pick({kIntMin, -2, -1, 0, 1, 2, 3, 4, 5}));
            if (chance(40)) ratio->setRatioWith(smallNumber());
            if (chance(40)) ratio->setPar(text());
        }
        if (chance(40)) p.evalCal().setFct(pick({-1, 0, 1, 2, 3, 4, 5, 6, 7}));
        if (chance(20)) p.evalCal().setFormat(pick({-1, 0, 1, 2, 6}));
        if (chance(40)) p.evalCal().setFunctionParameter(text());
        if (chance(20)) p.setApplyDilutionFactor(chance(50));
        if (chance(25)) {
            // 5% of bin edits make 5000 bins; the rest choose a small count, 0 included.
            const int count = chance(5) ? 5000 : pick({0, 1, 2, 3, 40});
            QList<ParaBinData> bins;
            for (int k = 0; k < count; ++k)
                bins.append(bin(k + 1, pick({kNan, -kInf, 0.0, 0.5, 10.0, 100.0, kInf}), QStringLiteral("b%1").arg(k)));
            p.setBinList(bins);
        }
    }

    void mutate(Method& method, const ParameterData& spare)
    {
        QList<ParameterData>& parameters = method.parameterList();
        // Clearing and then appending copies of the spare, up to six, tests empty and long
        // parameter lists; all of them, appended ones included, are then mutated.
        if (chance(10)) parameters.clear();
        while (chance(30) && parameters.size() < 6)
            parameters.append(spare);
        for (ParameterData& parameter : parameters)
            mutate(parameter);
        for (MethodScanList& scan : method.scanList()) {
            if (chance(30)) scan.setXStart(pick({kIntMin, -1, 0, 10, 94, 95, 96, kIntMax}));
            if (chance(30)) scan.setXEnd(pick({kIntMin, -1, 0, 40, 94, 95, 96, kIntMax}));
            if (chance(20)) scan.setNoise(pick({kIntMin, -5, 0, 5, 1000, kIntMax}));
            if (chance(20)) scan.setScanNo(smallNumber());
            if (chance(20)) scan.setSampleNo(pick({0, 1, 2}));
        }
        if (chance(20)) method.sampleList()[0].setDilutionFactor(pick({kNan, kInf, 0.0, -1.0, 2.0}));
        if (chance(30)) {
            QList<FinalEvalResultRow> rows;
            const int count = between(0, 4);
            for (int r = 0; r < count; ++r) {
                QList<int> conditions;
                const int length = between(0, 5);
                for (int c = 0; c < length; ++c)
                    conditions.append(pick({kIntMin, -2, -1, 0, 1, 2, 20001, kIntMax}));
                // Result texts mix plain text with "#" forms that point inside, outside or nowhere
                // in the parameter list.
                rows.append(matrixRow(conditions, pick<QString>({"A", "#1", "#0", "#9", "##2", "#-1", "#x"})));
            }
            method.setFinalEvaluationMatrix(rows);
        }
    }

    void mutate(RawData& raw, const Scan& reference)
    {
        // The raw data may lose its scans, then gain up to four: an empty scan, a three-value scan
        // of NaN and infinities, or another copy of the reference scan.
        if (chance(10)) raw.scans().clear();
        while (chance(20) && raw.scans().size() < 4) {
            if (chance(30)) {
                raw.scans().append(Scan()); // no curve at all
            } else if (chance(20)) {
                Scan flat;
                flat.setData(pick({-1, 1, 2}), 1, 3, {kNan, kInf, -kInf}, QString());
                raw.scans().append(flat);
            } else {
                raw.scans().append(reference);
            }
        }
    }

private:
    std::mt19937 m_random;
};

// Discards every message while installed.
void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

class TestEvaluationRandom : public QObject
{
    Q_OBJECT

private slots:
    void mutatedMethods();
};

void TestEvaluationRandom::mutatedMethods()
{
    // Thousands of refused references would flood the test log.
    const QtMessageHandler previous = qInstallMessageHandler(dropMessages);
    Evaluation evaluation;
    QVERIFY(evaluation.Initialize(QString(), false, QString()));
    const Method reference = referenceMethod();
    const Scan referenceScan = dipScan(1, referenceDips());
    // Fixed seed: every run repeats the same 3000 methods.
    Mutator mutator(20261212u);
    QMap<int, int> states;

    for (int n = 0; n < kMethods; ++n) {
        Method method = reference;
        mutator.mutate(method, reference.parameterList().first());
        RunInfo run;
        run.reset();
        run.setMethod(&method);
        // The reference scan is added before mutation, so mutate may clear it or add to it.
        run.rawData()->scans().append(referenceScan);
        mutator.mutate(*run.rawData(), referenceScan);

        QVERIFY(evaluation.AttachRawData(&run));
        // Broken methods must not make EvalData fail; their refusals show up as per-parameter
        // states.
        QCOMPARE(evaluation.EvalData(), 0);
        evaluation.DetachRawData();

        const QVector<TParameterResult>& results = run.resultData()->ParameterResult();
        // One result per parameter, including when the list was cleared.
        QCOMPARE(results.size(), method.parameterList().size());
        for (const TParameterResult& result : results) {
            QVERIFY2(result.binResultState <= 0, qPrintable(QString::number(n)));
            ++states[result.binResultState];
            QVERIFY2(!result.binResult.isEmpty(), qPrintable(QString::number(n)));
        }
        QVERIFY(!run.resultData()->MethodResult().isEmpty());
    }
    // Restores the handler that was active before the loop.
    qInstallMessageHandler(previous);
    // The mutations reach the refusals, not only the main path.
    for (const int state : {0, -2006, -2506, -10104, -10105, -10108, -10200, -10213, -10220})
        QVERIFY2(states.value(state) > 0, qPrintable(QString::number(state)));
}

QTEST_GUILESS_MAIN(TestEvaluationRandom)
#include "tst_evaluationrandom.moc"
