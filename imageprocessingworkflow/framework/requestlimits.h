#ifndef KT7IMGPROCWORKFLOW_REQUESTLIMITS_H
#define KT7IMGPROCWORKFLOW_REQUESTLIMITS_H

#include <algorithm>
#include <limits>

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
    // One barcode search ends by its deadline, the image-processing setting
    // "Barcode/SearchDeadlineMilliseconds" (10 s unless set); a message runs
    // one, so that a message holds the camera for one deadline at most.
    static constexpr int MaxBarcodeSearchesPerMessage = 1;

    // The work of a message is counted from its requests before any of it
    // runs, in pixel passes: one pass of simple work (a kernel tap, an
    // addition) over one pixel. A whole frame's pass takes about 1.7 ms on
    // one core.
    static constexpr int FrameWidth = 2592;
    static constexpr int FrameHeight = 1944;
    static constexpr qint64 FramePixels = qint64(FrameWidth) * FrameHeight;
    // Under a second on one core, which leaves room for the reply's image
    // within 2 s: a method's chain needs a ninth of it, a capture and three
    // searches for rectangles at the widest kernel most of it.
    static constexpr qint64 MaxWorkPerMessage = 450 * FramePixels;
    // A service calibration or measurement waits for the camera's frames
    // over many captures; the calibrations of a message draw on this budget
    // instead, about 32 min: the gain calibration's longest search, 105
    // averaged captures of 134 frames at 7.9 frames a second, needs 31.
    // Studio messages run off the thread of the screens and the link.
    static constexpr qint64 MaxCalibrationWorkPerMessage = 1140000 * FramePixels;
    // A command that reads results of the chain or a setting.
    static constexpr qint64 CommandWork = FramePixels;
    // A capture's set-up and first frame, and each averaged frame after it;
    // a gray-value target search allows for a few frames more.
    static constexpr int CapturePasses = 6;
    static constexpr int AveragedFramePasses = 5;
    static constexpr int GrayValueTargetFrames = 5;
    // Cassette search: smoothing, contours and straightening of the frame.
    static constexpr int CassetteSearchPasses = 24;
    // Rectangle search: the region's own smoothing and the contour search,
    // and one pass per kernel width of the area-of-interest smoothing.
    static constexpr int RectangleSearchPasses = 16;
    // A barcode search runs until its deadline: half of what a message may do.
    static constexpr qint64 BarcodeSearchWork = MaxWorkPerMessage / 2;

    // Passes over a region cut to the frame; a negative size is no region.
    static qint64 regionWork(qint64 width, qint64 height, qint64 passes)
    {
        const qint64 area = qBound<qint64>(0, width, FrameWidth) * qBound<qint64>(0, height, FrameHeight);
        return area * qBound<qint64>(0, passes, std::numeric_limits<qint64>::max() / FramePixels);
    }
    // One capture of frames averaged frames, with the gray-value target
    // search before it when asked.
    static constexpr qint64 captureWork(qint64 frames, bool grayValueTarget)
    {
        return (CapturePasses + (frames - 1 + (grayValueTarget ? GrayValueTargetFrames : 0)) * AveragedFramePasses)
            * FramePixels;
    }
    // The camera's frames. Each frame the sensor delivers, kept or dropped,
    // takes its readout (1969 rows of 64.7 us at the 54 MHz pixel clock) or
    // its exposure, whichever is longer, and a pass to copy it out.
    static constexpr qint64 FrameReadoutMicroseconds = 127300;
    // The sensor refuses a longer exposure and keeps the one before.
    static constexpr qint64 MaxExposureMicroseconds = 10000000;
    // A raw capture drops two frames and keeps the third; a new exposure or
    // black level drops three before anything is captured.
    static constexpr int RawCaptureFrames = 3;
    static constexpr int SettleFrames = 3;
    // Attempts of the camera's search for the gray-value target; each sets
    // and captures three exposures.
    static constexpr int GrayValueSearchAttempts = 5;
    // A whole frame as PNG with its Base64 text, at the highest compression.
    static constexpr int PngFramePasses = 60;

    // frames frames of the sensor exposed for the given time each.
    static qint64 framesWork(qint64 frames, qint64 exposureMilliseconds)
    {
        const qint64 exposure = qBound<qint64>(0, exposureMilliseconds, MaxExposureMicroseconds / 1000) * 1000;
        return repeatedWork(frames, std::max(exposure, FrameReadoutMicroseconds) * FramePixels * 10 / 17000 + FramePixels);
    }
    // One raw capture: its frames at the exposure.
    static qint64 rawCaptureWork(qint64 exposureMilliseconds)
    {
        return framesWork(RawCaptureFrames, exposureMilliseconds);
    }
    // The frames the sensor drops after a new exposure or black level.
    static qint64 settleWork(qint64 exposureMilliseconds) { return framesWork(SettleFrames, exposureMilliseconds); }
    // Frames of a capture at the gray-value target as the instrument's
    // camera takes it, the search reaching the target at its last attempt:
    // the colour's exposure set and captured, each attempt's three, and for
    // an average the burst of the other frames after its drops. The
    // searched times lie within the camera's allowed range, under the readout.
    static constexpr qint64 grayValueCaptureFrames(qint64 averagedFrames)
    {
        return (1 + 3 * GrayValueSearchAttempts) * (SettleFrames + RawCaptureFrames)
               + (averagedFrames > 1 ? SettleFrames + averagedFrames - 1 : 0);
    }
    // Such a capture with the work on its frames.
    static qint64 grayValueCaptureWork(qint64 averagedFrames)
    {
        const qint64 frames = qBound<qint64>(1, averagedFrames, std::numeric_limits<int>::max());
        return addWork(framesWork(grayValueCaptureFrames(frames), 0), (frames - 1) * AveragedFramePasses * FramePixels);
    }
    // Time a command waits or exposes, as the passes that time would take:
    // a wait holds the camera lock as long as the work does.
    static constexpr qint64 waitWork(qint64 milliseconds)
    {
        return milliseconds <= 0 ? 0 : milliseconds * FramePixels * 10 / 17;
    }
    // count times work, stopping at the largest number instead of wrapping.
    static qint64 repeatedWork(qint64 count, qint64 work)
    {
        if (count <= 0 || work <= 0)
            return 0;
        return work > std::numeric_limits<qint64>::max() / count ? std::numeric_limits<qint64>::max() : count * work;
    }
    // A sum that stops at the largest number instead of wrapping.
    static qint64 addWork(qint64 sum, qint64 work)
    {
        return work > std::numeric_limits<qint64>::max() - sum ? std::numeric_limits<qint64>::max() : sum + work;
    }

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
