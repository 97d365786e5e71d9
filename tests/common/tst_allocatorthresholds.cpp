#include <QtTest>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

#include "common/allocatorthresholds.h"

namespace {

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The pages first touched while a block of the size is taken and filled.
long faultsOfFilledBlock(size_t bytes)
{
    const long before = minorFaults();
    char* block = static_cast<char*>(std::malloc(bytes));
    if (!block)
        return -1;
    std::memset(block, 1, bytes);
    const long faults = minorFaults() - before;
    std::free(block);
    return faults;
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
#if defined(__SANITIZE_ADDRESS__)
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
    const long pages = long(bytes / 4096);
    // The first run faults its pages in.
    QVERIFY(faultsOfFilledBlock(bytes) >= 0);
    for (int run = 2; run <= 4; ++run) {
        const long faults = faultsOfFilledBlock(bytes);
        QVERIFY2(faults >= 0 && faults < pages / 10,
                 qPrintable(QStringLiteral("run %1: %2 of %3 pages faulted in again").arg(run).arg(faults).arg(pages)));
    }
}

QTEST_GUILESS_MAIN(TestAllocatorThresholds)
#include "tst_allocatorthresholds.moc"
