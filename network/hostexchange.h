#ifndef HOSTEXCHANGE_H
#define HOSTEXCHANGE_H

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "common/kt7errorinfo.h"
#include "network/httpresponsereader.h"
#include "network/networkerrormsgtable.h"
#include "network/replysink.h"

class QSslSocket;

namespace KT7Connectivity {

// One request to the host and its answer over a connection of its own
// ("Connection: close"), on the thread it lives in. The answer is read in
// pieces as it arrives and its body handed to the sink, so that a large
// one is never held whole. The host may stay silent for the request's
// silence limit at most: up to the handshake, then up to the first bytes of
// the answer and between any two pieces of it; a long answer that keeps
// coming is never cut. The whole exchange has a deadline as well: its
// own, and once the answer's header lines are in, its body's length (the
// rest of the size limit when none is announced) at the minimum rate on
// top. Ends with exactly one ended signal.
class HostExchange : public QObject
{
    Q_OBJECT

public:
    struct Request {
        QUrl url;
        QByteArray method;
        QByteArray body;
        // Sent with a body only.
        QByteArray contentType;
        QSslConfiguration tls;
        qint64 maxReplyBytes = 0;
        // Milliseconds without a sign of the host before the exchange fails.
        int silenceLimit = 0;
        // Milliseconds for the whole exchange, and what its body may add.
        int deadline = 0;
        qint64 minBytesPerSecond = 0;
    };

    HostExchange(const Request& request, std::shared_ptr<ReplySink> sink, QObject* parent = nullptr);
    ~HostExchange() override;

    void start();

signals:
    // With ok, data is what the sink made of the body; else error says why.
    void ended(bool ok, QByteArray data, KT7ErrorInfo error);

private:
    void onReadyRead();
    void onSslErrors(const QList<QSslError>& errors);
    void onSocketError(QAbstractSocket::SocketError socketError);
    void onDisconnected();
    // Silence or the deadline: message 7, what ran out in the log.
    void timedOut(const char* why);
    // Once the header lines are in: the deadline with the body's share.
    void timeBody();
    void send();
    void checkReader();
    void succeed();
    void fail(const KT7ErrorInfo& error);
    // Message 6 with the code and text a reply of Qt's network access would carry.
    KT7ErrorInfo replyError(int code, const QString& text) const;
    KT7ErrorInfo statusError() const;
    KT7ErrorInfo socketError(QAbstractSocket::SocketError socketError) const;

    const Request m_request;
    std::shared_ptr<ReplySink> m_sink;
    HttpResponseReader m_reader;
    QSslSocket* m_socket = nullptr;
    QTimer m_silence;
    QTimer m_deadline;
    QElapsedTimer m_started;
    bool m_bodyTimed = false;
    NetworkErrorMsgTable m_table;
    bool m_ended = false;
};

} // namespace KT7Connectivity

#endif // HOSTEXCHANGE_H
