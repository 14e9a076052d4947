/*
 * Relays bytes between clients on a free loopback port and a target port, one upstream socket per
 * client, driven by socket signals in the event loop. The stalled and refusing flags are read when
 * a connection is accepted, so they leave open ones alone; the dropping and holding flags are read
 * for each chunk. pairs_ keeps both ends of each connection until cut() clears it.
 */
#include "TcpProxy.h"

#include <sys/socket.h>

namespace testsupport {

TcpProxy::TcpProxy(int targetPort) : target_(targetPort)
{
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

TcpProxy::~TcpProxy()
{
    cut();
}

void TcpProxy::accept()
{
    // One newConnection signal may stand for several waiting clients, so all are taken.
    while (QTcpSocket* client = server_.nextPendingConnection()) {
        client->setParent(this);
        if (refusing_) {
            client->abort();
            client->deleteLater();
            continue;
        }
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto* upstream = new QTcpSocket(this);
        upstream->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // A stalled connection is listed too, so cut() and the counts cover it. It gets no
        // handlers, so it stays stalled even after the flag is cleared.
        pairs_.append(Pair{client, upstream, {}});
        if (!stalled_) {
            upstream->connectToHost(QHostAddress::LocalHost, quint16(target_));
            connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream] {
                // Bytes that come before the upstream is connected stay in the client's buffer;
                // the connected handler below reads and sends them, so they are recorded once.
                if (upstream->state() != QAbstractSocket::ConnectedState)
                    return;
                const QByteArray data = client->readAll();
                fromClients_ += data;
                if (!dropping_)
                    upstream->write(data);
                else
                    dropped_ += data.size();
            });
            connect(upstream, &QTcpSocket::connected, client, [this, client, upstream] {
                const QByteArray data = client->readAll();
                fromClients_ += data;
                upstream->write(data);
            });
            // The list only grows until cut() empties it, so the index keeps pointing at this
            // pair.
            const qsizetype index = pairs_.size() - 1;
            connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream, index] {
                // Read even when the data is to be lost; otherwise it would wait in the buffer and
                // reach the client after dropping ends.
                const QByteArray data = upstream->readAll();
                if (dropping_ || droppingReplies_)
                    return;
                if (holdingReplies_ && index < pairs_.size())
                    pairs_[index].held += data;
                else
                    client->write(data);
            });
            connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
            connect(client, &QTcpSocket::disconnected, upstream, [upstream] { upstream->disconnectFromHost(); });
        }
    }
}

void TcpProxy::setHoldingReplies(bool holding)
{
    holdingReplies_ = holding;
    if (holding)
        return;
    for (Pair& p : pairs_) {
        if (p.client && !p.held.isEmpty()) {
            p.client->write(p.held);
            p.client->flush();
        }
        p.held.clear();
    }
}

QByteArray TcpProxy::heldReplies() const
{
    QByteArray all;
    for (const Pair& p : pairs_)
        all += p.held;
    return all;
}

QByteArray TcpProxy::writtenByClients() const
{
    QByteArray all = fromClients_;
    for (const Pair& p : pairs_) {
        if (!p.client || p.client->socketDescriptor() < 0)
            continue;
        // Unread yet: taken as it lies in the socket, left there.
        all += p.client->peek(p.client->bytesAvailable());
        // The bytes peeked above are those Qt has already read; later ones may still lie in the
        // kernel's buffer. With 60 in the first and 40 in the second, 100 are reported, in the
        // order sent. Both peeks leave the data in place, and MSG_DONTWAIT keeps an empty socket
        // from blocking.
        char buf[65536];
        const ssize_t n = ::recv(int(p.client->socketDescriptor()), buf, sizeof buf, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0)
            all += QByteArray(buf, n);
    }
    return all;
}

// The listening socket stays open, so clients can connect again afterwards. deleteLater lets this
// be called from a handler of one of these sockets.
void TcpProxy::cut()
{
    for (const Pair& p : pairs_) {
        if (p.client) {
            p.client->abort();
            p.client->deleteLater();
        }
        if (p.upstream) {
            p.upstream->abort();
            p.upstream->deleteLater();
        }
    }
    pairs_.clear();
}

int TcpProxy::connectionCount() const
{
    int n = 0;
    // Pairs whose client has gone remain listed until cut(), so the list's size would count too
    // many.
    for (const Pair& p : pairs_)
        if (p.client && p.client->state() == QAbstractSocket::ConnectedState)
            ++n;
    return n;
}

} // namespace testsupport
