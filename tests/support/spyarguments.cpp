/*
 * Walks the spy's recorded emissions in order and turns the argument at one position of each into
 * an int.
 */
#include "tests/support/spyarguments.h"

#include <QSignalSpy>

namespace KT7Test {

QList<int> intArguments(const QSignalSpy& spy, int position)
{
    QList<int> values;
    // A position beyond an emission's arguments yields an invalid QVariant, which toInt turns into
    // 0.
    for (const QList<QVariant>& arguments : spy)
        values << arguments.value(position).toInt();
    return values;
}

} // namespace KT7Test
