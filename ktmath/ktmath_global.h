#ifndef KTMATH_GLOBAL_H
#define KTMATH_GLOBAL_H

#include <QLoggingCategory>

// Identity of the evaluation module in error records and log lines.
class KtMathGlobal
{
public:
    static const char* ModuleId();
    static const char* Version();
};

// The evaluation's debug lines run per peak and per parameter; a category lets
// a busy instrument switch them off ("kt7.ktmath.debug=false").
Q_DECLARE_LOGGING_CATEGORY(lcKtMath)

#endif // KTMATH_GLOBAL_H
