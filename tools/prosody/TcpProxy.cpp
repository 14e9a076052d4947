#include "TcpProxy.h"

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
        pairs_.append(Pair{client, upstream});
        if (!stalled_) {
            upstream->connectToHost(QHostAddress::LocalHost, quint16(target_));
            connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream] {
                if (upstream->state() != QAbstractSocket::ConnectedState)
                    return;
                const QByteArray data = client->readAll();
                if (!dropping_)
                    upstream->write(data);
                else
                    dropped_ += data.size();
            });
            connect(upstream, &QTcpSocket::connected, client, [client, upstream] { upstream->write(client->readAll()); });
            connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream] {
                const QByteArray data = upstream->readAll();
                if (!dropping_ && !droppingReplies_)
                    client->write(data);
            });
            connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
            connect(client, &QTcpSocket::disconnected, upstream, [upstream] { upstream->disconnectFromHost(); });
        }
    }
}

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
    for (const Pair& p : pairs_)
        if (p.client && p.client->state() == QAbstractSocket::ConnectedState)
            ++n;
    return n;
}

} // namespace testsupport
