#ifndef USERINTERFACESTART_H
#define USERINTERFACESTART_H

#include <QUrl>

class ContextBase;
class QQmlApplicationEngine;
class ScreenController;

namespace Kt7Startup {

// Every "*.ttf" below the fonts folder into the application's font database.
void registerFonts();

// Fonts, the controller's init, the import paths, the context properties of
// the screens and the main window from mainQml. 0 when the controller came
// up and the window exists, -1 otherwise.
int initUI(ScreenController* controller, QQmlApplicationEngine* engine, ContextBase* context,
           const QUrl& mainQml = QUrl("qrc:/main.qml"));

} // namespace Kt7Startup

#endif // USERINTERFACESTART_H
