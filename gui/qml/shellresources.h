#ifndef SHELLRESOURCES_H
#define SHELLRESOURCES_H

namespace Kt7Qml {

// Registers the main window and the screens at the root of the resource
// tree. They sit in a static library, so nothing pulls them in unless this
// is called once before the QML engine loads them.
void registerResources();

// "qrc:/main.qml"
const char* mainQml();

} // namespace Kt7Qml

#endif // SHELLRESOURCES_H
