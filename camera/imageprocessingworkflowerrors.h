#ifndef KT7IMGPROCWORKFLOW_IMAGEPROCESSINGWORKFLOWERRORS_H
#define KT7IMGPROCWORKFLOW_IMAGEPROCESSINGWORKFLOWERRORS_H

namespace KT7ImgProcWorkflow {

// The error numbers of the image-processing component, shared by the
// camera interfaces and every JSON command. Replies carry them as numbers,
// so the values never change.
enum ImageProcessingWorkflowErrors : int {
    CommandNotExecuted = 1,
    GenericCommandExecutionError = 2,
    DrawerNotInserted = 3,
    CaptureFailed = 4,
    CassetteNotFound = 5,
    BarcodeNotFound = 6,
    AssayAreaNotFound = 7,
    RoiOutsideImage = 8,
    OrientationNotChecked = 9,
    OrientationCheckFailed = 10,
    FlatfieldRoiEmpty = 11,
    IntegrationTimeError = 12,
    LinearityCheckFailed = 13,
    LinearityCheckWarning = 14,
    FlatfieldCorrectionFailed = 15,
    RectanglesNotFound = 16,
    LedAdjustmentFailed = 17,
    GrayValueReferenceSaturated = 18,
    IntegrationTimeAboveMaximum = 19,
    IntegrationTimeBelowMinimum = 20,
    CalibrationFileNotWritten = 21,
    BlackLevelCorrectionFailed = 23,
    InvalidRoi = 24,
    AssayAreaSaturated = 25,
    NoValidLightingColors = 31,
    IpmFileNotOpened = 32,
    LightingGroupBroken = 33,
    JsonParseError = 50,
    CommandNotImplemented = 51,
    IncompatibleCommandVersion = 52,
    IpmsNotDeleted = 54,
    IpmNotSaved = 55,
    LightsNotSwitched = 56,
    SettingsNotWritten = 57,
    SaturationIndexNotFound = 58,
    CheckCancelled = 60
};

// Module id of the commands' and the camera's errors, and of the errors the
// command handler and parser raise themselves.
constexpr char CommandModuleId[] = "XERA10-SF-0030";
constexpr char WorkflowModuleId[] = "XERA10-SF-0030_ImageProcessingWorkflow";

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_IMAGEPROCESSINGWORKFLOWERRORS_H
