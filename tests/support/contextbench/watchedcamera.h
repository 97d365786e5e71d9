#ifndef KT7TEST_WATCHEDCAMERA_H
#define KT7TEST_WATCHEDCAMERA_H

#include <atomic>
#include <memory>

#include <QString>

#include "camera/camerachoice.h"
#include "camera/dummycamerainterface.h"

namespace KT7Test {

// The replaying camera noting its uses and its end in a record that
// outlives it: how many captures run, when the last one ended and whether
// one still ran when it was destroyed. Each capture can be made slow, so
// that a test can take the camera's owner down in the middle of one.
class WatchedCamera : public KT7ImgProcWorkflow::DummyCameraInterface
{
public:
    struct Record
    {
        std::atomic<int> uses{0};
        std::atomic<int> inFlight{0};
        // Steady-clock nanoseconds; -1 for never.
        std::atomic<long long> lastUseEnded{-1};
        std::atomic<long long> destroyedAt{-1};
        std::atomic<bool> destroyedInUse{false};

        bool destroyed() const { return destroyedAt >= 0; }
        // Destroyed, with no capture running then and none ending afterwards.
        bool endedAfterItsLastUse() const;
    };

    WatchedCamera(std::shared_ptr<Record> record, const QString& folder, int captureDelayMs = 0);
    ~WatchedCamera() override;

    // The hardware camera of a start: a watched one over the folder.
    static KT7ImgProcWorkflow::CameraChoice::HardwareCameraFactory factory(std::shared_ptr<Record> record,
                                                                           const QString& folder,
                                                                           int captureDelayMs = 0);

    cv::Mat getUnmodifiedImageCapture() override;
    cv::Mat getImageCapture(Global::Color color) override;
    using ICameraInterface::getImageCapture;
    bool setIntegrationTimeByGrayValueTarget(cv::Mat& image, Global::Color color, bool ignoreSaturation) override;
    cv::Mat getMeanImageCaptureByGrayValueTarget(unsigned count, bool flatfieldCorrection, Global::Color color,
                                                 bool ignoreSaturation) override;

private:
    class Use;

    std::shared_ptr<Record> m_record;
    int m_captureDelayMs;
};

} // namespace KT7Test

#endif // KT7TEST_WATCHEDCAMERA_H
