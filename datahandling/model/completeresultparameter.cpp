/*
 * Reads one entry of a run's ParameterResult list, chosen by the list index stored in ResultBase,
 * and formats its fields as text for gadget properties. Every result getter goes through entry(),
 * which checks the run, its results and the index; on failure it logs with the getter's name and
 * the getter yields an empty string. Measured doubles use g6. The CalcResult fields share
 * calcValue, calcUnit and calcComplete, which take a member pointer to pick the peak, ratio or
 * concentration result. Only report() reads the method's parameter list instead of the results.
 */
#include "datahandling/model/completeresultparameter.h"

#include <QDebug>

namespace {

// Six significant digits in 'g' style: 1234567.0 gives "1.23457e+06", and 0.5 gives "0.5".
QString g6(double value)
{
    return QString::number(value, 'g', 6);
}

void logWrongIndex(const char* accessor)
{
    // __FILE__ and __LINE__ name this helper, so every log line shows the same place; the accessor
    // name tells the getters apart.
    qCritical() << __FILE__ << __LINE__ << accessor << "wrong parameter index";
}

} // namespace

CompleteResultParameter::CompleteResultParameter(const ResultBase& base, int listIndex)
    : ResultBase(base, listIndex)
{
}

const TParameterResult* CompleteResultParameter::entry(const char* accessor) const
{
    const RunInfo* runInfo = run();
    const RunResult* results = runInfo ? runInfo->resultData() : nullptr;
    const int index = listIndex();
    // A view without a run, a run without results, or an index past the list all end here; for
    // example, index 3 of a list of 3 entries.
    if (!results || index < 0 || index >= results->ParameterResult().size()) {
        logWrongIndex(accessor);
        return nullptr;
    }
    // Used at once by read() and not kept, since it points into the run's list.
    return &results->ParameterResult().at(index);
}

template<typename Read>
QString CompleteResultParameter::read(const char* accessor, Read readEntry) const
{
    const TParameterResult* result = entry(accessor);
    // A missing entry gives an empty QString, not "0", so callers can tell no data from a zero.
    return result ? readEntry(*result) : QString();
}

QString CompleteResultParameter::calcValue(const char* accessor,
                                           CalcResult TParameterResult::*member) const
{
    // Formats value, not the stored text, so the CalcResult precision and invalid text play no
    // part; an invalid result still shows its number.
    return read(accessor, [member](const TParameterResult& r) { return g6((r.*member).value); });
}

QString CompleteResultParameter::calcUnit(const char* accessor,
                                          CalcResult TParameterResult::*member) const
{
    return read(accessor, [member](const TParameterResult& r) { return (r.*member).unit; });
}

QString CompleteResultParameter::calcComplete(const char* accessor,
                                              CalcResult TParameterResult::*member) const
{
    return read(accessor, [member](const TParameterResult& r) {
        // Joins the display text and unit with one space: "12.50" and "mg/l" give "12.50 mg/l",
        // and an empty unit leaves a trailing space. The two-argument arg fills both in one pass,
        // so a % inside the text is not replaced again.
        return QStringLiteral("%1 %2").arg((r.*member).text, (r.*member).unit);
    });
}

QString CompleteResultParameter::result() const
{
    return read("result", [](const TParameterResult& r) { return r.binResult; });
}

bool CompleteResultParameter::report() const
{
    const RunInfo* runInfo = run();
    const Method* method = runInfo ? runInfo->methodData() : nullptr;
    const int index = listIndex();
    // Uses the same index as the result list, so position i in both lists is taken as the same
    // parameter; a bad index logs and gives false.
    if (!method || index < 0 || index >= method->parameterList().size()) {
        logWrongIndex("report");
        return false;
    }
    return method->parameterList().at(index).report();
}

QString CompleteResultParameter::reportText() const
{
    // A failed lookup in report() also gives "0".
    return report() ? QStringLiteral("1") : QStringLiteral("0");
}

QString CompleteResultParameter::peakValueX() const
{
    // Positions use QString::number's default format rather than g6.
    return read("peakValueX", [](const TParameterResult& r) { return QString::number(r.xPos); });
}

QString CompleteResultParameter::peakValueY() const
{
    return read("peakValueY", [](const TParameterResult& r) { return g6(r.intensity); });
}

QString CompleteResultParameter::peakStartX() const
{
    return read("peakStartX", [](const TParameterResult& r) { return QString::number(r.peakStart); });
}

QString CompleteResultParameter::peakEndX() const
{
    return read("peakEndX", [](const TParameterResult& r) { return QString::number(r.peakEnd); });
}

QString CompleteResultParameter::peakHeight() const
{
    return read("peakHeight", [](const TParameterResult& r) { return g6(r.height); });
}

QString CompleteResultParameter::peakArea() const
{
    return read("peakArea", [](const TParameterResult& r) { return g6(r.area); });
}

QString CompleteResultParameter::peakResult() const
{
    return calcValue("peakResult", &TParameterResult::peakResult);
}

QString CompleteResultParameter::peakResultUnit() const
{
    return calcUnit("peakResultUnit", &TParameterResult::peakResult);
}

QString CompleteResultParameter::peakResultComplete() const
{
    return calcComplete("peakResultComplete", &TParameterResult::peakResult);
}

QString CompleteResultParameter::ratioBCResult() const
{
    return calcValue("ratioBCResult", &TParameterResult::ratioBc);
}

QString CompleteResultParameter::ratioBCResultUnit() const
{
    return calcUnit("ratioBCResultUnit", &TParameterResult::ratioBc);
}

QString CompleteResultParameter::ratioBCResultComplete() const
{
    return calcComplete("ratioBCResultComplete", &TParameterResult::ratioBc);
}

QString CompleteResultParameter::ratioBCResultOrg() const
{
    return calcValue("ratioBCResultOrg", &TParameterResult::ratioBcOrg);
}

QString CompleteResultParameter::ratioBCResultUnitOrg() const
{
    return calcUnit("ratioBCResultUnitOrg", &TParameterResult::ratioBcOrg);
}

QString CompleteResultParameter::ratioBCResultCompleteOrg() const
{
    return calcComplete("ratioBCResultCompleteOrg", &TParameterResult::ratioBcOrg);
}

QString CompleteResultParameter::ratioACResult() const
{
    return calcValue("ratioACResult", &TParameterResult::ratioAc);
}

QString CompleteResultParameter::ratioACResultUnit() const
{
    return calcUnit("ratioACResultUnit", &TParameterResult::ratioAc);
}

QString CompleteResultParameter::ratioACResultComplete() const
{
    return calcComplete("ratioACResultComplete", &TParameterResult::ratioAc);
}

QString CompleteResultParameter::ratioACResultOrg() const
{
    return calcValue("ratioACResultOrg", &TParameterResult::ratioAcOrg);
}

QString CompleteResultParameter::ratioACResultUnitOrg() const
{
    return calcUnit("ratioACResultUnitOrg", &TParameterResult::ratioAcOrg);
}

QString CompleteResultParameter::ratioACResultCompleteOrg() const
{
    return calcComplete("ratioACResultCompleteOrg", &TParameterResult::ratioAcOrg);
}

QString CompleteResultParameter::concentrationResult() const
{
    return calcValue("concentrationResult", &TParameterResult::concentration);
}

QString CompleteResultParameter::concentrationResultUnit() const
{
    return calcUnit("concentrationResultUnit", &TParameterResult::concentration);
}

QString CompleteResultParameter::concentrationResultComplete() const
{
    return calcComplete("concentrationResultComplete", &TParameterResult::concentration);
}

QString CompleteResultParameter::concentrationWithDilutionResult() const
{
    return calcValue("concentrationWithDilutionResult",
                     &TParameterResult::concentrationWithDilutionFactor);
}

QString CompleteResultParameter::concentrationWithDilutionResultUnit() const
{
    return calcUnit("concentrationWithDilutionResultUnit",
                    &TParameterResult::concentrationWithDilutionFactor);
}

QString CompleteResultParameter::concentrationWithDilutionResultComplete() const
{
    return calcComplete("concentrationWithDilutionResultComplete",
                        &TParameterResult::concentrationWithDilutionFactor);
}

QString CompleteResultParameter::resultBinNo() const
{
    // %1 with an int gives plain decimal; bin 4 gives "4".
    return read("resultBinNo",
                [](const TParameterResult& r) { return QStringLiteral("%1").arg(r.paramBinNo); });
}

QString CompleteResultParameter::errorCode() const
{
    // The bin result state as a number; no message lookup is done here.
    return read("errorCode",
                [](const TParameterResult& r) { return QStringLiteral("%1").arg(r.binResultState); });
}

QString CompleteResultParameter::peakNoPeak() const
{
    // "1" when noPeak is set, else "0".
    return read("peakNoPeak",
                [](const TParameterResult& r) { return QStringLiteral("%1").arg(r.noPeak ? 1 : 0); });
}
