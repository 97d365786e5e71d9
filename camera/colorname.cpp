/*
 * Maps the three colour values to fixed English names, with one fallback text for any other value.
 */
#include "camera/colorname.h"

namespace KT7ImgProcWorkflow {

QString colorName(Global::Color color)
{
    switch (color) {
    case Global::Red:
        return QStringLiteral("Red");
    case Global::Green:
        return QStringLiteral("Green");
    case Global::Blue:
        return QStringLiteral("Blue");
    default:
        return QStringLiteral("Unkown Color");
    }
}

} // namespace KT7ImgProcWorkflow
