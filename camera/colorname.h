#ifndef KT7IMGPROCWORKFLOW_COLORNAME_H
#define KT7IMGPROCWORKFLOW_COLORNAME_H

#include <QString>

#include "common/global.h"

namespace KT7ImgProcWorkflow {

// "Red", "Green", "Blue"; any other value "Unkown Color". The names are part
// of the flat-field matrix file names, so they never change.
QString colorName(Global::Color color);

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_COLORNAME_H
