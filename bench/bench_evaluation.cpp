// Time of one evaluation of a run of four scans and eight parameters, plug-in
// free, from attaching the run to the method result.
#include <chrono>
#include <cstdio>

#include <QLoggingCategory>

#include "ktmath/evaluation.h"
#include "tests/support/referencerun.h"

namespace {

// Discards every Qt message, so the run prints only its figures.
void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// Each scan carries a T and a C line; T is read as a ratio to its own C.
Method fourScanMethod()
{
    // The method starts as a copy of the reference method so that its other fields stay. Only the
    // scan, parameter and matrix lists are rebuilt.
    const Method reference = KT7Test::referenceMethod();
    Method method = reference;
    method.scanList().clear();
    method.parameterList().clear();
    method.finalEvaluationMatrix().clear();
    QList<int> positive;
    for (int scan = 1; scan <= 4; ++scan) {
        // Every scan reuses the reference's first scan definition, renumbered.
        MethodScanList definition = reference.scanList().first();
        definition.setScanNo(scan);
        method.scanList().append(definition);
        ParameterData t = reference.parameterList().at(0);
        ParameterData c = reference.parameterList().at(1);
        // Parameters are numbered in pairs per scan; scan 3, for example, gets T = 5 and C = 6.
        t.setNumber(2 * scan - 1);
        c.setNumber(2 * scan);
        t.info().setScanNo(scan);
        c.info().setScanNo(scan);
        t.evalRatioBC().setRatioWith(2 * scan);
        method.parameterList() << t << c;
        // Two entries are added per scan, eight in all, so the POSITIVE row has one entry per
        // parameter.
        positive << 2 << 2;
    }
    method.finalEvaluationMatrix().append(KT7Test::matrixRow(positive, QStringLiteral("POSITIVE")));
    return method;
}

} // namespace

int main()
{
    qInstallMessageHandler(dropMessages);
    QLoggingCategory::setFilterRules(QStringLiteral("kt7.ktmath.debug=false"));

    RunInfo run;
    run.reset();
    const Method method = fourScanMethod();
    // The run keeps only a pointer to the method, which lives in main for the whole benchmark.
    run.setMethod(&method);
    for (int scan = 1; scan <= 4; ++scan)
        run.rawData()->scans().append(KT7Test::dipScan(scan, {{500, 10.0 * scan}, {750, 100.0}}));

    Evaluation evaluation;
    evaluation.Initialize(QString(), false, QString());
    const int rounds = 2000;
    int failures = 0;
    const auto start = std::chrono::steady_clock::now();
    // Each round attaches, evaluates and detaches. A failed attach and a nonzero EvalData each add
    // one, so one round can add up to two failures.
    for (int i = 0; i < rounds; ++i) {
        failures += evaluation.AttachRawData(&run) ? 0 : 1;
        failures += evaluation.EvalData() == 0 ? 0 : 1;
        evaluation.DetachRawData();
    }
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;

    std::printf("evaluation, 4 scans x 2375 points, 8 parameters: %.1f us per run (%d runs, aim <= 1000 us)\n",
                elapsed.count() / rounds, rounds);
    std::printf("method result %s, T1 concentration %s, failures %d\n",
                qPrintable(run.resultData()->MethodResult()),
                qPrintable(run.resultData()->ParameterResult().at(0).concentrationWithDilutionFactor.text),
                failures);
    return failures == 0 ? 0 : 1;
}
