#ifndef DATAHANDLING_RESULTBASE_H
#define DATAHANDLING_RESULTBASE_H

#include <QMetaType>
#include <QSharedDataPointer>

#include "datahandling/model/resultbasedata.h"

// Shared holder of a run copy and the position of a parameter result.
// Views only read the run, so copies of a view never detach it.
class ResultBase
{
    Q_GADGET
public:
    ResultBase();
    explicit ResultBase(const RunInfo& run);
    ResultBase(const ResultBase& other);
    ResultBase(const ResultBase& other, int listIndex);
    ResultBase& operator=(const ResultBase& other);
    virtual ~ResultBase();

    // Null for a view without a run.
    const ResultBaseData* data() const { return m_data.constData(); }
    void setListIndex(int index) { m_listIndex = index; }
    int listIndex() const { return m_listIndex; }

protected:
    void setRun(const RunInfo& run);
    // The run, or null for a view without one.
    const RunInfo* run() const;

private:
    QSharedDataPointer<ResultBaseData> m_data;
    int m_listIndex = -1;
};

#endif // DATAHANDLING_RESULTBASE_H
