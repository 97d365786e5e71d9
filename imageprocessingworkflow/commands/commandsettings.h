#ifndef KT7IMGPROCWORKFLOW_COMMANDSETTINGS_H
#define KT7IMGPROCWORKFLOW_COMMANDSETTINGS_H

namespace KT7ImgProcWorkflow {

// The settings the measurement commands read, through SettingsController;
// before the settings are loaded each gives its file default.
class CommandSettings
{
public:
    static int upperSearchAreaHeight();          // "Cassette/upperSearchAreaHeight", 1490
    static int lowerDrawerReferenceAreaHeight(); // "Drawer/LowerDrawerReferenceAreaHeight", 1490
    static int medianSmoothingAperture();        // "Measurement/XYMedianSmoothingOverNeighborPixel", 5
    static int curveSmoothingWidth();            // "Measurement/SmoothingOverNeighborPixel", 5
    static int minimumCassetteMeanGrayValue();   // "Cassette/MinimumCassetteMeanGrayValue", 40
    static int saturationValue();                // "Camera/SaturationValue", 240
    static bool captureDebugEnabled();           // "Camera/DebugEnabled", false
    static bool findCassetteDebugEnabled();      // "Cassette/FindCassetteDebugEnabled", false
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_COMMANDSETTINGS_H
