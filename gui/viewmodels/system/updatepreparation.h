#ifndef UPDATEPREPARATION_H
#define UPDATEPREPARATION_H

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <utility>

class ExportHandling;
class QThread;

// Copies the stick's update package and checks and unpacks it on a worker
// thread, so that a slow or stuck stick leaves the screen responsive. The
// owner cancels it (which also joins it) before it goes; a cancel stops the
// copy, the check and the unpacking tools at once, whatever the package's size.
class UpdatePreparation : public QObject
{
    Q_OBJECT
public:
    explicit UpdatePreparation(QObject* parent = nullptr);
    ~UpdatePreparation() override;

    // With fromStick, the package is first copied from the mounted stick;
    // otherwise the one already in the package folder is prepared.
    void start(ExportHandling* handling, bool fromStick);
    bool isRunning() const { return m_thread != nullptr; }
    // Stops the work, waits for it and removes what it left; nothing is
    // reported. Does nothing once the result was reported.
    void cancel();
    bool cancelled() const { return m_cancelled.load(); }

    // Runs on the worker after every piece copied from the stick.
    void setCopyStep(std::function<void()> step) { m_copyStep = std::move(step); }

signals:
    // failure: why the package was refused, empty when prepared.
    void finished(bool prepared, const QString& version, const QString& failure);

private:
    void run(bool fromStick);
    void stopThread();
    void report(int run);

    QPointer<ExportHandling> m_handling;
    QThread* m_thread = nullptr;
    std::atomic_bool m_cancelled{false};
    std::function<void()> m_copyStep;
    // Counts the starts, so that a report of a cancelled run is dropped.
    int m_run = 0;
    // Written by the worker, read after it was joined.
    bool m_prepared = false;
    QString m_version;
    QString m_failure;
};

#endif // UPDATEPREPARATION_H
