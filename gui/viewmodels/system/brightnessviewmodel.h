#ifndef BRIGHTNESSVIEWMODEL_H
#define BRIGHTNESSVIEWMODEL_H

#include <QObject>

#include "gui/shell/abstractviewmodel.h"

// The brightness screen: every value the slider reports goes at once to
// the display backlight and into the GUI settings, which the start-up
// screen applies again at the next start.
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

private slots:
    void setBrightness(int brightness);

private:
    int m_brightness = 80;
};

#endif // BRIGHTNESSVIEWMODEL_H
