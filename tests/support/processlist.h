#ifndef KT7TEST_PROCESSLIST_H
#define KT7TEST_PROCESSLIST_H

#include <QList>
#include <QString>

namespace KT7Test {

// Ids of the running processes whose program is the file: a detached child
// that outlived its test shows up here.
QList<qint64> processesOf(const QString& program);

} // namespace KT7Test

#endif // KT7TEST_PROCESSLIST_H
