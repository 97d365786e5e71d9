/*
 * Runs the instrument program in this process for a GUI walk and gives test steps a way to drive
 * and picture its screens. run() hooks in before the event loop: it creates a ScreenDriver on the
 * program's window, pictures the first screen as soon as its loader reports it, then, from a zero
 * timer, activates the window, waits for that first picture, runs the steps and quits. The steps
 * use waitFor, tapTo and shot, which spin the event loop through QTest::qWaitFor. Each failure
 * leaves its text in m_problem for problem(). Pictures are named by their count in m_pictures and
 * saved in this walk's artifact folder.
 */
#include "tests/gui/walks/walkkit.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include "common/contextbase.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settingsdevice.h"
#include "datahandling/database/databaseeventlog.h"
#include "tests/support/quickscene.h"
#include "tests/support/screencontext/screencontext.h"

namespace KT7Test {

namespace {

// A sanitizer build on a loaded machine needs its time for the start-up check.
const int kScreenWait = 120000;

} // namespace

// The second row, HBA2 with lot L-200, is what tst_walk_tests finds on the product and lot tiles.
QList<MethodRow> Walk::storedTests()
{
    return {
        {"CRP1", "L-100", "CRP", ""},
        {"HBA2", "L-200", "HbA1c", ""},
    };
}

// For example, walk "users" run with the mouse saves under <artifacts>/walk/users-mouse.
QString Walk::artifactFolder(const QString& walk)
{
    return QStringLiteral(KT7_TEST_ARTIFACTS "/walk/") + walk;
}

ScreenDriver::Input Walk::chosenInput()
{
    // Only the exact value "mouse" selects the mouse; any other value, or none, gives touch.
    return qgetenv("KT7_WALK_INPUT") == "mouse" ? ScreenDriver::Input::Mouse : ScreenDriver::Input::Touch;
}

// The "-mouse" suffix keeps mouse walks from clearing the pictures of touch walks.
Walk::Walk(const QString& name)
    : m_name(chosenInput() == ScreenDriver::Input::Mouse ? name + QStringLiteral("-mouse") : name)
    , m_input(chosenInput())
    , m_program("desktop")
{
    // Only this walk's pictures in its folder.
    QDir(artifactFolder(m_name)).removeRecursively();
}

Walk::~Walk() = default;

// Returns the program's exit code only if its window showed and a first picture was taken;
// otherwise it returns -1.
int Walk::run(const std::function<void()>& steps)
{
    Kt7Startup::ProgramOptions options;
    bool shown = false;
    options.beforeEventLoop = [this, &steps, &shown](Kt7Startup::ProgramParts& parts) {
        m_parts = &parts;
        m_driver = std::make_unique<ScreenDriver>(artifactFolder(m_name), ProgramRun::window(parts));
        m_driver->setInput(m_input);
        // Connected before the event loop starts, so the first screen's loaded() cannot be missed.
        if (QQuickWindow* window = m_driver->window())
            connect(QuickScene::find(window->contentItem(), "screenLoader"), SIGNAL(loaded()), this,
                    SLOT(firstScreenLoaded()));
        // The zero timer fires only once the event loop runs, so the steps execute inside the live
        // program.
        QTimer::singleShot(0, &parts.application, [this, &steps, &shown, &parts] {
            QQuickWindow* window = m_driver->window();
            // Xvfb has no window manager: without activation the keyboard types nothing.
            if (window) {
                window->requestActivate();
                shown = QTest::qWaitForWindowExposed(window) && QTest::qWaitForWindowActive(window);
            }
            if (!shown)
                m_problem = QStringLiteral("the program's window did not show");
            else if (!QTest::qWaitFor([this] { return !m_pictures.isEmpty() || !m_problem.isEmpty(); }, kScreenWait))
                m_problem = QStringLiteral("no first screen");
            else if (!m_pictures.isEmpty())
                steps();
            // Reached on every branch, so each run ends through the same quit path.
            parts.context.setDoShutdownSystem(false);
            parts.application.quit();
        });
    };
    // As scripts/run starts it: the program reads "filepath.ini" from its working folder.
    const QString folder = QDir::currentPath();
    // The working folder is restored right after the run, even when it failed.
    QDir::setCurrent(m_program.sysroot.root());
    const int exitCode = m_program.run({}, options);
    QDir::setCurrent(folder);
    // The parts die with the run, so screenName() returns an empty string from here on.
    m_driver.reset();
    m_parts = nullptr;
    return shown && !m_pictures.isEmpty() ? exitCode : -1;
}

bool Walk::storeTests()
{
    // Works only during run(); it uses the existing "METHOD" connection without opening a new one.
    DataBaseMethod* methods = m_parts ? context().services()->databaseMethod() : nullptr;
    if (methods && storeMethods(*methods, QSqlDatabase::database(QStringLiteral("METHOD"), false), storedTests()))
        return true;
    m_problem = QStringLiteral("the walk's tests could not be stored");
    return false;
}

QString Walk::screenName() const
{
    return m_parts ? ProgramRun::screenName(*m_parts) : QString();
}

bool Walk::waitFor(const QString& screen)
{
    if (QTest::qWaitFor([this, &screen] { return screenName() == screen; }, kScreenWait))
        return true;
    m_problem = QStringLiteral("waited for %1, but %2 is shown").arg(screen, screenName());
    return false;
}

void Walk::firstScreenLoaded()
{
    // At once: the events that would draw it may already bring the next screen.
    if (!m_pictures.isEmpty())
        return;
    const QString name = nextPictureName();
    if (m_driver->pictureNow(name))
        m_pictures << name;
    else
        m_problem = m_driver->problem();
}

QString Walk::nextPictureName(const QString& what) const
{
    // The count is padded to two digits: with no pictures yet the name is "01-<what>", and the
    // tenth is "10-<what>".
    return QStringLiteral("%1-%2").arg(m_pictures.size() + 1, 2, 10, QLatin1Char('0')).arg(what);
}

bool Walk::keep(const QImage& picture, const QString& what)
{
    const QString name = nextPictureName(what);
    // On a failed save m_problem is filled through the pointer and the count stays unchanged.
    if (!ScreenDriver::savePicture(picture, artifactFolder(m_name), name, &m_problem))
        return false;
    m_pictures << name;
    return true;
}

bool Walk::shot()
{
    const QString screen = screenName();
    const QString name = nextPictureName();
    if (!m_driver->screenshot(name)) {
        m_problem = m_driver->problem();
        return false;
    }
    m_pictures << name;
    // The picture is counted even when the screen changed during it, and then the result is false.
    if (screenName() != screen) {
        m_problem = QStringLiteral("%1 gave way to %2 while it was pictured").arg(screen, screenName());
        return false;
    }
    return true;
}

bool Walk::plugLabelPrinter()
{
    bool added = true;
    for (const char* tool : {"lsusb", "lpinfo", "lpstat", "lpadmin", "cancel", "cupsenable"})
        added = tools().addTool(QString::fromLatin1(tool)) && added;
    tools().setOutput(QStringLiteral("lsusb"), "Bus 001 Device 004: ID 0922:0020 Dymo-CoStar Corp. LabelWriter 450\n");
    tools().setOutput(QStringLiteral("lpinfo"), "direct usb://DYMO/LabelWriter%20450?serial=01010112345600\n");
    return added;
}

bool Walk::tapTo(const QString& control, const QString& screen)
{
    QQuickItem* item = m_driver->find(control);
    if (!item) {
        m_problem = m_driver->problem();
        return false;
    }
    m_driver->tap(item);
    return waitFor(screen) && shot();
}

bool Walk::holdBackHome()
{
    QQuickItem* back = m_driver->find(QStringLiteral("backButton"));
    if (!back) {
        m_problem = m_driver->problem();
        return false;
    }
    m_driver->hold(back);
    return waitFor(QStringLiteral("Home")) && shot();
}

// Only the password is typed; the user field is left as it stands.
bool Walk::logIn()
{
    if (!waitFor(QStringLiteral("Login")))
        return false;
    QQuickItem* password = m_driver->find(QStringLiteral("passwordField"));
    if (!password) {
        m_problem = m_driver->problem();
        return false;
    }
    m_driver->tap(password);
    QQuickItem* input = ScreenDriver::child(password, QStringLiteral("input"));
    if (!input || !QTest::qWaitFor([input] { return input->hasActiveFocus(); }, kScreenWait)) {
        m_problem = QStringLiteral("the password field took no focus");
        return false;
    }
    if (!m_driver->type(context().services()->settings()->settingsDevice()->getDefaultAdminPassword())) {
        m_problem = m_driver->problem();
        return false;
    }
    return shot() && tapTo(QStringLiteral("confirmButton"), QStringLiteral("Home"));
}

QList<int> Walk::eventNumbers()
{
    QList<int> numbers;
    for (const EventLogEntry& entry : eventLogEntries(*context().services()->databaseEventLog()))
        numbers << entry.number;
    return numbers;
}

QString Walk::problem() const
{
    return m_problem;
}

} // namespace KT7Test
