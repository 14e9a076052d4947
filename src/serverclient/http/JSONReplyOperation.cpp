/*
 * Carries one request from its possibly delayed start to a callback on the main queue. start makes
 * an operation that owns itself, sends when the launch hold allows and attaches the reply.
 * finished then sorts out transport and content type failures, has readReply parse the body in
 * place or on the serial queue, and passes the outcome back to the main queue. The accepted
 * content types are one set shared by all operations behind a mutex, and the view's hold is
 * released when the operation's work for it ends.
 */
#include "serverclient/http/JSONReplyOperation.h"

#include "platform/core/FreeMemory.h"
#include "platform/core/LaunchHold.h"

#include "platform/core/ResetRegistry.h"
#include "serverclient/Names.h"

#include <atomic>

#include "serverclient/ResultMsg.h"
#include "serverclient/http/ReplyHooks.h"
#include "serverclient/http/JsonTree.h"
#include "serverclient/http/ReplyLog.h"

#include "models/reply/ReplyModel.h"
#include "models/session/LoginCache.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"

#include "platform/core/Net.h"
#include <QStringDecoder>

#include <mutex>
#include <utility>

namespace serverclient {

namespace {

const QSet<QString>& builtInTypes()
{
    static const QSet<QString> types{QStringLiteral("application/json"), QStringLiteral("text/json"),
                                     QStringLiteral("text/javascript"), QStringLiteral("text/plain")};
    return types;
}

std::mutex& typesMutex()
{
    // A function-local static is made on first use, so code that runs during static initialisation
    // finds it ready.
    static std::mutex m;
    return m;
}

QSet<QString>& typesRef()
{
    // A copy of the built-in set: added types change this one, and the untouched original serves
    // the reset.
    static QSet<QString> types = builtInTypes();
    return types;
}

platform::DispatchQueue& processingQueue()
{
    // One queue for all operations, kept for the life of the process, so large bodies are read one
    // after another.
    static std::shared_ptr<platform::DispatchQueue> queue =
        platform::DispatchQueue::serial(QStringLiteral("cn.schoolhome.serverclient.json-reply"));
    return *queue;
}

//! "text/plain; charset=UTF-8" -> media type "text/plain" and charset "UTF-8".
void splitContentType(const QString& header, QString* mediaType, QString* charset)
{
    const QStringList parts = header.split(QLatin1Char(';'));
    *mediaType = parts.value(0).trimmed().toLower();
    // An empty charset tells the caller that the header named none.
    charset->clear();
    for (int i = 1; i < parts.size(); ++i) {
        const QString p = parts.at(i).trimmed();
        if (p.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
            // 8 is the length of "charset=".
            QString c = p.mid(8).trimmed();
            // The size test keeps a lone quote, which both starts and ends the text, from being
            // taken for a pair.
            if (c.size() >= 2 && c.startsWith(QLatin1Char('"')) && c.endsWith(QLatin1Char('"')))
                c = c.mid(1, c.size() - 2);
            *charset = c;
        }
    }
}

} // namespace

QSet<QString> JSONReplyOperation::acceptableContentTypes()
{
    // Returns a copy made under the lock, so the caller can search it after the lock is gone.
    std::lock_guard lock(typesMutex());
    return typesRef();
}

void JSONReplyOperation::addAcceptableContentTypes(const QSet<QString>& types)
{
    std::lock_guard lock(typesMutex());
    // Stored in lower case because splitContentType lowers the media type; "Text/HTML" kept as
    // written would not match.
    for (const QString& t : types)
        typesRef().insert(t.toLower());
}

void JSONReplyOperation::resetAcceptableContentTypes()
{
    std::lock_guard lock(typesMutex());
    typesRef() = builtInTypes();
}

namespace {
// Raised in start and lowered in the destructor, so an operation whose pointer the caller still
// keeps goes on counting after its callback.
std::atomic<int> liveOperations{0};

//! A callback runs acting for the view its request holds; the hold ends after it.
struct HeldCallback {
    explicit HeldCallback(platform::ActionHold& hold) : hold(hold), acting(hold) {}
    // The destructor's body runs before the members are destroyed, so the hold is released while
    // acting still exists. It also runs on early returns from the callback blocks.
    ~HeldCallback() { hold.release(); }
    platform::ActionHold& hold;
    const platform::ActionHold::Acting acting;
};
} // namespace

JSONReplyOperation::~JSONReplyOperation() { --liveOperations; }

int JSONReplyOperation::outstanding() { return liveOperations.load(); }

std::shared_ptr<JSONReplyOperation> JSONReplyOperation::start(const platform::net::Request& request,
                                                              std::function<platform::net::Reply*()> send,
                                                              Success success, Failure failure)
{
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<JSONReplyOperation> op(new JSONReplyOperation);
    ++liveOperations;
    op->request_ = request;
    op->success_ = std::move(success);
    op->failure_ = std::move(failure);
    // Lets the caller drop the returned pointer: until keepAlive_ is moved out or reset, the
    // operation holds a reference to itself.
    op->keepAlive_ = op; // released once the callbacks have run
    // Taken here and not in the closure below, which may run long after the tap was handled.
    op->hold_ = platform::ActionHold::onActing(); // until its callbacks have run
    platform::LaunchHold::whenReleased([op, send = std::move(send)] {
        // Cancelled while the launch held it: nothing is sent and no callback runs. The reset
        // breaks the self-reference, which would otherwise leak the operation.
        if (op->cancelled_) {
            op->finished_ = true;
            op->hold_.release();
            op->keepAlive_.reset();
            return;
        }
        platform::net::Reply* reply = send ? send() : nullptr;
        if (reply) {
            op->attach(reply);
            return;
        }
        op->finished_ = true;
        // Ends the self-reference; from here the local and the queued block that copies it keep
        // the operation alive.
        auto self = std::move(op->keepAlive_);
        // With no callback there is no HeldCallback to release the hold, so it is done by hand.
        // Otherwise the failure goes through the main queue and does not run inside start.
        if (!self->failure_)
            self->hold_.release();
        else
            platform::MainQueue::async([self] {
                const HeldCallback held(self->hold_);
                if (!self->cancelled_)
                    self->failure_(self.get(), ServerError{ServerError::Kind::TimedOut, 0, QStringLiteral("Operation canceled")});
            });
    });
    return op;
}

void JSONReplyOperation::attach(platform::net::Reply* reply)
{
    reply_ = reply;
    // A weak pointer, so the connection does not own the operation; keepAlive_ does until finished
    // runs. With the reply as context, the connection goes away together with it.
    QObject::connect(reply, &platform::net::Reply::finished, reply, [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->finished();
    });
}

void JSONReplyOperation::cancel()
{
    if (cancelled_ || finished_)
        return;
    // Set before abort, so that a finish signalled from within abort finds the flag and returns
    // without a callback.
    cancelled_ = true;
    hold_.release();
    // There is no reply yet while the launch holds the request; the flag alone then stops the
    // closure in start from sending.
    if (reply_)
        reply_->abort();
}

std::optional<ServerError> JSONReplyOperation::transportError(platform::net::Reply* reply)
{
    const int status = reply->statusCode();
    const auto netError = reply->error();
    // The status is tested first, so a 404 that also raises a network error is reported as
    // HttpStatus with 404. Status 0 means that no HTTP answer came, and the tests below decide.
    if (status != 0 && (status < 200 || status > 299))
        return ServerError{ServerError::Kind::HttpStatus, status,
                           reply->reasonPhrase()};
    // A cancelled and a timed-out request share one kind, with code 0.
    if (netError == platform::net::Error::Canceled || netError == platform::net::Error::TimedOut)
        return ServerError{ServerError::Kind::TimedOut, 0, reply->errorString()};
    // The status is kept: a 200 whose transfer breaks off midway fails as Transport with status
    // 200.
    if (netError != platform::net::Error::None)
        return ServerError{ServerError::Kind::Transport, status, reply->errorString()};
    return std::nullopt;
}

void JSONReplyOperation::finished()
{
    // Ends the self-reference taken in start; the closures below copy self to keep the operation
    // alive until they are done.
    auto self = std::move(keepAlive_);
    finished_ = true;
    platform::net::Reply* reply = reply_.data();
    if (!reply)
        return;
    // The reply is still emitting its finished signal, so it must not be deleted directly. The
    // lines below copy what is needed before the event loop deletes it.
    reply->deleteLater();
    if (cancelled_)
        return;

    status_ = reply->statusCode();
    contentType_ = reply->contentType();
    body_ = reply->readAll();

    // Transport failures, statuses outside 2xx and unaccepted content types
    // fail without reading the body.
    std::optional<ServerError> error = transportError(reply);
    // An empty 2xx body skips the type check: readReply accepts it, and the success callback gets
    // an invalid QVariant.
    if (!error && !body_.isEmpty()) {
        QString media, charset;
        splitContentType(contentType_, &media, &charset);
        // A body without a content type counts as raw bytes, which is not a built-in type, so it
        // fails unless that type was added.
        if (media.isEmpty())
            media = QStringLiteral("application/octet-stream");
        if (!acceptableContentTypes().contains(media))
            error = ServerError{ServerError::Kind::ContentType, status_, media};
    }

    if (error) {
        if (!failure_)
            hold_.release();
        else {
            platform::MainQueue::async([self, e = *error] {
                const HeldCallback held(self->hold_);
                if (!self->cancelled_)
                    self->failure_(self.get(), e);
            });
        }
        return;
    }

    // A usual reply (a page of notices is a few kB) is read here at once:
    // that costs less than handing it to a thread and back. A large one is
    // read on the serial queue, so the UI never waits for it.
    const bool large = body_.size() > kReadInPlaceBytes;
    // Small and large replies both come back through the main queue, so even a body read in place
    // gets its callback after finished has returned.
    auto deliver = [self, large](bool ok, QVariant parsed, const QString& readError, const QByteArray& text,
                                 std::shared_ptr<void> pool) {
        platform::MainQueue::async([self, large, ok, parsed = std::move(parsed), readError, text,
                                    pool = std::move(pool)]() mutable {
            const HeldCallback held(self->hold_);
            if (self->cancelled_)
                return;
            // Stored before the callbacks, so that responseJSON and responseText work inside them.
            self->parsed_ = parsed;
            self->text_ = text;
            if (!ok) {
                if (self->failure_)
                    self->failure_(self.get(), ServerError{ServerError::Kind::Unreadable, self->status_, readError});
                return;
            }
            if (self->success_) {
                // The codes act first, so the callback already finds the new update link in
                // LoginCache.
                applyReplyCodes(parsed);
                self->success_(self.get(), parsed);
            }
            // Freeing the tree of thousands of entries is work of its own:
            // the queue does it, not the UI thread. Its blocks go back to
            // the queue thread's pool, which then returns its free pages:
            // else the pool keeps the size of the largest tree for good.
            if (large)
                processingQueue().async(
                    [tree = std::exchange(self->parsed_, QVariant()), copy = std::exchange(parsed, QVariant()),
                     body = std::exchange(self->body_, QByteArray()), text = std::exchange(self->text_, QByteArray()),
                     pool = std::move(pool)]() mutable {
                        // The captures emptied the operation on the main thread, so after a large
                        // reply's success callback responseJSON, responseText and responseData
                        // return nothing. A callback that needs them later must keep its own copy.
                        // Both tree and copy are dropped because they share one set of data, freed
                        // with its last reference.
                        tree = QVariant();
                        copy = QVariant();
                        body = QByteArray();
                        text = QByteArray();
                        // Comes last: the pages are free only once the tree and the texts are
                        // gone.
                        platform::returnFreeMemory(std::move(pool));
                    });
        });
    };
    auto read = [self, deliver, large] {
        if (self->cancelled_)
            return; // no longer wanted
        QVariant parsed;
        QString readError;
        QByteArray text;
        // The tree is made in this thread's pool; marked, the pool gives
        // its pages back once the tree is gone.
        std::shared_ptr<void> pool = large ? platform::markThreadPool() : nullptr;
        // body_ and contentType_ were set before this closure was queued and stay unchanged until
        // deliver's block runs, so the serial queue reads them without a lock.
        const bool ok = readReply(self->body_, self->contentType_, &parsed, &readError, &text);
        deliver(ok, std::move(parsed), readError, text, std::move(pool));
    };
    if (!large)
        read();
    else
        processingQueue().async(read);
}

namespace {

bool isUtf8(const QString& charset)
{
    if (charset.isEmpty())
        return true;
    // Spellings such as "utf8" and "UTF-8" both match. An unknown name gives no encoding, and
    // readReply then reports it through its decoder branch.
    const auto encoding = QStringConverter::encodingForName(charset.toLatin1().constData());
    return encoding && *encoding == QStringConverter::Utf8;
}

} // namespace

bool JSONReplyOperation::readReply(const QByteArray& body, const QString& contentTypeHeader, QVariant* reply,
                                   QString* error, QByteArray* parsedText)
{
    *reply = QVariant();
    if (body.isEmpty())
        return true;

    QString media, charset;
    splitContentType(contentTypeHeader, &media, &charset);
    // A reply that names no charset is taken as UTF-8 (the server writes
    // UTF-8): its bytes are checked and parsed as they are; another charset
    // is decoded first.
    QByteArray text;
    if (isUtf8(charset)) {
        // Checked up front because the fast JSON reader does not check the encoding, and
        // QString::fromUtf8 would quietly put replacement characters in place of bad bytes.
        if (!QByteArrayView(body).isValidUtf8()) {
            *error = QStringLiteral("body is not valid UTF-8 text");
            return false;
        }
        // Drops the three-byte byte-order mark, as the fast reader expects a bracket or white
        // space first.
        text = body.startsWith("\xEF\xBB\xBF") ? body.mid(3) : body;
    } else {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (!decoder.isValid()) {
            *error = QStringLiteral("unknown charset %1").arg(charset);
            return false;
        }
        const QString decoded = decoder.decode(body);
        if (decoder.hasError()) {
            *error = QStringLiteral("body is not valid %1 text").arg(decoder.name());
            return false;
        }
        // Back to UTF-8, so that the parsers and the kept text deal with one encoding.
        text = decoded.toUtf8();
    }
    // Leaves parsedText unset, so loggedReply writes out the QVariant instead.
    if (text == " ")
        return true;

    // Some replies come with a second object glued on: keep the first.
    const qsizetype cut = text.indexOf("\"}{\"");
    // Keeps the quote and the closing brace. In {"a":"b"}{"c":"d"} the match is at 7, so 9 bytes
    // stay: {"a":"b"}.
    if (cut >= 0)
        text.truncate(cut + 2);

    // No tree from the fast reader does not prove the text wrong; it also declines some valid
    // input. QJsonDocument has the last word and supplies the error message.
    if (std::optional<QVariant> tree = readJsonTree(text))
        *reply = std::move(*tree);
    else if (!readJsonDocument(text, reply, error)) // it says what is wrong
        return false;
    // The tree holds its own strings, so the text can be moved away.
    if (parsedText)
        *parsedText = std::move(text);
    return true;
}

QByteArray JSONReplyOperation::loggedReply(const JSONReplyOperation* operation, const QVariant& reply,
                                           const std::function<QVariant(const QVariant&)>& redact)
{
    if (redact)
        return replyText(redact(reply)).toUtf8();
    // The text is null, not just empty, when nothing was parsed or when a large reply was already
    // let go; the reply is then written out anew.
    if (!operation || operation->text_.isNull())
        return replyText(reply).toUtf8();
    return operation->text_.trimmed();
}

void JSONReplyOperation::applyReplyCodes(const QVariant& reply)
{
    if (reply.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = reply.toMap();
    const QVariant code = map.value(QStringLiteral("code"));
    // Only a text code counts; a number under "code" is ignored.
    if (code.typeId() != QMetaType::QString)
        return;
    const QString text = code.toString();
    if (text == QLatin1String("S1")) {
        ReplyHooks::hideLoading();
        platform::NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kNewVersionNotification));
        LoginCache::shareInstance().updateUrl = textValue(map.value(QStringLiteral("msg")));
    } else if (text == QLatin1String("S2")) {
        ReplyHooks::hideLoading();
        platform::NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kTakeOffLineNotification));
    }
}

} // namespace serverclient

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::ServerClient, "acceptable content types",
                                                  [] { serverclient::JSONReplyOperation::resetAcceptableContentTypes(); });
} // namespace
