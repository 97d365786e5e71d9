#ifndef UPDATESOFTWAREVIEWMODEL_H
#define UPDATESOFTWAREVIEWMODEL_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"
#include "gui/viewmodels/system/updatepreparation.h"
#include "gui/viewmodels/system/usbstickpoll.h"
#include "servicecollection/updateimport.h"

class ExportHandling;
class Notification;

// Brings an update package from the one USB stick or from the laboratory
// host into "/tmp", has it checked and unpacked, asks whether to update to
// its version and, on "yes", starts the updater it carries.
class UpdateSoftwareViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(int progressInPercent READ getProgressInPercent NOTIFY testStatusUpdated)
    Q_PROPERTY(bool usbConnected READ getUsbConnected WRITE setUsbConnected NOTIFY usbConnectedChanged)
    Q_PROPERTY(bool transferActive READ getTransferActive WRITE setTransferActive NOTIFY transferActiveChanged)
    Q_PROPERTY(bool downloadActive READ getDownloadActive WRITE setDownloadActive NOTIFY downloadActiveChanged)
    Q_PROPERTY(bool iconActive READ getIconActive WRITE setIconActive NOTIFY iconActiveChanged)
public:
    static constexpr int DownloadDelayMs = 1000;

    explicit UpdateSoftwareViewModel(QObject* parent = nullptr);

    int getProgressInPercent() const { return m_stick.progress(); }
    bool getUsbConnected() const { return m_usbConnected; }
    bool getTransferActive() const { return m_transferActive; }
    bool getDownloadActive() const { return m_downloadActive; }
    bool getIconActive() const { return m_iconActive; }

    // The download button.
    Q_INVOKABLE void startUpdateDownload();

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void home();
    void startUpdate();
    void testStatusUpdated(int progressInPercent);
    void usbConnectedChanged(bool usbConnected);
    void transferActiveChanged(bool transferActive);
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
    void downloadActiveChanged(bool downloadActive);
    void iconActiveChanged(bool iconActive);

private slots:
    void setUsbConnected(bool usbConnected);
    void setTransferActive(bool transferActive);
    void updateTestStatus();
    void onStartUpdate();
    void setDownloadActive(bool downloadActive);
    void setIconActive(bool iconActive);
    void onEndIswUpdateAvailable(bool status, QVariant error, QByteArray data);
    void onEndIswDownload(bool status, QVariant error, QByteArray data);
    void onStartUpdateDownload();
    void onPrepared(bool prepared, const QString& version, const QString& failure);

private:
    void lookForStick();
    void beginTransfer();
    void prepareDownloaded();
    void importFromStick();
    void mountStick();
    // Asks 2028 with the package's version, or reports 2027 and leaves.
    void askOrRefuse(bool prepared, const QString& version, const QString& failure);
    // Shows the number with the argument and the information (a sentence
    // for the operator) and leaves; why, when given, is kept in the event
    // log's row instead of the information, for service.
    void refuse(int number, const QString& argument = QString(), const QString& information = QString(),
                const QString& why = QString());
    // What the operator is told of a refused package.
    static QString refusalText(Services::UpdateImport::Refusal refusal);
    void emitNotification(const Notification& notification, const QString& information);
    // The outcome of an earlier update, which no start has read, goes before this update.
    void reportEarlierOutcome(ExportHandling& handling);

    // A child of the screen, so that whether it still polls can be seen from outside.
    UsbStickPoll m_stick;
    // Also a child: the copy's worker, found from outside while it runs.
    UpdatePreparation m_preparation;
    bool m_usbConnected = false;
    bool m_transferActive = false;
    bool m_stickMounted = false;
    bool m_downloadActive = false;
    bool m_iconActive = false;
    bool m_downloadRequested = false;
    // The question was asked and no updater started from the package:
    // leaving removes its unpacked copy from the package folder.
    bool m_questionOpen = false;
    // Counts the screen's visits, so a download planned in an earlier one is dropped.
    int m_visit = 0;
};

#endif // UPDATESOFTWAREVIEWMODEL_H
