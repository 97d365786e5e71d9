#ifndef KT7TEST_HOSTTLSSERVERTHREAD_H
#define KT7TEST_HOSTTLSSERVERTHREAD_H

#include <QThread>

#include <functional>

#include "tests/support/hosttls/hosttlsserver.h"

namespace KT7Test {

// A HostTlsServer on a thread of its own, for cases in which the test's
// thread does not run its event loop for a while.
class HostTlsServerThread
{
public:
    HostTlsServerThread(const HostCertificates& certificates, HostCertificates::Server identity);
    ~HostTlsServerThread();

    // Runs the action on the server's thread and waits for it.
    void run(const std::function<void(HostTlsServer&)>& action);
    // False when the server could not listen.
    bool isListening();
    quint16 port();

private:
    QThread m_thread;
    // Lives on the thread: what runs there runs in its name.
    QObject m_home;
    HostTlsServer* m_server = nullptr;
};

} // namespace KT7Test

#endif // KT7TEST_HOSTTLSSERVERTHREAD_H
