/*
 * Supplies the module's identity strings for error records and log lines.
 */
#include "ktmath/ktmath_global.h"

Q_LOGGING_CATEGORY(lcKtMath, "kt7.ktmath")

const char* KtMathGlobal::ModuleId()
{
    return "XERA10-SF-0010";
}

const char* KtMathGlobal::Version()
{
    return "1.1.0";
}
