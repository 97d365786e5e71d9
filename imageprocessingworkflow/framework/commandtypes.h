#ifndef KT7IMGPROCWORKFLOW_COMMANDTYPES_H
#define KT7IMGPROCWORKFLOW_COMMANDTYPES_H

namespace KT7ImgProcWorkflow {

// The "Tag" of a serialized command or reply. Studio software and stored
// IPM files use these numbers; they never change.
enum CommandTypes : int {
    CaptureImage = 0,
    CalculatePeakCurve = 1,
    FindCassette = 2,
    FindAssayArea = 3,
    FindBarcode = 4,
    SaveImageProcessingMethod = 5,
    GetRoiContrast = 6,
    ListImageProcessingMethods = 7,
    DeleteImageProcessingMethods = 8,
    GetIPMs = 9,
    SetGrayValueTarget = 10,
    GetGrayValueTarget = 11,
    CheckDrawerReply = 12,       // reply only
    JsonErrorReply = 14,         // reply only
    LightingStabilityMeasurement = 15,
    FindFeature = 16,
    SetGetDrawerFeatureSettings = 17,
    SetParameter = 18,           // a parameter value, not a command
    GetParameter = 19,           // a parameter value, not a command
    SetGetIntegrationTime = 20,
    CheckCassetteOrientation = 21,
    GenericFlatfieldCorrection = 22,
    LightingCheck = 23,
    LinearityCheck = 24,
    InitializationCheck = 25,
    CassetteFlatfieldCorrection = 26,
    FindRectangles = 27,
    GainCalibration = 28,
    LightingBrightnessAdjustment = 29,
    CameraLinearityMeasurement = 30,
    DetermineBLC = 31,
    FixedIntegrationTimeImageCapture = 32,
    GetRois = 33,
    CassetteID = 34,
    SaturationValue = 35
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_COMMANDTYPES_H
