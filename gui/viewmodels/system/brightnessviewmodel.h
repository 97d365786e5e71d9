#ifndef BRIGHTNESSVIEWMODEL_H
#define BRIGHTNESSVIEWMODEL_H

#include <QObject>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// The brightness screen: every value the slider reports goes at once to
// the display backlight and into the GUI settings, which the start-up
// screen applies again at the next start. A value the settings did not take
// is not kept: slider and backlight return to the stored one, and the first
// such failure of a visit is shown.
class BrightnessViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(int brightness READ getBrightness WRITE setBrightness NOTIFY brightnessChanged)
public:
    explicit BrightnessViewModel(QObject* parent = nullptr);

    int getBrightness() const { return m_brightness; }

    void doInit() override;
    void deinit() override;

signals:
    void back();
    void home();
    void brightnessChanged(int brightness);
    void showNotification(Global::NotificationType type, int id, QString header, QString description,
                          QString information);

private slots:
    void setBrightness(int brightness);

private:
    int m_brightness = 80;
    bool m_failureShown = false;
};

#endif // BRIGHTNESSVIEWMODEL_H
