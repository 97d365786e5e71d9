/*
 * Wraps the replaying camera so that each capture call is bracketed by a Use, which counts it and
 * stamps its end in a shared Record. The camera's destructor notes the time and whether a Use was
 * still in flight. Because factory() hands each camera the same shared_ptr, the Record can be read
 * after the owner has destroyed the camera.
 */
#include "tests/support/contextbench/watchedcamera.h"

#include <chrono>
#include <thread>

namespace KT7Test {

namespace {

// Steady-clock times never go backwards, so stamps from different threads can be compared as plain
// numbers.
long long now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// One capture from its start to its end.
class WatchedCamera::Use
{
public:
    // Both counters go up before the delay, so a slow capture counts as in flight for its whole
    // sleep.
    Use(Record& record, int delayMs)
        : m_record(record)
    {
        ++m_record.uses;
        ++m_record.inFlight;
        if (delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    }
    // The end is stamped before inFlight drops, so when the camera's destructor sees inFlight at
    // 0, lastUseEnded already holds the last end.
    ~Use()
    {
        m_record.lastUseEnded = now();
        --m_record.inFlight;
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

private:
    Record& m_record;
};

bool WatchedCamera::Record::endedAfterItsLastUse() const
{
    // A camera that was never used has lastUseEnded -1 and passes. One destroyed at 500 whose last
    // use ended at 700 fails.
    return destroyed() && !destroyedInUse && lastUseEnded <= destroyedAt;
}

WatchedCamera::WatchedCamera(std::shared_ptr<Record> record, const QString& folder, int captureDelayMs)
    : m_record(std::move(record))
    , m_captureDelayMs(captureDelayMs)
{
    setDummyImageFolder(folder);
}

WatchedCamera::~WatchedCamera()
{
    // Any capture still running on another thread at this point marks the destruction as in use.
    m_record->destroyedInUse = m_record->inFlight > 0;
    m_record->destroyedAt = now();
}

KT7ImgProcWorkflow::CameraChoice::HardwareCameraFactory WatchedCamera::factory(std::shared_ptr<Record> record,
                                                                               const QString& folder,
                                                                               int captureDelayMs)
{
    // The record is captured by value, so every camera the factory makes shares it and it outlives
    // them all.
    return [record, folder, captureDelayMs]() -> std::unique_ptr<KT7ImgProcWorkflow::ICameraInterface> {
        return std::make_unique<WatchedCamera>(record, folder, captureDelayMs);
    };
}

cv::Mat WatchedCamera::getUnmodifiedImageCapture()
{
    // The Use lives until the base call returns, so the delay comes before the capture and both
    // fall inside the in-flight window.
    const Use use(*m_record, m_captureDelayMs);
    return DummyCameraInterface::getUnmodifiedImageCapture();
}

cv::Mat WatchedCamera::getImageCapture(Global::Color color)
{
    const Use use(*m_record, m_captureDelayMs);
    return DummyCameraInterface::getImageCapture(color);
}

bool WatchedCamera::setIntegrationTimeByGrayValueTarget(cv::Mat& image, Global::Color color, bool ignoreSaturation)
{
    const Use use(*m_record, m_captureDelayMs);
    return DummyCameraInterface::setIntegrationTimeByGrayValueTarget(image, color, ignoreSaturation);
}

cv::Mat WatchedCamera::getMeanImageCaptureByGrayValueTarget(unsigned count, bool flatfieldCorrection,
                                                            Global::Color color, bool ignoreSaturation)
{
    const Use use(*m_record, m_captureDelayMs);
    return DummyCameraInterface::getMeanImageCaptureByGrayValueTarget(count, flatfieldCorrection, color,
                                                                      ignoreSaturation);
}

} // namespace KT7Test
