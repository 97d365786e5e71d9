#ifndef KT7TEST_TESTSHARD_H
#define KT7TEST_TESTSHARD_H

namespace KT7Test {

// The part of a suite this process runs when CTest starts the suite as
// several processes side by side (KT7_TEST_SHARD="k/n", k from 1 to n; see
// kt7_add_test's SHARDS): a suite that mostly waits on the devices' pauses
// ends sooner that way, also on two cores. Unset, or not of that form: the
// whole suite. Cases are dealt out by their index, every k-th to part k.
class TestShard
{
public:
    static TestShard current();

    // Whether the case with this index (0, 1, ...) is run here.
    bool takes(int index) const { return index % m_count == m_part; }

private:
    TestShard(int part, int count);

    int m_part;
    int m_count;
};

} // namespace KT7Test

// At the start of a test function without data rows: runs it only in the
// part its index falls to.
#define KT7_SHARDED_FUNCTION(index)                                                                \
    do {                                                                                           \
        if (!KT7Test::TestShard::current().takes(index))                                           \
            QSKIP("run by another part of the suite");                                             \
    } while (false)

#endif // KT7TEST_TESTSHARD_H
