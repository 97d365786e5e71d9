/*
 * Reads the variable on every call; the comparison is exact and case-sensitive.
 */
#include "common/platform.h"

#include <QString>

bool Kt7Util::Platform::isDesktop()
{
    return qEnvironmentVariable("KT7_PLATFORM") == QLatin1String("desktop");
}
