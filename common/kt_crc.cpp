/*
 * Builds the 256-entry lookup table during static initialization and runs the byte-wise
 * table-driven CRC. Blocks can be chained by passing one call's non-inverted result as the next
 * seed.
 */
#include "common/kt_crc.h"

namespace {

constexpr std::array<unsigned int, 256> makeTable()
{
    std::array<unsigned int, 256> table{};
    for (unsigned int i = 0; i < 256; ++i) {
        unsigned int value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    return table;
}

} // namespace

const std::array<unsigned int, 256> KtCrc::Crc32_tab = makeTable();

unsigned int KtCrc::Crc32(const char* data, int len, unsigned int seed, bool finalInvert) const
{
    unsigned int value = seed;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    for (int i = 0; i < len; ++i)
        value = Crc32_tab[(bytes[i] ^ value) & 0xFFu] ^ (value >> 8);
    return finalInvert ? ~value : value;
}
