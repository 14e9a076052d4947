#pragma once

#include <QByteArray>
#include <QDir>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QHttpServerRequest;
class QTcpSocket;

namespace loopback {

//! One part of a multipart request.
struct RecordedPart {
    QString name;
    QString fileName;
    QString contentType;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

//! One request as the server saw it.
struct RecordedRequest {
    QString method;
    QString path;  //!< without the leading "/"
    QString query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    //! Form pairs decoded, in the order received (form bodies and query strings).
    QList<QPair<QString, QString>> form;
    QList<RecordedPart> parts;

    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    QString formValue(const QString& key) const;
    bool hasFormKey(const QString& key) const;
    QStringList formKeys() const;
};

//! The platform server's side of the wire form on a loopback port: every
//! request path is answered from a fixture (a JSON file per path, or one set
//! by a test) and recorded.
//!
//! A fixture is a reply object, or {"loopback": how} where how may hold
//! "status", "contentType", "headers", "delayMs", "body" (a JSON value to send),
//! "rawBody" (text sent exactly), "sequence" (fixtures served in turn, the
//! last one repeating), or "selectBy" (a form key) with "cases" (value ->
//! fixture, "*" for any other value).
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    explicit LoopbackServer(QObject* parent = nullptr);
    ~LoopbackServer() override;

    //! Listens on `address` (loopback only) and `port` (0: a free one). False when refused.
    bool listen(const QString& address = QStringLiteral("127.0.0.1"), quint16 port = 0);
    quint16 port() const { return port_; }
    //! http://127.0.0.1:<port>/
    QUrl baseUrl() const;

    //! Keeps the written-out body of each plain fixture and serves it again
    //! as it is (for a benchmark serving one large reply many times; off by
    //! default, so what a test measures of its own process holds no copy).
    void keepWrittenBodies(bool on) { keepsWrittenBodies_ = on; }

    //! Loads every <path>.json of `dir` (sub-folders for paths with "/"). Returns the count.
    int loadFixtures(const QString& dir, QString* error = nullptr);
    void setFixture(const QString& path, const QJsonValue& fixture);
    //! A plain reply object under status 200.
    void setReply(const QString& path, const QJsonObject& reply) { setFixture(path, reply); }
    //! Removes every fixture, handler and interceptor.
    void clearFixtures();

    //! Code that answers a path from state of its own (the contacts state):
    //! given the request, the reply object. A fixture set for the same path
    //! wins over the handler, so a test can still force a refusal. Handlers
    //! run on the server's thread; they guard their own state.
    using Handler = std::function<QJsonObject(const RecordedRequest& request)>;
    void setHandler(const QString& path, Handler handler);

    //! Code that sits before a path's fixture or handler (the accounts
    //! state): it may change the request, ask `next` for the reply object the
    //! fixture or handler gives a request, and return the fixture to answer
    //! with, or an undefined value to let the fixture or handler answer the
    //! request as changed (so only after not calling `next`). The recorded
    //! request is the one received. Runs on the server's thread.
    using Next = std::function<QJsonObject(const RecordedRequest& request)>;
    using Interceptor = std::function<QJsonValue(RecordedRequest& request, const Next& next)>;
    void setInterceptor(const QString& path, Interceptor interceptor);

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requestsTo(const QString& path) const;
    RecordedRequest lastRequest() const;
    int requestCount() const;
    void clearRequests();
    //! Every recorded request as one JSON line each (the --record file).
    void setRecordFile(const QString& path);

    //! Parses a form body ("a=1&b=2") into decoded pairs in order.
    static QList<QPair<QString, QString>> parseForm(const QByteArray& body);
    //! Splits a multipart body by the boundary of `contentType`.
    static QList<RecordedPart> parseMultipart(const QByteArray& body, const QByteArray& contentType);

private:
    class Http;
    void handle(const QHttpServerRequest& request, QTcpSocket* socket);
    void record(const RecordedRequest& request);
    //! The fixture (or the handler's answer) for a request; `turn` is its turn
    //! in a sequence; `fixturePath`, when given, gets the fixture's path
    //! (null for a handler's answer).
    QJsonValue fixtureFor(const RecordedRequest& request, int* turn, QString* fixturePath = nullptr);

    std::unique_ptr<Http> http_;
    quint16 port_ = 0;
    QHash<QString, QJsonValue> fixtures_;
    QHash<QString, Handler> handlers_;
    QHash<QString, Interceptor> interceptors_;
    QHash<QString, int> served_;
    //! The written-out bodies of fixtures that are a plain reply, by path: a
    //! large one is served many times, and writing it out each time would
    //! cost more than the client's reading of it.
    QHash<QString, QByteArray> plainBodies_;
    bool keepsWrittenBodies_ = false;
    quint64 fixturesChanged_ = 0; //!< counts changes, so a body read meanwhile is not kept
    mutable QMutex mutex_;
    QList<RecordedRequest> requests_;
    QString recordFile_;
};

} // namespace loopback
