#include "updater/mainwindow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFontMetrics>
#include <QThread>
#include <QShowEvent>
#include <QThreadPool>
#include <QTimer>
#include <QTextDocumentFragment>
#include <QTimerEvent>
#include <QVector>

#include "common/characterbounds.h"
#include "common/updatejournal.h"
#include "updater/ui_mainwindow.h"
#include "updater/updaterprogram.h"

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initUpdaterResources()
{
    Q_INIT_RESOURCE(updater);
}

namespace Updater {

namespace {

const char kVersion[] = "1.0.0.9";
const char kLightGreen[] = "background-color: rgb(152, 194, 31)";
const char kRed[] = "background-color: rgb(224, 0, 60)";

// What the window says of a script that did not load: why, when the script
// itself was refused.
QString loadErrorText(Kt7Util::UpdateScriptCheck::Refusal refusal)
{
    using Refusal = Kt7Util::UpdateScriptCheck::Refusal;
    const QLatin1String script(Update::ScriptName);
    switch (refusal) {
    case Refusal::LoneCarriageReturn:
        return QCoreApplication::translate("MainWindow", "Error: %1 holds a CR without LF").arg(script);
    case Refusal::NulInFirstLine:
        return QCoreApplication::translate("MainWindow", "Error: %1 is not 8-bit text").arg(script);
    case Refusal::FirstLineTooLong:
        return QCoreApplication::translate("MainWindow", "Error: first line of %1 too long").arg(script);
    case Refusal::None:
    case Refusal::Unreadable:
        break;
    }
    return QCoreApplication::translate("MainWindow", "Error: Could not load file %1").arg(script);
}

// The width of the text's widest line, a rich text's as it reads.
int widestLine(const QFontMetrics& metrics, const QString& text, bool rich)
{
    const QString lines = rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    return metrics.boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), Qt::AlignLeft, lines).width();
}

// Count of the part's characters around the ellipsis: its first ones, one
// more than its last ones when count is odd.
QString keptAround(const QString& whole, const QVector<int>& bounds, int count)
{
    const int head = (count + 1) / 2;
    return whole.left(bounds[head]) + QChar(0x2026) + whole.mid(bounds[bounds.size() - 1 - (count - head)]);
}

// The narrowest a shortened part gets: its first and last characters around
// the ellipsis, so that it still shows which it is.
int narrowestPart(const QFontMetrics& metrics, const QString& whole)
{
    const QVector<int> bounds = Kt7Util::CharacterBounds::of(whole);
    const QString kept = bounds.size() <= 3 ? whole : keptAround(whole, bounds, 2);
    return qMin(metrics.horizontalAdvance(whole), metrics.horizontalAdvance(kept));
}

// The part within width pixels as the font draws it: whole where it fits,
// else as many of its first and last characters around the ellipsis as fit,
// never fewer than one on each side. Measured as narrowestPart measures, so
// that a part given its own width or its floor keeps it.
QString shortenedPart(const QFontMetrics& metrics, const QString& whole, int width)
{
    const QVector<int> bounds = Kt7Util::CharacterBounds::of(whole);
    const int characters = bounds.size() - 1;
    if (characters <= 2 || metrics.horizontalAdvance(whole) <= width)
        return whole;
    // Two characters always stay; the whole part does not fit.
    int fits = 2;
    int over = characters;
    while (over - fits > 1) {
        const int middle = (fits + over) / 2;
        if (metrics.horizontalAdvance(keptAround(whole, bounds, middle)) <= width)
            fits = middle;
        else
            over = middle;
    }
    return keptAround(whole, bounds, fits);
}

// Takes up to over pixels off the two widths, the wider one first, so that
// the wider gives until both are alike and then both give by turns; neither
// goes below its floor.
void narrowParts(int over, int& first, int firstFloor, int& second, int secondFloor)
{
    for (; over > 0; --over) {
        const bool firstGives = first > firstFloor;
        const bool secondGives = second > secondFloor;
        if (firstGives && (!secondGives || first >= second))
            --first;
        else if (secondGives)
            --second;
        else
            return;
    }
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : MainWindow(Options(), parent)
{
}

MainWindow::MainWindow(const Options& options, QWidget* parent)
    : QMainWindow(parent)
    , m_options(options)
    , m_form(new Ui_MainWindow)
    , m_update(options.packageFolder.isEmpty() ? QCoreApplication::applicationDirPath() : options.packageFolder)
{
    initUpdaterResources();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    m_form->setupUi(this);
    m_titleRoom = roomOf(m_form->lbTitle1);
    m_stepRoom = roomOf(m_form->lbStep);
    m_form->lbVersion->setText(QLatin1String(kVersion));
    m_form->pbUpdate->setValue(0);
    m_form->btnOkay->hide();
    m_form->btnStartUpdate->hide();
    m_form->btnExit->hide();
    m_update.journal().setLockWaitMs(m_options.lockWaitMs);
    QTimer::singleShot(m_options.secondMs, this, &MainWindow::startUpdate);
}

MainWindow::~MainWindow()
{
    // The worker uses the interpreter and posts to this window.
    if (m_worker.valid())
        m_worker.wait();
    delete m_form;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        qInfo().noquote() << "Updater: window shown";
}

void MainWindow::startUpdate()
{
    m_form->btnStartUpdate->click();
}

void MainWindow::on_btnStartUpdate_clicked()
{
    if (m_started)
        return;
    m_started = true;
    m_animationTimer.start(m_options.secondMs, Qt::CoarseTimer, this);
    if (!initUpdate())
        return;
    auto done = std::make_shared<std::promise<void>>();
    m_worker = done->get_future();
    QThreadPool::globalInstance()->start([this, done] {
        doUpdate(&m_running);
        done->set_value();
    });
}

void MainWindow::on_btnExit_clicked()
{
    if (m_options.end)
        m_options.end(0);
    else
        QCoreApplication::exit(0);
}

bool MainWindow::initUpdate()
{
    m_form->pbUpdate->setValue(0);
    m_form->lbTitle1->setText(QCoreApplication::translate("MainWindow", "Start in progress ..."));
    m_form->lbTitle2->setText(QCoreApplication::translate("MainWindow", "Do not power off the device"));
    m_form->frLeft->setStyleSheet(QLatin1String(kLightGreen));
    m_form->lbStep->setText(QCoreApplication::translate("MainWindow", "Stop application"));
    m_update.TerminateApplication();
    m_form->lbStep->setText(QCoreApplication::translate("MainWindow", "Read file %1").arg(QLatin1String(Update::ScriptName)));
    // A script of comments only has nothing to run either.
    if (!m_update.Load() || m_update.scriptLines().isEmpty()) {
        const QString title = QCoreApplication::translate("MainWindow", "Start failed ...");
        const QString text = loadErrorText(m_update.loadRefusal());
        // Its OK would start the instrument program in the middle of the other update.
        if (Kt7Util::UpdateJournal::isHeldElsewhere()) {
            giveWay(title, text, QCoreApplication::translate("MainWindow", "The other update goes on"), false);
            return false;
        }
        showError(title, text, QCoreApplication::translate("MainWindow", "Application will be restarted"));
        m_form->btnOkay->show();
        return false;
    }
    m_form->pbUpdate->setMaximum(m_update.scriptLines().size() - 1);
    m_update.FirstStep();
    m_form->lbStep->setText(m_update.scriptLines().first().first());
    m_update.ExecuteStep();
    m_form->lbTitle1->setText(progressTitle());
    return true;
}

void MainWindow::doUpdate(std::atomic<bool>* running)
{
    m_failed = false;
    const int maximum = m_update.scriptLines().size() - 1;
    onGui([this, maximum] { m_form->pbUpdate->setMaximum(maximum); });
    m_progress = 0;
    onGui([this] { m_animation = 0; });
    running->store(true);
    m_update.FirstStep();
    // Nothing changes before the record that lets a cut-short run be rolled back.
    using Refusal = Kt7Util::UpdateJournal::Refusal;
    Refusal refusal = Refusal::None;
    bool waited = false;
    m_update.journal().setWaitNotice([this, &waited] {
        waited = true;
        const QString title = packageText(m_titleRoom, QCoreApplication::translate("MainWindow", "%1 %2 waiting ..."));
        const QString step = QCoreApplication::translate("MainWindow", "Waiting for another update to end");
        onGui([this, title, step] {
            m_form->lbTitle1->setText(title);
            m_form->lbStep->setText(step);
            m_animation = 0;
        });
    });
    const bool begun = m_update.journal().begin(gIswStatus, m_update.scriptLines().first(), &refusal);
    m_update.journal().setWaitNotice(nullptr);
    const QString notStarted = packageText(m_titleRoom, QCoreApplication::translate("MainWindow", "%1 %2 not started ..."));
    const QString restart = QCoreApplication::translate("MainWindow", "Application will be restarted");
    switch (refusal) {
    case Refusal::AnotherRun:
        giveWay(notStarted, QCoreApplication::translate("MainWindow", "Another update is running"),
                QCoreApplication::translate("MainWindow", "The other update goes on"), false);
        return;
    case Refusal::LeftOverRolledBack:
        // As at a start: the instrument program reports the earlier update's failure.
        giveWay(notStarted, QCoreApplication::translate("MainWindow", "An earlier update was cut short and is undone"), restart, true);
        return;
    case Refusal::LeftOverKept:
        giveWay(notStarted, QCoreApplication::translate("MainWindow", "An earlier update could not be undone"), restart, true);
        return;
    case Refusal::UnreadOutcome:
        giveWay(notStarted, QCoreApplication::translate("MainWindow", "An earlier update is not reported yet"), restart, true);
        return;
    case Refusal::Unreachable:
    case Refusal::NoRoom:
    case Refusal::None:
        break;
    }
    QString failure;
    if (!begun) {
        m_failed = true;
        failure = refusal == Refusal::NoRoom
                      ? QCoreApplication::translate("MainWindow", "Error: No room left on the data partition")
                      : QCoreApplication::translate("MainWindow", "Error: Could not reach the update record");
    } else if (waited) {
        // What held the lock may have started the instrument program again.
        const QString title = progressTitle();
        const QString step = QCoreApplication::translate("MainWindow", "Stop application");
        onGui([this, title, step] {
            m_form->lbTitle1->setText(title);
            m_form->lbStep->setText(step);
            m_animation = 0;
        });
        m_update.TerminateApplication();
    }
    while (!m_failed && m_update.NextStep()) {
        const QString name = m_update.scriptLines().at(m_update.currentLine()).first();
        // The points start again with each step's name, not where the last step's stood.
        onGui([this, name] {
            m_form->lbStep->setText(name);
            m_animation = 0;
        });
        if (!m_update.ExecuteStep()) {
            m_failed = true;
            break;
        }
        const int progress = ++m_progress;
        onGui([this, progress] { m_form->pbUpdate->setValue(progress); });
    }
    bool rollbackFailed = false;
    if (m_failed) {
        const QString title = packageText(m_titleRoom, QCoreApplication::translate("MainWindow", "%1 %2 failed ..."));
        const QString text = !failure.isEmpty() ? failure : m_update.commands().at(m_update.currentCommand()).errorText;
        if (m_update.isRollbackArmed()) {
            showError(title, text, QCoreApplication::translate("MainWindow", "Rollback started"));
            rollbackFailed = !m_update.ExecuteRollback();
            qInfo().noquote() << "Updater: rollback" << (rollbackFailed ? "failed" : "done");
        }
        QString step;
        switch (m_update.resetMode()) {
        case 0: step = QCoreApplication::translate("MainWindow", "Application will be restarted"); break;
        case 1: step = QCoreApplication::translate("MainWindow", "Instrument will be restarted"); break;
        case 2: step = QCoreApplication::translate("MainWindow", "Instrument will shutdown"); break;
        default: break;
        }
        showError(title, text, step);
    }
    finishRun(rollbackFailed);
}

MainWindow::Room MainWindow::roomOf(const QLabel* label)
{
    return {label->font(), label->contentsRect().width(), label->textFormat() == Qt::RichText};
}

QString MainWindow::packageText(const Room& room, const QString& format) const
{
    const QFontMetrics metrics(room.font);
    const QString wholeName = m_update.packageName();
    const QString wholeVersion = m_update.packageVersion();
    // Both are shown as written, in a rich text too.
    const auto shown = [&room](const QString& part) { return room.rich ? part.toHtmlEscaped() : part; };
    const int nameFloor = narrowestPart(metrics, wholeName);
    const int versionFloor = narrowestPart(metrics, wholeVersion);
    int nameWidth = metrics.horizontalAdvance(wholeName);
    int versionWidth = metrics.horizontalAdvance(wholeVersion);
    QString name = wholeName;
    QString version = wholeVersion;
    for (;;) {
        const QString text = format.arg(shown(name), shown(version));
        const int over = widestLine(metrics, text, room.rich) - room.width;
        const int before = nameWidth + versionWidth;
        if (over > 0)
            narrowParts(over, nameWidth, nameFloor, versionWidth, versionFloor);
        if (nameWidth + versionWidth == before)
            return text;
        name = shortenedPart(metrics, wholeName, nameWidth);
        version = shortenedPart(metrics, wholeVersion, versionWidth);
    }
}

QString MainWindow::progressTitle() const
{
    return packageText(m_titleRoom, QCoreApplication::translate("MainWindow", "%1 %2<br/>in progress ..."));
}

void MainWindow::giveWay(const QString& title, const QString& text, const QString& step, bool startProgram)
{
    // Another run writes the result and ends the update, or a start's
    // recovery did: this one writes nothing and ends by itself. It starts the
    // instrument program only where a start would, after a recovery.
    m_running = false;
    m_failed = true;
    // Nothing ran: its countdown on the bar would read as the update's progress.
    onGui([this] { m_form->pbUpdate->hide(); });
    showError(title, text, step);
    if (startProgram)
        m_update.StartApplication();
    onGui([this] { countDownToEnd(); });
}

void MainWindow::finishRun(bool rollbackFailed)
{
    m_running = false;
    // Written before the OK button shows and before any end, so that the
    // instrument program never starts ahead of the file.
    using Outcome = Kt7Util::UpdateJournal::Outcome;
    m_update.journal().finish(!m_failed ? Outcome::Succeeded : rollbackFailed ? Outcome::RollbackFailed : Outcome::Failed);
    const bool failed = m_failed;
    const QString step = failed ? (rollbackFailed ? QCoreApplication::translate("MainWindow", "Rollback failed") : QString())
                                : packageText(m_stepRoom, QCoreApplication::translate("MainWindow", "%1 %2 successfully done ..."));
    const QString title = packageText(m_titleRoom, QCoreApplication::translate("MainWindow", "%1 %2"));
    onGui([this, step] { m_form->lbStep->setText(step); });
    onGui([this, title] { m_form->lbTitle1->setText(title); });
    onGui([this] { m_form->btnOkay->show(); });
    switch (m_update.automaticEnd()) {
    case 1:
        onGui([this] { endProgram(); });
        break;
    case 2:
        onGui([this] { m_form->btnOkay->click(); });
        break;
    default:
        break;
    }
}

void MainWindow::on_btnOkay_clicked()
{
    m_form->btnOkay->hide();
    switch (m_update.resetMode()) {
    case 0:
        m_form->lbStep->setText(QCoreApplication::translate("MainWindow", "Restart application ..."));
        m_update.StartApplication();
        break;
    case 1:
        m_form->lbStep->setText(QCoreApplication::translate("MainWindow", "Restart instrument ..."));
        m_update.ResetInstrument();
        break;
    case 2:
        m_form->lbStep->setText(QCoreApplication::translate("MainWindow", "Shutdown instrument ..."));
        m_update.StopInstrument();
        break;
    default:
        break;
    }
    // The window takes no input while it counts down.
    centralWidget()->setEnabled(false);
    countDownToEnd();
}

void MainWindow::countDownToEnd()
{
    m_form->pbUpdate->setMaximum(qMax(0, m_update.countdown()));
    m_countdownValue = 0;
    countDown();
}

void MainWindow::countDown()
{
    if (m_countdownValue >= m_form->pbUpdate->maximum()) {
        m_countdownTimer.stop();
        endProgram();
        return;
    }
    m_form->pbUpdate->setValue(++m_countdownValue);
    m_countdownTimer.start(m_options.secondMs, this);
}

void MainWindow::endProgram()
{
    const int code = m_failed ? -1 : 0;
    qInfo().noquote() << "Updater: end with" << code;
    if (m_options.end)
        m_options.end(code);
    else
        QCoreApplication::exit(code);
}

void MainWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_countdownTimer.timerId()) {
        countDown();
        return;
    }
    if (event->timerId() != m_animationTimer.timerId()) {
        QMainWindow::timerEvent(event);
        return;
    }
    if (!m_running)
        return;
    QString text = m_form->lbStep->text();
    const int taken = m_animation++;
    if (taken == 0) {
        text += QLatin1String(" .");
    } else if (taken < 4) {
        text += QLatin1Char('.');
    } else {
        text.chop(3);
        m_animation = 1;
    }
    m_form->lbStep->setText(text);
}

void MainWindow::showError(const QString& title, const QString& text, const QString& step)
{
    onGui([this, title] { m_form->lbTitle1->setText(title); });
    onGui([this, text] { m_form->lbTitle2->setText(text); });
    onGui([this, step] { m_form->lbStep->setText(step); });
    onGui([this] { m_form->frLeft->setStyleSheet(QLatin1String(kRed)); });
}

void MainWindow::onGui(std::function<void()> change)
{
    if (QThread::currentThread() == thread())
        change();
    else
        QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

} // namespace Updater
