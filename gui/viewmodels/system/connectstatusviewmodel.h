#ifndef CONNECTSTATUSVIEWMODEL_H
#define CONNECTSTATUSVIEWMODEL_H

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <QVector>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"
#include "gui/viewmodels/system/usbstickpoll.h"

// Puts selected results (type 0), the event log (1) or a raw-data archive
// (2) on the one USB stick present, then reports and leaves the screen.
// Also saves remote screenshots on the stick.
class ConnectStatusViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(int progressInPercent READ getProgressInPercent NOTIFY testStatusUpdated)
    Q_PROPERTY(bool usbConnected READ getUsbConnected WRITE setUsbConnected NOTIFY usbConnectedChanged)
    Q_PROPERTY(bool transferActive READ getTransferActive WRITE setTransferActive NOTIFY transferActiveChanged)
    Q_PROPERTY(int exportType READ getExportType WRITE setExportType NOTIFY exportTypeChanged)
    Q_PROPERTY(QString curSerialNo READ getCurSerialNo NOTIFY curSerialNoChanged)
public:
    static constexpr int StartDelayMs = 1000;

    explicit ConnectStatusViewModel(QObject* parent = nullptr);

    int getProgressInPercent() const { return m_stick.progress(); }
    bool getUsbConnected() const { return m_usbConnected; }
    bool getTransferActive() const { return m_transferActive; }
    int getExportType() const { return m_exportType; }
    QString getCurSerialNo() const { return m_curSerialNo; }

    void setExportType(int exportType);
    void setListRunNo(const QVector<int>& listRunNo);
    void saveScreenShot(QPixmap& image, const QString& name);

    Q_INVOKABLE void printResult(QVariant image);

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void goToEventLog();
    void goToRawdataExport();
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
    void testStatusUpdated(int progressInPercent);
    void usbConnectedChanged(bool usbConnected);
    void transferActiveChanged(bool transferActive);
    void exportTypeChanged(int exportType);
    void curSerialNoChanged(QString curSerialNo);

private slots:
    void updateTestStatus();
    void setUsbConnected(bool usbConnected);
    void setTransferActive(bool transferActive);
    void onShowNotification(bool success = true, const QString& information = QString());
    void onExportFinished(bool success, const QString& reason);
    void startExportRawdata();
    void startExportResults();
    void startExportEventlog();
    void createExportResult(const QVector<int>& listRunNo, QString& output);
    void createExportRawData(const QVector<int>& listRunNo, QString& output);
    void watchingUsbConnected();

private:
    void startTransfer();
    // Mounts the stick for a transfer; on failure unmounts and reports.
    bool mountForTransfer();
    // Reports the end of a transfer; failure says why it failed.
    void endTransfer(bool done, const QString& failure);
    void refuseScreenShot(const QString& message);

    UsbStickPoll m_stick;
    QVector<int> m_listRunNo;
    QString m_dateFormat;
    QString m_serialNo;
    int m_exportType = 0;
    bool m_usbConnected = false;
    bool m_transferActive = false;
    QString m_curSerialNo;
    bool m_archiveWatch = false;
    // The watch found the stick gone and stopped the archive.
    bool m_stickPulled = false;
    // deinit is stopping the archive: its end is logged, not shown.
    bool m_leaving = false;
    // Counts the screen's visits, so a start planned in an earlier one is dropped.
    int m_visit = 0;
};

#endif // CONNECTSTATUSVIEWMODEL_H
