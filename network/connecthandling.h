#ifndef CONNECTHANDLING_H
#define CONNECTHANDLING_H

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <memory>

#include "network/networkerrormsgtable.h"

class KT7ErrorInfo;
class ServiceCollectionBase;
class SettingsDevice;

namespace KT7Connectivity {

class HttpClient;
class ReplySink;

// The instrument's client of the laboratory host: connection test, result
// upload with the queue of results the host has not accepted yet, the
// question for a software update and its download into "/tmp". A status
// loop tests the host, resends one queued result and asks for an update,
// each only while none of its kind is pending. Main thread only.
class ConnectHandling : public QObject
{
    Q_OBJECT

public:
    static constexpr int kStatusInterval = 10000;
    // Refusals counted per result before the queue starts over.
    static constexpr int kMaxRefusals = 5;

    explicit ConnectHandling(QObject* parent = nullptr);
    ~ConnectHandling() override;

    // Stores the services; with the host link enabled in the GUI settings it
    // makes the client and takes the host's address from them.
    bool init(ServiceCollectionBase* services, KT7ErrorInfo* error);
    // Off drops the client, aborting its requests without signals.
    bool enable(bool on, KT7ErrorInfo* error = nullptr);
    void setServerConnection(const QString& host, int port);

    bool startTestConnection(KT7ErrorInfo* error);
    bool startIsServerOnline(KT7ErrorInfo* error);
    bool startIsIswUpdateAvailable(KT7ErrorInfo* error);
    bool startIswDownload(KT7ErrorInfo* error);
    void startConnectUpdateStatus();
    void stopConnectUpdateStatus();
    bool isStatusLoopRunning() const { return m_statusTimer.isActive(); }

    // The client, null while the link is off; for the time-out of tests.
    HttpClient* client() const { return m_client; }
    QUrl createCommand(const QString& command) const;

signals:
    void endTestConnection(bool succeed, QVariant error, QByteArray data);
    void endUploadResult(bool succeed, QVariant error, QByteArray data);
    void endIsIswUpdateAvailable(bool succeed, QVariant error, QByteArray data);
    void endIswDownload(bool succeed, QVariant error, QByteArray data);

public slots:
    void onNewJsonResult(QJsonDocument result);

private slots:
    void transmissionError(QVariant error, QString requestUrl);
    void transmissionResult(QByteArray data, QString requestUrl, QByteArray requestData);
    void onConnectUpdateStatus();

private:
    enum class Command { None, IsServerOnline, StoreResultData, IsUpdateFileAvailable, GetUpdateFile };

    Command commandOf(const QString& requestUrl) const;
    bool isPending(Command command) const;
    bool linkEnabled() const;
    const SettingsDevice* deviceSettings() const;
    // Sends a GET of the command with the query; message 4 without a client.
    bool startGet(const QString& command, const QList<QPair<QString, QString>>& query, KT7ErrorInfo* error,
                  qint64 maxReplyBytes, std::shared_ptr<ReplySink> sink = nullptr);
    void sendNextQueuedResult();
    void reportUnreadable(const QList<int>& runNumbers, const KT7ErrorInfo& why);
    // True for anything but a "CommandResult" of 100; the record then holds the refusal.
    bool internalConnectServerError(const QByteArray& data, KT7ErrorInfo* error) const;
    bool updateResultDb(const QByteArray& postedBody, KT7ErrorInfo* error, bool accepted);
    // True when the accepted package could not be stored, with message 17 in the record.
    bool updateNotStored(const QByteArray& data, KT7ErrorInfo* error) const;

    const QString m_isServerOnline;
    const QString m_storeResultData;
    const QString m_getUpdateFile;
    const QString m_isUpdateFileAvailable;
    NetworkErrorMsgTable m_table;
    QSet<int> m_reportedUnreadable;
    ServiceCollectionBase* m_services = nullptr;
    HttpClient* m_client = nullptr;
    QString m_host;
    int m_port = 0;
    QTimer m_statusTimer;
};

} // namespace KT7Connectivity

#endif // CONNECTHANDLING_H
