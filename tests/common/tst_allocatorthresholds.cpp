#include <QtTest>

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "common/allocatorthresholds.h"
#include "tests/support/sanitizerbuild.h"

namespace {

// The bytes the allocator holds from the system: its heaps and the blocks it mapped on their own.
size_t heldFromSystem()
{
    const struct mallinfo2 info = mallinfo2();
    return info.arena + info.hblkhd;
}

} // namespace

// A measurement run takes large blocks (frames, images, the result JSON) and
// frees them at its end; the next run gets the same memory back without
// faulting it in again.
class TestAllocatorThresholds : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void runBuffersAreKept_data();
    void runBuffersAreKept();
};

void TestAllocatorThresholds::initTestCase()
{
#if KT7_ADDRESS_SANITIZER
    QSKIP("the sanitizer's allocator stands in for the C library's");
#endif
    QVERIFY(Kt7Util::AllocatorThresholds::keepRunBuffers());
}

void TestAllocatorThresholds::runBuffersAreKept_data()
{
    QTest::addColumn<int>("mebibytes");
    QTest::newRow("an image") << 1;
    QTest::newRow("a frame burst") << 8;
    QTest::newRow("a result JSON") << 24;
}

void TestAllocatorThresholds::runBuffersAreKept()
{
    QFETCH(int, mebibytes);
    const size_t bytes = size_t(mebibytes) * 1024 * 1024;
    for (int run = 1; run <= 3; ++run) {
        const size_t before = heldFromSystem();
        char* block = static_cast<char*>(std::malloc(bytes));
        QVERIFY(block);
        std::memset(block, run, bytes);
        const size_t taken = heldFromSystem();
        std::free(block);
        const size_t after = heldFromSystem();
        // The block's memory stays with the allocator when it is freed...
        QVERIFY2(after >= taken, qPrintable(QStringLiteral("run %1: %2 of %3 bytes given back")
                                                .arg(run)
                                                .arg(taken - after)
                                                .arg(bytes)));
        // ...and the next run's block is that memory, not new memory.
        if (run > 1)
            QVERIFY2(taken == before, qPrintable(QStringLiteral("run %1: %2 bytes taken from the system again")
                                                     .arg(run)
                                                     .arg(taken - before)));
    }
}

QTEST_GUILESS_MAIN(TestAllocatorThresholds)
#include "tst_allocatorthresholds.moc"
