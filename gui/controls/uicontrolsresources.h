#ifndef UICONTROLSRESOURCES_H
#define UICONTROLSRESOURCES_H

namespace Kt7Controls {

// Registers the control module, the keyboard style and the keyboard layouts
// under qrc:/UIControls/. The resources sit in a static library, so nothing
// pulls them in unless this is called once before the QML engine loads them.
void registerResources();

// The QML import path of the module and the keyboard settings that name it.
const char* importPath();        // "qrc:/"
const char* keyboardImportPath(); // ":/UIControls/kt7Keyboard/"
const char* keyboardLayoutPath(); // ":/UIControls/kt7Keyboard/layouts"
const char* keyboardStyle();      // "kt7"

// The on-screen keyboard's input method, layouts and style, for the whole
// process; before the application object exists.
void setKeyboardEnvironment();

} // namespace Kt7Controls

#endif // UICONTROLSRESOURCES_H
