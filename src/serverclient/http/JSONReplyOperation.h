#pragma once

#include "serverclient/http/ServerError.h"

#include "platform/core/ActionHold.h"

#include <optional>

#include <QByteArray>
#include "platform/core/Net.h"
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

namespace platform::net {
class Reply;
}

namespace serverclient {

//! One form post whose reply is read as JSON, with the reply rules of the
//! platform server built in:
//! - only the acceptable content types are read (a shared set that only grows);
//! - a body of one space is no reply; a second object glued on after `"}{"`
//!   is cut off;
//! - "code" "S1" hides the overlay, posts NewVersionNotification and keeps
//!   "msg" as the update link; "S2" hides the overlay and posts
//!   TakeOffLineNotification; the success callback runs after them.
//! A request started by a person's tap holds the tapped view until its
//! callbacks have run (platform::ActionHold), and they run acting for it.
//! A body larger than kReadInPlaceBytes is read on one serial queue, a
//! smaller one on the UI thread; callbacks run on the UI thread. A large
//! reply cancelled before its turn on the queue is not read at all, and the
//! parsed tree of a large one is let go on the queue once its callback ran.
class JSONReplyOperation : public std::enable_shared_from_this<JSONReplyOperation> {
public:
    using Success = std::function<void(JSONReplyOperation* operation, const QVariant& reply)>;
    using Failure = std::function<void(JSONReplyOperation* operation, const ServerError& error)>;

    //! Sends `request` through `send` and takes over the reply it makes
    //! (deleted when done): at once, or after the first frame while a launch
    //! holds its work (platform::LaunchHold). A cancelled operation sends
    //! nothing; a `send` that makes no reply fails as a cancelled request does.
    static std::shared_ptr<JSONReplyOperation> start(const platform::net::Request& request,
                                                     std::function<platform::net::Reply*()> send, Success success,
                                                     Failure failure);

    ~JSONReplyOperation();
    //! Operations started whose callbacks have not run yet (tests wait for 0).
    static int outstanding();

    //! Stops the request; neither callback runs afterwards.
    void cancel();
    bool isCancelled() const { return cancelled_; }
    bool isFinished() const { return finished_; }

    const platform::net::Request& request() const { return request_; }
    int statusCode() const { return status_; }
    QByteArray responseData() const { return body_; }
    QString contentType() const { return contentType_; }
    //! The parsed reply (a map, a list, or invalid for none).
    QVariant responseJSON() const { return parsed_; }
    //! The reply's JSON text as it was parsed (decoded, fixed up), so a log
    //! line can show the reply without writing it out again (kept as UTF-8).
    QString responseText() const { return QString::fromUtf8(text_); }

    //! Replies up to this size are read on the UI thread as they arrive;
    //! larger ones on the operation's serial queue.
    static constexpr qsizetype kReadInPlaceBytes = 64 * 1024;

    //! The shared set of acceptable content types.
    static QSet<QString> acceptableContentTypes();
    static void addAcceptableContentTypes(const QSet<QString>& types);
    //! Back to the four built-in types (tests).
    static void resetAcceptableContentTypes();

    //! The body fix-ups and the JSON read, on their own: sets `reply` (invalid
    //! for an empty or one-space body) or returns false with `error` set.
    static bool readReply(const QByteArray& body, const QString& contentTypeHeader, QVariant* reply, QString* error,
                          QByteArray* text = nullptr);
    //! How a finished reply failed before its body is looked at: a status
    //! outside 2xx, a time-out or cancellation, a transport error; nothing
    //! when it came through. Every request of the client sorts them so.
    static std::optional<ServerError> transportError(platform::net::Reply* reply);
    //! The JSON text (UTF-8) a "result = %@" line starts from (logReply masks
    //! and cuts it): the reply's text as it came, so logging costs the request no
    //! more than the line itself; a reply with something to take out
    //! (`redact`) is written out anew without it.
    static QByteArray loggedReply(const JSONReplyOperation* operation, const QVariant& reply,
                                  const std::function<QVariant(const QVariant&)>& redact = {});
    //! The "S1"/"S2" codes of a parsed reply, on the UI thread.
    static void applyReplyCodes(const QVariant& reply);

private:
    JSONReplyOperation() = default;
    void attach(platform::net::Reply* reply);
    void finished();

    QPointer<platform::net::Reply> reply_;
    platform::net::Request request_;
    Success success_;
    Failure failure_;
    QByteArray body_;
    QString contentType_;
    QVariant parsed_;
    QByteArray text_; //!< UTF-8
    int status_ = 0;
    std::atomic<bool> cancelled_{false}; //!< read on the serial queue too
    bool finished_ = false;
    std::shared_ptr<JSONReplyOperation> keepAlive_;
    platform::ActionHold hold_;
};

} // namespace serverclient
