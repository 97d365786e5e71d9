/*
 * Parses KT7_TEST_SHARD into a zero-based part and a count. For "2/3" the part is 1 and the count
 * 3, so indexes 1, 4 and 7 run here; any malformed value yields part 0 of 1, which takes every
 * index.
 */
#include "tests/support/testshard.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace KT7Test {

TestShard::TestShard(int part, int count)
    : m_part(part)
    , m_count(count)
{
}

TestShard TestShard::current()
{
    // Unset, the variable is empty and splits into a single field, so the size check below falls
    // back to the whole suite.
    const QList<QByteArray> fields = qgetenv("KT7_TEST_SHARD").split('/');
    bool partOk = false;
    bool countOk = false;
    const int part = fields.value(0).toInt(&partOk);
    const int count = fields.value(1).toInt(&countOk);
    // Rejected examples: "0/3" and "4/3" for the part's range, "2/0" for the count, "3" and
    // "1/2/3" for the field count.
    if (fields.size() != 2 || !partOk || !countOk || count < 1 || part < 1 || part > count)
        return TestShard(0, 1);
    return TestShard(part - 1, count);
}

} // namespace KT7Test
