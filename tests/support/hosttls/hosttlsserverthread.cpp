/*
 * Runs a HostTlsServer on its own QThread: m_home is moved to that thread, and every call into the
 * server is a blocking queued invocation on m_home, so it runs there while the caller waits for it
 * to finish.
 */
#include "tests/support/hosttls/hosttlsserverthread.h"

namespace KT7Test {

HostTlsServerThread::HostTlsServerThread(const HostCertificates& certificates, HostCertificates::Server identity)
{
    m_home.moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        &m_home,
        [this, &certificates, identity]() {
            // Created inside the thread's invocation, so the server and its sockets belong to that
            // thread.
            m_server = new HostTlsServer(certificates, identity);
            m_server->start();
        },
        Qt::BlockingQueuedConnection);
}

HostTlsServerThread::~HostTlsServerThread()
{
    // The server is deleted on its own thread before that thread is stopped.
    run([](HostTlsServer& server) { delete &server; });
    m_thread.quit();
    m_thread.wait();
}

void HostTlsServerThread::run(const std::function<void(HostTlsServer&)>& action)
{
    HostTlsServer* const server = m_server;
    QMetaObject::invokeMethod(
        &m_home, [server, &action]() { action(*server); }, Qt::BlockingQueuedConnection);
}

bool HostTlsServerThread::isListening()
{
    bool listening = false;
    run([&listening](HostTlsServer& server) { listening = server.isListening(); });
    return listening;
}

quint16 HostTlsServerThread::port()
{
    quint16 port = 0;
    run([&port](HostTlsServer& server) { port = server.port(); });
    return port;
}

} // namespace KT7Test
