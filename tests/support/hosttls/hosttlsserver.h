#ifndef KT7TEST_HOSTTLSSERVER_H
#define KT7TEST_HOSTTLSSERVER_H

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <functional>

#include "tests/support/hosttls/hostcertificates.h"

class QSslSocket;

namespace KT7Test {

// How the host answers one request.
struct HostReply {
    int status = 200;
    QByteArray body;
    // Milliseconds before the answer.
    int delay = 0;
    // Reads the request after the handshake and never answers.
    bool silent = false;
    // Answered only once the test lets it go (HostTlsServer::releaseHeld), so
    // that what the client shows while it waits can be looked at.
    bool held = false;
    // Without it the body simply runs until the connection closes.
    bool announceLength = true;
    // Sent in chunks of 1000 bytes instead.
    bool chunked = false;
    // Bytes of further header lines before the body.
    qint64 headerPadding = 0;
    // With held (and not chunked): the header lines and this many bytes of
    // the body go out at once, the rest once released.
    int heldAfter = 0;
    // With it, what goes out at first (all of it, or up to heldAfter) is
    // written in pieces of this many bytes, piecePause milliseconds apart;
    // a held answer waits for its release once they are out.
    int pieceBytes = 0;
    int piecePause = 0;
    // The whole answer as it goes out, status and header lines included;
    // with it, status, body and their forms above are not used.
    QByteArray raw;

    static HostReply json(const QByteArray& body, int status = 200)
    {
        HostReply reply;
        reply.status = status;
        reply.body = body;
        return reply;
    }
    static HostReply commandResult(int code)
    {
        return json(QStringLiteral("{\"CommandResult\": %1, \"ServerVersion\": \"9.9\"}").arg(code).toLatin1());
    }
    // The update package a download request gets.
    static HostReply updateFile(const QString& name, const QByteArray& content)
    {
        const QJsonObject reply{{QStringLiteral("CommandResult"), 100},
                                {QStringLiteral("UpdateFileName"), name},
                                {QStringLiteral("UpdateFileContent"), QString::fromLatin1(content.toBase64())}};
        return json(QJsonDocument(reply).toJson());
    }
    static HostReply rawAnswer(const QByteArray& bytes)
    {
        HostReply reply;
        reply.raw = bytes;
        return reply;
    }
    static HostReply silence()
    {
        HostReply reply;
        reply.silent = true;
        return reply;
    }
};

// A request as the host read it.
struct HostRequest {
    QByteArray method;
    QString path;
    QUrlQuery query;
    QByteArray contentType;
    QByteArray body;
};

// The laboratory host for tests: HTTPS on 127.0.0.1 at an ephemeral port,
// one scripted answer per path (a default for the rest), each connection
// closed after its answer. Records every request it read and the client
// certificate of every handshake.
class HostTlsServer : public QTcpServer
{
    Q_OBJECT

public:
    // With requireClientCertificate the handshake needs a client certificate
    // signed by the laboratory CA.
    HostTlsServer(const HostCertificates& certificates, HostCertificates::Server identity,
                  bool requireClientCertificate = false);
    ~HostTlsServer() override;

    bool start();
    quint16 port() const { return serverPort(); }
    // The bytes the reply is answered with, head and body, before any pacing.
    static QByteArray response(const HostReply& reply);

    void setReply(const QString& path, const HostReply& reply) { m_replies.insert(path, reply); }
    void setDefaultReply(const HostReply& reply) { m_defaultReply = reply; }
    // Answers the held requests read so far; their count.
    int releaseHeld();
    // Requests waiting for their release, and of them those whose
    // connection the client has not closed.
    int heldRequests() const { return m_held.size(); }
    int heldConnections() const;
    // Connections not yet closed by either side.
    int connections() const;

    const QList<HostRequest>& requests() const { return m_requests; }
    QList<HostRequest> requests(const QString& path) const;
    // Client certificates of the completed handshakes (null ones for none).
    const QList<QSslCertificate>& clientCertificates() const { return m_clientCertificates; }
    int handshakes() const { return m_clientCertificates.size(); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void readRequest(QSslSocket* socket);
    void answer(QSslSocket* socket, const QByteArray& response);
    // Writes the bytes as the reply paces them, then runs done.
    void writePaced(QSslSocket* socket, const QByteArray& bytes, const HostReply& reply,
                    const std::function<void()>& done);

    const HostCertificates& m_certificates;
    HostCertificates::Server m_identity;
    bool m_requireClientCertificate;
    QMap<QString, HostReply> m_replies;
    HostReply m_defaultReply = HostReply::commandResult(100);
    QList<HostRequest> m_requests;
    QList<QSslCertificate> m_clientCertificates;
    QMap<QSslSocket*, QByteArray> m_buffers;
    // Connections waiting for the rest of their answer.
    QList<QPair<QPointer<QSslSocket>, QByteArray>> m_held;
};

} // namespace KT7Test

Q_DECLARE_METATYPE(KT7Test::HostReply)

#endif // KT7TEST_HOSTTLSSERVER_H
