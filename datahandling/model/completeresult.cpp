/*
 * Presents a run's header and one view per parameter result as gadget properties. ResultBase holds
 * the run. makeParameterViews builds a CompleteResultParameter for each ParameterResult entry. The
 * header getters read run data and method info through partOrDefault, which is handed null when
 * the run or that part is missing.
 */
#include "datahandling/model/completeresult.h"

#include "datahandling/model/partordefault.h"

CompleteResult::CompleteResult(const RunInfo& run)
    : ResultBase(run)
{
    makeParameterViews();
}

bool CompleteResult::setRunInfo(const RunInfo* run)
{
    if (!run)
        return false;
    setRun(*run);
    // The views are rebuilt after each setRun so their count matches the new run's result list.
    makeParameterViews();
    return true;
}

void CompleteResult::makeParameterViews()
{
    // Old views go first, so a run without results ends with an empty list.
    parameters.clear();
    const RunResult* results = run() ? run()->resultData() : nullptr;
    if (!results)
        return;
    for (int i = 0; i < results->ParameterResult().size(); ++i)
        parameters.append(CompleteResultParameter(*this, i));
}

const RunData& CompleteResult::runData() const
{
    return partOrDefault(run() ? run()->runData() : nullptr);
}

const MethodInfo& CompleteResult::methodInfo() const
{
    return partOrDefault(run() ? run()->methodData() : nullptr).methodInfo();
}

QString CompleteResult::user() const { return runData().userId(); }
int CompleteResult::runNo() const { return runData().runNumber(); }
QString CompleteResult::date() const { return runData().createDate(); }
QString CompleteResult::testName() const { return methodInfo().methodName(); }
QString CompleteResult::productId() const { return methodInfo().productId(); }
QString CompleteResult::lotId() const { return methodInfo().lotId(); }
QString CompleteResult::expiryDate() const { return methodInfo().expiryDate(); }
QString CompleteResult::sampleID() const { return runData().testSampleId(); }

QString CompleteResult::result() const
{
    const RunResult* results = run() ? run()->resultData() : nullptr;
    return results ? results->MethodResult() : QString();
}
