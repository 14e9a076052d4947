/*
 * Runs a loopback HTTP server that records each request and answers it from JSON fixtures,
 * handlers or interceptors registered by path. A request is parsed and recorded first; then an
 * interceptor for its path may answer it, otherwise a fixture is used, and a handler only where no
 * fixture exists. The value found is turned into status, headers, delay and body, and written at
 * once or from a timer. Registrations, counters and the request list share one mutex, which is
 * released before a handler or interceptor is called.
 */
#include "LoopbackServer.h"

#include <QAbstractHttpServer>
#include <QDirIterator>
#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace loopback {

// --- RecordedRequest ---------------------------------------------------------------

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Query or urlencoded pairs come first, then multipart fields; a part with a file name is skipped,
// so an upload is not returned as text. The first match wins when a key is repeated, and a missing
// key gives a null string.
QString RecordedRequest::formValue(const QString& key) const
{
    for (const auto& p : form)
        if (p.first == key)
            return p.second;
    for (const auto& part : parts)
        if (part.name == key && part.fileName.isNull())
            return QString::fromUtf8(part.body);
    return {};
}

// Looks only at the query or urlencoded pairs, so a multipart field that formValue() finds is not
// reported here.
bool RecordedRequest::hasFormKey(const QString& key) const
{
    for (const auto& p : form)
        if (p.first == key)
            return true;
    return false;
}

QStringList RecordedRequest::formKeys() const
{
    QStringList keys;
    for (const auto& p : form)
        keys << p.first;
    return keys;
}

// --- the HTTP side -----------------------------------------------------------------

class LoopbackServer::Http : public QAbstractHttpServer {
public:
    // Passes every request straight to the owner's handle(). handleRequest() returns true each
    // time, which tells Qt the request is taken, so missingHandler() has nothing to do.
    // makeResponder is made public because the owner needs it to build its responder.
    explicit Http(LoopbackServer* owner)
        : owner_(owner)
    {
    }
    using QAbstractHttpServer::makeResponder;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        owner_->handle(request, socket);
        return true;
    }
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    LoopbackServer* owner_;
};

LoopbackServer::LoopbackServer(QObject* parent)
    : QObject(parent)
    , http_(std::make_unique<Http>(this))
{
}

// Defined here because the unique_ptr can only delete Http where that class is complete.
LoopbackServer::~LoopbackServer() = default;

bool LoopbackServer::listen(const QString& address, quint16 port)
{
    // Only a literal address parses: a host name such as "localhost" gives a null address and is
    // refused.
    const QHostAddress host(address);
    if (host.isNull() || !host.isLoopback())
        return false; // a stand-in for tests and demos: never on a public interface
    // Port 0 lets the system pick a free port; the port really bound is kept for baseUrl(), and 0
    // here means that listening failed.
    port_ = http_->listen(host, port);
    return port_ != 0;
}

QUrl LoopbackServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port_));
}

// Registers each JSON file below `dir` under its relative path without the extension, so
// "campus/pay/index.htm.json" answers "campus/pay/index.htm". A file that is unreadable, larger
// than 16 MiB or not valid JSON is skipped and the rest still load. The result counts the loaded
// files, and `error` keeps the last failure only.
int LoopbackServer::loadFixtures(const QString& dir, QString* error)
{
    int count = 0;
    const QDir root(QDir(dir).absolutePath());
    QDirIterator it(root.path(), {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly) || f.size() > 16 * 1024 * 1024) {
            if (error)
                *error = QStringLiteral("cannot read %1").arg(file);
            continue;
        }
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
        if (pe.error != QJsonParseError::NoError) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(file, pe.errorString());
            continue;
        }
        QString path = root.relativeFilePath(file);
        path.chop(5); // ".json"
        setFixture(path, doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
        ++count;
    }
    return count;
}

// Replacing a fixture also restarts its turn count, so a sequence begins again at its first entry,
// and drops the body kept for it. The raised counter tells a handle() call already under way that
// its body may come from the old fixture.
void LoopbackServer::setFixture(const QString& path, const QJsonValue& fixture)
{
    QMutexLocker lock(&mutex_);
    fixtures_.insert(path, fixture);
    served_.remove(path);
    plainBodies_.remove(path);
    ++fixturesChanged_;
}

// Handlers and interceptors go as well, while the recorded requests and the record file setting
// stay.
void LoopbackServer::clearFixtures()
{
    QMutexLocker lock(&mutex_);
    fixtures_.clear();
    served_.clear();
    plainBodies_.clear();
    ++fixturesChanged_;
    handlers_.clear();
    interceptors_.clear();
}

// An empty handler removes the registration. A fixture under the same path takes precedence over
// the handler.
void LoopbackServer::setHandler(const QString& path, Handler handler)
{
    QMutexLocker lock(&mutex_);
    if (handler)
        handlers_.insert(path, std::move(handler));
    else
        handlers_.remove(path);
}

void LoopbackServer::setInterceptor(const QString& path, Interceptor interceptor)
{
    QMutexLocker lock(&mutex_);
    if (interceptor)
        interceptors_.insert(path, std::move(interceptor));
    else
        interceptors_.remove(path);
}

// Finds the value that answers a request: the fixture, else the handler's result, else null, which
// replyFor() turns into a 404. `turn` is written only for a fixture, so callers set it to 0
// beforehand. `fixturePath` stays untouched for a handler, which is how handle() knows not to keep
// that body.
QJsonValue LoopbackServer::fixtureFor(const RecordedRequest& r, int* turn, QString* fixturePath)
{
    Handler handler;
    QJsonValue fixture;
    {
        QMutexLocker lock(&mutex_);
        // A folder's address ("campus/pay/") is answered by its index page.
        QString path = r.path;
        if (!fixtures_.contains(path) && (path.isEmpty() || path.endsWith(QLatin1Char('/'))))
            path += QStringLiteral("index.htm");
        if (fixtures_.contains(path)) {
            fixture = fixtures_.value(path);
            if (fixturePath)
                *fixturePath = path;
            *turn = served_.value(path, 0);
            // The count is per path: the first request sees turn 0, the second turn 1.
            served_[path] = *turn + 1;
        } else {
            handler = handlers_.value(r.path);
        }
    }
    // Called after the lock is released, so a handler may use the server's own locking methods,
    // such as setFixture() or requests(), without blocking itself.
    if (handler)
        fixture = handler(r);
    return fixture;
}

QList<RecordedRequest> LoopbackServer::requests() const
{
    QMutexLocker lock(&mutex_);
    return requests_;
}

// `path` must match exactly and has no leading slash, since handle() strips those before
// recording.
QList<RecordedRequest> LoopbackServer::requestsTo(const QString& path) const
{
    QMutexLocker lock(&mutex_);
    QList<RecordedRequest> out;
    for (const auto& r : requests_)
        if (r.path == path)
            out << r;
    return out;
}

RecordedRequest LoopbackServer::lastRequest() const
{
    QMutexLocker lock(&mutex_);
    return requests_.isEmpty() ? RecordedRequest{} : requests_.last();
}

int LoopbackServer::requestCount() const
{
    QMutexLocker lock(&mutex_);
    return int(requests_.size());
}

void LoopbackServer::clearRequests()
{
    QMutexLocker lock(&mutex_);
    requests_.clear();
}

void LoopbackServer::setRecordFile(const QString& path)
{
    recordFile_ = path;
}

// Splits before decoding, so an encoded separator stays inside its value: "a=x%26y&b" gives ("a",
// "x&y") and ("b", ""). Order and repeated keys are kept.
QList<QPair<QString, QString>> LoopbackServer::parseForm(const QByteArray& body)
{
    QList<QPair<QString, QString>> pairs;
    if (body.isEmpty())
        return pairs;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        pairs.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return pairs;
}

namespace {
// Reads one parameter of a header value and removes surrounding quotes. Each piece must start with
// the name, so asking for "name" does not match "filename=".
QByteArray headerParam(const QByteArray& header, const QByteArray& name)
{
    for (QByteArray piece : header.split(';')) {
        piece = piece.trimmed();
        if (piece.startsWith(name + '=')) {
            QByteArray v = piece.mid(name.size() + 1).trimmed();
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
                v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return {};
}
} // namespace

// Cuts the body at the boundary lines. With boundary X, each turn of the loop starts at "--X",
// steps over it and the line break, and takes everything up to the next "\r\n--X" as one part;
// "--X--" ends the loop. A part without a following delimiter is dropped, and a missing boundary
// gives no parts.
QList<RecordedPart> LoopbackServer::parseMultipart(const QByteArray& body, const QByteArray& contentType)
{
    QList<RecordedPart> parts;
    const QByteArray boundary = headerParam(contentType, "boundary");
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray chunk = body.mid(pos, next - pos);
        const qsizetype split = chunk.indexOf("\r\n\r\n");
        RecordedPart part;
        // The first blank line parts headers from content. Without one, the whole chunk is read as
        // headers and the body stays empty.
        const QByteArray head = split < 0 ? chunk : chunk.left(split);
        part.body = split < 0 ? QByteArray() : chunk.mid(split + 4);
        for (const QByteArray& line : head.split('\n')) {
            const QByteArray l = line.trimmed();
            const qsizetype colon = l.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = l.left(colon).trimmed();
            const QByteArray value = l.mid(colon + 1).trimmed();
            part.headers.append({name, value});
            if (name.compare("Content-Disposition", Qt::CaseInsensitive) == 0) {
                part.name = QString::fromUtf8(headerParam(value, "name"));
                // Set only when the parameter is present: a null file name marks an ordinary
                // field, and formValue() relies on that.
                if (value.contains("filename="))
                    part.fileName = QString::fromUtf8(headerParam(value, "filename"));
            } else if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
                part.contentType = QString::fromUtf8(value);
            }
        }
        parts.append(part);
        // Skips the line break that belongs to the delimiter, so `pos` stands on "--" again as the
        // top of the loop expects.
        pos = next + 2;
    }
    return parts;
}

// Appends to the list and the file under one lock, so the file's lines keep the order of the list.
// Each line is one JSON object; of a part's content only the size is written. If the file can't be
// opened, the request is still kept in memory.
void LoopbackServer::record(const RecordedRequest& r)
{
    QMutexLocker lock(&mutex_);
    requests_.append(r);
    if (recordFile_.isEmpty())
        return;
    QFile f(recordFile_);
    if (!f.open(QIODevice::Append))
        return;
    QJsonObject line{{QStringLiteral("method"), r.method}, {QStringLiteral("path"), r.path}};
    QJsonArray headers, form, parts;
    // Written as pairs rather than as an object, which keeps the order and repeated names.
    for (const auto& h : r.headers)
        headers.append(QJsonArray{QString::fromUtf8(h.first), QString::fromUtf8(h.second)});
    for (const auto& p : r.form)
        form.append(QJsonArray{p.first, p.second});
    for (const auto& p : r.parts)
        parts.append(QJsonObject{{QStringLiteral("name"), p.name},
                                 {QStringLiteral("filename"), p.fileName},
                                 {QStringLiteral("contentType"), p.contentType},
                                 {QStringLiteral("size"), int(p.body.size())}});
    line.insert(QStringLiteral("headers"), headers);
    line.insert(QStringLiteral("form"), form);
    line.insert(QStringLiteral("parts"), parts);
    f.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

namespace {

struct Reply {
    int status = 200;
    QByteArray contentType = "application/json;charset=utf-8";
    QByteArray body;
    int delayMs = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
};

//! Resolves a fixture to the reply for this request.
Reply resolve(const QJsonValue& fixture, const RecordedRequest& request, int turn)
{
    Reply reply;
    // Without a "loopback" key the fixture is itself the body, sent with the default status and
    // type. A value that is neither object nor array becomes "{}".
    if (!fixture.isObject() || !fixture.toObject().contains(QStringLiteral("loopback"))) {
        reply.body = fixture.isArray() ? QJsonDocument(fixture.toArray()).toJson(QJsonDocument::Compact)
                                       : QJsonDocument(fixture.toObject()).toJson(QJsonDocument::Compact);
        return reply;
    }
    const QJsonObject how = fixture.toObject().value(QStringLiteral("loopback")).toObject();
    if (how.contains(QStringLiteral("sequence"))) {
        const QJsonArray seq = how.value(QStringLiteral("sequence")).toArray();
        // The last entry repeats once the sequence is used up: with three entries, turns 0, 1, 2,
        // 3 give entries 0, 1, 2, 2. The entry is resolved with turn 0, so a sequence nested in it
        // yields its first entry.
        if (!seq.isEmpty())
            return resolve(seq.at(std::min<qsizetype>(turn, seq.size() - 1)), request, 0);
    }
    if (how.contains(QStringLiteral("selectBy"))) {
        const QString key = how.value(QStringLiteral("selectBy")).toString();
        const QJsonObject cases = how.value(QStringLiteral("cases")).toObject();
        const QString value = request.formValue(key);
        // "*" is the fallback for a value without a case of its own.
        const QJsonValue chosen = cases.contains(value) ? cases.value(value) : cases.value(QStringLiteral("*"));
        if (chosen.isUndefined()) {
            reply.status = 404;
            reply.body = R"({"code":"404","msg":"no case for this request"})";
            return reply;
        }
        // The turn is passed on unchanged and counts requests to the path, not to the case: if the
        // first request chose case a and the second chooses b, a sequence in b starts at its
        // second entry.
        return resolve(chosen, request, turn);
    }
    reply.status = how.value(QStringLiteral("status")).toInt(200);
    if (how.contains(QStringLiteral("contentType")))
        reply.contentType = how.value(QStringLiteral("contentType")).toString().toUtf8();
    // Kept between 0 and two minutes, so -5 becomes 0 and 200000 becomes 120000.
    reply.delayMs = std::clamp(how.value(QStringLiteral("delayMs")).toInt(0), 0, 120000);
    const QJsonObject headers = how.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        reply.headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
    // "rawBody" is sent as written and wins over "body", which is serialised as JSON. With
    // neither, the body is empty.
    if (how.contains(QStringLiteral("rawBody"))) {
        reply.body = how.value(QStringLiteral("rawBody")).toString().toUtf8();
    } else {
        const QJsonValue body = how.value(QStringLiteral("body"));
        if (body.isObject())
            reply.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
        else if (body.isArray())
            reply.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    }
    return reply;
}


//! The reply for a fixture (404 without one), with the server's own address
//! filled in for "__BASE_URL__".
Reply replyFor(const QJsonValue& fixture, const RecordedRequest& request, int turn, const QByteArray& base)
{
    Reply reply;
    if (fixture.isUndefined() || fixture.isNull()) {
        reply.status = 404;
        reply.body = R"({"code":"404","msg":"no fixture for this path"})";
        return reply;
    }
    reply = resolve(fixture, request, turn);
    // The base ends in a slash, so a fixture writes "__BASE_URL__img/a.png" without one.
    reply.body.replace("__BASE_URL__", base);
    return reply;
}
} // namespace

// Parses, records and answers one request. The fields come from the parts for multipart, from the
// query for GET and from the body otherwise.
void LoopbackServer::handle(const QHttpServerRequest& request, QTcpSocket* socket)
{
    RecordedRequest r;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: r.method = QStringLiteral("GET"); break;
    case QHttpServerRequest::Method::Post: r.method = QStringLiteral("POST"); break;
    default: r.method = QStringLiteral("OTHER"); break;
    }
    r.path = request.url().path();
    // Fixture and handler keys are relative paths, so "/a/b" has to become "a/b" to match.
    while (r.path.startsWith(QLatin1Char('/')))
        r.path.remove(0, 1);
    // Kept encoded because parseForm() does the decoding; decoding here would turn an escaped "&"
    // into a separator.
    r.query = request.url().query(QUrl::FullyEncoded);
    r.headers = request.headers();
    r.body = request.body();
    const QByteArray contentType = r.header("Content-Type");
    if (contentType.startsWith("multipart/form-data"))
        r.parts = parseMultipart(r.body, contentType);
    else if (r.method == QLatin1String("GET"))
        r.form = parseForm(r.query.toUtf8());
    else
        r.form = parseForm(r.body);
    // Done before answering, so handlers and interceptors already find the request in the list,
    // and one that ends in a 404 is recorded too.
    record(r);

    const QByteArray base = baseUrl().toString().toUtf8();
    Interceptor interceptor;
    {
        QMutexLocker lock(&mutex_);
        interceptor = interceptors_.value(r.path);
    }
    Reply reply;
    if (interceptor) {
        // A copy, so the recorded request stays as it was received.
        RecordedRequest changed = r;
        // Gives the interceptor the ordinary answer as a JSON object; status, headers and delay
        // are left out, and a body that is no object comes back empty. Each call advances the
        // fixture's turn. It refers to locals of this function, so it must not be kept after the
        // interceptor returns.
        const Next next = [this, &base](const RecordedRequest& asked) {
            int turn = 0;
            const QJsonValue fixture = fixtureFor(asked, &turn);
            return QJsonDocument::fromJson(replyFor(fixture, asked, turn, base).body).object();
        };
        const QJsonValue own = interceptor(changed, next);
        // Undefined means "answer as usual", using `changed` as the interceptor left it. Null is
        // different: it goes to replyFor() and becomes a 404.
        if (own.isUndefined()) {
            int turn = 0;
            const QJsonValue fixture = fixtureFor(changed, &turn);
            reply = replyFor(fixture, changed, turn, base);
        } else {
            reply = replyFor(own, changed, 0, base);
        }
    } else {
        int turn = 0;
        QString path;
        quint64 changed = 0;
        {
            QMutexLocker lock(&mutex_);
            // Read before the fixture is fetched. If setFixture() raises the count from 4 to 5 in
            // between, the comparison below fails and the outdated body is not kept.
            changed = fixturesChanged_;
        }
        const QJsonValue fixture = fixtureFor(r, &turn, &path);
        // Only a fixture without a "loopback" object qualifies, because its body depends on
        // neither the turn nor the request.
        const bool plain = keepsWrittenBodies_ && !path.isNull()
            && (fixture.isArray() || (fixture.isObject() && !fixture.toObject().contains(QStringLiteral("loopback"))));
        QByteArray body;
        if (plain) {
            QMutexLocker lock(&mutex_);
            body = plainBodies_.value(path);
        }
        // A missing entry gives a null array. A kept body needs no status or headers, since plain
        // fixtures use the defaults of Reply.
        if (!body.isNull()) {
            reply.body = body;
        } else {
            reply = replyFor(fixture, r, turn, base);
            if (plain) {
                QMutexLocker lock(&mutex_);
                if (changed == fixturesChanged_)
                    plainBodies_.insert(path, reply.body);
            }
        }
    }

    // A delayed reply may find its client gone: the responder then stays
    // unused (it would write to a deleted socket).
    auto* responder = new QHttpServerResponder(Http::makeResponder(request, socket));
    QPointer<QTcpSocket> alive(socket);
    // Holds the reply by value because handle() has returned by the time a delayed reply is sent.
    // It must run only once, as it deletes the responder.
    auto respond = [responder, alive, reply] {
        if (!alive)
            return;
        responder->writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
        if (!reply.contentType.isEmpty())
            responder->writeHeader("Content-Type", reply.contentType);
        for (const auto& h : reply.headers)
            responder->writeHeader(h.first, h.second);
        responder->writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        responder->writeBody(reply.body);
        delete responder;
    };
    // With this object as the timer's context, a delayed reply is dropped if the server is
    // destroyed first.
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, respond);
    else
        respond();
}

} // namespace loopback
