#pragma once
// A loopback web server for downloads: GET /<name>?bytes=N&announce=1
// answers N bytes ('z'), with their length announced or without (chunked);
// ?stall=1 sends only the head and a little. The body is written as the
// client takes it (never more than a little ahead of the socket), so `sent`
// tells how much of it the client read before it closed the connection.

#include <QHash>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

namespace testsupport {

struct FileServer {
    QTcpServer server;
    QStringList asked;
    //! Body bytes handed to the connection, by path.
    QHash<QString, qint64> sent;

    FileServer()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                serve(socket);
        });
    }

    QString url(const QString& name, qint64 bytes, bool announce = true, bool stall = false) const
    {
        return QString("http://127.0.0.1:%1/%2?bytes=%3&announce=%4&stall=%5")
            .arg(server.serverPort())
            .arg(name)
            .arg(bytes)
            .arg(announce ? 1 : 0)
            .arg(stall ? 1 : 0);
    }

private:
    struct Body {
        QString path;
        qint64 left = 0;
        bool announce = true;
        bool ends = true; //!< a chunked body gets its last chunk
    };

    void serve(QTcpSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        auto body = std::make_shared<Body>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // More of the body once the connection has taken what was written.
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, body] { topUp(socket, *body); });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, body] {
            *buffer += socket->readAll();
            if (!buffer->contains("\r\n\r\n"))
                return;
            const QUrl url("http://h" + buffer->split(' ').value(1));
            buffer->clear();
            asked << url.path();
            const QUrlQuery q(url);
            const qint64 bytes = q.queryItemValue("bytes").toLongLong();
            const bool stall = q.queryItemValue("stall") == "1";
            body->path = url.path();
            body->announce = q.queryItemValue("announce") == "1";
            body->ends = !stall;
            body->left = stall ? std::min<qint64>(bytes, 4096) : bytes;
            // A body of no announced length comes in chunks on a connection
            // that stays, as HTTP/1.1 servers stream one. Ended by closing the
            // connection instead, it is now and then asked once more by Qt's
            // HTTP client itself: seeing that close after the body, Qt sends
            // the request again on a new connection and drops it.
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
            head += body->announce ? "Content-Length: " + QByteArray::number(bytes) + "\r\n"
                                   : "Transfer-Encoding: chunked\r\n";
            socket->write(head + "\r\n");
            if (body->left == 0 && !body->announce && body->ends)
                socket->write("0\r\n\r\n");
            topUp(socket, *body);
        });
    }

    void topUp(QTcpSocket* socket, Body& body)
    {
        static const QByteArray chunk(64 * 1024, 'z');
        while (body.left > 0 && socket->bytesToWrite() < 256 * 1024) {
            const QByteArray part = chunk.left(int(std::min<qint64>(chunk.size(), body.left)));
            socket->write(body.announce ? part : QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n");
            body.left -= part.size();
            sent[body.path] += part.size();
            if (body.left == 0 && !body.announce && body.ends)
                socket->write("0\r\n\r\n");
        }
    }
};

} // namespace testsupport
