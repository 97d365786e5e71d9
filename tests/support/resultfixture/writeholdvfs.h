#ifndef KT7TEST_WRITEHOLDVFS_H
#define KT7TEST_WRITEHOLDVFS_H

#include <memory>

namespace KT7Test {

// While it lives, it is the default file layer of the process's SQLite (the
// one Qt's driver uses too): connections opened meanwhile reach their files
// through it. After holdNextWrite(), the next write to a database file (not
// to its log or journal) waits in the writing thread until release(). With
// a write-ahead log only checkpoints write the database file, so a test can
// stop a checkpoint halfway and see what it keeps out. Connections opened
// while it lives must be closed before it goes.
class WriteHoldVfs
{
public:
    WriteHoldVfs();
    ~WriteHoldVfs();
    WriteHoldVfs(const WriteHoldVfs&) = delete;
    WriteHoldVfs& operator=(const WriteHoldVfs&) = delete;

    bool isValid() const;
    void holdNextWrite();
    // Whether a write waits now.
    bool isHolding() const;
    // Lets a waiting write go on and disarms a hold not reached yet.
    void release();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace KT7Test

#endif // KT7TEST_WRITEHOLDVFS_H
