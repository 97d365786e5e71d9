#ifndef DATAHANDLING_RESULTCONNECTIONS_H
#define DATAHANDLING_RESULTCONNECTIONS_H

#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <memory>

#include "datahandling/database/databaseerrorrecord.h"

namespace DataHandling {

// The result file is stored by the measurement worker and read by the main
// thread. A Qt SQL connection may only be used by the thread that made it,
// so each thread gets its own connection to the same file, named after the
// base name and the thread, and its own last error.
class ResultConnections
{
public:
    ResultConnections();
    ~ResultConnections();
    ResultConnections(const ResultConnections&) = delete;
    ResultConnections& operator=(const ResultConnections&) = delete;

    void setBaseName(const QString& name);
    QString baseName() const;
    // The connection name of the calling thread.
    QString threadName() const;

    // True when the calling thread's connection is registered and valid.
    bool isOpenInThisThread() const;
    // Registers and opens the calling thread's connection on the file; the
    // file becomes the one later threads open.
    bool open(const QString& path, QSqlError* error);
    // The file the last successful open() opened; empty before.
    QString path() const;
    // The calling thread's connection, opened on first use in that thread;
    // invalid before the first open() of any thread.
    QSqlDatabase database();

    // The calling thread's last error; freed when the thread ends.
    DatabaseErrorRecord& errors() const;
    // How many threads hold an error record now.
    int errorRecordCount() const;

private:
    struct ErrorRecords;

    mutable QMutex m_mutex;
    QString m_baseName;
    QString m_path;
    // Shared with the end-of-thread hooks, which may run after this object is gone.
    std::shared_ptr<ErrorRecords> m_errors;
};

} // namespace DataHandling

#endif // DATAHANDLING_RESULTCONNECTIONS_H
