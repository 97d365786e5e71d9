#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include "common/kt7errorinfo.h"
#include "network/httpclient.h"
#include "tests/support/hosttls/hostcertificates.h"
#include "tests/support/hosttls/hosttlsserver.h"
#include "tests/support/logcapture.h"
#include "tests/support/statewait.h"

using KT7Connectivity::HttpClient;
using KT7Test::HostCertificates;
using KT7Test::HostReply;
using KT7Test::HostTlsServer;
using KT7Test::LogCapture;

namespace {

// The machine may be loaded: a bound, not a timing.
const int kWait = KT7Test::kStateWaitMs;
// A short deadline for requests that are meant to run out.
const int kShortTimeout = 400;

// Reads the first argument of the index-th captured signal as a KT7ErrorInfo, which is where
// transmissionError carries it. index must be below the spy's count, or QList::at asserts.
KT7ErrorInfo errorOf(const QSignalSpy& spy, int index = 0)
{
    return spy.at(index).at(0).value<KT7ErrorInfo>();
}

// A client with the instrument's certificate and spies on both signals.
struct ClientFixture
{
    // client is declared before loaded, so it already exists when the initializer loads the
    // certificate into it. The spies are declared after it and only start counting once the load
    // has returned.
    explicit ClientFixture(const QString& pfx)
        : loaded(client.addSslCertificatePfx(pfx, QString::fromLatin1(HostCertificates::passphrase()), nullptr))
    {
    }

    HttpClient client;
    bool loaded;
    QSignalSpy received{&client, &HttpClient::received};
    QSignalSpy failed{&client, &HttpClient::transmissionError};

    // Every finished request is expected to raise exactly one of the two signals, so the waits
    // compare this sum with the number of requests sent.
    int total() const { return received.count() + failed.count(); }
};

// The path is appended as given, so it may carry a query, as in getReturnsBodyAndUrl. The port is
// whatever the host bound when it started.
QUrl urlOf(const HostTlsServer& server, const QString& path)
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(server.port()).arg(path));
}

// A host with one answer for every request, and a client with the deadline.
struct AnswerFixture
{
    // Members are built in declaration order (server, fx, started), so the host is already
    // listening when its default reply and the client's deadline are set. The constructor cannot
    // fail a test itself, so each case must check started.
    AnswerFixture(const HostCertificates& certificates, const HostReply& reply, int deadline)
        : server(certificates, HostCertificates::TrustedServer)
        , fx(certificates.pfxWithLaboratoryCa())
        , started(server.start())
    {
        server.setDefaultReply(reply);
        fx.client.setResponseTimout(deadline);
    }

    QUrl url(const char* path) const { return urlOf(server, QString::fromLatin1(path)); }

    HostTlsServer server;
    ClientFixture fx;
    bool started;
};

} // namespace

// Each _data slot supplies rows for the slot of the same name, and QtTest runs that slot once per
// row, between an init and the next one.
class TestHttpClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void getReturnsBodyAndUrl();
    void postReturnsItsBody();
    void httpErrorStatus();
    void answerForms_data();
    void answerForms();
    void deadlineEndsRequestOnce_data();
    void deadlineEndsRequestOnce();
    void eachRequestHasItsOwnDeadline();
    void deadlineLimitsSilenceNotLength_data();
    void deadlineLimitsSilenceNotLength();
    void deadlineFollowsTheBodyLength_data();
    void deadlineFollowsTheBodyLength();
    void pendingRequestsAreBounded();
    void refusedServer_data();
    void refusedServer();
    void clientCertificateAccepted();
    void replySizeLimit_data();
    void replySizeLimit();
    void withoutCertificateNothingIsSent_data();
    void withoutCertificateNothingIsSent();
    void destroyedWithPendingRequestsIsSilent();

private:
    // Built once in initTestCase, this holds the certificates and bundles that every case's host
    // and client share.
    std::unique_ptr<HostCertificates> m_certificates;
    // This is the process default SSL configuration as it was before any case ran; init puts it
    // back each time.
    QSslConfiguration m_processDefault;
};

// An invalid certificate set stops the whole run here, since every case needs it; its error text
// becomes the failure message.
void TestHttpClient::initTestCase()
{
    m_certificates = std::make_unique<HostCertificates>();
    QVERIFY2(m_certificates->isValid(), qPrintable(m_certificates->error()));
    m_processDefault = QSslConfiguration::defaultConfiguration();
}

void TestHttpClient::init()
{
    // A loaded certificate becomes the process default; each case starts without.
    QSslConfiguration::setDefaultConfiguration(m_processDefault);
}

// Checks that received carries the body, the URL exactly as requested and, as its third argument,
// the sent body, which is empty for a GET. The host must also see the query item unchanged.
void TestHttpClient::getReturnsBodyAndUrl()
{
    HostTlsServer server(*m_certificates, HostCertificates::TrustedServer);
    QVERIFY(server.start());
    server.setReply(QStringLiteral("/Kt7/IsServerOnline"), HostReply::json("{\"CommandResult\": 100}"));
    ClientFixture fx(m_certificates->pfxWithLaboratoryCa());
    QVERIFY(fx.loaded);
    QVERIFY(fx.client.isConfiguredSsl());

    const QUrl url = urlOf(server, QStringLiteral("/Kt7/IsServerOnline?IswId=XERA16-SF-0002"));
    fx.client.get(url);
    // This runs before any event is processed, so the request counts as pending as soon as get
    // returns.
    QCOMPARE(fx.client.pendingCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(fx.total(), 1, kWait);
    QCOMPARE(fx.received.count(), 1);
    QCOMPARE(fx.received.at(0).at(0).toByteArray(), QByteArray("{\"CommandResult\": 100}"));
    QCOMPARE(fx.received.at(0).at(1).toString(), url.toString());
    QVERIFY(fx.received.at(0).at(2).toByteArray().isEmpty());
    QCOMPARE(fx.client.pendingCount(), 0);

    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().at(0).method, QByteArray("GET"));
    QCOMPARE(server.requests().at(0).query.queryItemValue(QStringLiteral("IswId")), QStringLiteral("XERA16-SF-0002"));
}

// The third argument of received echoes the posted body. The host must get that body byte for
// byte, under a form content type even though the text is JSON.
void TestHttpClient::postReturnsItsBody()
{
    HostTlsServer server(*m_certificates, HostCertificates::TrustedServer);
    QVERIFY(server.start());
    ClientFixture fx(m_certificates->pfxWithLaboratoryCa());
    QVERIFY(fx.loaded);
    const QByteArray body = "{\n    \"RunNo\": 7\n}\n";
    fx.client.post(urlOf(server, QStringLiteral("/Kt7/StoreResultData")), body);
    QTRY_COMPARE_WITH_TIMEOUT(fx.total(), 1, kWait);
    QCOMPARE(fx.received.count(), 1);
    QCOMPARE(fx.received.at(0).at(2).toByteArray(), body);

    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().at(0).method, QByteArray("POST"));
    QCOMPARE(server.requests().at(0).body, body);
    QCOMPARE(server.requests().at(0).contentType, QByteArray("application/x-www-form-urlencoded"));
}

// A 404 ends in transmissionError, not received, with error number 6. Only the start and the end
// of the text are fixed; the part between them is left to the client.
void TestHttpClient::httpErrorStatus()
{
    HostTlsServer server(*m_certificates, HostCertificates::TrustedServer);
    QVERIFY(server.start());
    server.setDefaultReply(HostReply::json("{}", 404));
    ClientFixture fx(m_certificates->pfxWithLaboratoryCa());
    const QUrl url = urlOf(server, QStringLiteral("/Kt7/Nothing"));
    LogCapture log;
    fx.client.get(url);
    QTRY_COMPARE_WITH_TIMEOUT(fx.total(), 1, kWait);
    QCOMPARE(fx.failed.count(), 1);
    const KT7ErrorInfo error = errorOf(fx.failed);
    QCOMPARE(error.number(), 6);
    QCOMPARE(error.moduleId(), QStringLiteral("XERA10-SF-0006"));
    QVERIFY2(error.text().startsWith(QStringLiteral("Network reply error reason Network 203 ")), qPrintable(error.text()));
    QVERIFY2(error.text().endsWith(QStringLiteral(" 404 Not Found")), qPrintable(error.text()));
    QCOMPARE(fx.failed.at(0).at(1).toString(), url.toString());
}

void TestHttpClient::answerForms_data()
{
    // The body is 21 (hex 15) bytes; a reader that takes a wrong length
    // either cuts it or waits for bytes that never come.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("accepted");
    const QByteArray body = "{\"CommandResult\":100}";
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray end = "Connection: close\r\n\r\n";
    const QByteArray length = "Content-Length: 21\r\n";
    const QByteArray chunked = "Transfer-Encoding: chunked\r\n";
    const QByteArray chunks = "15\r\n" + body + "\r\n0\r\n\r\n";
    QTest::newRow("with its length") << ok + length + end + body << true;
    // The chunk sizes F (15) and 6 add up to the 21 body bytes. The first size line also carries a
    // ;x=1 extension, and the coding name differs in case from the usual token.
    QTest::newRow("in chunks, coding and digits in capitals")
        << ok + "Transfer-Encoding: Chunked\r\n" + end + "F;x=1\r\n" + body.left(15) + "\r\n6\r\n" + body.mid(15)
               + "\r\n0\r\n\r\n"
        << true;
    // A 204 has no body, so answerForms checks only that one received signal came.
    QTest::newRow("no content") << "HTTP/1.1 204 No Content\r\n" + end << true;
    // A header line starting with a blank or a tab continues the line before it. Such an answer
    // must be refused rather than read with either length.
    QTest::newRow("folded length line") << ok + length + " Content-Length: 5\r\n" + end + body << false;
    QTest::newRow("folded by a tab") << ok + length + "\tContent-Length: 5\r\n" + end + body << false;
    QTest::newRow("second, conflicting length") << ok + length + "Content-Length: 5\r\n" + end + body << false;
    QTest::newRow("same length twice") << ok + length + length + end + body << false;
    QTest::newRow("length list") << ok + "Content-Length: 21, 21\r\n" + end + body << false;
    QTest::newRow("length with a sign") << ok + "Content-Length: +21\r\n" + end + body << false;
    QTest::newRow("blank before the colon") << ok + "Content-Length : 5\r\n" + end + body << false;
    QTest::newRow("header line without a colon") << ok + "Content-Length 5\r\n" + end + body << false;
    // Both framing headers at once are refused in either order, since the two would delimit the
    // body differently.
    QTest::newRow("length beside chunked") << ok + "Content-Length: 5\r\n" + chunked + end + chunks << false;
    QTest::newRow("chunked beside length") << ok + chunked + "Content-Length: 5\r\n" + end + chunks << false;
    QTest::newRow("chunk size 0x15") << ok + chunked + end + "0x15\r\n" + body + "\r\n0\r\n\r\n" << false;
    QTest::newRow("chunk size +15") << ok + chunked + end + "+15\r\n" + body + "\r\n0\r\n\r\n" << false;
    QTest::newRow("chunk size after a blank") << ok + chunked + end + " 15\r\n" + body + "\r\n0\r\n\r\n" << false;
    QTest::newRow("unknown coding") << ok + "Transfer-Encoding: xchunkedx\r\n" + end + chunks << false;
    QTest::newRow("coding before chunked") << ok + "Transfer-Encoding: gzip, chunked\r\n" + end + chunks << false;
    QTest::newRow("chunked twice") << ok + chunked + chunked + end + chunks << false;
    // Redirect statuses are refused even when their body is well formed.
    QTest::newRow("301 with a body") << "HTTP/1.1 301 Moved Permanently\r\nLocation: https://127.0.0.1/\r\n" + length
                                            + end + body
                                     << false;
    QTest::newRow("302 with a body") << "HTTP/1.1 302 Found\r\n" + length + end + body << false;
    QTest::newRow("status with a sign") << "HTTP/1.1 +200 OK\r\n" + length + end + body << false;
}

// Every row is served the same raw bytes for any path. A refused answer must end with number 6,
// the same as an HTTP error status, and an accepted one, other than the 204, must give exactly the
// 21-byte body.
void TestHttpClient::answerForms()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, accepted);
    // Using the long wait bound as the deadline keeps a slow machine from turning an accepted row
    // into a timeout.
    AnswerFixture host(*m_certificates, HostReply::rawAnswer(answer), kWait);
    QVERIFY(host.started);
    ClientFixture& fx = host.fx;
    LogCapture log;
    fx.client.get(host.url("/Kt7/IsServerOnline"));
    QTRY_COMPARE_WITH_TIMEOUT(fx.total(), 1, kWait);
    QCOMPARE(fx.received.count(), accepted ? 1 : 0);
    if (!accepted)
        QCOMPARE(errorOf(fx.failed).number(), 6);
    else if (!answer.startsWith("HTTP/1.1 204"))
        QCOMPARE(fx.received.at(0).at(0).toByteArray(), QByteArray("{\"CommandResult\":100}"));
}

// The late answer comes 3 × 400 = 1200 ms after the request, well past the 400 ms deadline.
void TestHttpClient::deadlineEndsRequestOnce_data()
{
    QTest::addColumn<HostReply>("reply");
    QTest::newRow("silence after the handshake") << HostReply::silence();
    HostReply late = HostReply::commandResult(100);
    late.delay = 3 * kShortTimeout;
    QTest::newRow("answer after the deadline") << late;
}

// Once the timeout (number 7) has come, the case waits 5 × 400 = 2000 ms, which is past the late
// answer at 1200 ms. Any second signal from that answer or from the abort would show in total.
void TestHttpClient::deadlineEndsRequestOnce()
{
    QFETCH(HostReply, reply);
    AnswerFixture host(*m_certificates, reply, kShortTimeout);
    QVERIFY(host.started);
    ClientFixture& fx = host.fx;
    LogCapture log;
    fx.client.post(host.url("/Kt7/StoreResultData"), "{}");
    QTRY_COMPARE_WITH_TIMEOUT(fx.total(), 1, kWait);
    QCOMPARE(fx.failed.count(), 1);
    QCOMPARE(errorOf(fx.failed).number(), 7);
    QCOMPARE(errorOf(fx.failed).text(), QStringLiteral("Network reply timout exceeded (200)"));
    QCOMPARE(fx.client.pendingCount(), 0);
    // Neither the late answer nor the abort makes a second signal.
    QTest::qWait(5 * kShortTimeout); // short: nothing may come
    QCOMPARE(fx.total(), 1);
}

// Two requests go to one host: the answered one must arrive on received and the silent one must
// fail with 7, each signal naming its own URL. The silent request's deadline must end only that
// request.
void TestHttpClient::eachRequestHasItsOwnDeadline()
{
    HostTlsServer server(*m_certificates, HostCertificates::TrustedServer);
    QVERIFY(server.start());
    server.setReply(QStringLiteral("/Kt7/Silent"), HostReply::silence());
    ClientFixture fx(m_certificates->pfxWithLaboratoryCa());
    // Long enough for the answered request on a loaded machine.
    fx.client.setResponseTimout(8000);
    LogCapture log;
    fx.client.get(urlOf(server, QStringLiteral("/Kt7/Answered")));
    fx.client.get(urlOf(server, QStringLiteral("/Kt7/Silent")));
    QTRY_COMPARE_WITH_TIMEOUT(fx.total(), 2, kWait);
    QCOMPARE(fx.received.count(), 1);
    QVERIFY(fx.received.at(0).at(1).toString().endsWith(QStringLiteral("/Kt7/Answered")));
    QCOMPARE(fx.failed.count(), 1);
    QCOMPARE(errorOf(fx.failed).number(), 7);
    QVERIFY(fx.failed.at(0).at(1).toString().endsWith(QStringLiteral("/Kt7/Silent")));
}

void TestHttpClient::deadlineLimitsSilenceNotLength_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<int>("stallAfterPieces");
    QTest::newRow("body keeps coming") << false << 0;
    QTest::newRow("body keeps coming, in chunks") << true << 0;
    // With the stall after 55 pieces, the pieces run for 54 × 50 = 2700 ms first, which is also
    // past the deadline, as the second check below requires.
    QTest::newRow("host stalls in the body") << false << 55;
}

void TestHttpClient::deadlineLimitsSilenceNotLength()
{
    QFETCH(bool, chunked);
    QFETCH(int, stallAfterPieces);
    // The body comes in pieces, for longer than the deadline in all, with
    // pauses far shorter than it, so that a loaded machine cannot stretch a
    // pause into silence; a stall comes only after the deadline. Half the
    // instrument's deadline and half its pauses keep that ratio in half the time.
    const int deadline = HttpClient::kDefaultResponseTimeout / 2;
    // The 60 pieces are sent over 59 × 50 = 2950 ms. The checks below keep every row meaningful
    // against whatever kDefaultResponseTimeout is.
    const int pieces = 60;
    const int pause = 50;
    QVERIFY((pieces - 1) * pause > deadline);
    QVERIFY(stallAfterPieces == 0 || (stallAfterPieces - 1) * pause > deadline);
    const int pieceBytes = 1000;
    HostReply reply = HostReply::json(QByteArray(pieces * pieceBytes, 'k'));
    reply.chunked = chunked;
    reply.pieceBytes = pieceBytes;
    reply.piecePause = pause;
    // heldAfter is 55 × 1000 = 55000 bytes, short of the 60000-byte body; rows that do not stall
    // leave held false.
    reply.held = stallAfterPieces > 0;
    reply.heldAfter = stallAfterPieces * pieceBytes;
    AnswerFixture host(*m_certificates, reply, deadline);
    QVERIFY(host.started);
    ClientFixture& fx = host.fx;
    LogCapture log;
    fx.client.get(host.url("/Kt7/GetUpdateFile"));
    QTRY_COMPARE_WITH_TIMEOUT(fx.total(), 1, kWait);
    QCOMPARE(fx.client.pendingCount(), 0);
    if (!reply.held) {
        QCOMPARE(fx.received.count(), 1);
        QCOMPARE(fx.received.at(0).at(0).toByteArray(), reply.body);
        return;
    }
    QCOMPARE(fx.failed.count(), 1);
    QCOMPARE(errorOf(fx.failed).number(), 7);
    // Exactly one "no answer in time" line means the silence deadline fired once, and nothing else
    // ended the request.
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("no answer in time")), 1);
    // It ran out in the stall, not while the pieces came.
    QCOMPARE(host.server.heldRequests(), 1);
    // The client has ended the exchange; nothing more follows from it.
    QTRY_COMPARE_WITH_TIMEOUT(host.server.heldConnections(), 0, kWait);
    QCOMPARE(fx.total(), 1);
}

void TestHttpClient::deadlineFollowsTheBodyLength_data()
{
    // A body of 10000 bytes, in pieces 100 ms apart, against a deadline of
    // 500 ms and a minimum rate.
    QTest::addColumn<int>("pieceBytes");
    QTest::addColumn<bool>("announceLength");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<bool>("accepted");
    // Past the 500 ms by its pauses alone, the body is given about 50 s for its
    // announced length, far more than a busy machine needs for it.
    QTest::newRow("announced, faster than the rate") << 1000 << true << qint64(20000) << qint64(200) << true;
    // Needs about 10 s, against 2500 ms.
    QTest::newRow("announced, slower than the rate") << 100 << true << qint64(20000) << qint64(5000) << false;
    // The size limit stands for the length: about 2100 ms.
    QTest::newRow("not announced, slower than the rate") << 100 << false << qint64(8000) << qint64(5000) << false;
}

// A 500 ms exchange deadline and a minimum rate are set on top of the silence timeout, which stays
// at its default. The "not done by its deadline" line reports the bytes received so far, and the
// loop uses that count to tell a timeout in the handshake from one in the body.
void TestHttpClient::deadlineFollowsTheBodyLength()
{
    QFETCH(int, pieceBytes);
    QFETCH(bool, announceLength);
    QFETCH(qint64, limit);
    QFETCH(qint64, rate);
    QFETCH(bool, accepted);
    HostReply reply = HostReply::json(QByteArray(10000, 'b'));
    reply.announceLength = announceLength;
    reply.pieceBytes = pieceBytes;
    reply.piecePause = 100;
    // This is the count of answer bytes before the body. A deadline that ran out with no more than
    // this received ended before any body byte came.
    const qint64 headBytes = HostTlsServer::response(reply).size() - reply.body.size();
    const QRegularExpression receivedBytes(QStringLiteral("(\\d+) bytes received"));

    // On a busy machine the handshake alone can take longer than the 500 ms;
    // the client then rightly ends the request before the body, which says
    // nothing about the row. Such a request is made again, within the bound.
    QDeadlineTimer bound(kWait);
    for (;;) {
        AnswerFixture host(*m_certificates, reply, HttpClient::kDefaultResponseTimeout);
        QVERIFY(host.started);
        ClientFixture& fx = host.fx;
        fx.client.setExchangeDeadline(500);
        fx.client.setMinimumRate(rate);
        LogCapture log;
        fx.client.get(host.url("/Kt7/GetUpdateFile"), limit);
        QTRY_COMPARE_WITH_TIMEOUT(fx.total(), 1, kWait);
        const QStringList ranOut = log.messages(QtCriticalMsg).filter(QStringLiteral("not done by its deadline"));
        const QRegularExpressionMatch received = receivedBytes.match(ranOut.value(0));
        // A retry happens only while the bound has time left. Once it has expired, the row is
        // judged on the last attempt, whatever it gave.
        if (received.hasMatch() && received.captured(1).toLongLong() <= headBytes && !bound.hasExpired())
            continue;
        QCOMPARE(fx.received.count(), accepted ? 1 : 0);
        if (accepted) {
            QCOMPARE(fx.received.at(0).at(0).toByteArray(), reply.body);
            return;
        }
        QCOMPARE(errorOf(fx.failed).number(), 7);
        QCOMPARE(ranOut.size(), 1);
        // No silence timeout in the log shows that the exchange deadline, not the silence one,
        // ended the request.
        QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("no answer in time")), 0);
        return;
    }
}

// kMaxPending + 2 GETs go to a silent host. The two over the cap fail at once with number 6 and
// are never counted as pending, while the rest reach the host and stay open. The long exchange
// deadline keeps those from timing out during the checks.
void TestHttpClient::pendingRequestsAreBounded()
{
    AnswerFixture host(*m_certificates, HostReply::silence(), kWait);
    QVERIFY(host.started);
    ClientFixture& fx = host.fx;
    fx.client.setExchangeDeadline(kWait);
    LogCapture log;
    const int extra = 2;
    for (int i = 0; i < HttpClient::kMaxPending + extra; ++i)
        fx.client.get(host.url("/Kt7/IsServerOnline"));
    // This is checked straight after the loop, with no event processed, so the cap applies inside
    // get itself.
    QCOMPARE(fx.client.pendingCount(), HttpClient::kMaxPending);
    // The refused ones end at once, the others stay with the host.
    QTRY_COMPARE_WITH_TIMEOUT(fx.failed.count(), extra, kWait);
    QCOMPARE(errorOf(fx.failed).number(), 6);
    QVERIFY2(errorOf(fx.failed).text().contains(QStringLiteral("too many requests pending")),
             qPrintable(errorOf(fx.failed).text()));
    QTRY_COMPARE_WITH_TIMEOUT(host.server.requests().size(), HttpClient::kMaxPending, kWait);
    QCOMPARE(fx.client.pendingCount(), HttpClient::kMaxPending);
    QCOMPARE(fx.received.count(), 0);
}

// Each identity makes the handshake fail, and each has its own error number and exact error text.
void TestHttpClient::refusedServer_data()
{
    QTest::addColumn<int>("identity");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("signed by a CA the instrument does not trust")
        << int(HostCertificates::OtherCaServer) << 5 << "Peer certificate does not match any local certificate";
    QTest::newRow("certificate for another address")
        << int(HostCertificates::OtherAddressServer) << 23 << "Host certificate is not issued for 127.0.0.1";
    QTest::newRow("expired") << int(HostCertificates::ExpiredServer) << 21
                             << "Host certificate expired on 2020-02-01T00:00:00Z";
    QTest::newRow("not yet valid") << int(HostCertificates::FutureServer) << 22
                                   << "Host certificate is not valid before 2099-01-01T00:00:00Z";
}

// A failed handshake means the host records no request. The half-second wait shows that no second
// signal follows the one failure.
void TestHttpClient::refusedServer()
{
    QFETCH(int, identity);
    QFETCH(int, number);
    QFETCH(QString, text);
    HostTlsServer server(*m_certificates, HostCertificates::Server(identity));
    QVERIFY(server.start());
    ClientFixture fx(m_certificates->pfxWithLaboratoryCa());
    LogCapture log;
    const QUrl url = urlOf(server, QStringLiteral("/Kt7/StoreResultData"));
    fx.client.post(url, "{\"RunNo\": 1}");
    QTRY_COMPARE_WITH_TIMEOUT(fx.total(), 1, kWait);
    QCOMPARE(fx.failed.count(), 1);
    QCOMPARE(errorOf(fx.failed).number(), number);
    QCOMPARE(errorOf(fx.failed).text(), text);
    QCOMPARE(errorOf(fx.failed).moduleId(), QStringLiteral("XERA10-SF-0006"));
    QCOMPARE(fx.failed.at(0).at(1).toString(), url.toString());
    QCOMPARE(fx.client.pendingCount(), 0);
    // The request never reached the host, and no second signal follows.
    QTest::qWait(500); // short: nothing may come
    QCOMPARE(fx.total(), 1);
    QVERIFY(server.requests().isEmpty());
}

// The host is built with its third argument set and records the client certificates it receives.
// The first one must be the instrument's certificate from the bundle with two CAs.
void TestHttpClient::clientCertificateAccepted()
{
    HostTlsServer server(*m_certificates, HostCertificates::TrustedServer, true);
    QVERIFY(server.start());
    ClientFixture fx(m_certificates->pfxWithTwoCas());
    fx.client.get(urlOf(server, QStringLiteral("/Kt7/IsServerOnline")));
    QTRY_COMPARE_WITH_TIMEOUT(fx.total(), 1, kWait);
    QCOMPARE(fx.received.count(), 1);
    QCOMPARE(server.clientCertificates().value(0), m_certificates->instrumentCertificate());
}

void TestHttpClient::replySizeLimit_data()
{
    // The limit is 4096 bytes for the whole answer; its plain header lines take about 100.
    QTest::addColumn<int>("bodyBytes");
    QTest::addColumn<qint64>("headerPadding");
    QTest::addColumn<bool>("announceLength");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("within the limit") << 3000 << qint64(0) << true << false << true;
    QTest::newRow("within the limit, length not announced") << 3000 << qint64(0) << false << false << true;
    QTest::newRow("within the limit, in chunks") << 3000 << qint64(0) << false << true << true;
    QTest::newRow("announced over the limit") << 4097 << qint64(0) << true << false << false;
    // 4096 body bytes alone reach the limit, and the header lines push the whole answer past it.
    QTest::newRow("body at the limit, header lines on top") << 4096 << qint64(0) << true << false << false;
    QTest::newRow("header lines over the limit") << 16 << qint64(8192) << true << false << false;
    // More than a socket read takes at once: the count of received bytes has to catch it.
    QTest::newRow("header lines far over the limit") << 16 << qint64(8 << 20) << true << false << false;
    // 8 << 20 is 8 MiB, so the limit, not the end of the body, has to stop the read.
    QTest::newRow("far over the limit, length not announced") << (8 << 20) << qint64(0) << false << false << false;
    QTest::newRow("far over the limit, in chunks") << (8 << 20) << qint64(0) << false << true << false;
}

// The body repeats the alphabet and is cut to bodyBytes, so a cut or shifted body fails the
// comparison. For example, 3000 bytes need 3000 / 26 + 1 = 116 alphabets (3016 bytes), which
// left() cuts back to 3000.
void TestHttpClient::replySizeLimit()
{
    QFETCH(int, bodyBytes);
    QFETCH(qint64, headerPadding);
    QFETCH(bool, announceLength);
    QFETCH(bool, chunked);
    QFETCH(bool, accepted);
    const int limit = 4096;
    const QByteArray alphabet("abcdefghijklmnopqrstuvwxyz");
    const QByteArray body = alphabet.repeated(bodyBytes / alphabet.size() + 1).left(bodyBytes);
    HostReply reply = HostReply::json(body);
    reply.announceLength = announceLength;
    reply.chunked = chunked;
    reply.headerPadding = headerPadding;
    HostTlsServer server(*m_certificates, HostCertificates::TrustedServer);
    QVERIFY(server.start());
    server.setDefaultReply(reply);
    ClientFixture fx(m_certificates->pfxWithLaboratoryCa());
    QVERIFY(fx.loaded);
    // The host writes megabytes under the sanitizers: the limit must decide, not the deadline.
    fx.client.setResponseTimout(kWait);
    LogCapture log;
    // get's second argument is the size limit for the whole answer, here 4096 bytes.
    fx.client.get(urlOf(server, QStringLiteral("/Kt7/GetUpdateFile")), limit);
    QTRY_COMPARE_WITH_TIMEOUT(fx.total(), 1, kWait);
    QCOMPARE(fx.received.count(), accepted ? 1 : 0);
    if (accepted) {
        QCOMPARE(fx.received.at(0).at(0).toByteArray(), body);
        return;
    }
    // Any answer over the limit ends with number 6 and "reply too large", however the body was
    // framed, and leaves nothing pending.
    QCOMPARE(errorOf(fx.failed).number(), 6);
    QVERIFY2(errorOf(fx.failed).text().contains(QStringLiteral("reply too large")), qPrintable(errorOf(fx.failed).text()));
    QCOMPARE(fx.client.pendingCount(), 0);
}

void TestHttpClient::withoutCertificateNothingIsSent_data()
{
    QTest::addColumn<bool>("post");
    QTest::addColumn<bool>("hostCaInProcessTrust");
    QTest::newRow("get") << false << false;
    QTest::newRow("post") << true << false;
    // A host whose chain the process's default store trusts (as a public CA
    // would be) still gets nothing from an instrument without its certificate.
    QTest::newRow("get, host CA in the process trust") << false << true;
    QTest::newRow("post, host CA in the process trust") << true << true;
}

// A missing file makes addSslCertificatePfx fail with number 2 and leaves the client unconfigured.
// A later GET or POST then fails at once with number 3, names that file, and is never pending,
// while the host sees no handshake at all.
void TestHttpClient::withoutCertificateNothingIsSent()
{
    QFETCH(bool, post);
    QFETCH(bool, hostCaInProcessTrust);
    // This changes the process default for this row only; init restores it before the next case.
    if (hostCaInProcessTrust) {
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.addCaCertificate(m_certificates->laboratoryCa());
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    HostTlsServer server(*m_certificates, HostCertificates::TrustedServer);
    QVERIFY(server.start());
    HttpClient client;
    QSignalSpy received(&client, &HttpClient::received);
    QSignalSpy failed(&client, &HttpClient::transmissionError);
    LogCapture log;
    const QString missing = m_certificates->file("missing.p12");
    KT7ErrorInfo error;
    QVERIFY(!client.addSslCertificatePfx(missing, QString(), &error));
    QCOMPARE(error.number(), 2);
    QVERIFY(!client.isConfiguredSsl());

    const QUrl url = urlOf(server, QStringLiteral("/Kt7/StoreResultData"));
    if (post)
        client.post(url, "{\"RunNo\": 1}");
    else
        client.get(url);
    QCOMPARE(client.pendingCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(received.count() + failed.count(), 1, kWait);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(errorOf(failed).number(), 3);
    QVERIFY(errorOf(failed).text().contains(missing));
    QCOMPARE(failed.at(0).at(1).toString(), url.toString());
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("no client certificate loaded")), 1);
    QVERIFY(server.requests().isEmpty());
    QCOMPARE(server.handshakes(), 0);
}

// Three requests are held open by a silent host, then the client is destroyed. No signal may come
// from its destructor, and one info line reports the three aborts.
void TestHttpClient::destroyedWithPendingRequestsIsSilent()
{
    HostTlsServer server(*m_certificates, HostCertificates::TrustedServer);
    QVERIFY(server.start());
    server.setDefaultReply(HostReply::silence());
    auto fx = std::make_unique<ClientFixture>(m_certificates->pfxWithLaboratoryCa());
    // These spies outlive the fixture, whose own spies are destroyed with it at reset.
    QSignalSpy received(&fx->client, &HttpClient::received);
    QSignalSpy failed(&fx->client, &HttpClient::transmissionError);
    for (const char* path : {"/Kt7/A", "/Kt7/B", "/Kt7/C"})
        fx->client.get(urlOf(server, QString::fromLatin1(path)));
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 3, kWait);
    QCOMPARE(fx->client.pendingCount(), 3);

    LogCapture log;
    fx.reset();
    QCOMPARE(received.count(), 0);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("abort 3 pending requests")), 1);
}

// The cases run under a QCoreApplication, whose event loop the signals and the QTRY waits rely on.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
