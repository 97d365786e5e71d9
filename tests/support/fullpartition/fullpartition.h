#ifndef KT7TEST_FULLPARTITION_H
#define KT7TEST_FULLPARTITION_H

#include <QString>

namespace KT7Test {

// While it lives, the files below a folder stand on a partition with only so
// much room left, across all files, counted in whole blocks (4 KiB) as a file
// system counts them (a file with several names once). A write by this
// process writes what fits, up to the end of the last free block (a short
// write), and the next one fails with ENOSPC, as on a real partition; a
// truncate or allocation past the room fails whole. A file's bytes can still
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
