#ifndef SOURCELOCATION_H
#define SOURCELOCATION_H

#include <QtGlobal>

namespace Kt7Util {

// Where a log line comes from: a helper that logs for its caller names the
// caller's file, line and function, not its own.
struct SourceLocation
{
    const char* file;
    int line;
    const char* function;
};

} // namespace Kt7Util

// The location of the code that writes this.
#define KT7_SOURCE_LOCATION (Kt7Util::SourceLocation{__FILE__, __LINE__, Q_FUNC_INFO})

#endif // SOURCELOCATION_H
