/*
 * Manages the run copy and list index behind a result view. The run sits in shared,
 * reference-counted data, so copies of a view point to the same run.
 */
#include "datahandling/model/resultbase.h"

// The default view has no shared data, so run() returns null.
ResultBase::ResultBase() = default;

ResultBase::ResultBase(const RunInfo& run)
    : m_data(new ResultBaseData(run))
{
}

ResultBase::ResultBase(const ResultBase& other) = default;

// Shares the other view's run and changes only the list position.
ResultBase::ResultBase(const ResultBase& other, int listIndex)
    : m_data(other.m_data)
    , m_listIndex(listIndex)
{
}

ResultBase& ResultBase::operator=(const ResultBase& other) = default;

ResultBase::~ResultBase() = default;

void ResultBase::setRun(const RunInfo& run)
{
    // Replaces the shared pointer rather than writing through it, so other views keep the old run.
    m_data = new ResultBaseData(run);
}

const RunInfo* ResultBase::run() const
{
    // constData reads through the shared pointer without detaching, so shared data is never
    // copied.
    const ResultBaseData* data = m_data.constData();
    return data ? &data->run : nullptr;
}
