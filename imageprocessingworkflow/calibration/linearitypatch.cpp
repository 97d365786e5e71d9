/*
 * Builds the one table that binds each gray patch to its getters and setters in
 * SettingsCalibration through member-function pointers. The linearity check and the gray-value
 * target command loop over this table instead of naming each setting.
 */
#include "imageprocessingworkflow/calibration/linearitypatch.h"

#include "common/settings_calibration.h"

namespace KT7ImgProcWorkflow {

const std::array<LinearityPatch, 3>& LinearityPatch::all()
{
    using S = SettingsCalibration;
    // A function-local static, built once on the first call, so references and pointers into it
    // stay valid. Its index order 5 %, 50 %, 90 % is what the gray-value target's linearityPatch
    // mapping relies on.
    static const std::array<LinearityPatch, 3> patches {{
        {"5%", &S::fivePercentGrayValueRoi, &S::setFivePercentGrayValueRoi, &S::getFivePercentGrayValueReferenceByColor,
         &S::setFivePercentGrayValueReferenceByColor, &S::fivePercentGrayValueAbsoluteWarningLevelTolerance,
         &S::setFivePercentGrayValueAbsoluteWarningLevelTolerance, &S::fivePercentGrayValueAbsoluteBlockingLevelTolerance,
         &S::setFivePercentGrayValueAbsoluteBlockingLevelTolerance},
        {"50%", &S::fiftyPercentGrayValueRoi, &S::setFiftyPercentGrayValueRoi,
         &S::getFiftyPercentGrayValueReferenceByColor, &S::setFiftyPercentGrayValueReferenceByColor,
         &S::fiftyPercentGrayValueAbsoluteWarningLevelTolerance, &S::setFiftyPercentGrayValueAbsoluteWarningLevelTolerance,
         &S::fiftyPercentGrayValueAbsoluteBlockingLevelTolerance,
         &S::setFiftyPercentGrayValueAbsoluteBlockingLevelTolerance},
        {"90%", &S::ninetyPercentGrayValueRoi, &S::setNinetyPercentGrayValueRoi,
         &S::getNinetyPercentGrayValueReferenceByColor, &S::setNinetyPercentGrayValueReferenceByColor,
         &S::ninetyPercentGrayValueAbsoluteWarningLevelTolerance,
         &S::setNinetyPercentGrayValueAbsoluteWarningLevelTolerance,
         &S::ninetyPercentGrayValueAbsoluteBlockingLevelTolerance,
         &S::setNinetyPercentGrayValueAbsoluteBlockingLevelTolerance},
    }};
    return patches;
}

} // namespace KT7ImgProcWorkflow
