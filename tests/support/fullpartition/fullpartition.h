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
//
// A new name below the folder (a folder, a hard or symbolic link) is made
// as on tmpfs, which needs no room for it, unless refused: a block file
// system with no free block refuses a new folder (ENOSPC), a read-only one
// every new name (EROFS), and one without hard links (FAT) a hard link (EPERM).
class FullPartition
{
public:
    // room: the bytes (whole blocks) the files below folder may still take together.
    FullPartition(const QString& folder, qint64 room);
    ~FullPartition();
    FullPartition(const FullPartition&) = delete;
    FullPartition& operator=(const FullPartition&) = delete;

    // From now on, a new folder or link below the folder fails with error.
    void refuseNewNames(int error);
    // From now on, a hard link below the folder fails with EPERM.
    void refuseHardLinks();

    // The bytes of the blocks the regular files below folder take, links not followed.
    static qint64 bytesBelow(const QString& folder);
};

} // namespace KT7Test

#endif // KT7TEST_FULLPARTITION_H
