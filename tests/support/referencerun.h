#ifndef KT7TEST_REFERENCERUN_H
#define KT7TEST_REFERENCERUN_H

#include <cmath>
#include <vector>

#include <QList>
#include <QPair>

#include "datahandling/model/runinfo.h"

namespace KT7Test {

// A dip of the curve: centre index and depth.
using Dip = QPair<int, double>;

// The 2375-point axis at 200 with Gaussian dips of sigma 5 points.
inline std::vector<double> dipCurve(const QList<Dip>& dips)
{
    std::vector<double> values(Scan::AxisPoints, 200.0);
    for (int k = 0; k < Scan::AxisPoints; ++k) {
        for (const Dip& dip : dips) {
            const double d = k - dip.first;
            values[k] -= dip.second * std::exp(-d * d / (2.0 * 5.0 * 5.0));
        }
    }
    return values;
}

inline Scan dipScan(int scanNo, const QList<Dip>& dips)
{
    Scan scan;
    scan.setData(scanNo, 1, Scan::AxisPoints, dipCurve(dips), QStringLiteral("ROI%1").arg(scanNo));
    return scan;
}

inline ParaBinData bin(int no, double limit, const QString& result)
{
    ParaBinData b;
    b.setNo(no);
    b.setLimit(limit);
    b.setResult(result);
    return b;
}

// A line parameter: height above the baseline between borders 1 mm either side.
inline ParameterData lineParameter(int number, const QString& name, int scanNo, double positionMm)
{
    ParameterData parameter;
    parameter.setNumber(number);
    parameter.setName(name);
    parameter.info().setScanNo(scanNo);
    parameter.info().setPosition(positionMm);
    parameter.info().setTol(1.0);
    parameter.info().setHighestPeak(true);
    parameter.evalInfo().setEvalFct(1);
    parameter.evalInfo().setBase(1);
    parameter.evalInfo().setLeft(1.0);
    parameter.evalInfo().setRight(1.0);
    return parameter;
}

inline FinalEvalResultRow matrixRow(const QList<int>& conditions, const QString& result)
{
    FinalEvalResultRow row;
    row.setResult(result);
    for (int i = 0; i < conditions.size(); ++i)
        row.condition().append(qMakePair(i + 1, conditions.at(i)));
    return row;
}

// The reference method: T at 20 mm with a BC ratio to C, a linear calibration
// and dilution 2; C at 30 mm; a matrix of three rows.
inline Method referenceMethod()
{
    Method method;
    MethodSampleList sample;
    sample.setSampleNo(1);
    sample.setDilutionFactor(2.0);
    method.sampleList().append(sample);

    MethodScanList scan;
    scan.setScanNo(1);
    scan.setSampleNo(1);
    scan.setNoise(5);
    scan.setXStart(10);
    scan.setXEnd(40);
    method.scanList().append(scan);

    ParameterData t = lineParameter(1, QStringLiteral("T"), 1, 20.0);
    t.evalRatioBC().setFct(1);
    t.evalRatioBC().setRatioWith(2);
    t.evalCal().setFct(1);
    t.evalCal().setFormat(1);
    t.evalCal().setUnit(QStringLiteral("ng/ml"));
    t.evalCal().setFunctionParameter(QStringLiteral("0;0.01"));
    t.setApplyDilutionFactor(true);
    t.setBinList({bin(1, 10.0, QStringLiteral("neg")), bin(2, 0.0, QStringLiteral("pos"))});
    method.parameterList().append(t);

    ParameterData c = lineParameter(2, QStringLiteral("C"), 1, 30.0);
    c.setBinList({bin(1, 20.0, QStringLiteral("invalid")), bin(2, 0.0, QStringLiteral("valid"))});
    method.parameterList().append(c);

    method.finalEvaluationMatrix().append(matrixRow({2, 2}, QStringLiteral("POSITIVE")));
    method.finalEvaluationMatrix().append(matrixRow({1, 2}, QStringLiteral("NEGATIVE")));
    method.finalEvaluationMatrix().append(matrixRow({0, 1}, QStringLiteral("INVALID CONTROL")));
    return method;
}

inline QList<Dip> referenceDips()
{
    return {Dip(500, 50.0), Dip(750, 100.0)};
}

// A run of the method over one scan with the dips.
inline void setUpRun(RunInfo& run, const Method& method, const QList<Dip>& dips)
{
    run.reset();
    run.setMethod(&method);
    run.rawData()->scans().append(dipScan(1, dips));
}

} // namespace KT7Test

#endif // KT7TEST_REFERENCERUN_H
