#ifndef KT7IMGPROCWORKFLOW_LIGHTINGSWITCH_H
#define KT7IMGPROCWORKFLOW_LIGHTINGSWITCH_H

#include <vector>

#include <QString>

#include "common/global.h"

namespace KT7ImgProcWorkflow {

// Lights a capture for as long as it lives: the listed colours (all colours
// for an empty list) at the brightnesses of a lighting profile, every LED
// off when it goes. Without an active camera it does nothing.
class LightingSwitch
{
public:
    LightingSwitch(const QString& profile, const std::vector<Global::Color>& colors);
    ~LightingSwitch();
    LightingSwitch(const LightingSwitch&) = delete;
    LightingSwitch& operator=(const LightingSwitch&) = delete;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_LIGHTINGSWITCH_H
