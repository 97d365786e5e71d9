/*
 * Startup helpers that bring up the QML interface. registerFonts loads every .ttf below the
 * resolved fonts folder, and initUI runs the controller's init, registers control resources and
 * import paths, sets the context properties and loads the main QML file, returning 0 or -1.
 */
#include "gui/controller/userinterfacestart.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QStyleHints>

#include "common/contextbase.h"
#include "common/systempath.h"
#include "gui/controller/screencontroller.h"
#include "gui/controls/uicontrolsresources.h"
#include "gui/qml/shellresources.h"
#include "gui/shell/languagetranslation.h"

namespace Kt7Startup {

namespace {

const char* const kFontsFolder = "/usr/share/fonts/";

} // namespace

void registerFonts()
{
    // Subdirectories makes the search recursive.
    QDirIterator fonts(Kt7Util::SystemPath::resolve(kFontsFolder), {"*.ttf"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (fonts.hasNext())
        QFontDatabase::addApplicationFont(fonts.next());
}

int initUI(ScreenController* controller, QQmlApplicationEngine* engine, ContextBase* context,
           const QUrl& mainQml)
{
    registerFonts();
    // Nothing on the screens acts on a double click, and the buttons would
    // take a quick second click or tap for one and drop it.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
    // A failed init only sets the result to -1; resource registration, the context properties and
    // the QML load still run.
    int result = controller->init(context) ? 0 : -1;

    Kt7Controls::registerResources();
    Kt7Qml::registerResources();
    engine->addImportPath(Kt7Controls::importPath());
    engine->addImportPath(Kt7Controls::keyboardImportPath());

    // Context properties are set before load so the main QML sees them on its first evaluation.
    QQmlContext* root = engine->rootContext();
    root->setContextProperty("ICON_PATH", QString("file:/") + kFontsFolder + "/icons/");
    root->setContextProperty("screenController", QVariant::fromValue(controller));
    root->setContextProperty("languageTranslation", controller->getLanguageTranslation());
    root->setContextProperty("GUI_SAME_TEST_AGAIN", false);
    root->setContextProperty("WIN32", false);

    engine->load(mainQml);
    if (engine->rootObjects().isEmpty())
        result = -1;
    return result;
}

} // namespace Kt7Startup
