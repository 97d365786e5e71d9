#include "gui/qml/shellresources.h"

#include <QtGlobal>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initShellResources()
{
    Q_INIT_RESOURCE(kt7shell);
}

namespace Kt7Qml {

void registerResources()
{
    initShellResources();
}

const char* mainQml() { return "qrc:/main.qml"; }

} // namespace Kt7Qml
