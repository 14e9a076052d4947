#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace testsupport {

//! A loopback TCP proxy in front of a server, for cuts and stalls: cut()
//! drops every connection through it, setStalled(true) keeps taking
//! connections and bytes but passes nothing on, setRefusing(true) closes new
//! connections at once, setDropping() and setDroppingReplies() lose what
//! passes on open connections.
class TcpProxy : public QObject {
public:
    explicit TcpProxy(int targetPort);
    ~TcpProxy() override;

    int port() const { return server_.serverPort(); }
    void cut();
    void setStalled(bool stalled) { stalled_ = stalled; }
    void setRefusing(bool refusing) { refusing_ = refusing; }
    //! Open connections stay up but what is sent through them is lost.
    void setDropping(bool dropping) { dropping_ = dropping; }
    int connectionCount() const;
    //! Open connections stay up and what the client sends goes on, but the
    //! server's answers are lost (a request that arrives and whose answer never
    //! comes back).
    void setDroppingReplies(bool dropping) { droppingReplies_ = dropping; }
    //! Bytes lost while dropping (what the client sent).
    qint64 droppedBytes() const { return dropped_; }
    //! While holding, the server's answers are kept back; released (false),
    //! all that was kept goes to each client in one write.
    void setHoldingReplies(bool holding);
    //! The server's answers kept back so far.
    QByteArray heldReplies() const;
    //! Everything the clients have written so far: what the proxy passed on
    //! and what waits in its sockets unread.
    QByteArray writtenByClients() const;

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
        QByteArray held; // the server's answers kept back
    };
    void accept();
    int target_;
    bool stalled_ = false;
    bool refusing_ = false;
    bool dropping_ = false;
    bool droppingReplies_ = false;
    bool holdingReplies_ = false;
    QByteArray fromClients_;
    qint64 dropped_ = 0;
    QTcpServer server_;
    QList<Pair> pairs_;
};

} // namespace testsupport
