#ifndef CASSETTEINSERTVIEWMODEL_H
#define CASSETTEINSERTVIEWMODEL_H

#include <QObject>
#include <QString>
#include <QTimer>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// The cassette insertion screen: shows how to load the cassette and starts
// the measurement. On the single second attempt after a failed start it
// counts 30 s down and cancels the workflow when they run out.
class CassetteInsertViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(int mode READ getMode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool startMeasurementAgainActive READ getStartMeasurementAgainActive
                   WRITE setStartMeasurementAgainActive NOTIFY startMeasurementAgainActiveChanged)
    // Seconds left, despite the name.
    Q_PROPERTY(int countDownInPercent READ getCountDownInPercent NOTIFY countDownInPercentChanged)

public:
    static constexpr int kCountDownSeconds = 30;
    static constexpr int kTickMs = 1000;

    explicit CassetteInsertViewModel(QObject* parent = nullptr);

    int getMode() const { return m_mode; }
    bool getStartMeasurementAgainActive() const { return m_startMeasurementAgainActive; }
    int getCountDownInPercent() const { return m_countDownInPercent; }
    const QTimer& countDownTimer() const { return m_timer; }

    void deinit() override;
    void doInit() override;

public slots:
    void setMode(int mode);
    void setStartMeasurementAgainActive(bool startMeasurementAgainActive);

signals:
    void back();
    void next();
    void onestepback();
    void startMeasurementButtonClicked();
    void homeButtonClicked();
    void modeChanged(int mode);
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
    void startMeasurementAgainActiveChanged(bool startMeasurementAgainActive);
    void countDownInPercentChanged(int countDownInPercent);

private slots:
    void onStartMeasurement();
    void onShowNotification();
    void updateStatus();

private:
    // 0: apply the sample and insert the cassette; 1: insert it only.
    void setCurrentMode();

    int m_mode = 0;
    bool m_startMeasurementAgainActive = false;
    QTimer m_timer;
    int m_countDownInPercent = 0;
    int m_ticks = 0;
};

#endif // CASSETTEINSERTVIEWMODEL_H
