/*
 * Serves HTTPS on the local host for tests, on a port the system picks. Each accepted connection
 * gets a TLS socket with the chosen server identity; its bytes are gathered per socket until one
 * HTTP request is whole, which is recorded in m_requests and answered from m_replies by path or
 * from m_defaultReply. A reply can stay silent, be held until releaseHeld, be delayed, or be
 * written in timed pieces, and the connection is closed once it is sent.
 */
#include "tests/support/hosttls/hosttlsserver.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace KT7Test {

namespace {

const QByteArray kHeaderEnd = QByteArrayLiteral("\r\n\r\n");

// Returns the first header whose lowercased name equals name, so name must be given in lower case;
// trimming drops the '\r' left by splitting on '\n'.
QByteArray headerValue(const QList<QByteArray>& lines, const QByteArray& name)
{
    for (const QByteArray& line : lines) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

} // namespace

HostTlsServer::HostTlsServer(const HostCertificates& certificates, HostCertificates::Server identity,
                             bool requireClientCertificate)
    : m_certificates(certificates)
    , m_identity(identity)
    , m_requireClientCertificate(requireClientCertificate)
{
}

HostTlsServer::~HostTlsServer()
{
    close();
}

bool HostTlsServer::start()
{
    // Port 0 lets the system choose a free port.
    return listen(QHostAddress::LocalHost, 0);
}

// Compares the path only, not the query, and keeps the order of arrival.
QList<HostRequest> HostTlsServer::requests(const QString& path) const
{
    QList<HostRequest> matching;
    for (const HostRequest& request : m_requests) {
        if (request.path == path)
            matching << request;
    }
    return matching;
}

void HostTlsServer::incomingConnection(qintptr descriptor)
{
    // Parented to the server, so connections() finds it and it is deleted with the server.
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Built from scratch: the process default may hold the instrument's side.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain({m_certificates.serverCertificate(m_identity)});
    configuration.setPrivateKey(m_certificates.serverKey(m_identity));
    configuration.setCaCertificates({m_certificates.laboratoryCa()});
    // VerifyPeer makes the handshake need a client certificate signed by the laboratory CA;
    // VerifyNone does not ask for one.
    configuration.setPeerVerifyMode(m_requireClientCertificate ? QSslSocket::VerifyPeer : QSslSocket::VerifyNone);
    socket->setSslConfiguration(configuration);

    connect(socket, &QSslSocket::encrypted, this,
            [this, socket]() { m_clientCertificates << socket->peerCertificate(); });
    connect(socket, &QSslSocket::readyRead, this, [this, socket]() { readRequest(socket); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket]() {
        m_buffers.remove(socket);
        socket->deleteLater();
    });
    socket->startServerEncryption();
}

void HostTlsServer::readRequest(QSslSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int headerEnd = buffer.indexOf(kHeaderEnd);
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    // A missing Content-Length gives 0, so the request has no body.
    const int length = headerValue(lines, "content-length").toInt();
    const int bodyStart = headerEnd + kHeaderEnd.size();
    // Example: a header end at 100 gives bodyStart 104, so a length of 20 waits for 124 bytes.
    if (buffer.size() < bodyStart + length)
        return;

    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QUrl target(QString::fromLatin1(requestLine.value(1)));
    HostRequest request;
    request.method = requestLine.value(0);
    request.path = target.path();
    request.query = QUrlQuery(target);
    request.contentType = headerValue(lines, "content-type");
    request.body = buffer.mid(bodyStart, length);
    // Bytes after the body are dropped, so only one request per connection is read.
    buffer.clear();
    m_requests << request;

    const HostReply reply = m_replies.value(request.path, m_defaultReply);
    if (reply.silent)
        return;
    const QByteArray full = response(reply);
    if (reply.held) {
        // The whole answer, or the header lines and the first bytes of an unchunked body.
        const int now = reply.heldAfter > 0 ? full.size() - reply.body.size() + reply.heldAfter : 0;
        const QByteArray rest = full.mid(now);
        writePaced(socket, full.left(now), reply,
                   [this, socket, rest]() { m_held << qMakePair(QPointer<QSslSocket>(socket), rest); });
        return;
    }
    if (reply.delay > 0) {
        // The timer takes socket as its context, so it is dropped if the socket goes first.
        QTimer::singleShot(reply.delay, socket, [this, socket, full]() { answer(socket, full); });
        return;
    }
    writePaced(socket, full, reply, [socket]() { socket->disconnectFromHost(); });
}

void HostTlsServer::writePaced(QSslSocket* socket, const QByteArray& bytes, const HostReply& reply,
                               const std::function<void()>& done)
{
    // Example: 2500 bytes with pieceBytes 1000 go out as 1000, 1000 and 500, pausing between
    // pieces, and done runs after the last.
    if (reply.pieceBytes <= 0 || bytes.size() <= reply.pieceBytes) {
        socket->write(bytes);
        done();
        return;
    }
    socket->write(bytes.left(reply.pieceBytes));
    const QByteArray rest = bytes.mid(reply.pieceBytes);
    // Not called once the client has closed the connection.
    QTimer::singleShot(reply.piecePause, socket,
                       [this, socket, rest, reply, done]() { writePaced(socket, rest, reply, done); });
}

int HostTlsServer::releaseHeld()
{
    // The list is emptied first; sockets already deleted are skipped and not counted.
    const auto held = std::exchange(m_held, {});
    int answered = 0;
    for (const auto& request : held) {
        if (!request.first)
            continue;
        answer(request.first, request.second);
        ++answered;
    }
    return answered;
}

int HostTlsServer::heldConnections() const
{
    return int(std::count_if(m_held.begin(), m_held.end(), [](const auto& request) { return !request.first.isNull(); }));
}

int HostTlsServer::connections() const
{
    // A closed one is deleted with the next events.
    return findChildren<QSslSocket*>().size();
}

QByteArray HostTlsServer::response(const HostReply& reply)
{
    // A raw reply is sent as it stands, without any header built here.
    if (!reply.raw.isEmpty())
        return reply.raw;
    // Only 200 and 404 get their usual reason phrase; any other status gets "Status".
    const QByteArray reason = reply.status == 200 ? "OK" : reply.status == 404 ? "Not Found" : "Status";
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason + "\r\n";
    response += "Content-Type: application/json\r\n";
    // Each line holds up to 1000 'p' plus 13 bytes of name and line end, so 1500 gives lines of
    // 1013 and 500 bytes, 1513 bytes in all.
    for (qint64 padded = 0; padded < reply.headerPadding;) {
        const QByteArray line = "X-Padding: " + QByteArray(int(qMin<qint64>(1000, reply.headerPadding - padded)), 'p')
                                + "\r\n";
        response += line;
        padded += line.size();
    }
    if (reply.chunked)
        response += "Transfer-Encoding: chunked\r\n";
    else if (reply.announceLength)
        response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    // Without chunking or a length, the body ends only when the connection closes.
    response += "Connection: close\r\n\r\n";
    if (!reply.chunked)
        return response + reply.body;
    // Sends the body in chunks of 1000 bytes, with hexadecimal sizes and a chunk extension, then a
    // zero chunk with a trailer.
    for (int at = 0; at < reply.body.size(); at += 1000) {
        const QByteArray chunk = reply.body.mid(at, 1000);
        response += QByteArray::number(chunk.size(), 16) + ";piece\r\n" + chunk + "\r\n";
    }
    return response + "0\r\nX-Trailer: end\r\n\r\n";
}

void HostTlsServer::answer(QSslSocket* socket, const QByteArray& response)
{
    socket->write(response);
    // Qt sends the bytes still pending before it closes the connection.
    socket->disconnectFromHost();
}

} // namespace KT7Test
