/*
 * Registers the library's control and keyboard resource collections and hands out fixed resource
 * paths and the keyboard style name. setKeyboardEnvironment copies the layout path and style into
 * the process environment variables that the virtual keyboard reads.
 */
#include "gui/controls/uicontrolsresources.h"

#include <QByteArray>
#include <QtGlobal>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initControlResources()
{
    Q_INIT_RESOURCE(uicontrols);
    Q_INIT_RESOURCE(kt7keyboard);
}

namespace Kt7Controls {

void registerResources()
{
    initControlResources();
}

const char* importPath() { return "qrc:/"; }
const char* keyboardImportPath() { return ":/UIControls/kt7Keyboard/"; }
const char* keyboardLayoutPath() { return ":/UIControls/kt7Keyboard/layouts"; }
const char* keyboardStyle() { return "kt7"; }

void setKeyboardEnvironment()
{
    qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
    qputenv("QT_VIRTUALKEYBOARD_LAYOUT_PATH", keyboardLayoutPath());
    qputenv("QT_VIRTUALKEYBOARD_STYLE", keyboardStyle());
}

} // namespace Kt7Controls
