#ifndef KT7IMGPROCWORKFLOW_FIXEDTIMECAPTURE_H
#define KT7IMGPROCWORKFLOW_FIXEDTIMECAPTURE_H

#include <functional>
#include <memory>

#include <opencv2/core.hpp>

#include "common/global.h"

namespace KT7ImgProcWorkflow {

class PipelineContext;

// A raw capture at a fixed integration time under chosen lights, leaving
// its frame as the pipeline's captured image. The barcode search takes one
// before reading the codes; the calibration commands, which lie above this
// library, provide it and register it at start-up.
class FixedTimeCapture
{
public:
    using Factory = std::function<std::unique_ptr<FixedTimeCapture>()>;

    virtual ~FixedTimeCapture();

    virtual bool setIntegrationTime(int milliseconds) = 0;
    // Appends a light; the lights are switched on in the order added.
    virtual bool setColBr(Global::Color color, int brightness) = 0;
    // Under the camera lock, like a command's execute.
    virtual bool takeFrame(PipelineContext& pipeline) = 0;
    // The part of the image inside the rectangle, a view; cut to the image.
    virtual cv::Mat setSearchArea(const cv::Mat& image, cv::Rect rectangle) = 0;

    static void registerFactory(Factory factory);
    // A new capture; none when nothing is registered.
    static std::unique_ptr<FixedTimeCapture> create();
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_FIXEDTIMECAPTURE_H
