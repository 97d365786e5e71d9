/*
 * Keeps one process-wide FixedTimeCapture factory behind a mutex. registerFactory replaces it;
 * create copies it under the lock and calls it afterwards.
 */
#include "imageprocessingworkflow/commands/fixedtimecapture.h"

#include <mutex>
#include <utility>

namespace KT7ImgProcWorkflow {

namespace {

struct Registered
{
    std::mutex mutex;
    FixedTimeCapture::Factory factory;
};

// Made on first use: the registering library may start before this one.
Registered& registered()
{
    static Registered instance;
    return instance;
}

} // namespace

FixedTimeCapture::~FixedTimeCapture() = default;

void FixedTimeCapture::registerFactory(Factory factory)
{
    Registered& r = registered();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.factory = std::move(factory);
}

std::unique_ptr<FixedTimeCapture> FixedTimeCapture::create()
{
    Factory factory;
    {
        Registered& r = registered();
        const std::lock_guard<std::mutex> lock(r.mutex);
        factory = r.factory;
    }
    // The factory runs after the lock is released, so it may call registerFactory itself.
    return factory ? factory() : nullptr;
}

} // namespace KT7ImgProcWorkflow
