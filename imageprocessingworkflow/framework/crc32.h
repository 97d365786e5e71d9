#ifndef KT7IMGPROCWORKFLOW_CRC32_H
#define KT7IMGPROCWORKFLOW_CRC32_H

#include <QtGlobal>

namespace KT7ImgProcWorkflow {

// The checksum of command envelopes: the program's one CRC-32 table.
class CRC32
{
public:
    // The register after length bytes from seed, inverted when asked. A
    // length of zero or less gives the seed (inverted when asked).
    static quint32 crc32(const char* data, int length, quint32 seed, bool finalInvert);
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_CRC32_H
