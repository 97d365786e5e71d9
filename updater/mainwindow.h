#ifndef UPDATER_MAINWINDOW_H
#define UPDATER_MAINWINDOW_H

#include <QBasicTimer>
#include <QFont>
#include <QMainWindow>
#include <QString>

#include <atomic>
#include <functional>
#include <future>

#include "updater/update.h"

class QLabel;
class QShowEvent;
class QTimerEvent;
class Ui_MainWindow;

namespace Updater {

// The updater's only window: stops the instrument program, runs the
// package's script (its first line here, the rest on one pool worker),
// shows progress and outcome, writes the result file and ends with the end
// action the script chose; while another update runs, it ends with neither.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // What a test may change; the program takes the defaults.
    struct Options
    {
        // The folder of "update.cfg"; empty: the program's own folder.
        QString packageFolder;
        // The start delay, the animation tick and one second of the countdown.
        int secondMs = 1000;
        // How long the run waits for the update record that another run holds.
        int lockWaitMs = Kt7Util::UpdateJournal::LockWaitMs;
        // Ends the event loop with the exit code; null: QCoreApplication::exit.
        std::function<void(int)> end;
    };

    explicit MainWindow(QWidget* parent = nullptr);
    explicit MainWindow(const Options& options, QWidget* parent = nullptr);
    // Waits for the worker.
    ~MainWindow() override;

    bool initUpdate();
    void showError(const QString& title, const QString& text, const QString& step);

protected:
    // Says so on the log, for whoever started the updater and cannot see the display.
    void showEvent(QShowEvent* event) override;

private slots:
    void on_btnStartUpdate_clicked();
    void on_btnExit_clicked();
    void on_btnOkay_clicked();
    void timerEvent(QTimerEvent* event) override;
    void startUpdate();

private:
    void doUpdate(std::atomic<bool>* running);
    // Another run holds the update record, or one that ended without
    // finishing was recovered: this one ends by itself without changing or
    // writing anything.
    void giveWay(const QString& title, const QString& text, const QString& step, bool startProgram);
    void finishRun(bool rollbackFailed);
    // Where a label draws its text, taken on the GUI thread so that the
    // worker can fit texts to it.
    struct Room
    {
        QFont font;
        int width = 0;
        // The label shows rich text (its format says so, never guessed from the text).
        bool rich = false;
    };
    static Room roomOf(const QLabel* label);
    // The format with the package's name for %1 and its version for %2, as
    // written (escaped in a rich text), each shortened in the middle, the
    // longer first, until each line fits; each keeps a visible part.
    QString packageText(const Room& room, const QString& format) const;
    // "<package> <version>", then "in progress ..." on a second line.
    QString progressTitle() const;
    // The countdown on the progress bar, then the end of the program.
    void countDownToEnd();
    void countDown();
    void endProgram();
    // Runs a widget change on the GUI thread: at once there, queued from the worker.
    void onGui(std::function<void()> change);

    Options m_options;
    Ui_MainWindow* m_form;
    Room m_titleRoom;
    Room m_stepRoom;
    std::atomic<bool> m_failed{false};
    int m_progress = 0;
    std::future<void> m_worker;
    Update m_update;
    int m_animation = 0;
    std::atomic<bool> m_running{false};
    bool m_started = false;
    QBasicTimer m_animationTimer;
    QBasicTimer m_countdownTimer;
    int m_countdownValue = 0;
};

} // namespace Updater

#endif // UPDATER_MAINWINDOW_H
