/*
 * Builds the enveloped studio message for a lighting stability measurement with green light only,
 * a 10 ms integration time, brightness 40, one capture per iteration, no pauses or waits and no
 * images returned, so the iteration count alone sets how long it holds the camera.
 */
#include "tests/support/workflow/calibrationmessage.h"

#include <QJsonObject>

#include "imageprocessingworkflow/framework/commandtypes.h"
#include "tests/support/workflow/envelope.h"

namespace KT7Test {

QByteArray calibrationMessage(int iterations)
{
    const QJsonObject request{{"V", "1.0.0"},
                              {"IntegrationTimeMilliseconds", 10},
                              {"LightingBrightness", 40},
                              {"NumberOfIterations", iterations},
                              {"NumberOfCapturesPerIteration", 1},
                              {"MillisecondsOfPauseAfterIteration", 0},
                              {"MillisecondsToWaitAfterLightIsOn", 0},
                              {"Red", false},
                              {"Green", true},
                              {"Blue", false},
                              {"GetImages", false}};
    return envelope({serializedCommand(KT7ImgProcWorkflow::LightingStabilityMeasurement, request)});
}

} // namespace KT7Test
