#ifndef KT7TEST_PROCESSLIST_H
#define KT7TEST_PROCESSLIST_H

#include <QList>
#include <QString>

namespace KT7Test {

// Ids of the running processes whose program is the file: a detached child
// that outlived its test shows up here.
QList<qint64> processesOf(const QString& program);

// Ids of this process's children, running or not yet reaped: with none, a
// tool that an object started before its end cannot act any more.
QList<qint64> childProcesses();

// Open file descriptors of this process (the one that reads them included):
// a leak of sockets or files shows as growth.
int openDescriptors();

// Open file descriptors of this process (or of the one with the id) that
// name the file, also once its name was removed: a waiter on a file shows up
// here, and so does a tool that has opened its output.
int descriptorsOf(const QString& path, qint64 process = 0);

} // namespace KT7Test

#endif // KT7TEST_PROCESSLIST_H
