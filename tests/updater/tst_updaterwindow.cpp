// The updater's window in this process on a private display: scripts run
// with the real file tools, systemctl recorded, the end of the program
// caught; screenshots in "<build>/test-artifacts/updater".
#include <QtTest>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QTextCodec>
#include <QTextDocumentFragment>
#include <QTranslator>

#include <algorithm>
#include <functional>
#include <memory>

#include "common/updatejournal.h"
#include "tests/support/faketools.h"
#include "tests/support/fullpartition/fullpartition.h"
#include "tests/support/logcapture.h"
#include "tests/support/olderupdaterlock.h"
#include "tests/support/packagefolder.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"
#include "tests/support/wholecharacters.h"
#include "updater/mainwindow.h"
#include "updater/updaterprogram.h"

using Updater::MainWindow;

namespace {

// Each is compared as an exact string with frLeft's style sheet, so spacing and punctuation count:
// the first ends with a semicolon, the other two do not. The form shows the first before a run
// starts; run_data expects the second after success and the third after every failure.
const char kDarkGreen[] = "background-color: rgb(0, 127, 0);";
const char kLightGreen[] = "background-color: rgb(152, 194, 31)";
const char kRed[] = "background-color: rgb(224, 0, 60)";
// Short enough to keep the suite quick, long enough for a loaded machine to draw.
constexpr int kTestSecondMs = 40;

// findChild searches all descendants by object name, not only direct children, so a label inside
// frRight is found from the window. It returns null when no object of that type has the name, and
// most callers use the result at once without a check.
template <typename T>
T* child(QWidget* window, const char* name)
{
    return window->findChild<T*>(QLatin1String(name));
}

QLabel* label(QWidget* window, const char* name)
{
    return child<QLabel>(window, name);
}

// What the window shows at one moment.
struct Display
{
    QString title1;
    QString title2;
    QString step;
    QString colour;
    // Both are -1 only in a Display that of() has not filled; of() always overwrites them with the
    // bar's real range and value.
    int maximum = -1;
    int value = -1;
    bool okVisible = false;
    bool barVisible = false;

    // Every field is read from the live widgets at the moment of the call, so two calls during a
    // run can differ. isVisible is true only while the widget and all its ancestors are shown, so
    // both flags are false for a hidden window, whatever the widgets' own settings.
    static Display of(QWidget* window)
    {
        Display display;
        display.title1 = label(window, "lbTitle1")->text();
        display.title2 = label(window, "lbTitle2")->text();
        display.step = label(window, "lbStep")->text();
        display.colour = child<QFrame>(window, "frLeft")->styleSheet();
        display.maximum = child<QProgressBar>(window, "pbUpdate")->maximum();
        display.value = child<QProgressBar>(window, "pbUpdate")->value();
        display.okVisible = child<QPushButton>(window, "btnOkay")->isVisible();
        display.barVisible = child<QProgressBar>(window, "pbUpdate")->isVisible();
        return display;
    }
};

// Watches a window as a person would over time: every step text it showed
// (each change lands before the next event reaches the window), the display
// and the result file at the moment the OK button appears or the program
// ends, and the exit code.
class WindowWatch : public QObject
{
public:
    // An empty resultPath, as formAsLaidOut and translation pass, means no result file is looked
    // for: resultExisted stays false and result stays empty.
    explicit WindowWatch(const QString& resultPath)
        : m_resultPath(resultPath)
    {
    }

    // Two filters: every event sent to the window object itself leads to a look at its labels, and
    // the OK button's Show event marks the final moment. makeWindow calls this before show(), so
    // the window's first Show and paint events are already seen.
    void watch(QWidget* window)
    {
        m_window = window;
        window->installEventFilter(this);
        child<QPushButton>(window, "btnOkay")->installEventFilter(this);
    }

    // Called through the window's end callback. The final display is taken first, so a run that
    // ends by its countdown without ever showing OK still has one; if OK showed earlier, that
    // earlier picture is kept.
    void ended(int code)
    {
        takeFinal();
        exitCodes << code;
    }

    // Only consecutive repeats are collapsed, so a text comes in again after a different one: an
    // animation going from four points back to one adds a new entry each time.
    QStringList steps;
    // Every title the window showed, in order.
    QStringList titles;
    // Every text each label showed, by the label's name.
    QMap<QString, QStringList> texts;
    // One entry per end; the tests compare it with a one-element list, so an end reported twice
    // fails them.
    QList<int> exitCodes;
    // Set by the first takeFinal and never cleared; the tests poll it to know the run reached its
    // last screen.
    bool finalTaken = false;
    Display final;
    bool resultExisted = false;
    // The result file's bytes at the final moment; empty when it could not be opened, with
    // resultExisted telling an empty file from a missing one.
    QByteArray result;

protected:
    // A filter sees the events sent to the object it is installed on, not those of its children,
    // so the window's own paints and other events drive noteStep. For the button only Show counts.
    // Returning false lets every event reach its target unchanged.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == m_window)
            noteStep();
        else if (event->type() == QEvent::Show)
            takeFinal();
        return false;
    }

private:
    void noteStep()
    {
        // Gone while the window is taken down.
        const QLabel* stepLabel = label(m_window, "lbStep");
        if (!stepLabel)
            return;
        const QString step = stepLabel->text();
        // Compared only with the last entry: a text seen long before but not just now is appended
        // again, e.g. 'execshell .' after 'execshell ....'.
        if (steps.isEmpty() || steps.last() != step)
            steps << step;
        const QString title = label(m_window, "lbTitle1")->text();
        // Same rule as for steps. everyLineShowsWhole reads this list because a title shown only
        // for a moment, such as a rollback's, may be gone from the screen by the time it looks.
        if (titles.isEmpty() || titles.last() != title)
            titles << title;
        // Unlike steps and titles, texts keeps each distinct text of a label once, in first-seen
        // order, for every label of the window; the fit and whole-character checks run over this
        // map.
        for (const QLabel* each : m_window->findChildren<QLabel*>()) {
            QStringList& seen = texts[each->objectName()];
            if (!seen.contains(each->text()))
                seen << each->text();
        }
    }

    void takeFinal()
    {
        // Only the first of the OK button's Show and the end is kept: when OK is tapped later, the
        // end that follows does not overwrite what the window showed as the button appeared.
        if (finalTaken)
            return;
        // Records this moment's texts before the flag is set, so the last step is in steps and
        // texts even when no other window event came after it changed.
        noteStep();
        finalTaken = true;
        final = Display::of(m_window);
        QFile file(m_resultPath);
        // An empty path counts as no file. A file that exists but cannot be opened counts as
        // existing, with empty bytes.
        resultExisted = !m_resultPath.isEmpty() && file.exists();
        if (file.open(QIODevice::ReadOnly))
            result = file.readAll();
    }

    // Null until watch(); eventFilter compares with it to tell the window's events from the
    // button's.
    QWidget* m_window = nullptr;
    QString m_resultPath;
};

QString artifactFolder()
{
    // KT7_TEST_ARTIFACTS must expand to a string literal, since it is joined to the next literal
    // at compile time.
    return QStringLiteral(KT7_TEST_ARTIFACTS "/updater");
}

void saveScreenshot(QWidget* window, const QString& name)
{
    // mkpath also succeeds when the folder is already there. A failed QVERIFY here returns from
    // this helper only: the failure is recorded for the test, but the caller goes on with its next
    // check.
    QVERIFY(QDir().mkpath(artifactFolder()));
    // grab() renders the widget into a pixmap from the widget tree; a failed save also fails the
    // test.
    QVERIFY(window->grab().save(artifactFolder() + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// What else holds the update record, or what stands in the way of a run,
// while the window starts.
enum RecordHolder { NoHolder, OlderUpdater, RunningUpdate, UnreadOutcome };

// The text as the label shows it, a rich text's lines as they read.
QString readIn(const QLabel* label, const QString& text)
{
    // AutoText is decided as QLabel decides it, by Qt::mightBeRichText, so 'Pkg 1<br/>in progress
    // ...' counts as rich and reads as two lines, 'Pkg 1' and 'in progress ...'. A label set to
    // plain text returns the text unchanged, tags and all.
    const Qt::TextFormat format = label->textFormat();
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Empty when the label shows the text whole within its bounds, each of its
// lines as the font draws them; otherwise what the text needs.
QString clippedIn(const QLabel* label, const QString& text)
{
    const QString lines = readIn(label, text);
    const QRect room = label->contentsRect();
    // The flags passed are the label's alignment alone, so each line is measured at its full
    // length and placed in the contents rectangle as that alignment places it. A needed rectangle
    // that sticks out on any side, wider than the room or starting left of it when centred, fails
    // the containment test.
    const QRect needed = label->fontMetrics().boundingRect(room, int(label->alignment()), lines);
    if (room.contains(needed))
        return {};
    // The message gives the needed width and height, its top-left corner, then the room, e.g.
    // needs 372x40 at -11,4 in 350x48.
    return QStringLiteral("\"%1\" needs %2x%3 at %4,%5 in %6x%7")
        .arg(text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(needed.x())
        .arg(needed.y())
        .arg(room.width())
        .arg(room.height());
}

// Empty when every text the window showed passes the check (empty for a
// text in its label that passes); otherwise what it says of each that did not.
QString failedLines(QWidget* window, const WindowWatch& watch,
                    const std::function<QString(const QLabel*, const QString&)>& check)
{
    QStringList failed;
    for (auto each = watch.texts.cbegin(); each != watch.texts.cend(); ++each) {
        // The label is looked up again by the name its texts were recorded under, so the checks
        // measure with its current font, size and alignment at the time of the check.
        const QLabel* where = label(window, qPrintable(each.key()));
        for (const QString& text : each.value()) {
            const QString problem = check(where, text);
            // One entry per failing text, led by the label's name, e.g. 'lbStep: ...'; the result
            // is empty exactly when nothing failed.
            if (!problem.isEmpty())
                failed << each.key() + QLatin1String(": ") + problem;
        }
    }
    return failed.join(QLatin1String("; "));
}

// Empty when every text the window showed fit its label; otherwise each that did not.
QString clippedLines(QWidget* window, const WindowWatch& watch)
{
    // Used once a run has reached its last screen, so it covers every text any label showed along
    // the way, not only the last ones.
    return failedLines(window, watch, clippedIn);
}

// The window's text as a translation shows it: the pseudo-translation marks each.
QString shown(bool translated, const char* text)
{
    // The marks wrap the source text before arguments are filled in: shown(true, "%1 %2 not
    // started ...").arg("KT7", "8") gives "⟦KT7 8 not started ...⟧"; with false the same call
    // gives "KT7 8 not started ...".
    return translated ? QStringLiteral("⟦%1⟧").arg(QLatin1String(text)) : QString::fromLatin1(text);
}

// The pseudo-translation in the package folder, installed as the program
// does, or none there; taken out again at the end of the test.
class Translation
{
public:
    Translation(const KT7Test::PackageFolder& package, bool withFile)
    {
        // QFile::copy does not overwrite, so a file already at the target makes the copy fail;
        // then nothing is installed and isInstalled() is false, which the tests compare with what
        // they asked for.
        if (withFile && !QFile::copy(QStringLiteral(KT7_UPDATER_PSEUDO_LANGUAGE), package.filePath("Updater_English.qm")))
            return;
        // installTranslation gets only the language name, so the package folder is made current
        // for the call, and the previous folder is put back in every case, even when setCurrent
        // failed and nothing was installed.
        const QString previous = QDir::currentPath();
        if (QDir::setCurrent(package.path()))
            m_installed = Updater::UpdaterProgram::installTranslation(m_translator, QStringLiteral("English"));
        QDir::setCurrent(previous);
    }
    // Takes the translator out so later tests see untranslated texts; removeTranslator returns
    // false and changes nothing for a translator that was never installed.
    ~Translation() { QCoreApplication::removeTranslator(&m_translator); }
    // QTranslator is a QObject and cannot be copied, and the destructor removes the translator by
    // address.
    Translation(const Translation&) = delete;
    Translation& operator=(const Translation&) = delete;

    bool isInstalled() const { return m_installed; }

private:
    QTranslator m_translator;
    bool m_installed = false;
};

// Each recorded call's arguments are joined with spaces, so the arguments stop and kt7 read 'stop
// kt7', the form in which the tests write the expected systemctl calls.
QStringList joined(const QList<QStringList>& calls)
{
    QStringList lines;
    for (const QStringList& call : calls)
        lines << call.join(QLatin1Char(' '));
    return lines;
}

} // namespace

// QtTest runs the private slots in the order declared, each _data slot supplying the rows of the
// test of the same name, and cleanup after each test function and each of its rows.
class TestUpdaterWindow : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void formAsLaidOut();
    void run_data();
    void run();
    void animationCyclesOneToFourPoints();
    void animationStartsAgainAtEachStep();
    void translation_data();
    void translation();
    void anotherUpdateRunning_data();
    void anotherUpdateRunning();
    void waitsWhileARecoveryHoldsTheRecord();
    void recordLeftOverOrOutOfReach_data();
    void recordLeftOverOrOutOfReach();
    void everyLineShowsWhole_data();
    void everyLineShowsWhole();

private:
    std::unique_ptr<MainWindow> makeWindow(const QString& package, WindowWatch& watch, int secondMs = kTestSecondMs,
                                           int lockWaitMs = Kt7Util::UpdateJournal::LockWaitMs);
};

void TestUpdaterWindow::cleanup()
{
    // The result path is a global of the updater that each test needing it sets before its window
    // is built; clearing it here keeps one test's path from reaching the next.
    Updater::gIswStatus.clear();
}

std::unique_ptr<MainWindow> TestUpdaterWindow::makeWindow(const QString& package, WindowWatch& watch, int secondMs,
                                                          int lockWaitMs)
{
    MainWindow::Options options;
    options.packageFolder = package;
    options.secondMs = secondMs;
    options.lockWaitMs = lockWaitMs;
    // The callback holds the watch by reference, so the watch must outlive the window: every test
    // declares its watch before the window, and locals are destroyed in reverse order, so the
    // window goes first.
    options.end = [&watch](int code) { watch.ended(code); };
    auto window = std::make_unique<MainWindow>(options);
    watch.watch(window.get());
    window->show();
    // Returns at once, without waiting for the window to be exposed or the run to begin; callers
    // wait with QTRY macros or qWaitForWindowExposed.
    return window;
}

void TestUpdaterWindow::formAsLaidOut()
{
    // The run keeps its record on the instrument's data partition.
    const KT7Test::TestSysroot sysroot;
    KT7Test::FakeTools tools;
    QVERIFY(tools.isValid());
    const KT7Test::PackageFolder package;
    // No result path: this run is never meant to reach an end here.
    WindowWatch watch({});
    // Never starts while the test looks at it.
    auto window = makeWindow(package.path(), watch, 600000);
    // Waits until the display has drawn the window, since visibility and geometry are checked on a
    // shown form.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QCOMPARE(window->size(), QSize(480, 270));
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window->windowTitle(), QStringLiteral("Updater"));
    // Geometries are relative to the named parent: lbTitle1 at 10,4 inside frRight, which sits at
    // 100,10, lies at 110,14 in centralWidget. The three buttons start hidden; frames, labels and
    // the bar show before the run begins.
    const struct
    {
        const char* name;
        const char* parent;
        QRect geometry;
        bool visible;
    } widgets[] = {
        {"btnStartUpdate", "centralWidget", {140, 240, 91, 27}, false},
        {"btnExit", "centralWidget", {330, 240, 101, 27}, false},
        {"frLeft", "centralWidget", {10, 10, 91, 221}, true},
        {"frRight", "centralWidget", {100, 10, 371, 221}, true},
        // Tall enough for the title's two lines while a script runs.
        {"lbTitle1", "frRight", {10, 4, 350, 48}, true},
        {"lbTitle2", "frRight", {10, 52, 350, 28}, true},
        {"pbUpdate", "frRight", {20, 90, 331, 30}, true},
        {"lbStep", "frRight", {20, 130, 331, 20}, true},
        {"btnOkay", "frRight", {140, 160, 81, 51}, false},
        {"lbVersion", "frRight", {250, 190, 111, 20}, true},
    };
    for (const auto& expected : widgets) {
        QWidget* widget = child<QWidget>(window.get(), expected.name);
        // QVERIFY2 returns from the test when a widget is missing, so the checks after it never
        // use a null pointer.
        QVERIFY2(widget, expected.name);
        QCOMPARE(widget->parentWidget()->objectName(), QLatin1String(expected.parent));
        QCOMPARE(widget->geometry(), expected.geometry);
        QCOMPARE(widget->isVisible(), expected.visible);
    }
    QCOMPARE(window->centralWidget()->objectName(), QStringLiteral("centralWidget"));

    // The screen before any script runs: start-up texts, the dark-green frame and an empty bar.
    const Display display = Display::of(window.get());
    QCOMPARE(display.title1, QStringLiteral("Update in progress ..."));
    // This start-up text differs from 'Do not power off the device', which run_data expects once a
    // run has ended well.
    QCOMPARE(display.title2, QStringLiteral("Do not power off device"));
    QCOMPARE(display.step, QStringLiteral("loading"));
    QCOMPARE(display.colour, QLatin1String(kDarkGreen));
    QCOMPARE(display.value, 0);
    QCOMPARE(label(window.get(), "lbVersion")->text(), QStringLiteral("1.0.0.9"));
    QCOMPARE(label(window.get(), "lbTitle1")->font().pointSize(), 14);
    QCOMPARE(label(window.get(), "lbTitle1")->alignment(), Qt::AlignBottom | Qt::AlignHCenter);
    QCOMPARE(label(window.get(), "lbTitle2")->font().pointSize(), 10);
    QCOMPARE(label(window.get(), "lbTitle2")->alignment(), Qt::Alignment(Qt::AlignCenter));
    QCOMPARE(label(window.get(), "lbStep")->font().pointSize(), 10);
    QVERIFY(label(window.get(), "lbStep")->wordWrap());
    QCOMPARE(label(window.get(), "lbVersion")->font().pointSize(), 8);
    QCOMPARE(label(window.get(), "lbVersion")->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    auto* ok = child<QPushButton>(window.get(), "btnOkay");
    QVERIFY(ok->text().isEmpty());
    // The check-mark is drawn whole within the button, in its own proportions.
    const QSize mark = QImage(QStringLiteral(":/images/images/btn-ok_102x64.png")).size();
    // The image keeps its size in the resources, since the proportion check below uses it as the
    // reference.
    QCOMPARE(mark, QSize(102, 64));
    QStyleOptionButton option;
    option.initFrom(ok);
    // The area the style leaves for the button's contents, inside its border and padding, for this
    // button's state.
    const QRect contents = ok->style()->subElementRect(QStyle::SE_PushButtonContents, &option, ok);
    const QSize drawn = ok->icon().actualSize(ok->iconSize());
    QVERIFY2(drawn.width() <= contents.width() && drawn.height() <= contents.height(),
             qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(drawn.width()).arg(drawn.height())
                            .arg(contents.width()).arg(contents.height())));
    // Compares proportions without division: |w·64 − h·102| ≤ 102 means the drawn height is within
    // one pixel of w·64/102. A drawn 75x47 gives |4800 − 4794| = 6 and passes; a stretched 81x47
    // gives |5184 − 4794| = 390 and fails.
    QVERIFY2(qAbs(drawn.width() * mark.height() - drawn.height() * mark.width()) <= mark.width(),
             qPrintable(QStringLiteral("%1x%2").arg(drawn.width()).arg(drawn.height())));
    saveScreenshot(window.get(), QStringLiteral("1-before-start"));
    // The run never started, so no systemctl call may have been made.
    QVERIFY(tools.calls("systemctl").isEmpty());
}

void TestUpdaterWindow::run_data()
{
    // Each row is one script run to its end: what the last screen shows, what the result file
    // holds, which systemctl calls are made and how the window ends.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("resultName");
    // tapOk: the row expects the OK button at the end and clicks it; rows without it must end by
    // themselves.
    QTest::addColumn<bool>("tapOk");
    QTest::addColumn<QString>("title1");
    QTest::addColumn<QString>("title2");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QStringList>("systemctl");
    // countdown is the bar's maximum and value after the end; -1 leaves them unchecked. exitCode
    // is the one code the end callback must report.
    QTest::addColumn<int>("countdown");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("screenshot");

    const QString noError = QStringLiteral("Do not power off the device");
    const QString execshellFailed = QStringLiteral("Error: execshell failed");
    const QStringList restart{"stop kt7", "start kt7"};
    // A null array means no result file at all; an empty but non-null one would mean an empty
    // file, and run() tells the two apart with isNull.
    const QByteArray noFile;

    // The result holds the script's first line and a line with a digit; across the rows that digit
    // is 1 after success, 0 after a failure and 2 where the rollback failed.
    QTest::newRow("version line only") << QByteArray("version;KT7;1.2.3\n") << "result.cfg" << true << "KT7 1.2.3"
                                       << noError << "KT7 1.2.3 successfully done ..." << kLightGreen << 0 << 0
                                       << QByteArray("version;KT7;1.2.3\n1\n") << restart << 10 << 0
                                       << "3-succeeded";
    // run() checks that the package folder holds no 'never', so the line after the failing one
    // must not have run.
    QTest::newRow("second line fails") << QByteArray("version;KT7;2.0\nexecshell;exit 3\nmkdir;never\n")
                                       << "result.cfg" << true << "KT7 2.0" << execshellFailed << "" << kRed << 2
                                       << 0 << QByteArray("version;KT7;2.0\n0\n") << restart << 10 << -1 << "";
    // A script with a backup line expects a rollback: run() looks for 'Rollback started' among the
    // steps and for the instrument's files as they were before the run.
    QTest::newRow("backup then failing line")
        << QByteArray("version;KT7;3.1\nbackup;isw.tar.bz2;/opt/Device/isw\n"
                      "copy;new/KT7Main;/opt/Device/isw/bin/KT7Main\nexecshell;exit 2\nmkdir;never\n")
        << "result.cfg" << true << "KT7 3.1" << execshellFailed << "" << kRed << 4 << 2
        << QByteArray("version;KT7;3.1\n0\n") << restart << 10 << -1 << "4-failed-with-rollback";
    // The third line empties the archive at backup1.tar.bz2 before the failing line, so the
    // rollback cannot restore from it: the step ends as 'Rollback failed', the digit is 2, and the
    // record and backup entry list must remain.
    QTest::newRow("rollback fails") << QByteArray("version;KT7;3.2\nbackup;isw.tar.bz2;/opt/Device/isw\n"
                                                  "execshell;: > /opt/Device/tmp/updateBackup/backup1.tar.bz2\nexecshell;exit 2\n")
                                    << "result.cfg" << true << "KT7 3.2" << execshellFailed << "Rollback failed"
                                    << kRed << 3 << 2 << QByteArray("version;KT7;3.2\n2\n") << restart << 10 << -1
                                    << "";
    // After reset;7 and a failure only the stop call is expected: the window ends without starting
    // the instrument program again.
    QTest::newRow("reset 7, failing step") << QByteArray("version;KT7;4\nreset;7\nexecshell;false\n") << "result.cfg"
                                           << true << "KT7 4" << execshellFailed << "" << kRed << 2 << 1
                                           << QByteArray("version;KT7;4\n0\n") << QStringList{"stop kt7"} << 10
                                           << -1 << "";
    // tapOk is false: these rows end without OK, after a countdown of 3 or 1, with a forced reboot
    // or power-off in place of the start.
    QTest::newRow("autoreset 2, reboot after 3") << QByteArray("version;KT7;5\nreset;1;3\nautoreset;2\n")
                                                 << "result.cfg" << false << "KT7 5" << noError
                                                 << "KT7 5 successfully done ..." << kLightGreen << 2 << 2
                                                 << QByteArray("version;KT7;5\n1\n")
                                                 << QStringList{"stop kt7", "--force --force reboot"} << 3 << 0
                                                 << "";
    QTest::newRow("autoreset 2, shutdown") << QByteArray("version;KT7;5\nreset;2;1\nautoreset;2\n") << "result.cfg"
                                           << false << "KT7 5" << noError << "KT7 5 successfully done ..."
                                           << kLightGreen << 2 << 2 << QByteArray("version;KT7;5\n1\n")
                                           << QStringList{"stop kt7", "--force --force poweroff"} << 1 << 0 << "";
    // countdown -1: the bar is not checked after this end, and again only the stop call is made.
    QTest::newRow("autoreset 1 ends at once") << QByteArray("version;KT7;6\nautoreset;1\nexecshell;exit 1\n")
                                              << "result.cfg" << false << "KT7 6" << execshellFailed << ""
                                              << kRed << 2 << 1 << QByteArray("version;KT7;6\n0\n")
                                              << QStringList{"stop kt7"} << -1 << -1 << "";
    // A null script means writeScript is never called, so the package holds no update.cfg; the
    // window reports the load error with the bar's maximum at 100, and no result file is written.
    QTest::newRow("unloadable script") << QByteArray() << "result.cfg" << true << "Start failed ..."
                                       << "Error: Could not load file update.cfg" << "Application will be restarted"
                                       << kRed << 100 << 0 << noFile << restart << 10 << 0 << "5-start-failed";
    // The record and the result file carry the first line, which a UTF-16
    // script holds with a NUL in every character; so does one too long.
    QTest::newRow("script saved as UTF-16")
        << QTextCodec::codecForName("UTF-16")->fromUnicode(QStringLiteral("version;KT7;1\nmkdir;never\n"))
        << "result.cfg" << true << "Start failed ..." << "Error: update.cfg is not 8-bit text"
        << "Application will be restarted" << kRed << 100 << 0 << noFile << restart << 10 << 0 << "";
    // The first line is 12 + 588 = 600 characters long; the row expects the start to fail on it
    // and no result file.
    QTest::newRow("version line longer than a result carries")
        << QByteArray("version;KT7;" + QByteArray(588, '1') + "\nmkdir;never\n") << "result.cfg" << true
        << "Start failed ..." << "Error: first line of update.cfg too long" << "Application will be restarted"
        << kRed << 100 << 0 << noFile << restart << 10 << 0 << "5-start-failed-first-line";
    // Split at line feeds only, it would be the version line alone.
    QTest::newRow("script saved with CR line ends")
        << QByteArray("version;KT7;7\rmkdir;never\rreset;1\r") << "result.cfg" << true << "Start failed ..."
        << "Error: update.cfg holds a CR without LF" << "Application will be restarted" << kRed << 100 << 0 << noFile
        << restart << 10 << 0 << "5-start-failed-cr";
    // A lone CR between a line's characters is refused the same way as CR line ends.
    QTest::newRow("CR inside a line") << QByteArray("version;KT7;7\nmkdir;nev\rer\nmkdir;never\n") << "result.cfg"
                                      << true << "Start failed ..." << "Error: update.cfg holds a CR without LF"
                                      << "Application will be restarted" << kRed << 100 << 0 << noFile << restart
                                      << 10 << 0 << "";
    // CRLF line ends are read: the run reaches the failing second line, and the result's first
    // line carries no CR.
    QTest::newRow("script saved with CRLF line ends")
        << QByteArray("version;KT7;7\r\nexecshell;exit 3\r\nmkdir;never\r\n") << "result.cfg" << true << "KT7 7"
        << execshellFailed << "" << kRed << 2 << 0 << QByteArray("version;KT7;7\n0\n") << restart << 10 << -1 << "";
    // A NUL ends the name where the system reads it: the step fails, not waits.
    QTest::newRow("NUL in a settings file's name")
        << QByteArray("version;KT7;3.3\nbackup;isw.tar.bz2;/opt/Device/isw\n"
                      "copy;new/KT7Main;/opt/Device/isw/bin/KT7Main\n"
                      "updatekey;/opt/Device/isw/settings/system.ini")
               + '\0' + QByteArray(";Group key value;f;iles/*.txt\nmkdir;never\n")
        << "result.cfg" << true << "KT7 3.3" << "Error: updatekey failed" << "" << kRed << 4 << 2
        << QByteArray("version;KT7;3.3\n0\n") << restart << 10 << -1 << "";
    // The save would drop what QSettings cannot read: the step fails, the run is rolled back.
    QTest::newRow("settings edit of a file that is no INI")
        << QByteArray("version;KT7;3.4\nbackup;isw.tar.bz2;/opt/Device/isw\n"
                      "copy;new/KT7Main;/opt/Device/isw/bin/KT7Main\n"
                      "updatekey;/opt/Device/isw/bin/KT7Main;Group key value\nmkdir;never\n")
        << "result.cfg" << true << "KT7 3.4" << "Error: updatekey failed" << "" << kRed << 4 << 2
        << QByteArray("version;KT7;3.4\n0\n") << restart << 10 << -1 << "";
    // A script of comment lines alone is reported with the same load error as a missing one.
    QTest::newRow("comment lines only") << QByteArray("* nothing\n*but comments\n") << "result.cfg" << true
                                        << "Start failed ..." << "Error: Could not load file update.cfg"
                                        << "Application will be restarted" << kRed << 100 << 0 << noFile << restart
                                        << 10 << 0 << "";
    // With no result path the run still succeeds and no file is written.
    QTest::newRow("empty result path") << QByteArray("version;KT7;8\n") << "" << true << "KT7 8" << noError
                                       << "KT7 8 successfully done ..." << kLightGreen << 0 << 0 << noFile << restart
                                       << 10 << 0 << "";
    // A result path in a folder that does not exist: the run still shows success and no file
    // appears.
    QTest::newRow("result folder missing") << QByteArray("version;KT7;9\n") << "missing/result.cfg" << true
                                           << "KT7 9" << noError << "KT7 9 successfully done ..." << kLightGreen << 0
                                           << 0 << noFile << restart << 10 << 0 << "";
}

void TestUpdaterWindow::run()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, resultName);
    QFETCH(bool, tapOk);
    QFETCH(QString, title1);
    QFETCH(QString, title2);
    QFETCH(QString, step);
    QFETCH(QString, colour);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(QByteArray, result);
    QFETCH(QStringList, systemctl);
    QFETCH(int, countdown);
    QFETCH(int, exitCode);
    QFETCH(QString, screenshot);

    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "program"));
    QVERIFY(sysroot.writeFile("/opt/Device/isw/settings/system.ini", "[System]\nSerial=1\n"));
    QVERIFY(sysroot.mkpath("/opt/Device/tmp"));
    // Taken before the run, so after a rollback the tree can be compared with it byte for byte.
    const QMap<QString, QByteArray> before = sysroot.treeBesideIdleLock();
    KT7Test::FakeTools tools;
    QVERIFY(tools.isValid());
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeFile("new/KT7Main", "new program"));
    // Only a null script leaves update.cfg absent; an empty or malformed one is still written.
    if (!script.isNull())
        QVERIFY(package.writeScript(script));
    // An empty name gives a null path, which both the updater's global and the watch treat as no
    // result file.
    const QString resultPath = resultName.isEmpty() ? QString() : package.filePath(resultName);
    Updater::gIswStatus = resultPath;

    WindowWatch watch(resultPath);
    auto window = makeWindow(package.path(), watch);
    // Waits until OK appears or the program ends, whichever comes first.
    QTRY_VERIFY_WITH_TIMEOUT(watch.finalTaken, 60000);
    if (!screenshot.isEmpty())
        saveScreenshot(window.get(), screenshot);

    QCOMPARE(watch.final.title1, title1);
    QCOMPARE(watch.final.title2, title2);
    QCOMPARE(watch.final.step, step);
    QCOMPARE(watch.final.colour, colour);
    QCOMPARE(watch.final.maximum, maximum);
    QCOMPARE(watch.final.value, value);
    // Every text any label showed during the run must fit its label, not only those of the last
    // screen.
    QVERIFY2(clippedLines(window.get(), watch).isEmpty(), qPrintable(clippedLines(window.get(), watch)));
    // Complete already when the button showed or the end came.
    QCOMPARE(watch.resultExisted, !result.isNull());
    // A missing file reads as empty, which matches a null expected result.
    QCOMPARE(watch.result, result.isNull() ? QByteArray() : result);
    QVERIFY(!QFileInfo::exists(package.filePath("never")));
    if (script.contains("backup")) {
        QVERIFY(watch.steps.contains(QStringLiteral("Rollback started")));
        QMap<QString, QByteArray> after = sysroot.treeBesideIdleLock();
        // For 'Rollback failed' the leftovers under opt/Device/tmp/update are expected, then
        // dropped from the map so that the rest of the tree must still equal its state before the
        // run.
        if (step == QLatin1String("Rollback failed")) {
            // Record and backup stay for the next start to restore.
            QVERIFY(after.contains("opt/Device/tmp/updateInProgress.cfg"));
            QVERIFY(after.contains("opt/Device/tmp/updateBackup/backup1.tar.bz2.entries"));
            // keys() returns a copy of the key list, so removing entries from the map inside this
            // loop is allowed.
            for (const QString& own : after.keys()) {
                if (own.startsWith("opt/Device/tmp/update"))
                    after.remove(own);
            }
        }
        QCOMPARE(after, before);
    } else {
        QVERIFY(!watch.steps.contains(QStringLiteral("Rollback started")));
    }

    // Before the click the window must not have ended; for these rows the click is what leads to
    // the end.
    if (tapOk) {
        QVERIFY(watch.final.okVisible);
        QVERIFY(watch.exitCodes.isEmpty());
        QTest::mouseClick(child<QPushButton>(window.get(), "btnOkay"), Qt::LeftButton);
    }
    // Rows without OK end on their own, after any countdown.
    QTRY_VERIFY_WITH_TIMEOUT(!watch.exitCodes.isEmpty(), 60000);
    QCOMPARE(watch.exitCodes, QList<int>{exitCode});
    // At the end the bar has counted its full range, e.g. 10 of 10 in the restart rows, OK is
    // hidden and the central widget takes no input.
    if (countdown >= 0) {
        QCOMPARE(child<QProgressBar>(window.get(), "pbUpdate")->maximum(), countdown);
        QCOMPARE(child<QProgressBar>(window.get(), "pbUpdate")->value(), countdown);
        QVERIFY(!child<QPushButton>(window.get(), "btnOkay")->isVisible());
        QVERIFY(!window->centralWidget()->isEnabled());
    }
    // The start, reboot and power-off run detached: their calls may come after the end.
    QTRY_COMPARE_WITH_TIMEOUT(joined(tools.calls("systemctl")), systemctl, 60000);
    // Read again after the end: the result must not have changed since the final screen.
    QFile written(resultPath);
    QCOMPARE(written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray(), result.isNull() ? QByteArray() : result);
}

void TestUpdaterWindow::animationCyclesOneToFourPoints()
{
    // The run keeps its record on the instrument's data partition.
    const KT7Test::TestSysroot sysroot;
    KT7Test::FakeTools tools;
    QVERIFY(tools.isValid());
    const KT7Test::PackageFolder package;
    // The step holds until the test lets it go.
    QVERIFY(package.writeFile("hold.sh", "while [ ! -e go ]; do sleep 0.02; done\n"));
    // The second line's step waits on hold.sh, which checks every 0.02 s for a file named go; the
    // test writes go into the package folder to let the step finish.
    QVERIFY(package.writeScript("version;Pkg;1\nexecshell;sh hold.sh\n"));
    // The same path goes to the watch and to the updater's global, so the final result is read
    // from the file the run writes.
    WindowWatch watch(package.filePath("result.cfg"));
    Updater::gIswStatus = package.filePath("result.cfg");
    auto window = makeWindow(package.path(), watch);
    // Before the window goes: its end waits for the step.
    auto release = qScopeGuard([&package] { package.writeFile("go", ""); });

    // A tick may land between the worker's start and its first step name,
    // so the blank before the points is not always there.
    const QRegularExpression animated(QStringLiteral("^execshell ?(\\.{1,4})$"));
    // The step name, an optional space, then one to four points: 'execshell ...' gives 3;
    // 'execshell' alone or any other text gives 0.
    const auto points = [&animated](const QString& step) {
        const QRegularExpressionMatch match = animated.match(step);
        return match.hasMatch() ? match.capturedLength(1) : 0;
    };
    // One whole cycle: four points, then one again.
    const auto cycled = [&] {
        // The first entry with four points must be followed by one with one point: 'execshell
        // ....' then 'execshell .' passes, while a list that still ends at four points does not
        // yet.
        const int four = watch.steps.indexOf(QRegularExpression(QStringLiteral("^execshell ?\\.{4}$")));
        return four >= 0 && four + 1 < watch.steps.size() && points(watch.steps.at(four + 1)) == 1;
    };
    // Waits while the step is held, so at least one wrap from four points to one has been
    // recorded.
    QTRY_VERIFY_WITH_TIMEOUT(cycled(), 60000);
    QCOMPARE(label(window.get(), "lbTitle1")->text(), QStringLiteral("Pkg 1<br/>in progress ..."));
    saveScreenshot(window.get(), QStringLiteral("2-running"));
    // Releasing the held step lets the run finish.
    QVERIFY(package.writeFile("go", ""));
    QTRY_VERIFY_WITH_TIMEOUT(watch.finalTaken, 60000);
    QCOMPARE(watch.final.step, QStringLiteral("Pkg 1 successfully done ..."));
    const int first = watch.steps.indexOf(QStringLiteral("execshell"));
    QVERIFY(first >= 0);
    // Starts at 0, so the first entry after the bare step may show any number of points.
    int previous = 0;
    // mid leaves out the bare entry and the last one, the 'successfully done' step: with 10
    // entries and the bare one at index 2 it takes indexes 3 to 8.
    for (const QString& step : watch.steps.mid(first + 1, watch.steps.size() - first - 2)) {
        const int count = points(step);
        QVERIFY2(count >= 1 && count <= 4, qPrintable(step));
        // One point more each tick, or back from four to one.
        QVERIFY2(count == previous + 1 || (previous == 4 && count == 1) || previous == 0, qPrintable(step));
        previous = count;
    }
}

void TestUpdaterWindow::animationStartsAgainAtEachStep()
{
    const KT7Test::TestSysroot sysroot;
    KT7Test::FakeTools tools;
    QVERIFY(tools.isValid());
    const KT7Test::PackageFolder package;
    // Two steps of the same name, each held until the test lets it go.
    QVERIFY(package.writeFile("hold1.sh", "while [ ! -e go1 ]; do sleep 0.02; done\n"));
    QVERIFY(package.writeFile("hold2.sh", "while [ ! -e go2 ]; do sleep 0.02; done\n"));
    // Both lines carry the same step name, so only the restart of the animation tells the second
    // step from the first on the screen.
    QVERIFY(package.writeScript("version;Pkg;1\nexecshell;sh hold1.sh\nexecshell;sh hold2.sh\n"));
    WindowWatch watch(package.filePath("result.cfg"));
    Updater::gIswStatus = package.filePath("result.cfg");
    auto window = makeWindow(package.path(), watch);
    // Before the window goes: its end waits for the steps.
    auto release = qScopeGuard([&package] {
        package.writeFile("go1", "");
        package.writeFile("go2", "");
    });

    const QRegularExpression shown(QStringLiteral("^execshell( ?\\.{1,4})?$"));
    // True when any entry from the given index starts with 'exec' but is not one of the allowed
    // forms, e.g. five points or text after the points.
    const auto mangled = [&watch, &shown](int from) {
        for (int i = from; i < watch.steps.size(); ++i) {
            if (watch.steps.at(i).startsWith(QLatin1String("exec")) && !shown.match(watch.steps.at(i)).hasMatch())
                return true;
        }
        return false;
    };
    // Past four points, the first step stands somewhere in its cycle when the second begins.
    const auto cycledFrom = [&watch](int from) {
        // True when an entry from the given index ends with four points and another entry follows
        // it, i.e. the animation reached four and moved on.
        for (int i = from; i + 1 < watch.steps.size(); ++i) {
            if (watch.steps.at(i).endsWith(QLatin1String("....")))
                return true;
        }
        return false;
    };
    // Waits until the first step has cycled once and stands at two points or more, so it is
    // mid-cycle when released.
    QTRY_VERIFY_WITH_TIMEOUT(cycledFrom(0) && watch.steps.last().endsWith(QLatin1String("..")), KT7Test::kStateWaitMs);
    // Entries from this index on were recorded after the first step was released.
    const int second = watch.steps.size();
    QVERIFY(package.writeFile("go1", ""));
    // The wait ends early on a mangled entry, so a failure shows at once rather than after the
    // timeout; otherwise it ends once the second step has cycled.
    QTRY_VERIFY2_WITH_TIMEOUT(mangled(second) || cycledFrom(second), qPrintable(watch.steps.join(QLatin1Char('|'))),
                              KT7Test::kStateWaitMs);
    // Checked over all entries, so a bad form during the first step fails as well.
    QVERIFY2(!mangled(0), qPrintable(watch.steps.join(QLatin1Char('|'))));
    QVERIFY(package.writeFile("go2", ""));
    QTRY_VERIFY_WITH_TIMEOUT(watch.finalTaken, KT7Test::kStateWaitMs);
    QCOMPARE(watch.final.step, QStringLiteral("Pkg 1 successfully done ..."));
}

void TestUpdaterWindow::translation_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::newRow("pseudo-translation installed") << true;
    QTest::newRow("no translation file") << false;
}

void TestUpdaterWindow::translation()
{
    QFETCH(bool, withFile);
    // The run keeps its record on the instrument's data partition.
    const KT7Test::TestSysroot sysroot;
    KT7Test::FakeTools tools;
    QVERIFY(tools.isValid());
    const KT7Test::PackageFolder package;
    // The second line fails at once, so the run reaches its red last screen quickly.
    QVERIFY(package.writeScript("version;Pkg;1\nexecshell;exit 1\n"));
    // Installed before the window is built, so the texts the window sets as it starts are already
    // translated.
    const Translation translation(package, withFile);
    QCOMPARE(translation.isInstalled(), withFile);

    WindowWatch watch({});
    auto window = makeWindow(package.path(), watch);
    // Checked right after makeWindow, without waiting: the window title and first heading are set
    // as the window is built.
    QCOMPARE(window->windowTitle(), shown(withFile, "Updater"));
    QCOMPARE(label(window.get(), "lbTitle1")->text(), shown(withFile, "Update in progress ..."));
    // The version number is the same with and without the translation.
    QCOMPARE(label(window.get(), "lbVersion")->text(), QStringLiteral("1.0.0.9"));
    QTRY_VERIFY_WITH_TIMEOUT(watch.finalTaken, 60000);
    QCOMPARE(watch.final.title2, shown(withFile, "Error: execshell failed"));
    // This text is looked for among all the steps, not on the last screen.
    QVERIFY(watch.steps.contains(shown(withFile, "Application will be restarted")));
}

void TestUpdaterWindow::anotherUpdateRunning_data()
{
    QTest::addColumn<bool>("translated");
    QTest::addColumn<bool>("loadable");
    QTest::newRow("English") << false << true;
    QTest::newRow("pseudo-translation installed") << true << true;
    QTest::newRow("script that cannot be loaded") << false << false;
}

void TestUpdaterWindow::anotherUpdateRunning()
{
    QFETCH(bool, translated);
    QFETCH(bool, loadable);
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "program"));
    QVERIFY(sysroot.mkpath("/opt/Device/tmp"));
    // The tree before the other update's record exists; it must match again once that update has
    // finished and its result is removed.
    const QMap<QString, QByteArray> instrument = sysroot.treeBesideIdleLock();
    KT7Test::FakeTools tools;
    QVERIFY(tools.isValid());
    const KT7Test::PackageFolder package;
    // Lines that would change the tree and choose a reboot without the
    // operator: none of them runs.
    if (loadable)
        QVERIFY(package.writeScript("version;KT7;8\nreset;1;2\nautoreset;2\nmkdir;/opt/Device/isw/log\nmkdir;never\n"));
    const Translation translation(package, translated);
    QCOMPARE(translation.isInstalled(), translated);
    // The record the other update keeps while it runs; its bytes must stay the same throughout
    // this run.
    const char record[] = "/opt/Device/tmp/updateInProgress.cfg";
    const QString resultPath = sysroot.path("/opt/Device/tmp/updateResult.cfg");
    Updater::gIswStatus = resultPath;
    // The other update holds the record until this run has ended.
    Kt7Util::UpdateJournal running;
    // Begins a separate update with the result path and the first line's fields; it holds the
    // record until finish is called.
    QVERIFY(running.begin(resultPath, {"version", "KT7", "7"}));
    const QByteArray runningRecord = sysroot.readFile(record);

    // Captures the log from here on, including what the window logs for its systemctl calls.
    const KT7Test::LogCapture log;
    WindowWatch watch(resultPath);
    // Longer than the test waits: a run that waited for the other update
    // would go on once that one ended.
    auto window = makeWindow(package.path(), watch, kTestSecondMs, 10 * KT7Test::kStateWaitMs);
    // After a failed check the guard finishes the other update and gives the window time to end
    // before it and the watch are destroyed.
    auto end = qScopeGuard([&] {
        running.finish(Kt7Util::UpdateJournal::Outcome::Succeeded);
        (void)QTest::qWaitFor([&] { return !watch.exitCodes.isEmpty(); }, KT7Test::kStateWaitMs);
    });
    KT7_TRY_VERIFY2(watch.finalTaken, "the window waits for the other update to end", KT7Test::kStateWaitMs);
    if (!translated && loadable)
        saveScreenshot(window.get(), QStringLiteral("6-another-update-running"));
    if (loadable) {
        // A loadable script names its package in the title; without one, the title reports the
        // load error, while the step below is the same in both cases.
        QCOMPARE(watch.final.title1, shown(translated, "%1 %2 not started ...").arg("KT7", "8"));
        QCOMPARE(watch.final.title2, shown(translated, "Another update is running"));
    } else {
        QCOMPARE(watch.final.title1, shown(translated, "Start failed ..."));
        QCOMPARE(watch.final.title2, shown(translated, "Error: Could not load file %1").arg("update.cfg"));
    }
    QCOMPARE(watch.final.step, shown(translated, "The other update goes on"));
    QCOMPARE(watch.final.colour, QLatin1String(kRed));
    // No OK: the window counts down and ends by itself, and the other update
    // starts the instrument program when it is done. Nothing ran, so no bar.
    QVERIFY(!watch.final.okVisible);
    // The final screen shows neither OK nor the bar.
    QVERIFY(!watch.final.barVisible);
    QVERIFY2(clippedLines(window.get(), watch).isEmpty(), qPrintable(clippedLines(window.get(), watch)));
    KT7_TRY_VERIFY(!watch.exitCodes.isEmpty(), KT7Test::kStateWaitMs);
    // The window ends with -1 after counting down the bar to 10 of 10.
    QCOMPARE(watch.exitCodes, QList<int>{-1});
    QCOMPARE(watch.final.maximum, 10);
    QCOMPARE(watch.final.value, 10);
    // Only the stop is logged and recorded; starting the instrument program is left to the other
    // update.
    QCOMPARE(log.messages(QtDebugMsg).filter(QStringLiteral("Update: systemctl")),
             QStringList{"Update: systemctl stop kt7"});
    QCOMPARE(joined(tools.calls("systemctl")), QStringList{"stop kt7"});
    QVERIFY(!QFileInfo::exists(package.filePath("never")));

    // The other update's record and result stay its own.
    QCOMPARE(sysroot.readFile(record), runningRecord);
    // No result appears before the other update finishes.
    QVERIFY(!QFileInfo::exists(resultPath));
    QVERIFY(running.finish(Kt7Util::UpdateJournal::Outcome::Succeeded));
    // The fields given to begin are joined with ';' into the first line, and Succeeded writes 1
    // under it: 'version;KT7;7' then '1'.
    QCOMPARE(sysroot.readFile("/opt/Device/tmp/updateResult.cfg"), QByteArray("version;KT7;7\n1\n"));
    // Removing that result brings the tree back to the snapshot taken before the other update
    // began.
    QVERIFY(QFile::remove(resultPath));
    QCOMPARE(sysroot.treeBesideIdleLock(), instrument);
}

void TestUpdaterWindow::waitsWhileARecoveryHoldsTheRecord()
{
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "program"));
    QVERIFY(sysroot.mkpath("/opt/Device/tmp"));
    KT7Test::FakeTools tools;
    QVERIFY(tools.isValid());
    const KT7Test::PackageFolder package;
    // Whether the run has gone on shows in the log folder, which must not exist while the holder
    // keeps the lock.
    QVERIFY(package.writeScript("version;Pkg;2\nmkdir;/opt/Device/isw/log\n"));
    const QString resultPath = package.filePath("result.cfg");
    Updater::gIswStatus = resultPath;
    // A holder that does not say it is an update (as an older updater, or
    // a start's recovery before it has said so) is waited for.
    KT7Test::OlderUpdaterLock holder(sysroot.path("/opt/Device/tmp/updateInProgress.lock"));
    // The holder keeps the lock at the record's lock path until release().
    QVERIFY(holder.take());

    WindowWatch watch(resultPath);
    auto window = makeWindow(package.path(), watch, kTestSecondMs, 10 * KT7Test::kStateWaitMs);
    // Also runs after a failed check, so the run is not left waiting for the lock.
    auto release = qScopeGuard([&holder] { holder.release(); });
    const QString waiting("Pkg 2 waiting ...");
    KT7_TRY_COMPARE(label(window.get(), "lbTitle1")->text(), waiting, KT7Test::kStateWaitMs);
    saveScreenshot(window.get(), QStringLiteral("7-waiting-for-another-update"));
    QCOMPARE(label(window.get(), "lbTitle2")->text(), QStringLiteral("Do not power off the device"));
    // startsWith, because the step text may go on after these words.
    QVERIFY2(label(window.get(), "lbStep")->text().startsWith(QLatin1String("Waiting for another update to end")),
             qPrintable(label(window.get(), "lbStep")->text()));
    // The waiting screen keeps the light-green frame, not the red of a failure.
    QCOMPARE(child<QFrame>(window.get(), "frLeft")->styleSheet(), QLatin1String(kLightGreen));
    QVERIFY(!sysroot.exists("/opt/Device/isw/log"));
    QVERIFY(!watch.finalTaken);

    // Once it lets go, the run stops the instrument program again, which
    // the holder may have started, and goes on.
    holder.release();
    // Once the lock is free, the run goes on to its end.
    KT7_TRY_VERIFY(watch.finalTaken, KT7Test::kStateWaitMs);
    QCOMPARE(watch.final.title1, QStringLiteral("Pkg 2"));
    QCOMPARE(watch.final.step, QStringLiteral("Pkg 2 successfully done ..."));
    // The script's first line and 1 for success.
    QCOMPARE(watch.result, QByteArray("version;Pkg;2\n1\n"));
    QVERIFY(sysroot.exists("/opt/Device/isw/log"));
    // At this point two stops and no start have been recorded.
    QCOMPARE(joined(tools.calls("systemctl")), (QStringList{"stop kt7", "stop kt7"}));
    // Tapping OK ends the window with 0.
    QTest::mouseClick(child<QPushButton>(window.get(), "btnOkay"), Qt::LeftButton);
    KT7_TRY_VERIFY(!watch.exitCodes.isEmpty(), KT7Test::kStateWaitMs);
    QCOMPARE(watch.exitCodes, QList<int>{0});
}

void TestUpdaterWindow::recordLeftOverOrOutOfReach_data()
{
    // left: what an earlier update left behind, 'record', 'lock folder' or 'result', or empty for
    // nothing.
    QTest::addColumn<QString>("left");
    // The room left on the data partition; negative: as much as it has.
    QTest::addColumn<int>("room");
    QTest::addColumn<QString>("title1");
    QTest::addColumn<QString>("title2");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("okVisible");
    // result: the file's bytes at the final moment. In the rows where the run gives way they are
    // the earlier update's first line with 0; in the error rows they are this script's first line
    // with 0.
    QTest::addColumn<QByteArray>("result");
    // A run killed while it staged a file: its record is found once this
    // run holds the lock; the start's recovery runs in the updater's main.
    QTest::newRow("a run that ended unfinished") << "record" << -1 << "KT7 8 not started ..."
                                                 << "An earlier update was cut short and is undone"
                                                 << "Application will be restarted" << false
                                                 << QByteArray("version;Old;1\n0\n");
    // A folder where the lock belongs: the run cannot reach its record, shows the error and offers
    // OK.
    QTest::newRow("a folder at the lock's path") << "lock folder" << -1 << "KT7 8"
                                                 << "Error: Could not reach the update record" << "" << true
                                                 << QByteArray("version;KT7;8\n0\n");
    // The room held for the outcome, or the record after it, cannot be
    // written; the outcome itself still fits.
    const QString noRoom("Error: No room left on the data partition");
    // Rooms of 32 KiB and 68 KiB; only a room under 64 KiB saves the screenshot below, which here
    // is just the first row.
    QTest::newRow("no room for the reserve") << "" << 32 * 1024 << "KT7 8" << noRoom << "" << true
                                             << QByteArray("version;KT7;8\n0\n");
    QTest::newRow("no room for the record") << "" << 68 * 1024 << "KT7 8" << noRoom << "" << true
                                            << QByteArray("version;KT7;8\n0\n");
    // A recovery's outcome that the instrument program's start has not read.
    QTest::newRow("an outcome not yet reported") << "result" << -1 << "KT7 8 not started ..."
                                                 << "An earlier update is not reported yet"
                                                 << "Application will be restarted" << false
                                                 << QByteArray("version;Old;1\n0\n");
}

void TestUpdaterWindow::recordLeftOverOrOutOfReach()
{
    QFETCH(QString, left);
    QFETCH(int, room);
    QFETCH(QString, title1);
    QFETCH(QString, title2);
    QFETCH(QString, step);
    QFETCH(bool, okVisible);
    QFETCH(QByteArray, result);
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "program"));
    QVERIFY(sysroot.mkpath("/opt/Device/tmp"));
    const QString resultPath = sysroot.path("/opt/Device/tmp/updateResult.cfg");
    // Only the 'record' row leaves a half-staged copy and a record pointing at it.
    const bool leftOver = left == QLatin1String("record");
    if (leftOver) {
        QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/.kt7staging-copy/KT7Main", "half a new"));
        // The record is lines of key, tab and value: the result path, the earlier script's first
        // line and the staging folder, which the tree check at the end expects gone.
        QVERIFY(sysroot.writeFile("/opt/Device/tmp/updateInProgress.cfg",
                                  "result\t" + QFile::encodeName(resultPath) + "\nfirstline\tversion;Old;1\ntemporary\t"
                                      + QFile::encodeName(sysroot.path("/opt/Device/isw/bin/.kt7staging-copy")) + '\n'));
    } else if (left == QLatin1String("result")) {
        QVERIFY(sysroot.writeFile("/opt/Device/tmp/updateResult.cfg", "version;Old;1\n0\n"));
    } else if (!left.isEmpty()) {
        QVERIFY(sysroot.mkpath("/opt/Device/tmp/updateInProgress.lock"));
    }
    QMap<QString, QByteArray> before = sysroot.treeBesideIdleLock();
    // Compared beside the result, which is read on its own.
    before.remove("opt/Device/tmp/updateResult.cfg");
    KT7Test::FakeTools tools;
    QVERIFY(tools.isValid());
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeScript("version;KT7;8\nmkdir;/opt/Device/isw/log\n"));
    Updater::gIswStatus = resultPath;
    std::unique_ptr<KT7Test::FullPartition> full;
    if (room >= 0)
        full = std::make_unique<KT7Test::FullPartition>(sysroot.path("/opt/Device/tmp"), room);

    WindowWatch watch(resultPath);
    auto window = makeWindow(package.path(), watch);
    KT7_TRY_VERIFY(watch.finalTaken, KT7Test::kStateWaitMs);
    if (room >= 0 && room < 64 * 1024)
        saveScreenshot(window.get(), QStringLiteral("18-no-room-for-the-update"));
    QCOMPARE(watch.final.title1, title1);
    QCOMPARE(watch.final.title2, title2);
    QCOMPARE(watch.final.step, step);
    QCOMPARE(watch.final.colour, QLatin1String(kRed));
    QCOMPARE(watch.final.okVisible, okVisible);
    // A run that gives way counts down without a bar: nothing ran.
    QCOMPARE(watch.final.barVisible, okVisible);
    QVERIFY2(clippedLines(window.get(), watch).isEmpty(), qPrintable(clippedLines(window.get(), watch)));
    QCOMPARE(watch.result, result);
    // In no row may the script's mkdir have run.
    QVERIFY(!sysroot.exists("/opt/Device/isw/log"));
    if (okVisible)
        QTest::mouseClick(child<QPushButton>(window.get(), "btnOkay"), Qt::LeftButton);
    KT7_TRY_VERIFY(!watch.exitCodes.isEmpty(), KT7Test::kStateWaitMs);
    // Every row ends with -1, followed by a stop and a start.
    QCOMPARE(watch.exitCodes, QList<int>{-1});
    // The instrument program starts again and reports the outcome.
    KT7_TRY_COMPARE(joined(tools.calls("systemctl")), (QStringList{"stop kt7", "start kt7"}), KT7Test::kStateWaitMs);
    // The filler is released before the tree is read.
    full.reset();
    QMap<QString, QByteArray> after = sysroot.treeBesideIdleLock();
    // The result must exist; it is dropped from the map because its content was checked above.
    QVERIFY(after.remove("opt/Device/tmp/updateResult.cfg"));
    // The left-over record and its staging copy are gone after the run, so they are dropped from
    // the expected tree.
    if (leftOver) {
        before.remove("opt/Device/tmp/updateInProgress.cfg");
        before.remove("opt/Device/isw/bin/.kt7staging-copy");
        before.remove("opt/Device/isw/bin/.kt7staging-copy/KT7Main");
    }
    QCOMPARE(after, before);
}

void TestUpdaterWindow::everyLineShowsWhole_data()
{
    QTest::addColumn<QByteArray>("script");
    // holder: a RecordHolder value passed as int; title and step are regular expressions matched
    // against the text as it reads.
    QTest::addColumn<int>("holder");
    // The title of the state and the last step as they read; an empty step is not looked at.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("bar");
    QTest::addColumn<QString>("screenshot");

    // A package as they are built: the version's number split over both fields.
    const QByteArray held("version;1.2.0;.16678\nexecshell;sh hold.sh\n");
    const QByteArray holding("execshell;sh hold.sh\n");
    // A backup, then a failure, so the run rolls back and ends on its failed title.
    const QByteArray failing("backup;isw.tar.bz2;/opt/Device/isw\nexecshell;exit 2\n");
    // An anchored pattern matching the text literally: whole("1.2.0 .16678") matches only that
    // exact title.
    const auto whole = [](const QString& text) { return QStringLiteral("^%1$").arg(QRegularExpression::escape(text)); };
    // A null step pattern leaves the last step unchecked.
    const QString any;
    // The name and version on the first line of the title, 'in progress ...' on the second.
    QTest::newRow("in progress") << held << int(NoHolder) << whole("1.2.0 .16678\nin progress ...") << any << true
                                 << "8-title-in-progress";
    QTest::newRow("waiting") << held << int(OlderUpdater) << whole("1.2.0 .16678 waiting ...") << any << true
                             << "9-title-waiting";
    QTest::newRow("done") << QByteArray("version;1.2.0;.16678\n") << int(NoHolder) << whole("1.2.0 .16678")
                          << whole("1.2.0 .16678 successfully done ...") << true << "10-title-done";
    QTest::newRow("failed, rolled back") << "version;1.2.0;.16678\n" + failing << int(NoHolder)
                                         << whole("1.2.0 .16678 failed ...") << any << true << "";
    // A run that gives way has nothing to show on the bar.
    QTest::newRow("not started") << held << int(RunningUpdate) << whole("1.2.0 .16678 not started ...") << any
                                 << false << "11-title-not-started";
    // No script: the title reports the start failure.
    QTest::newRow("start failed") << QByteArray() << int(NoHolder) << whole("Start failed ...") << any << true << "";

    // A name longer than a line: its start and its version's end still show.
    // Waiting, the run goes on to its end: the name in progress, done and in
    // the step's "successfully done" too.
    const QByteArray longName("version;KT7-Reader-Service-Pack-Spring;1.2.0.16678\n");
    // A title that starts with 'KT7' and ends with the version's last digits '6678', then the
    // state's words.
    const QString named("^KT7.*6678%1$");
    QTest::newRow("waiting, long name") << longName + holding << int(OlderUpdater) << named.arg(" waiting \\.\\.\\.")
                                        << any << true << "12-long-name-waiting";
    QTest::newRow("failed, long name") << longName + failing << int(NoHolder) << named.arg(" failed \\.\\.\\.") << any
                                       << true << "";
    QTest::newRow("outcome not reported yet, long name")
        << longName + holding << int(UnreadOutcome) << named.arg(" not started \\.\\.\\.") << any << false
        << "13-long-name-outcome-not-reported";

    // A long name with a long version: each keeps its first and last
    // characters around the ellipsis.
    const QByteArray bothLong("version;KT7-Reader-Service-Pack-Spring-Release-For-Cassette-Line-2-X;"
                              "1.2.0.16678-rc.1-20270101-build-nightly\n");
    // The name keeps its first character K and last X, the version its first 1 and last y, each
    // with an ellipsis standing for what was cut.
    const QString bothShortened("^K\\S*…\\S*X 1\\S*…\\S*y%1$");
    QTest::newRow("not started, long name and version")
        << bothLong + holding << int(RunningUpdate) << bothShortened.arg(" not started \\.\\.\\.") << any << false
        << "14-long-name-and-version-not-started";
    QTest::newRow("in progress, long name and version") << bothLong + holding << int(NoHolder)
                                                        << bothShortened.arg("\nin progress \\.\\.\\.") << any
                                                        << true << "";
    QTest::newRow("done, long name and version")
        << bothLong << int(NoHolder) << bothShortened.arg(QString())
        << bothShortened.arg(" successfully done \\.\\.\\.") << true << "15-long-name-and-version-done";

    // A short part beside a long one shows whole on every screen; the long
    // one gives way, down to its first and last characters.
    struct State
    {
        const char* name;
        // rest is null only in the 'done' state; the helpers use that to tell the done rows, the
        // only ones with a step pattern and a screenshot name.
        QByteArray rest;
        int holder;
        QString title;
        bool bar;
    };
    const State states[] = {{"in progress", holding, NoHolder, "\nin progress \\.\\.\\.", true},
                            {"waiting", holding, OlderUpdater, " waiting \\.\\.\\.", true},
                            {"failed", failing, NoHolder, " failed \\.\\.\\.", true},
                            {"not started", holding, RunningUpdate, " not started \\.\\.\\.", false},
                            {"done", QByteArray(), NoHolder, QString(), true}};
    // Adds one row per state listed in shownIn, tagged as 'done, version .1 beside a long name'.
    const auto besideLong = [&](const char* tag, const QByteArray& line, const QString& shown,
                                const QStringList& shownIn, const QString& doneScreenshot) {
        for (const State& state : states) {
            if (!shownIn.contains(QLatin1String(state.name)))
                continue;
            const bool done = state.rest.isNull();
            QTest::addRow("%s, %s", state.name, tag)
                << line + state.rest << state.holder << shown.arg(state.title)
                << (done ? shown.arg(QStringLiteral(" successfully done \\.\\.\\.")) : any) << state.bar
                << (done ? doneScreenshot : QString());
        }
    };
    const QStringList everyState{"in progress", "waiting", "failed", "not started", "done"};
    // The long name ends in g, so '^K\S*g \.1' means the name kept its ends while '.1' shows
    // whole.
    besideLong("version .1 beside a long name", "version;KT7-Reader-Service-Pack-Spring;.1\n",
               QStringLiteral("^K\\S*g \\.1%1$"), {"done"}, "19-short-version-done");
    besideLong("version .12 beside a long name", "version;KT7-Reader-Service-Pack-Spring;.12\n",
               QStringLiteral("^K\\S*g \\.12%1$"), {"done"}, "");
    besideLong("version 2.0 beside a long name", "version;KT7-Reader-Service-Pack-Spring;2.0\n",
               QStringLiteral("^K\\S*g 2\\.0%1$"), everyState, "");
    // 'Lab' shows whole; the long version keeps its first 1 and last y.
    besideLong("name Lab beside a long version", "version;Lab;1.2.0.16678-rc.1-20270101-build-nightly\n",
               QStringLiteral("^Lab 1\\S*y%1$"), everyState, "20-short-name-done");

    // A name and a version of emoji, both too long for a line: each keeps its
    // first and last characters, cut between whole ones. Emoji of two UTF-16
    // units on every screen; flags and joined emoji where the run ends.
    const auto emoji = [&](const char* tag, const QString& name, const QString& version,
                           const QStringList& shownIn, const QString& doneScreenshot) {
        const auto ends = [](const QString& part) {
            // KT7Test::characters splits a text into whole characters, so the first and last are
            // the emoji, flags or joined sequences a reader sees, not single UTF-16 units.
            const QStringList characters = KT7Test::characters(part);
            return QStringLiteral("%1\\S*…\\S*%2").arg(characters.first(), characters.last());
        };
        // Name and version each shortened around an ellipsis, followed by the state's words.
        const QString shortened = QStringLiteral("^%1 %2%3$").arg(ends(name), ends(version));
        for (const State& state : states) {
            if (!shownIn.contains(QLatin1String(state.name)))
                continue;
            const bool done = state.rest.isNull();
            QTest::addRow("%s, %s", state.name, tag)
                << QStringLiteral("version;%1;%2\n").arg(name, version).toUtf8() + state.rest << state.holder
                << shortened.arg(state.title)
                << (done ? shortened.arg(QStringLiteral(" successfully done \\.\\.\\.")) : any) << state.bar
                << (done ? doneScreenshot : QString());
        }
    };
    // 40 and 30 of one emoji each, every one two UTF-16 units.
    emoji("emoji name and version", QString::fromUtf8("😀").repeated(40), QString::fromUtf8("🚀").repeated(30),
          everyState, "21-emoji-done");
    // Flags, skin tones, joined families and keycaps, checked in two states only.
    emoji("joined emoji name and version", QString::fromUtf8("😀🚀👨‍👩‍👧🇩🇪👍🏽").repeated(4) + QString::fromUtf8("🎉"),
          QString::fromUtf8("🔥1️⃣🇫🇷👩🏿‍🔬").repeated(4) + QString::fromUtf8("🏁"), {"in progress", "done"},
          "22-joined-emoji-done");

    // Name and version read as written, whatever markup they hold.
    QTest::newRow("in progress, & and <") << "version;R&D-Pack;1.2<3\n" + holding << int(NoHolder)
                                          << whole("R&D-Pack 1.2<3\nin progress ...") << any << true
                                          << "16-markup-in-progress";
    // The '<br/>' must read as written, not as a line break.
    QTest::newRow("in progress, a line break in the name")
        << "version;KT7<br/>Pack;2\n" + holding << int(NoHolder) << whole("KT7<br/>Pack 2\nin progress ...") << any
        << true << "";
    QTest::newRow("in progress, a tag that fits") << "version;KT7<beta>;1\n" + holding << int(NoHolder)
                                                  << whole("KT7<beta> 1\nin progress ...") << any << true << "";
    // '<b>' stays literal in the title and in the done step.
    QTest::newRow("done, bold in the name") << QByteArray("version;KT7<b>beta;1.0\n") << int(NoHolder)
                                            << whole("KT7<b>beta 1.0") << whole("KT7<b>beta 1.0 successfully done ...")
                                            << true << "";
    // A tag that would hide the rest of the title, as a failed run's last screen shows it.
    QTest::newRow("failed, a tag that hides text")
        << "version;Pack successfully done<font color=transparent>;2\n" + failing << int(NoHolder)
        << QStringLiteral("^Pack s.*….*transparent> 2$") << any << true << "17-markup-failed";
}

void TestUpdaterWindow::everyLineShowsWhole()
{
    QFETCH(QByteArray, script);
    QFETCH(int, holder);
    QFETCH(QString, title);
    QFETCH(QString, step);
    QFETCH(bool, bar);
    QFETCH(QString, screenshot);
    const KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile("/opt/Device/isw/bin/KT7Main", "program"));
    QVERIFY(sysroot.mkpath("/opt/Device/tmp"));
    KT7Test::FakeTools tools;
    QVERIFY(tools.isValid());
    const KT7Test::PackageFolder package;
    QVERIFY(package.writeFile("hold.sh", "while [ ! -e go ]; do sleep 0.02; done\n"));
    if (!script.isNull())
        QVERIFY(package.writeScript(script));
    const QString resultPath = sysroot.path("/opt/Device/tmp/updateResult.cfg");
    Updater::gIswStatus = resultPath;
    // An earlier outcome not yet read, written before the window starts.
    if (holder == UnreadOutcome)
        QVERIFY(sysroot.writeFile("/opt/Device/tmp/updateResult.cfg", "version;Old;1\n0\n"));
    // Declared in every row but taken only for OlderUpdater; the journal below is begun only for
    // RunningUpdate.
    KT7Test::OlderUpdaterLock older(sysroot.path("/opt/Device/tmp/updateInProgress.lock"));
    if (holder == OlderUpdater)
        QVERIFY(older.take());
    Kt7Util::UpdateJournal running;
    if (holder == RunningUpdate)
        QVERIFY(running.begin(resultPath, {"version", "KT7", "7"}));

    WindowWatch watch(resultPath);
    auto window = makeWindow(package.path(), watch, kTestSecondMs, 10 * KT7Test::kStateWaitMs);
    // Before the window goes: its end waits for the step and the other holders.
    auto release = qScopeGuard([&] {
        package.writeFile("go", "");
        // Release and finish are called in every row, also for holders that were never taken or
        // begun.
        older.release();
        running.finish(Kt7Util::UpdateJournal::Outcome::Succeeded);
        (void)QTest::qWaitFor([&] { return watch.finalTaken; }, KT7Test::kStateWaitMs);
    });
    // The title label, read through readIn so that patterns match the text as it reads.
    const QLabel* shown = label(window.get(), "lbTitle1");
    const QRegularExpression state(title);
    const auto read = [shown](const QString& text) { return readIn(shown, text); };
    const auto seen = [&] {
        // True when any title recorded so far matches; a title that passed quickly still counts.
        return std::any_of(watch.titles.cbegin(), watch.titles.cend(),
                           [&](const QString& each) { return state.match(read(each)).hasMatch(); });
    };
    // A title that stays is looked at on the screen; one that passes, as the
    // rollback's, only in what the window showed.
    KT7_TRY_VERIFY2(seen(), qPrintable(watch.titles.join(QLatin1Char('|'))), KT7Test::kStateWaitMs);
    // Assumed as expected unless a screenshot row measures it on the screen.
    bool barShown = bar;
    if (!screenshot.isEmpty()) {
        // For screenshot rows the matching title must be on the screen, not only in the record.
        KT7_TRY_VERIFY2(state.match(read(shown->text())).hasMatch(), qPrintable(shown->text()), KT7Test::kStateWaitMs);
        // The picture shows the step of the state, past the script's first line.
        KT7_TRY_VERIFY(!label(window.get(), "lbStep")->text().startsWith(QLatin1String("version")),
                       KT7Test::kStateWaitMs);
        // Taken at the moment of the picture, then compared with the row's expectation at the end.
        barShown = child<QProgressBar>(window.get(), "pbUpdate")->isVisible();
        saveScreenshot(window.get(), screenshot);
    }
    QVERIFY(package.writeFile("go", ""));
    // For OlderUpdater rows the run now goes on to its end.
    older.release();
    KT7_TRY_VERIFY(watch.finalTaken, KT7Test::kStateWaitMs);
    // formAsLaidOut shows the four labels lbTitle1, lbTitle2, lbStep and lbVersion, and each shows
    // a text, so fewer keys mean a label never showed one.
    QVERIFY(watch.texts.size() >= 4);
    if (!step.isEmpty()) {
        const QString last = readIn(label(window.get(), "lbStep"), watch.final.step);
        QVERIFY2(QRegularExpression(step).match(last).hasMatch(), qPrintable(last));
    }
    const QString clipped = clippedLines(window.get(), watch);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    // Whatever was cut, each character shows whole or not at all.
    const QString broken = failedLines(window.get(), watch, [&script](const QLabel* where, const QString& text) {
        // Each text, as it reads, is checked against the script decoded from UTF-8.
        return KT7Test::brokenCharacter(readIn(where, text), QString::fromUtf8(script));
    });
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
    QCOMPARE(barShown, bar);
    QCOMPARE(watch.final.barVisible, bar);
}

// Builds the application object, runs the slots in order and returns the failure count; the moc
// include supplies the meta-object of a Q_OBJECT class declared in this file.
QTEST_MAIN(TestUpdaterWindow)
#include "tst_updaterwindow.moc"
