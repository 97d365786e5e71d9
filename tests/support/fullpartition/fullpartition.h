#ifndef KT7TEST_FULLPARTITION_H
#define KT7TEST_FULLPARTITION_H

#include <QString>

namespace KT7Test {

// While it lives, the files below a folder stand on a partition with only so
// much room left: a write, truncate or allocation by this process that would
// take the files there a new block (4 KiB) beyond it fails with ENOSPC,
// across all files, as when no free block is left. A file's bytes can still
// be written over within its blocks, and removing a file gives them back.
// Tools the process runs are not held back; only one lives at a time.
class FullPartition
{
public:
    // room: the bytes (whole blocks) the files below folder may still take together.
    FullPartition(const QString& folder, qint64 room);
    ~FullPartition();
    FullPartition(const FullPartition&) = delete;
    FullPartition& operator=(const FullPartition&) = delete;

    // The bytes of the blocks the regular files below folder take, links not followed.
    static qint64 bytesBelow(const QString& folder);
};

} // namespace KT7Test

#endif // KT7TEST_FULLPARTITION_H
