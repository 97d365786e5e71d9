// Throughput of the code-text CRC-32 on a block the size of a large method card.
#include <chrono>
#include <cstdio>
#include <vector>

#include "common/kt_crc.h"

int main()
{
    // A 64 KiB block run 2000 times makes 2000 × 65536 / 1048576 = 125 MiB per timing.
    std::vector<char> block(64 * 1024);
    // Byte i holds the low eight bits of i × 131, so the block is not one repeated value; for
    // example, i = 2 gives 262, which is stored as 6.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 131u);

    const KtCrc crc;
    const int rounds = 2000;
    // Every CRC is added into sink and printed, so the results are used and the loop cannot be
    // discarded as dead code.
    unsigned int sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        sink += crc.Crc32(block.data(), static_cast<int>(block.size()), 0xFFFFFFFFu, true);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    const double megabytes = rounds * static_cast<double>(block.size()) / (1024.0 * 1024.0);
    std::printf("crc32: %.1f MiB in %.3f s = %.1f MiB/s (check %08x)\n", megabytes,
                elapsed.count(), megabytes / elapsed.count(), sink);
    return 0;
}
