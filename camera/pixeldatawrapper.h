#ifndef KT7IMGPROCWORKFLOW_PIXELDATAWRAPPER_H
#define KT7IMGPROCWORKFLOW_PIXELDATAWRAPPER_H

#include "camera/pixeldata.h"

namespace KT7ImgProcWorkflow {

// Owns the frames of one burst: the malloc array of records the sensor
// fills and each record's pixels. A failed burst leaves the array null,
// and then nothing is freed.
class PixelDataWrapper
{
public:
    explicit PixelDataWrapper(unsigned count);
    ~PixelDataWrapper();
    PixelDataWrapper(const PixelDataWrapper&) = delete;
    PixelDataWrapper& operator=(const PixelDataWrapper&) = delete;

    // Where the sensor puts the array.
    Camera::pixelData_t** records() { return &m_data; }
    unsigned count() const { return m_count; }
    const Camera::pixelData_t& operator[](unsigned index) const { return m_data[index]; }

private:
    unsigned m_count;
    Camera::pixelData_t* m_data = nullptr;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_PIXELDATAWRAPPER_H
