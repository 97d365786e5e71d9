/*
 * Shared checks for a finished measurement worker run, read from the fixture's recorder and its
 * stored run. checkReferenceRun ties the helpers together. It compares the recorded signal names
 * with successSignals and checks the first two events' arguments and lastProcessReady. It then
 * reads the single stored run and checks its results with compareNear. Last, it checks that the
 * recorder's JSON repeats the stored values. quietSearches only raises the program log threshold,
 * so it affects logging that happens after the call.
 */
#ifndef KT7TEST_WORKERCHECKS_H
#define KT7TEST_WORKERCHECKS_H

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "datahandling/model/runinfo.h"
#include "measurementworkflow/measurementworker.h"
#include "tests/support/measurement/measurementfixture.h"
#include "tests/support/programlogcapture.h"

namespace KT7Test {

// Built once on the first call as a function-local static. Its order is the order
// checkReferenceRun expects from recorder.names().
inline const QStringList& successSignals()
{
    static const QStringList names {QStringLiteral("incubationStart"), QStringLiteral("incubationReady"),
                                    QStringLiteral("newJsonResult"), QStringLiteral("processReady")};
    return names;
}

// The searches log every candidate at debug level; only slower here.
inline void quietSearches()
{
    KT7Test::setProgramLogThreshold(KT7Test::ProgramLogLevel::Info);
}

// The bound is inclusive, so 502 against 500 ± 2 passes. As a void helper, a failed QVERIFY2
// returns from this function only, and the caller goes on with its next line.
inline void compareNear(double actual, double expected, double tolerance)
{
    QVERIFY2(qAbs(actual - expected) <= tolerance,
             qPrintable(QStringLiteral("%1 is not %2 ± %3").arg(actual).arg(expected).arg(tolerance)));
}

inline bool lastProcessReady(const WorkerRecorder& recorder)
{
    const QList<WorkerRecorder::Event> events = recorder.events();
    // True only when there is at least one event, the last one is processReady and its first
    // argument is true. An empty recording gives false instead of reading past the end.
    return !events.isEmpty() && events.last().name == QLatin1String("processReady") && events.last().first.toBool();
}

// A successful run of the reference method over the fixture's scene: the
// signals in order, the run stored with its image, curve and results, and
// the same values in the result JSON.
inline void checkReferenceRun(MeasurementFixture& fixture, int incubationSeconds)
{
    const WorkerRecorder& recorder = fixture.recorder();
    QCOMPARE(recorder.names(), successSignals());
    // The first event, incubationStart, carries the incubation length in seconds and false as its
    // second argument. The second event, incubationReady, carries true.
    QCOMPARE(recorder.events().at(0).first.toInt(), incubationSeconds);
    QCOMPARE(recorder.events().at(0).second.toBool(), false);
    QCOMPARE(recorder.events().at(1).first.toBool(), true);
    QVERIFY(lastProcessReady(recorder));

    QCOMPARE(fixture.storedRuns(), 1);
    RunInfo stored;
    QVERIFY(fixture.storedRun(stored));
    // Exactly one sample whose image bytes begin with the PNG signature, and one scan numbered 1
    // that holds Scan::AxisPoints values.
    QCOMPARE(stored.rawData()->samples().size(), 1);
    QVERIFY(stored.rawData()->samples().at(0).image().startsWith("\x89PNG"));
    QCOMPARE(stored.rawData()->scans().size(), 1);
    QCOMPARE(stored.rawData()->scans().at(0).scanNo(), 1);
    QCOMPARE(stored.rawData()->scans().at(0).scanData().size(), int(Scan::AxisPoints));

    // Two parameter results are expected: the first near x position 500 and the second near 750,
    // each within 2. Only the first one's values are checked further.
    const QVector<TParameterResult>& results = stored.resultData()->ParameterResult();
    QCOMPARE(results.size(), 2);
    compareNear(results.at(0).xPos, 500, 2);
    compareNear(results.at(1).xPos, 750, 2);
    compareNear(results.at(0).ratioBc.value, 0.50, 0.02);
    compareNear(results.at(0).concentration.value, 50, 2);
    // The expected 100 ± 4 is twice the concentration's 50 ± 2, so the tolerance doubles with the
    // value.
    compareNear(results.at(0).concentrationWithDilutionFactor.value, 100, 4);
    QCOMPARE(results.at(0).binResult, QStringLiteral("pos"));
    QCOMPARE(stored.resultData()->MethodResult(), QStringLiteral("POSITIVE"));
    // The create date must parse back with MeasurementWorker::CreateDateFormat and lie within an
    // hour of now in either direction, because qAbs is taken.
    const QDateTime created =
        QDateTime::fromString(stored.runData()->createDate(), QString::fromLatin1(MeasurementWorker::CreateDateFormat));
    QVERIFY2(created.isValid(), qPrintable(stored.runData()->createDate()));
    QVERIFY(qAbs(created.secsTo(QDateTime::currentDateTime())) < 3600);

    // The JSON must match the stored run: the create date string and the integer positions
    // exactly, and the doubles within 1e-9.
    const QJsonObject json = recorder.json().object();
    QCOMPARE(json.value("FinalResult").toString(), QStringLiteral("POSITIVE"));
    QCOMPARE(json.value("DateTime").toString(), stored.runData()->createDate());
    QCOMPARE(json.value("UserId").toString(), MeasurementFixture::UserId);
    const QJsonArray parameters = json.value("SubresultListItems").toArray();
    QCOMPARE(parameters.size(), 2);
    const QJsonObject t = parameters.at(0).toObject();
    QCOMPARE(t.value("ParamName").toString(), QStringLiteral("T"));
    QCOMPARE(t.value("XPos").toInt(), results.at(0).xPos);
    QCOMPARE(parameters.at(1).toObject().value("XPos").toInt(), results.at(1).xPos);
    compareNear(t.value("RatioValueBc").toDouble(), results.at(0).ratioBc.value, 1e-9);
    compareNear(t.value("Concentration").toDouble(), results.at(0).concentration.value, 1e-9);
    compareNear(t.value("ConcentrationWithDilutionFactor").toDouble(),
                results.at(0).concentrationWithDilutionFactor.value, 1e-9);
    QCOMPARE(t.value("BinResult").toString(), QStringLiteral("pos"));
}

} // namespace KT7Test

#endif // KT7TEST_WORKERCHECKS_H
