#ifndef KT7TEST_SNAPSHOTREADER_H
#define KT7TEST_SNAPSHOTREADER_H

#include <QSqlDatabase>
#include <QString>

namespace KT7Test {

// A read-only connection of its own to a database file that holds one read
// snapshot from its start until release(), as an export's copy does.
class SnapshotReader
{
public:
    explicit SnapshotReader(const QString& path);
    ~SnapshotReader();
    SnapshotReader(const SnapshotReader&) = delete;
    SnapshotReader& operator=(const SnapshotReader&) = delete;

    bool isHolding() const { return m_holding; }
    QSqlDatabase connection() const;
    // Ends the snapshot; the connection stays open.
    bool release();

private:
    QString m_name;
    bool m_holding = false;
};

} // namespace KT7Test

#endif // KT7TEST_SNAPSHOTREADER_H
