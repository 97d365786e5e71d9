#ifndef KT7TEST_RUNALLSTEPS_H
#define KT7TEST_RUNALLSTEPS_H

#include <QList>

#include "updater/update.h"

namespace KT7Test {

// Every step from the first, without stopping at a failure; the outcome of each.
inline QList<bool> runAllSteps(Updater::Update& update)
{
    QList<bool> results;
    if (!update.FirstStep())
        return results;
    do
        results << update.ExecuteStep();
    while (update.NextStep());
    return results;
}

} // namespace KT7Test

#endif // KT7TEST_RUNALLSTEPS_H
