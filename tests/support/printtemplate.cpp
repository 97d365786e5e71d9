#include "tests/support/printtemplate.h"

#include <QFile>

#include "tests/support/testsysroot.h"

namespace KT7Test {

// Copies the build-time template file into the sysroot; false when the source cannot be opened or
// the write fails.
bool installPrintTemplate(const TestSysroot& root)
{
    QFile source(QStringLiteral(KT7_PRINT_TEMPLATE));
    return source.open(QIODevice::ReadOnly)
        && root.writeFile(QStringLiteral("/opt/Device/isw/print/print.qml"), source.readAll());
}

} // namespace KT7Test
