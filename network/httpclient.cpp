/*
 * Sends HTTP GET and POST requests through an ExchangeRunner that lives on the client's own
 * QThread, and reports each finished request back on the client's thread. get and post first pass
 * refused, which checks the client certificate and the pending limit; send then builds a
 * HostExchange::Request, records a Pending entry under a new id and queues start on the runner.
 * The runner's ended signal comes back to onEnded, which takes the entry by id and emits received
 * or transmissionError. The destructor disconnects the runner before cancelling, so no request
 * signals after it.
 */
#include "network/httpclient.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "common/kt7errorinfo.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"
#include "network/exchangerunner.h"
#include "network/hostexchange.h"
#include "network/replybuffer.h"

namespace KT7Connectivity {

HttpClient::HttpClient(QObject* parent)
    : QObject(parent)
    , m_runner(new ExchangeRunner)
{
    // Registered because ended crosses threads queued, and a queued connection must be able to
    // copy its KT7ErrorInfo argument.
    qRegisterMetaType<KT7ErrorInfo>("KT7ErrorInfo");
    // Moved before the thread starts, so every slot and queued lambda of the runner runs on
    // m_thread; the connect below is therefore delivered queued on this object's thread.
    m_runner->moveToThread(&m_thread);
    connect(m_runner, &ExchangeRunner::ended, this, &HttpClient::onEnded);
    m_thread.setObjectName(QStringLiteral("host link"));
    m_thread.start();
}

// Order matters: disconnect first so no onEnded runs during teardown, cancel on the runner's own
// thread, then stop the thread before deleting the runner it was serving.
HttpClient::~HttpClient()
{
    // What the thread still reports is dropped; its requests end without a signal.
    m_runner->disconnect(this);
    qInfo() << "abort" << m_pending.size() << "pending requests";
    m_pending.clear();
    ExchangeRunner* const runner = m_runner;
    // Blocks until cancelAll has run on the runner's thread.
    QMetaObject::invokeMethod(
        runner, [runner]() { runner->cancelAll(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_runner;
}

// A missing service collection, settings or system settings gives NotInitialized and false;
// otherwise the result is that of loading the certificate.
bool HttpClient::init(ServiceCollectionBase* services, KT7ErrorInfo* error)
{
    const SettingsSystem* system =
        services && services->settings() ? services->settings()->settingsSystem() : nullptr;
    if (!system) {
        m_table.error(error, NetworkErrorMsgTable::NotInitialized);
        return false;
    }
    return addSslCertificatePfx(system->getConnectSSLCertifcatePath(), system->connectSSLCertificatePassphrase(),
                                error);
}

bool HttpClient::addSslCertificatePfx(const QString& path, const QString& passphrase, KT7ErrorInfo* error)
{
    // Kept before loading, so a later refusal names the path even when loading failed.
    m_certificatePath = path;
    return m_certificates.loadPfxCertificate(path, passphrase, error, &m_table);
}

bool HttpClient::isConfiguredSsl() const
{
    // Configured means the loaded configuration holds a non-empty local certificate chain.
    return !m_certificates.getSslConf()->localCertificateChain().isEmpty();
}

QStringList HttpClient::pendingUrls() const
{
    QStringList urls;
    for (const Pending& request : m_pending)
        urls << request.url;
    return urls;
}

// Returns true when the request must not be sent.
bool HttpClient::refused(const QUrl& url)
{
    KT7ErrorInfo error;
    if (!isConfiguredSsl()) {
        qCritical() << __FILE__ << __LINE__ << "no client certificate loaded, nothing is sent to" << url.toString();
        m_table.error(&error, NetworkErrorMsgTable::CertificateLoadFailed, m_certificatePath);
    } else if (m_pending.size() >= size_t(kMaxPending)) {
        // A host that holds every request open gets no more of them.
        qCritical() << __FILE__ << __LINE__ << m_pending.size() << "requests pending, nothing more is sent to"
                    << url.toString();
        m_table.error(&error, NetworkErrorMsgTable::ReplyError, QStringLiteral("too many requests pending"),
                      QString::number(m_pending.size()), QStringLiteral("limit"), QString::number(kMaxPending));
    } else {
        return false;
    }
    const QString requested = url.toString();
    // Emitted from the event loop, so the caller's get or post has returned before the error
    // arrives; error and url are captured by value for that later call.
    QTimer::singleShot(0, this, [this, error, requested]() {
        emit transmissionError(QVariant::fromValue(error), requested);
    });
    return true;
}

void HttpClient::get(const QUrl& url, qint64 maxReplyBytes, std::shared_ptr<ReplySink> sink)
{
    if (refused(url))
        return;
    send(url, "GET", QByteArray(), maxReplyBytes, std::move(sink));
    qInfo() << "get" << url.toString() << m_pending.size() << "pending";
}

void HttpClient::post(const QUrl& url, const QByteArray& body)
{
    if (refused(url))
        return;
    send(url, "POST", body, kDefaultMaxReplyBytes, nullptr);
    qInfo() << "post" << url.toString();
}

void HttpClient::send(const QUrl& url, const QByteArray& method, const QByteArray& body, qint64 maxReplyBytes,
                      std::shared_ptr<ReplySink> sink)
{
    HostExchange::Request request;
    request.url = url;
    request.method = method;
    request.body = body;
    if (method == "POST")
        request.contentType = "application/x-www-form-urlencoded";
    // With SSL disabled the client certificate is not used.
    request.tls = m_sslEnabled ? *m_certificates.getSslConf() : QSslConfiguration::defaultConfiguration();
    request.maxReplyBytes = maxReplyBytes;
    // Without a sink of the caller's, the body is gathered in a ReplyBuffer.
    if (!sink)
        sink = std::make_shared<ReplyBuffer>();

    // Timed on the request's thread: that is where its bytes arrive.
    request.silenceLimit = m_responseTimeout;
    request.deadline = m_exchangeDeadline;
    request.minBytesPerSecond = m_minBytesPerSecond;

    // Ids start at 1 and only grow.
    const quint64 id = ++m_lastId;
    // Recorded before start is queued, so the runner's ended always finds its entry.
    m_pending.push_back(Pending{id, url.toString(), body});
    ExchangeRunner* const runner = m_runner;
    // The request and the shared sink are copied into the lambda, which keeps the sink alive on
    // the runner's thread.
    QMetaObject::invokeMethod(runner, [runner, id, request, sink]() { runner->start(id, request, sink); });
}

bool HttpClient::take(quint64 id, Pending* taken)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(), [id](const Pending& p) { return p.id == id; });
    if (it == m_pending.end())
        return false;
    *taken = *it;
    m_pending.erase(it);
    return true;
}

void HttpClient::onEnded(quint64 id, bool ok, const QByteArray& data, const KT7ErrorInfo& error)
{
    Pending request;
    // An id no longer pending is dropped without a signal.
    if (!take(id, &request))
        return;
    if (ok)
        emit received(data, request.url, request.body);
    else
        emit transmissionError(QVariant::fromValue(error), request.url);
}

} // namespace KT7Connectivity
