#ifndef KT7TEST_LINKFIXTURE_H
#define KT7TEST_LINKFIXTURE_H

#include <QHostAddress>
#include <QTcpSocket>

#include "network/tcpserver.h"
#include "tests/support/network/switchedonlinestate.h"

namespace KT7Test {

// A studio server on a free loopback port with a switchable online state.
struct LinkFixture
{
    explicit LinkFixture(bool online = true)
        : online(new SwitchedOnlineState(online))
        , server(nullptr, 0, this->online)
    {
    }

    // The server counts every loopback address as one peer; tests that
    // need several peers on this machine make each address a peer.
    void eachAddressAPeer()
    {
        server.setPeerKeyForTests([](const QHostAddress& address) {
            bool isIPv4 = false;
            const quint32 ipv4 = address.toIPv4Address(&isIPv4);
            return isIPv4 ? QHostAddress(ipv4).toString() : address.toString();
        });
    }

    quint16 start()
    {
        server.initialize(false);
        return server.serverPort();
    }

    // The server's end of a client's connection; null until it is accepted.
    QTcpSocket* serverEndOf(const QTcpSocket& client) const
    {
        return serverEndOf(client.localAddress(), client.localPort());
    }
    // The same for a client at that address and port.
    QTcpSocket* serverEndOf(const QHostAddress& address, quint16 port) const
    {
        for (QTcpSocket* end : server.findChildren<QTcpSocket*>()) {
            if (end->state() == QAbstractSocket::ConnectedState && end->peerPort() == port
                && end->peerAddress().isEqual(address, QHostAddress::ConvertV4MappedToIPv4))
                return end;
        }
        return nullptr;
    }

    SwitchedOnlineState* online; // owned by the server
    KT7Connectivity::TcpServer server;
};

} // namespace KT7Test

#endif // KT7TEST_LINKFIXTURE_H
