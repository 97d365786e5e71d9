/*
 * Forwards every argument unchanged to KtCrc's Crc32, through a new KtCrc on each call.
 */
#include "imageprocessingworkflow/framework/crc32.h"

#include "common/kt_crc.h"

namespace KT7ImgProcWorkflow {

quint32 CRC32::crc32(const char* data, int length, quint32 seed, bool finalInvert)
{
    return KtCrc().Crc32(data, length, seed, finalInvert);
}

} // namespace KT7ImgProcWorkflow
