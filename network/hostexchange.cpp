/*
 * Runs one HTTP or HTTPS request over a QSslSocket of its own and reports its end. start() opens
 * the connection and arms both timers, and send() writes the request once the socket is connected,
 * or for TLS once it is encrypted. Each arriving piece goes into the HttpResponseReader, after
 * which timeBody() may stretch the deadline and checkReader() turns a reader failure, an error
 * status or a finished answer into an outcome. Every end passes through succeed() or fail(), which
 * stop the timers, detach and abort the socket and emit ended.
 */
#include "network/hostexchange.h"

#include <QDebug>
#include <QNetworkReply>
#include <QSslSocket>

#include <limits>

#include "network/certificates.h"

namespace KT7Connectivity {

namespace {

// Bounds each read so the reader and sink get the answer in slices; the loop in onReadyRead
// repeats until the socket is drained.
const qint64 kReadPiece = 64 * 1024;

// The codes Qt's network access gives an HTTP error status.
QNetworkReply::NetworkError statusCode(int status)
{
    // Codes without a case of their own split at 500: 502 gives UnknownServerError, while 402 or
    // 429 give UnknownContentError.
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        return status > 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
    }
}

} // namespace

// The reader gets the sink's raw pointer; m_sink, declared before m_reader, keeps it alive. The
// sink may be null, as succeed() allows.
HostExchange::HostExchange(const Request& request, std::shared_ptr<ReplySink> sink, QObject* parent)
    : QObject(parent)
    , m_request(request)
    , m_sink(std::move(sink))
    , m_reader(request.maxReplyBytes, m_sink.get())
{
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, [this]() { timedOut("no answer in time"); });
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this]() { timedOut("not done by its deadline"); });
}

HostExchange::~HostExchange()
{
    // Detaching before abort keeps the socket's disconnected and error signals from reaching
    // fail(), so a deleted exchange never emits ended.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void HostExchange::start()
{
    m_socket = new QSslSocket(this);
    connect(m_socket, &QSslSocket::readyRead, this, &HostExchange::onReadyRead);
    connect(m_socket, QOverload<const QList<QSslError>&>::of(&QSslSocket::sslErrors), this,
            &HostExchange::onSslErrors);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &HostExchange::onSocketError);
    connect(m_socket, &QAbstractSocket::disconnected, this, &HostExchange::onDisconnected);
    // Both timers run from here, so the silence limit covers the TCP connect and any TLS
    // handshake.
    m_silence.start(m_request.silenceLimit);
    m_deadline.start(m_request.deadline);
    m_started.start();
    const QString host = m_request.url.host();
    // Any scheme other than "http" takes the TLS path. A URL without a port uses 80 or 443.
    if (m_request.url.scheme() == QLatin1String("http")) {
        connect(m_socket, &QAbstractSocket::connected, this, &HostExchange::send);
        m_socket->connectToHost(host, quint16(m_request.url.port(80)));
        return;
    }
    // Nothing is written before the handshake completes. The peer name is the URL's host, and a
    // mismatch arrives through sslErrors.
    connect(m_socket, &QSslSocket::encrypted, this, [this]() {
        qInfo() << "TLS handshake done" << m_request.url.toString();
        send();
    });
    m_socket->setSslConfiguration(m_request.tls);
    m_socket->setPeerVerifyName(host);
    m_socket->connectToHostEncrypted(host, quint16(m_request.url.port(443)));
}

void HostExchange::send()
{
    // The host has answered the connection: from now on it is the reply it owes.
    m_silence.start(m_request.silenceLimit);
    QByteArray target = m_request.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    QByteArray head = m_request.method + ' ' + target + " HTTP/1.1\r\n";
    head += "Host: " + m_request.url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
    // With "Connection: close" the host marks the end of an answer without a length by closing,
    // and onDisconnected then finishes the reader.
    head += "Connection: close\r\n";
    if (!m_request.contentType.isEmpty())
        head += "Content-Type: " + m_request.contentType + "\r\n";
    // Content-Length is added for POST only; the body is appended for every method.
    if (m_request.method == "POST")
        head += "Content-Length: " + QByteArray::number(m_request.body.size()) + "\r\n";
    m_socket->write(head + "\r\n" + m_request.body);
}

void HostExchange::onReadyRead()
{
    // Once the exchange has ended, no further bytes reach the reader or the sink.
    while (!m_ended && m_socket->bytesAvailable() > 0) {
        const QByteArray piece = m_socket->read(kReadPiece);
        if (piece.isEmpty())
            break;
        m_reader.read(piece.constData(), piece.size());
        timeBody();
        checkReader();
    }
    // Only silence counts: the time spent on what arrived does not.
    if (!m_ended)
        m_silence.start(m_request.silenceLimit);
}

void HostExchange::onDisconnected()
{
    if (m_ended)
        return;
    // Drains any bytes still buffered before telling the reader the stream closed, so a complete
    // answer is not judged as truncated.
    onReadyRead();
    m_reader.closed();
    checkReader();
}

void HostExchange::timedOut(const char* why)
{
    qCritical() << __FILE__ << __LINE__ << why << m_request.url.toString() << m_reader.receivedBytes()
                << "bytes received";
    KT7ErrorInfo error;
    m_table.error(&error, NetworkErrorMsgTable::ReplyTimeout);
    fail(error);
}

void HostExchange::timeBody()
{
    // Runs once. For example, with a 30000 ms deadline, a 1 MiB body and 262144 bytes/s, the total
    // is 34000 ms; at 2000 ms elapsed the timer restarts with 32000. Without an announced length,
    // the rest of maxBytes is used instead.
    if (m_bodyTimed || !m_reader.isReadingBody() || m_request.minBytesPerSecond <= 0)
        return;
    m_bodyTimed = true;
    const qint64 length =
        m_reader.bodyLength() >= 0 ? m_reader.bodyLength() : m_reader.maxBytes() - m_reader.receivedBytes();
    const qint64 total = m_request.deadline + length * 1000 / m_request.minBytesPerSecond;
    // The value is clamped to 0 and the int range that QTimer takes.
    m_deadline.start(int(qBound<qint64>(0, total - m_started.elapsed(), std::numeric_limits<int>::max())));
}

void HostExchange::checkReader()
{
    if (m_ended)
        return;
    // Reader failures take precedence over a finished answer. An answer only counts as an error or
    // a success once the reader reports it done.
    switch (m_reader.failure()) {
    case HttpResponseReader::Failure::TooLarge: {
        qCritical() << __FILE__ << __LINE__ << "reply larger than" << m_reader.maxBytes() << "bytes"
                    << m_request.url.toString();
        KT7ErrorInfo error;
        m_table.error(&error, NetworkErrorMsgTable::ReplyError, QStringLiteral("reply too large"),
                      QString::number(m_reader.receivedBytes()), QStringLiteral("bytes, limit"),
                      QString::number(m_reader.maxBytes()));
        fail(error);
        return;
    }
    case HttpResponseReader::Failure::Malformed:
        fail(replyError(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid answer from the host")));
        return;
    case HttpResponseReader::Failure::Truncated:
        fail(replyError(QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed")));
        return;
    case HttpResponseReader::Failure::None:
        break;
    }
    if (!m_reader.isDone())
        return;
    if (m_reader.isErrorStatus())
        fail(statusError());
    else
        succeed();
}

// Any TLS error fails the exchange, since none are ignored; Certificates::refusal fills the record
// from the errors and the host.
void HostExchange::onSslErrors(const QList<QSslError>& errors)
{
    QString text;
    for (const QSslError& error : errors)
        text += QStringLiteral("%1 %2,").arg(int(error.error())).arg(error.errorString());
    qCritical() << __FILE__ << __LINE__ << "host refused" << m_request.url.toString() << errors.size() << text;
    KT7ErrorInfo error;
    Certificates::refusal(errors, m_request.url.host(), m_table, &error);
    fail(error);
}

void HostExchange::onSocketError(QAbstractSocket::SocketError error)
{
    // A close is judged once disconnected says so, with every byte read.
    if (m_ended || error == QAbstractSocket::RemoteHostClosedError)
        return;
    fail(socketError(error));
}

void HostExchange::succeed()
{
    m_ended = true;
    m_silence.stop();
    m_deadline.stop();
    // The sink's finish() supplies the data; without a sink, ended carries an empty array.
    const QByteArray data = m_sink ? m_sink->finish() : QByteArray();
    m_socket->disconnect(this);
    m_socket->abort();
    emit ended(true, data, KT7ErrorInfo());
}

void HostExchange::fail(const KT7ErrorInfo& error)
{
    // This guard keeps ended to exactly one emission, even when a timer and a socket signal both
    // arrive.
    if (m_ended)
        return;
    m_ended = true;
    m_silence.stop();
    m_deadline.stop();
    m_socket->disconnect(this);
    m_socket->abort();
    emit ended(false, QByteArray(), error);
}

KT7ErrorInfo HostExchange::replyError(int code, const QString& text) const
{
    // The status number is included only once a status line has been parsed; before that the field
    // is empty.
    const bool answered = m_reader.status() > 0;
    KT7ErrorInfo error;
    m_table.error(&error, NetworkErrorMsgTable::ReplyError, QStringLiteral("Network %1").arg(code), text,
                  answered ? QString::number(m_reader.status()) : QString(),
                  QString::fromLatin1(m_reader.reason()));
    return error;
}

KT7ErrorInfo HostExchange::statusError() const
{
    return replyError(statusCode(m_reader.status()),
                      QStringLiteral("Error transferring %1 - server replied: %2")
                          .arg(m_request.url.toString(), QString::fromLatin1(m_reader.reason())));
}

KT7ErrorInfo HostExchange::socketError(QAbstractSocket::SocketError socketError) const
{
    switch (socketError) {
    case QAbstractSocket::ConnectionRefusedError:
        return replyError(QNetworkReply::ConnectionRefusedError, QStringLiteral("Connection refused"));
    case QAbstractSocket::HostNotFoundError:
        return replyError(QNetworkReply::HostNotFoundError,
                          QStringLiteral("Host %1 not found").arg(m_request.url.host()));
    case QAbstractSocket::SocketTimeoutError:
        return replyError(QNetworkReply::TimeoutError, m_socket->errorString());
    case QAbstractSocket::SslHandshakeFailedError:
        return replyError(QNetworkReply::SslHandshakeFailedError, m_socket->errorString());
    default:
        return replyError(QNetworkReply::UnknownNetworkError, m_socket->errorString());
    }
}

} // namespace KT7Connectivity
