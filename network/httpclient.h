#ifndef HTTPCLIENT_H
#define HTTPCLIENT_H

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <vector>

#include "network/certificates.h"
#include "network/networkerrormsgtable.h"

class KT7ErrorInfo;
class QAuthenticator;
class QNetworkReply;
class QTimer;
class ServiceCollectionBase;

namespace KT7Connectivity {

// The HTTPS transport of the host link. Every request carries the client
// certificate configuration and has a deadline of its own (handshake
// included); it ends with exactly one signal: received, or
// transmissionError with the network module's error record, after which a
// refused or late reply is aborted. Main thread only.
class HttpClient : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultResponseTimeout = 5000;
    // The host's answers are small JSON objects; only the update download
    // asks for more. A larger reply is refused while it arrives.
    static constexpr qint64 kDefaultMaxReplyBytes = 1 << 20;

    explicit HttpClient(QObject* parent = nullptr);
    // Aborts every pending request without a signal.
    ~HttpClient() override;

    // Loads the client certificate named by the system settings with the
    // pass phrase of the settings.
    bool init(ServiceCollectionBase* services, KT7ErrorInfo* error);
    bool addSslCertificatePfx(const QString& path, const QString& passphrase, KT7ErrorInfo* error);

    void get(const QUrl& url, qint64 maxReplyBytes = kDefaultMaxReplyBytes);
    void post(const QUrl& url, const QByteArray& body);

    void enableSsl() { m_sslEnabled = true; }
    void disableSsl() { m_sslEnabled = false; }
    bool isEnabledSsl() const { return m_sslEnabled; }
    // For requests sent later.
    void setResponseTimout(int milliseconds) { m_responseTimeout = milliseconds; }
    bool isConfiguredSsl() const;
    int pendingCount() const { return int(m_pending.size()); }

signals:
    void received(QByteArray data, QString requestUrl, QByteArray requestData);
    void transmissionError(QVariant error, QString requestUrl);

private slots:
    void _authenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    void _encrypted(QNetworkReply* reply);
    void _finished(QNetworkReply* reply);
    void _sslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

private:
    struct Pending {
        QNetworkReply* reply;
        QByteArray body;
        QTimer* deadline;
    };

    QNetworkRequest request(const QUrl& url) const;
    // Without the instrument's certificate nothing goes out: the default
    // configuration would trust every public CA. The refusal arrives as the
    // request's one transmissionError, after the call returns.
    bool refusedWithoutCertificate(const QUrl& url);
    void track(QNetworkReply* reply, const QByteArray& body, qint64 maxReplyBytes);
    void onProgress(QNetworkReply* reply, qint64 received, qint64 total, qint64 maxReplyBytes);
    // Takes the reply out of the pending list; false when it was not there.
    bool take(QNetworkReply* reply, QByteArray* body = nullptr);
    // Ends a pending request with the error and aborts it; a reply that is
    // no longer pending gets no second signal.
    void fail(QNetworkReply* reply, const KT7ErrorInfo& error);
    KT7ErrorInfo replyError(QNetworkReply* reply) const;
    void onDeadline(QNetworkReply* reply);

    QNetworkAccessManager m_manager;
    Certificates m_certificates;
    QString m_certificatePath;
    bool m_sslEnabled = true;
    int m_responseTimeout = kDefaultResponseTimeout;
    std::vector<Pending> m_pending;
    NetworkErrorMsgTable m_table;
};

} // namespace KT7Connectivity

#endif // HTTPCLIENT_H
