#ifndef CONNECTSTATUSVIEWMODEL_H
#define CONNECTSTATUSVIEWMODEL_H

#include <QObject>
#include <QString>
#include <QVector>
#include <QPixmap>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class ConnectStatusViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit ConnectStatusViewModel(QObject* parent = nullptr);
    Q_INVOKABLE void setExportType(int exportType);
    Q_INVOKABLE void setListRunNo(const QVector<int>& listRunNo);
    Q_INVOKABLE void saveScreenShot(QPixmap& image, const QString& fileName);

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void goToEventLog();
    void goToRawdataExport();
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
    void exportTypeChanged(int exportType);

private:
    int m_exportType = 0;
    QVector<int> m_listRunNo;
};

#endif // CONNECTSTATUSVIEWMODEL_H
