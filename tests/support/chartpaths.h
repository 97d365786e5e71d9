#ifndef KT7TEST_CHARTPATHS_H
#define KT7TEST_CHARTPATHS_H

#include <QString>
#include <QStringList>

namespace KT7Test {

// The events that lead the navigation chart from its first screen, init, to
// the given atomic screen state.
QStringList pathTo(const QString& state);

} // namespace KT7Test

#endif // KT7TEST_CHARTPATHS_H
