#ifndef TESTVIEWMODEL_H
#define TESTVIEWMODEL_H

#include <QObject>
#include <QString>
#include <QTimer>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

class KT7ErrorInfo;

// The running test screen: starts the run of the current test on entry,
// shows that the instrument is busy and the incubation left, and moves on
// to the result, to one more attempt at the cassette screen, or home.
class TestViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(int progressInPercent READ getProgressInPercent NOTIFY testStatusUpdated)
    Q_PROPERTY(int durationInSeconds READ getDurationInSeconds NOTIFY incubationStatusUpdated)
    Q_PROPERTY(QString durationInSecondsAsString READ getDurationInSecondsAsString NOTIFY incubationStatusUpdated)
    Q_PROPERTY(bool measurementInProgress READ getMeasurementInProgress WRITE setMeasurementInProgress
                   NOTIFY measurementInProgressChanged)
    Q_PROPERTY(bool incubationInProgress READ getIncubationInProgress WRITE setIncubationInProgress
                   NOTIFY incubationInProgressChanged)

public:
    static constexpr int kTickMs = 1000;

    explicit TestViewModel(QObject* parent = nullptr);

    Q_INVOKABLE int getProgressInPercent() const { return m_progressInPercent; }
    Q_INVOKABLE int getDurationInSeconds() const { return m_durationInSeconds; }
    Q_INVOKABLE QString getDurationInSecondsAsString() const;
    Q_INVOKABLE bool getMeasurementInProgress() const { return m_measurementInProgress; }
    Q_INVOKABLE bool getIncubationInProgress() const { return m_incubationInProgress; }

    // Whether a run failing at its start may be tried once more.
    void setIsTryMeasurementAgainAllowed(bool isTryMeasurementAgainAllowed);
    bool isTryMeasurementAgainAllowed() const { return m_isTryMeasurementAgainAllowed; }
    const QTimer& progressTimer() const { return m_timer; }

    void deinit() override;
    void doInit() override;

signals:
    void testStatusUpdated(int percent);
    void back();
    void next();
    void tryAgain();
    void abortBtnClicked();
    void measurementInProgressChanged(bool measurementInProgress);
    void incubationInProgressChanged(bool incubationInProgress);
    void incubationStatusUpdated(int durationInSeconds);
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);

private slots:
    void updateTestStatus();
    void updateIncubationStatus(int percent, int seconds);
    void setMeasurementInProgress(bool measurementInProgress);
    void setIncubationInProgress(bool incubationInProgress);
    void OnAbortBtnClicked();
    void abortMeasurement();
    void onMeasurementFinished(bool status);
    void onIncubationFinished();

private:
    void workflowContinue(bool status);
    // Maps the error through the catalogue (logged there) and shows it.
    void showError(const KT7ErrorInfo& error);
    void disconnectWorkflow();

    int m_progressInPercent = 0;
    int m_durationInSeconds = 0;
    bool m_measurementInProgress = false;
    bool m_incubationInProgress = false;
    QTimer m_timer;
    bool m_isTryMeasurementAgainAllowed = true;
    // The operator cancelled: the stopped run's report is not shown.
    bool m_stopRequested = false;
    QList<QMetaObject::Connection> m_workflowConnections;
};

#endif // TESTVIEWMODEL_H
