#ifndef KT7IMGPROCWORKFLOW_LINEARITYPATCH_H
#define KT7IMGPROCWORKFLOW_LINEARITYPATCH_H

#include <array>

#include <opencv2/core/types.hpp>

#include "common/global.h"

class SettingsCalibration;

namespace KT7ImgProcWorkflow {

// One gray patch of the reference card that the linearity check compares:
// its region, its reference per colour and its two tolerances, as the
// calibration settings keep them.
struct LinearityPatch
{
    const char* percent; // "5%", "50%", "90%"
    cv::Rect_<int> (SettingsCalibration::*roi)() const;
    bool (SettingsCalibration::*setRoi)(const cv::Rect_<int>&);
    // Throws std::runtime_error for a colour other than red, green, blue.
    float (SettingsCalibration::*reference)(Global::Color) const;
    bool (SettingsCalibration::*setReference)(Global::Color, float);
    float (SettingsCalibration::*warningTolerance)() const;
    bool (SettingsCalibration::*setWarningTolerance)(float);
    float (SettingsCalibration::*blockingTolerance)() const;
    bool (SettingsCalibration::*setBlockingTolerance)(float);

    // 5 %, 50 %, 90 %: the order they are checked in.
    static const std::array<LinearityPatch, 3>& all();
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_LINEARITYPATCH_H
