#include "network/httpclient.h"

#include <QAuthenticator>
#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

#include "common/kt7errorinfo.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"

namespace KT7Connectivity {

namespace {

QString requestUrl(const QNetworkReply* reply)
{
    return reply->request().url().toString();
}

} // namespace

HttpClient::HttpClient(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<KT7ErrorInfo>("KT7ErrorInfo");
    connect(&m_manager, &QNetworkAccessManager::finished, this, &HttpClient::_finished);
    connect(&m_manager, &QNetworkAccessManager::authenticationRequired, this,
            &HttpClient::_authenticationRequired);
    connect(&m_manager, &QNetworkAccessManager::encrypted, this, &HttpClient::_encrypted);
    connect(&m_manager, &QNetworkAccessManager::sslErrors, this, &HttpClient::_sslErrors);
}

HttpClient::~HttpClient()
{
    // An abort finishes its reply at once: nothing may reach the handlers now.
    m_manager.disconnect(this);
    qInfo() << "abort" << m_pending.size() << "pending requests";
    while (!m_pending.empty()) {
        QNetworkReply* const reply = m_pending.back().reply;
        m_pending.pop_back();
        reply->abort();
    }
}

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
    m_certificatePath = path;
    return m_certificates.loadPfxCertificate(path, passphrase, error, &m_table);
}

bool HttpClient::isConfiguredSsl() const
{
    return !m_certificates.getSslConf()->localCertificateChain().isEmpty();
}

QNetworkRequest HttpClient::request(const QUrl& url) const
{
    QNetworkRequest request(url);
    if (m_sslEnabled)
        request.setSslConfiguration(*m_certificates.getSslConf());
    return request;
}

bool HttpClient::refusedWithoutCertificate(const QUrl& url)
{
    if (isConfiguredSsl())
        return false;
    qCritical() << __FILE__ << __LINE__ << "no client certificate loaded, nothing is sent to" << url.toString();
    KT7ErrorInfo error;
    m_table.error(&error, NetworkErrorMsgTable::CertificateLoadFailed, m_certificatePath);
    const QString requested = url.toString();
    QTimer::singleShot(0, this, [this, error, requested]() {
        emit transmissionError(QVariant::fromValue(error), requested);
    });
    return true;
}

void HttpClient::get(const QUrl& url, qint64 maxReplyBytes)
{
    if (refusedWithoutCertificate(url))
        return;
    track(m_manager.get(request(url)), QByteArray(), maxReplyBytes);
    qInfo() << "get" << url.toString() << m_pending.size() << "pending";
}

void HttpClient::post(const QUrl& url, const QByteArray& body)
{
    if (refusedWithoutCertificate(url))
        return;
    QNetworkRequest postRequest = request(url);
    postRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    track(m_manager.post(postRequest, body), body, kDefaultMaxReplyBytes);
    qInfo() << "post" << url.toString();
}

void HttpClient::track(QNetworkReply* reply, const QByteArray& body, qint64 maxReplyBytes)
{
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, reply]() { onDeadline(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply, maxReplyBytes](qint64 received, qint64 total) {
                onProgress(reply, received, total, maxReplyBytes);
            });
    m_pending.push_back(Pending{reply, body, deadline});
    deadline->start(m_responseTimeout);
}

bool HttpClient::take(QNetworkReply* reply, QByteArray* body)
{
    const auto it =
        std::find_if(m_pending.begin(), m_pending.end(), [reply](const Pending& p) { return p.reply == reply; });
    if (it == m_pending.end())
        return false;
    it->deadline->stop();
    if (body)
        *body = it->body;
    m_pending.erase(it);
    return true;
}

void HttpClient::fail(QNetworkReply* reply, const KT7ErrorInfo& error)
{
    if (take(reply))
        emit transmissionError(QVariant::fromValue(error), requestUrl(reply));
    reply->abort();
}

KT7ErrorInfo HttpClient::replyError(QNetworkReply* reply) const
{
    KT7ErrorInfo error;
    m_table.error(&error, NetworkErrorMsgTable::ReplyError, QStringLiteral("Network %1").arg(int(reply->error())),
                  reply->errorString(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toString(),
                  reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    return error;
}

void HttpClient::onDeadline(QNetworkReply* reply)
{
    qCritical() << __FILE__ << __LINE__ << "no answer in time" << requestUrl(reply);
    KT7ErrorInfo error;
    m_table.error(&error, NetworkErrorMsgTable::ReplyTimeout);
    fail(reply, error);
}

void HttpClient::onProgress(QNetworkReply* reply, qint64 received, qint64 total, qint64 maxReplyBytes)
{
    // The announced length refuses a large reply before its body arrives.
    const qint64 size = std::max(received, total);
    if (size <= maxReplyBytes)
        return;
    qCritical() << __FILE__ << __LINE__ << "reply larger than" << maxReplyBytes << "bytes" << requestUrl(reply);
    KT7ErrorInfo error;
    m_table.error(&error, NetworkErrorMsgTable::ReplyError, QStringLiteral("reply too large"), QString::number(size),
                  QStringLiteral("bytes, limit"), QString::number(maxReplyBytes));
    fail(reply, error);
}

void HttpClient::_finished(QNetworkReply* reply)
{
    reply->deleteLater();
    QByteArray body;
    if (!take(reply, &body))
        return;
    if (reply->error() != QNetworkReply::NoError) {
        emit transmissionError(QVariant::fromValue(replyError(reply)), requestUrl(reply));
        return;
    }
    emit received(reply->readAll(), requestUrl(reply), body);
}

void HttpClient::_encrypted(QNetworkReply* reply)
{
    qInfo() << "TLS handshake done" << requestUrl(reply);
}

void HttpClient::_sslErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    QString text;
    for (const QSslError& error : errors)
        text += QStringLiteral("%1 %2,").arg(int(error.error())).arg(error.errorString());
    qCritical() << __FILE__ << __LINE__ << "host refused" << requestUrl(reply) << errors.size() << text;
    KT7ErrorInfo error;
    m_table.error(&error, NetworkErrorMsgTable::PeerCertificateRefused);
    fail(reply, error);
}

void HttpClient::_authenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    // No credentials: the reply ends with an error.
    qCritical() << __FILE__ << __LINE__ << "authentication required" << requestUrl(reply)
                << authenticator->realm();
}

} // namespace KT7Connectivity
