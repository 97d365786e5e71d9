#ifndef KT7TEST_SPYARGUMENTS_H
#define KT7TEST_SPYARGUMENTS_H

#include <QList>

class QSignalSpy;

namespace KT7Test {

// One argument of every recorded emission as a number, oldest first.
QList<int> intArguments(const QSignalSpy& spy, int position = 0);

} // namespace KT7Test

#endif // KT7TEST_SPYARGUMENTS_H
