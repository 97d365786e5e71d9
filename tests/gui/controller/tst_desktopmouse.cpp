#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleHints>

#include "tests/support/faketools.h"
#include "tests/support/programprocess.h"
#include "tests/support/screenkit/screendriver.h"
#include "tests/support/testsysroot.h"

using KT7Test::FakeTools;
using KT7Test::ScreenDriver;
using KT7Test::TestSysroot;

namespace {

// A sanitizer build on a loaded machine: every state gets minutes.
const int kWait = 240000;
// The login screen, in window points: the password field while it is typed
// into (it moves up) and before, and the Confirm button beside it.
const QPoint kPasswordField(237, 115);
const QRect kTypedPassword(140, 56, 90, 22);
const QPoint kConfirmButton(412, 66);
const QPoint kConfirmFace(362, 66);
// The home screen: its START circle, and no keyboard's space bar.
const QPoint kStartCircle(360, 155);
const QPoint kSpaceBar(200, 248);
// The way to the settings menu, and the menus' back arrow.
const QPoint kSystemTile(95, 136);
const QPoint kSettingsButton(125, 133);
const QPoint kBackArrow(36, 28);
// Tries at two quick clicks before a busy machine is let off that part.
const int kQuickRounds = 3;

bool near(QColor got, QColor want)
{
    return qAbs(got.red() - want.red()) <= 8 && qAbs(got.green() - want.green()) <= 8
        && qAbs(got.blue() - want.blue()) <= 8;
}

// Columns of the rectangle with a pixel that is not the field's white: the
// typed bullets, not just the cursor.
int markedColumns(const QImage& image, const QRect& rect)
{
    int columns = 0;
    for (int x = rect.left(); x <= rect.right(); ++x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            if (!near(image.pixelColor(x, y), Qt::white)) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

} // namespace

// A desktop user's first login: KT7Main started as scripts/run starts it
// (scripts/start-desktop over fresh run data) on this test's own display,
// driven from outside the process by X mouse and key events (xdotool), a
// picture of the display per step.
class TestDesktopMouse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void logInAndGoBackWithMouse();
    void cleanup();

private:
    // Runs xdotool with the arguments; its output, or a null array when it failed.
    QByteArray xdotool(const QStringList& arguments);
    // Clicks the left button there.
    bool click(const QPoint& windowPoint);
    QImage display() const { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }
    // Waits until the program logs the line (after the first `from` bytes of
    // its output); false when it ended or the time ran out.
    bool waitForOutput(const QByteArray& line, int from = 0);
    // The screens the program loaded after the first `from` bytes of its output.
    QByteArray screensSince(int from) const;
    bool waitForDisplay(const std::function<bool(const QImage&)>& shows);
    // The program's window on the display, pictured as "NN-<step>.png".
    bool picture(const QString& step);

    KT7Test::ProgramProcess m_program;
    QByteArray m_output;
    QPoint m_window;
    QByteArray m_windowId;
    int m_pictures = 0;
};

void TestDesktopMouse::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is missing: run scripts/install-deps");
    QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
    QDir(KT7_TEST_ARTIFACTS).removeRecursively();
}

void TestDesktopMouse::cleanup()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.terminate();
        m_program.waitForFinished(kWait);
    }
}

QByteArray TestDesktopMouse::xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(kWait) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        qWarning() << "xdotool" << arguments << "failed:" << tool.readAllStandardError();
        return QByteArray();
    }
    const QByteArray output = tool.readAllStandardOutput();
    return output.isNull() ? QByteArray("") : output;
}

bool TestDesktopMouse::click(const QPoint& windowPoint)
{
    const QPoint point = m_window + windowPoint;
    return !xdotool({"mousemove", "--sync", QString::number(point.x()), QString::number(point.y())}).isNull()
           && !xdotool({"click", "1"}).isNull();
}

bool TestDesktopMouse::waitForOutput(const QByteArray& line, int from)
{
    const bool ended = QTest::qWaitFor(
        [this, &line, from] {
            m_output += m_program.readAll();
            return m_output.indexOf(line, from) >= 0 || m_program.state() == QProcess::NotRunning;
        },
        kWait);
    return ended && m_output.indexOf(line, from) >= 0;
}

QByteArray TestDesktopMouse::screensSince(int from) const
{
    QByteArrayList screens;
    for (const QByteArray& line : m_output.mid(from).split('\n')) {
        const int at = line.indexOf("Screen loaded: ");
        if (at >= 0)
            screens << line.mid(at + 15).trimmed();
    }
    return "screens loaded: " + (screens.isEmpty() ? QByteArray("none") : screens.join(", "));
}

bool TestDesktopMouse::waitForDisplay(const std::function<bool(const QImage&)>& shows)
{
    return QTest::qWaitFor([this, &shows] { return shows(display()); }, kWait);
}

bool TestDesktopMouse::picture(const QString& step)
{
    QString problem;
    const QString name = QStringLiteral("%1-%2").arg(++m_pictures, 2, 10, QLatin1Char('0')).arg(step);
    if (ScreenDriver::savePicture(display().copy(QRect(m_window, QSize(480, 273))), KT7_TEST_ARTIFACTS, name, &problem))
        return true;
    qWarning() << problem;
    return false;
}

void TestDesktopMouse::logInAndGoBackWithMouse()
{
    TestSysroot sysroot;
    FakeTools tools;
    QVERIFY(tools.isValid());
    const QString runData = sysroot.root() + QStringLiteral("/run-data");

    // As scripts/run starts its build: the start-up check passes, the login follows.
    QVERIFY2(KT7Test::startDesktopProgram(m_program, KT7_SOURCE_DIR "/scripts/start-desktop", sysroot.root(), m_output,
                                          "Screen loaded: Login", {KT7_BUILD_DIR, runData}),
             m_output.constData());
    QByteArray found;
    QVERIFY(QTest::qWaitFor(
        [this, &found] {
            found = xdotool({"search", "--onlyvisible", "--pid", QString::number(m_program.processId())});
            return !found.trimmed().isEmpty();
        },
        kWait));
    m_windowId = found.split('\n').first().trimmed();
    const QByteArray geometry = xdotool({"getwindowgeometry", "--shell", m_windowId});
    const QRegularExpressionMatch at = QRegularExpression("X=(\\d+)\\s+Y=(\\d+)\\s+WIDTH=(\\d+)\\s+HEIGHT=(\\d+)")
                                           .match(QString::fromLatin1(geometry));
    QVERIFY2(at.hasMatch(), geometry.constData());
    m_window = QPoint(at.captured(1).toInt(), at.captured(2).toInt());
    QVERIFY(at.captured(3).toInt() >= 480 && at.captured(4).toInt() >= 273);
    QVERIFY(picture("login"));

    // The first click, into the window that has not had the focus yet, opens
    // the on-screen keyboard with Confirm and the keys.
    QVERIFY(click(kPasswordField));
    QVERIFY2(waitForDisplay([this](const QImage& image) { return near(image.pixelColor(m_window + kConfirmFace), Qt::white); }),
             "no Confirm button after the click on the password field");
    QVERIFY2(waitForDisplay([this](const QImage& image) { return near(image.pixelColor(m_window + kSpaceBar), Qt::white); }),
             "no keys after the first click on the password field");
    QVERIFY(picture("password-field-clicked"));
    // No window manager: the physical keyboard types into the window once it has the focus.
    QVERIFY(!xdotool({"windowfocus", "--sync", m_windowId}).isNull());

    // The administrator's default password, typed on the physical keyboard: bullets.
    QVERIFY(!xdotool({"type", "--delay", "150", "9517"}).isNull());
    QVERIFY2(waitForDisplay([this](const QImage& image) {
                 return markedColumns(image, kTypedPassword.translated(m_window)) >= 12;
             }),
             "no bullets in the password field");
    QVERIFY(picture("password-typed"));

    // A mouse click on Confirm logs in.
    QVERIFY(click(kConfirmButton));
    QVERIFY2(waitForOutput("Screen loaded: Home"), m_output.constData());
    QVERIFY2(!m_output.contains("Screen loaded: Notification"), m_output.constData());
    QVERIFY2(waitForDisplay([this](const QImage& image) {
                 return near(image.pixelColor(m_window + kStartCircle), Qt::white)
                        && !near(image.pixelColor(m_window + kSpaceBar), Qt::white);
             }),
             "the home screen is not drawn");
    QVERIFY(picture("home"));

    // Two quick clicks on the back arrow go back two screens: the second lands
    // on the next menu's arrow, at the same place, and is no less a click for
    // coming soon after the first. It is made once that menu is there: a press
    // on a screen that goes before the release is no click on the next one,
    // and a busy machine can take longer to change screens than a quick hand.
    // So it counts as quick only when it came within the double-click time
    // Qt would have by default; a busy machine gets a few rounds.
    const int doubleClickMs = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    qint64 gapMs = -1;
    for (int round = 0; round < kQuickRounds && (gapMs < 0 || gapMs > doubleClickMs * 3 / 4); ++round) {
        int from = m_output.size();
        QVERIFY(click(kSystemTile));
        QVERIFY2(waitForOutput("Screen loaded: System", from), screensSince(from).constData());
        from = m_output.size();
        QVERIFY(click(kSettingsButton));
        QVERIFY2(waitForOutput("Screen loaded: Settings", from), screensSince(from).constData());
        from = m_output.size();
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        QVERIFY(click(kBackArrow));
        QVERIFY2(waitForOutput("Screen loaded: System", from), screensSince(from).constData());
        const int systemShown = m_output.size();
        gapMs = sinceFirst.elapsed();
        // The pointer stays: a move, even onto the same place, ends a double click.
        QVERIFY(!xdotool({"click", "1"}).isNull());
        const bool home = waitForOutput("Screen loaded: Home", systemShown);
        if (!home)
            picture("after-two-clicks");
        QVERIFY2(home, screensSince(from).constData());
    }

    m_program.terminate();
    QVERIFY(m_program.waitForFinished(kWait));
    m_output += m_program.readAll();
    for (const char* crash : {"SIGABRT received", "Terminate called", "Sanitizer", "runtime error:"})
        QVERIFY2(!m_output.contains(crash), m_output.constData());
    // The run data's stand-ins come first on PATH: the ones the program may call write down each call.
    QFile calls(runData + QStringLiteral("/tools.log"));
    const QByteArray called = calls.open(QIODevice::ReadOnly) ? calls.readAll() : QByteArray();
    for (const char* tool : {" shutdown ", " poweroff ", " reboot "})
        QVERIFY2(!called.contains(tool), called.constData());
    QVERIFY(tools.calls("shutdown").isEmpty());
    if (gapMs > doubleClickMs * 3 / 4)
        QSKIP(qPrintable(QStringLiteral("no quick second click was tried: the next menu took %1 ms to come, "
                                        "Qt's double click lasts %2 ms")
                             .arg(gapMs)
                             .arg(doubleClickMs)));
}

QTEST_MAIN(TestDesktopMouse)
#include "tst_desktopmouse.moc"
