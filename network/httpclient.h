#ifndef HTTPCLIENT_H
#define HTTPCLIENT_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <vector>

#include "network/certificates.h"
#include "network/networkerrormsgtable.h"

class KT7ErrorInfo;
class ServiceCollectionBase;

namespace KT7Connectivity {

class ExchangeRunner;
class ReplySink;

// The HTTPS transport of the host link. Every request carries the client
// certificate configuration and ends with exactly one signal: received, or
// transmissionError with the network module's error record, after which a
// refused or silent request is ended. Two limits end a slow request with
// the time-out: the response time-out limits silence (up to the handshake,
// then up to the first bytes of the answer and between any two pieces of
// it), and the exchange deadline limits the whole request, so that a host
// that keeps sending a byte now and then cannot hold it open. A body adds
// its announced length (without one, the rest of the size limit) at the
// minimum rate to the deadline, so that a large download that keeps coming
// is not cut. At most kMaxPending requests are pending; a further one is
// refused at once. The requests run on a thread of the client's own, so
// that a large answer never holds the caller's thread; the client itself
// is used on one thread only.
class HttpClient : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultResponseTimeout = 5000;
    // The host's answers are small JSON objects; only the update download
    // asks for more. A larger reply, header lines and body together, is
    // refused while it arrives.
    static constexpr qint64 kDefaultMaxReplyBytes = 1 << 20;
    static constexpr int kDefaultExchangeDeadline = 30000;
    // Far below any network the instrument sits in; a host slower than
    // this holds a connection for nothing.
    static constexpr qint64 kDefaultMinBytesPerSecond = 32 * 1024;
    // A status cycle takes three; the screens and a finished run add one each.
    static constexpr int kMaxPending = 8;

    explicit HttpClient(QObject* parent = nullptr);
    // Aborts every pending request without a signal.
    ~HttpClient() override;

    // Loads the client certificate named by the system settings with the
    // pass phrase of the settings.
    bool init(ServiceCollectionBase* services, KT7ErrorInfo* error);
    bool addSslCertificatePfx(const QString& path, const QString& passphrase, KT7ErrorInfo* error);

    // With a sink, the body goes there on the client's thread as it arrives,
    // and received carries what the sink made of it.
    void get(const QUrl& url, qint64 maxReplyBytes = kDefaultMaxReplyBytes, std::shared_ptr<ReplySink> sink = nullptr);
    void post(const QUrl& url, const QByteArray& body);

    void enableSsl() { m_sslEnabled = true; }
    void disableSsl() { m_sslEnabled = false; }
    bool isEnabledSsl() const { return m_sslEnabled; }
    // For requests sent later.
    void setResponseTimout(int milliseconds) { m_responseTimeout = milliseconds; }
    void setExchangeDeadline(int milliseconds) { m_exchangeDeadline = milliseconds; }
    void setMinimumRate(qint64 bytesPerSecond) { m_minBytesPerSecond = bytesPerSecond; }
    bool isConfiguredSsl() const;
    int pendingCount() const { return int(m_pending.size()); }
    QStringList pendingUrls() const;

signals:
    void received(QByteArray data, QString requestUrl, QByteArray requestData);
    void transmissionError(QVariant error, QString requestUrl);

private:
    struct Pending {
        quint64 id;
        QString url;
        QByteArray body;
    };

    // Without the instrument's certificate nothing goes out: the default
    // configuration would trust every public CA; nor while kMaxPending
    // requests are pending. The refusal arrives as the request's one
    // transmissionError, after the call returns.
    bool refused(const QUrl& url);
    void send(const QUrl& url, const QByteArray& method, const QByteArray& body, qint64 maxReplyBytes,
              std::shared_ptr<ReplySink> sink);
    // Takes the request out of the pending list; false when it was not there.
    bool take(quint64 id, Pending* taken);
    void onEnded(quint64 id, bool ok, const QByteArray& data, const KT7ErrorInfo& error);

    Certificates m_certificates;
    QString m_certificatePath;
    bool m_sslEnabled = true;
    int m_responseTimeout = kDefaultResponseTimeout;
    int m_exchangeDeadline = kDefaultExchangeDeadline;
    qint64 m_minBytesPerSecond = kDefaultMinBytesPerSecond;
    std::vector<Pending> m_pending;
    quint64 m_lastId = 0;
    NetworkErrorMsgTable m_table;
    QThread m_thread;
    ExchangeRunner* m_runner;
};

} // namespace KT7Connectivity

#endif // HTTPCLIENT_H
