#ifndef KT_CRC_H
#define KT_CRC_H

#include <array>

// Reflected CRC-32 (polynomial 0xEDB88320). Seed 0xFFFFFFFF with the final
// inversion gives the standard CRC-32 of zlib and Ethernet.
class KtCrc
{
public:
    unsigned int Crc32(const char* data, int len, unsigned int seed, bool finalInvert) const;

    static const std::array<unsigned int, 256> Crc32_tab;
};

#endif // KT_CRC_H
