#ifndef KT7IMGPROCWORKFLOW_REQUESTLIMITS_H
#define KT7IMGPROCWORKFLOW_REQUESTLIMITS_H

#include <QtGlobal>

#include "network/messagetype.h"

namespace KT7ImgProcWorkflow {

// What one studio request may ask for, so that no request under the link's
// 8 MiB holds the camera lock for long or allocates without bound. A request
// past a limit is refused while it is read (50), before anything runs.
struct RequestLimits
{
    // A method's chain has six commands; a studio sends one to a few.
    static constexpr int MaxCommandsPerMessage = 16;
    // A cassette has a handful of lanes; calibrations ask for a grid of regions.
    static constexpr int MaxRoisPerRequest = 32;
    // The area-of-interest search smooths with 31; a wider kernel only costs time.
    static constexpr int MaxSmoothingKernelSize = 101;
    // A cassette id names flat-field files.
    static constexpr int MaxCassetteIdLength = 64;
    // One barcode search, the fallback decoder included, ends by then.
    static constexpr int MaxBarcodeSearchMs = 10000;
    // No reply may outgrow what the link can frame.
    static constexpr qint64 MaxReplyBytes = KT7Connectivity::MaxFramePayloadSize;

    // The Base64 text of images of rawBytes pixel bytes and the reply's
    // text around them fit MaxReplyBytes. PNG never shrinks the bound by
    // much on noise, so the raw size is what is counted.
    static bool imagesFitReply(qint64 rawBytes, qint64 otherBytes = 4096)
    {
        return rawBytes >= 0 && (rawBytes + 2) / 3 * 4 + otherBytes <= MaxReplyBytes;
    }
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_REQUESTLIMITS_H
