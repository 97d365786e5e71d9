#include "camera/adoptedpixels.h"

#include <cstdlib>

namespace Camera {

namespace {

// Frees what it adopted with free(); allocates nothing itself.
class MallocAdopter : public cv::MatAllocator
{
public:
    cv::UMatData* allocate(int, const int*, int, void*, size_t*, cv::AccessFlag, cv::UMatUsageFlags) const override
    {
        return nullptr;
    }
    bool allocate(cv::UMatData*, cv::AccessFlag, cv::UMatUsageFlags) const override { return false; }
    void deallocate(cv::UMatData* u) const override
    {
        if (!u)
            return;
        std::free(u->origdata);
        delete u;
    }
};

MallocAdopter adopter;

} // namespace

cv::Mat adoptPixels(unsigned char* data, int rows, int cols)
{
    cv::Mat image(rows, cols, CV_8UC1, data);
    auto* u = new cv::UMatData(&adopter);
    u->data = u->origdata = data;
    u->size = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    u->refcount = 1;
    // Only the release goes through the adopter; a later create() of a header allocates as usual.
    image.u = u;
    return image;
}

} // namespace Camera
