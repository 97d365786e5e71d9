#ifndef ORDERMODEVIEWMODEL_H
#define ORDERMODEVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

class SettingsDevice;

// The order mode screen: whether runs check the cassette (its barcode and
// its orientation together). The choice is committed when the screen is
// left, however it is left; one the settings did not take is shown with the
// stored mode.
class OrderModeViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(int mode READ getMode WRITE setMode NOTIFY modeChanged)
public:
    enum Mode { NoCassetteCheck = 0, WithCassetteCheck = 1 };

    explicit OrderModeViewModel(QObject* parent = nullptr);

    int getMode() const { return m_mode; }

    void doInit() override;
    void deinit() override;

signals:
    void back();
    void home();
    void modeChanged(int mode);
    void showNotification(Global::NotificationType type, int id, QString header, QString description,
                          QString information);

private slots:
    void setMode(int mode);

private:
    SettingsDevice* settingsDevice() const;
    QString modeText() const;

    int m_mode = NoCassetteCheck;
    int m_modeAtEntry = NoCassetteCheck;
};

#endif // ORDERMODEVIEWMODEL_H
