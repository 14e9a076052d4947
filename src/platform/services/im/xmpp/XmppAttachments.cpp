// The attachment manager of the XMPP client: uploaded over the server's HTTP
// upload service before their message goes, fetched by their address.
#include "platform/services/im/xmpp/XmppAttachments.h"
#include "platform/services/im/xmpp/ImStore.h"
#include "platform/services/im/xmpp/XmppNames.h"

#include "platform/core/AppHome.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include "platform/core/Net.h"
#include <QRegularExpression>
#include <QUrl>

namespace platform::im::xmpp {

namespace {

// The namespace of HTTP File Upload (XEP-0363), used for the request and looked for on the slot in
// the reply.
constexpr const char* kNsUpload = "urn:xmpp:http:upload:0";
// Stands in where there is no HTTP status to report; fetch() uses it too, for files that are too
// large or cannot be saved.
constexpr int kUploadError = 500;

//! A file name of ours from what a peer wrote: no folders, no odd characters.
QString safeFileName(const QString& wanted)
{
    // For "../a/.my photo.png" the folders go first, then the space becomes an underscore, then
    // the leading dot is cut, which leaves "my_photo.png". Dots are cut last because a name such
    // as ".." would otherwise survive. A name with nothing left becomes "attachment", and at most
    // 80 characters are kept.
    QString name = QFileInfo(wanted).fileName();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("attachment") : name.left(80);
}

} // namespace

AttachmentManager::AttachmentManager(ClientCore& core, const AttachmentLimits& limits) : core_(core), limits_(limits) {}

AttachmentManager::~AttachmentManager()
{
    // The downloads and uploads that end with the network find nothing to tell.
    aliveToken_.reset();
}

// Made at the first transfer, so an account that moves no files has no network manager.
platform::net::Manager* AttachmentManager::network()
{
    if (!network_)
        network_ = std::make_unique<platform::net::Manager>();
    return network_.get();
}

QString AttachmentManager::filesFolder() const
{
    // Percent-encoding keeps the account one folder: a slash in it becomes %2F.
    const QString safe = QString::fromLatin1(core_.account().toUtf8().toPercentEncoding());
    return core_.folder() + QStringLiteral("/accounts/") + safe + QStringLiteral("/files");
}

// Works in two steps: an IQ asks the upload service for a slot, then the file is sent with PUT to
// the address in the reply. On success done gets the slot's "get" address, the one others fetch
// the file by; on failure it gets a null address and the error. A missing file is answered at
// once, before this method returns.
void AttachmentManager::upload(const QString& path, std::function<void(const QString&, const OptionalError&)> done,
                            ProgressCallback progress)
{
    QFile probe(path);
    if (!probe.exists()) {
        done(QString(), Error{kUploadError, QStringLiteral("the attachment %1 is missing").arg(path)});
        return;
    }
    // The server grants the slot for this size and type, so the PUT below sends the same type
    // again as its Content-Type.
    const qint64 size = probe.size();
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    Stanza iq = core_.newIq("get", core_.server().upload());
    Stanza request = iq.addChild("request", kNsUpload);
    request.setAttr("filename", safeFileName(path));
    request.setAttr("size", QString::number(size));
    request.setAttr("content-type", type);
    // Remembers the connection the request belongs to. A reply handled under a later connection is
    // dropped, without a call of done.
    const int epoch = core_.connectionEpoch();
    core_.sendIq(iq, [this, path, type, done, progress, epoch](const Stanza& reply) {
        if (epoch != core_.connectionEpoch())
            return;
        if (reply.isNull()) {
            done(QString(), ns::connectionEnded());
            return;
        }
        const Stanza slot = reply.child("slot", kNsUpload);
        const Stanza put = slot.child("put");
        const QString getUrl = slot.child("get").attr("url");
        // The slot is of use only with both addresses: one to send to and one to give on.
        if (reply.attr("type") != QLatin1String("result") || put.isNull() || getUrl.isEmpty()) {
            done(QString(), Error{kUploadError, QStringLiteral("no upload slot: %1").arg(ns::errorCondition(reply))});
            return;
        }
        platform::net::Request req{QUrl(put.attr("url"))};
        req.setRawHeader("Content-Type", type.toUtf8());
        for (Stanza h = put.firstChild(); !h.isNull(); h = h.next())
            if (h.name() == QLatin1String("header")) {
                const QString name = h.attr("name");
                // Only the headers the upload protocol allows.
                if (name == QLatin1String("Authorization") || name == QLatin1String("Cookie")
                    || name == QLatin1String("Expires"))
                    req.setRawHeader(name.toLatin1(), h.text().toUtf8());
            }
        // Checked again, as the file may have gone or changed its rights while the slot was asked
        // for.
        if (!QFileInfo(path).isReadable()) {
            done(QString(), Error{kUploadError, QStringLiteral("the attachment cannot be read")});
            return;
        }
        platform::net::Reply* r = network()->putFile(req, path);
        if (progress)
            QObject::connect(r, &platform::net::Reply::uploadProgress, r, [progress](qint64 sent, qint64 total) {
                // The total is 0 or less when there is nothing to divide by, and then no progress
                // is told.
                if (total > 0)
                    progress(float(sent) / float(total));
            });
        std::weak_ptr<int> alive = aliveToken_;
        QObject::connect(r, &platform::net::Reply::finished, r, [r, done, getUrl, alive] {
            // The reply is in the middle of its own signal here, so it is deleted later and not at
            // once.
            r->deleteLater();
            if (!alive.lock())
                return;
            // The whole 2xx range counts as success, such as 201. A refusal with 413 is reported
            // as 413; without an answer the status is 0 and kUploadError takes its place.
            const int status = r->statusCode();
            if (r->error() != platform::net::Error::None || status / 100 != 2)
                done(QString(), Error{status ? status : kUploadError, QStringLiteral("upload failed: %1").arg(r->errorString())});
            else
                done(getUrl, std::nullopt);
        });
    });
}

// The thumbnail limit goes before the kind: the thumbnail of a video is held to thumbnails, not to
// videos. Kinds without a limit of their own share the one for files.
qint64 AttachmentLimits::forKind(MessageBodyType kind, bool thumbnail) const
{
    if (thumbnail)
        return thumbnails;
    switch (kind) {
    case MessageBodyType::Image: return pictures;
    case MessageBodyType::Voice: return voice;
    case MessageBodyType::Video: return videos;
    default: return files;
    }
}

// Ends in one of three ways: an answer at once (an error, or a file already here), a place among
// the waiters of a running download, or a new download whose end answers all of them.
void AttachmentManager::fetch(const MessagePtr& message, bool thumbnail, ProgressCallback progress, MessageCompletion completion)
{
    // The completion goes through core_.soon() on every path, also where the message's lock is
    // still held, and may be empty.
    auto answer = [this, completion](const MessagePtr& m, const OptionalError& error) {
        if (completion)
            core_.soon([completion, m, error] { completion(m, error); });
    };
    if (core_.account().isEmpty()) {
        answer(message, Client::notLoggedIn());
        return;
    }
    if (!message || message->messageBodies.isEmpty() || !message->messageBodies[0].isAttachment()) {
        answer(message, Error{ErrorCode::InvalidArgument, QStringLiteral("the message has no attachment")});
        return;
    }
    // Guards the body while its addresses and states are read and changed. It is released before
    // the delegates are told and before the download starts.
    auto guard = message->lock();
    MessageBody& b = message->messageBodies[0];
    // A picture sent in the clear has no thumbnail of its own: the picture is
    // fetched once and stands for both.
    if (thumbnail && b.thumbnailRemotePath == b.remotePath && b.type == MessageBodyType::Image) {
        // The nested call takes the message's lock itself, so it is given up first.
        guard.unlock();
        fetch(message, false, std::move(progress), std::move(completion));
        return;
    }
    // A video without a thumbnail of its own has none: its address is the
    // movie's, which is never fetched as a picture.
    if (thumbnail && b.type == MessageBodyType::Video && b.thumbnailRemotePath == b.remotePath) {
        b.thumbnailDownloadStatus = AttachmentDownloadState::Failure;
        guard.unlock();
        answer(message, Error{ErrorCode::InvalidArgument, QStringLiteral("the video has no thumbnail")});
        return;
    }
    // Set when the picture itself is fetched and doubles as its thumbnail; both sets of fields are
    // then kept in step, here and in finish.
    const bool sharesThumbnail = !thumbnail && b.type == MessageBodyType::Image && b.thumbnailRemotePath == b.remotePath;
    const QString have = thumbnail ? b.thumbnailLocalPath : b.localPath;
    const AttachmentDownloadState state = thumbnail ? b.thumbnailDownloadStatus : b.attachmentDownloadStatus;
    // The recorded state is not enough: the file may have been deleted since, and then it is
    // fetched again.
    if (state == AttachmentDownloadState::Successed && !have.isEmpty() && QFileInfo(have).isFile()) {
        if (sharesThumbnail && b.thumbnailLocalPath.isEmpty()) {
            b.thumbnailLocalPath = have;
            b.thumbnailDownloadStatus = AttachmentDownloadState::Successed;
        }
        answer(message, std::nullopt); // on this machine already
        return;
    }
    // The file and the thumbnail of one message are separate downloads: message 42 has the keys
    // "42#file" and "42#thumb".
    const QString key = message->messageId + (thumbnail ? QStringLiteral("#thumb") : QStringLiteral("#file"));
    // A later asker gets the result but not the progress; its progress callback is not kept. The
    // delegates still hear of the progress.
    if (auto waiting = fetching_.find(key); waiting != fetching_.end()) {
        waiting->append(answer); // one download for every asker
        return;
    }
    const QString url = thumbnail ? b.thumbnailRemotePath : b.remotePath;
    const QUrl address(url);
    // The address comes with the message, so schemes other than http and https, such as file, are
    // turned down.
    if (url.isEmpty() || !address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))) {
        log(QStringLiteral("im: the attachment of %1 has no web address; not fetched").arg(message->messageId));
        (thumbnail ? b.thumbnailDownloadStatus : b.attachmentDownloadStatus) = AttachmentDownloadState::Failure;
        guard.unlock();
        const Error error{ErrorCode::InvalidArgument, QStringLiteral("the attachment has no address")};
        core_.notify([message, error](Delegate* d) { d->didMessageAttachmentsStatusChanged(message, error); });
        answer(message, error);
        return;
    }
    const qint64 limit = limits_.forKind(b.type, thumbnail);
    (thumbnail ? b.thumbnailDownloadStatus : b.attachmentDownloadStatus) = AttachmentDownloadState::Downloading;
    if (sharesThumbnail)
        b.thumbnailDownloadStatus = AttachmentDownloadState::Downloading;
    // A thumbnail is named by its own address (the display name is the attachment's).
    const QString name = thumbnail || b.displayName.isEmpty() ? address.fileName() : b.displayName;
    // The message id keeps files of the same name apart: "cat.png" in message 42 is saved as
    // "42-cat.png". Both parts pass through safeFileName(), since they come from outside.
    const QString target = filesFolder() + QLatin1Char('/') + safeFileName(message->messageId)
                           + (thumbnail ? QStringLiteral("-thumb-") : QStringLiteral("-")) + safeFileName(name);
    // From here on b is not used. What the download needs has been copied, and finish looks the
    // body up again under the lock.
    guard.unlock();
    // Entered before the delegates are told and the request starts, so that another call for the
    // same file joins this download.
    fetching_.insert(key, {answer});
    core_.notify([message](Delegate* d) { d->didMessageAttachmentsStatusChanged(message, std::nullopt); });
    AppHome::ensureDir(filesFolder());

    // The body goes to a file as it arrives; the reply itself ends the moment
    // the body (or its announced length) passes the kind's limit.
    struct Transfer {
        QFile file;
        // Set when the file cannot be opened or takes fewer bytes than it was given.
        bool writeFailed = false;
        bool ended = false;
    };
    // Shared by the handlers below, which go on after fetch() has returned.
    auto transfer = std::make_shared<Transfer>();
    // The bytes gather under another name, so that a file at the target path is a complete one.
    transfer->file.setFileName(target + QStringLiteral(".part"));
    // Not answered here: take sees the flag at the first signal and aborts, and the askers are
    // told by finish like after other failures.
    if (!transfer->file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        transfer->writeFailed = true;
    platform::net::Request request(address);
    request.transferTimeoutMs = 60 * 1000;
    request.maxBodyBytes = limit;
    platform::net::Reply* r = network()->get(request);
    std::weak_ptr<int> alive = aliveToken_;
    // Runs once: when the reply ends, or as soon as the download is refused
    // (the reply is then dropped, whether or not its end still comes).
    auto finish = [this, alive, r, message, thumbnail, sharesThumbnail, target, key, transfer, limit] {
        if (transfer->ended)
            return;
        transfer->ended = true;
        r->deleteLater();
        if (!alive.lock())
            return;
        // Closing writes out what is still buffered, and some platforms do not rename a file that
        // is open.
        transfer->file.close();
        // Takes the entry out together with its waiters, so a later call starts a new download
        // instead of waiting for one that has ended.
        const QList<std::function<void(const MessagePtr&, const OptionalError&)>> waiters = fetching_.take(key);
        OptionalError error;
        const int status = r->statusCode();
        // The order of the tests matters. A failed write also ends the reply by abort(), so it is
        // tested before the general error, which would otherwise report it as a failed download.
        if (r->error() == platform::net::Error::TooLarge) {
            error = Error{kUploadError, QStringLiteral("the attachment is larger than %1 bytes").arg(limit)};
            log(QStringLiteral("im: the attachment of %1 is larger than %2 bytes; not kept").arg(message->messageId).arg(limit));
        } else if (transfer->writeFailed) {
            error = Error{kUploadError, QStringLiteral("the attachment cannot be saved")};
        } else if (r->error() != platform::net::Error::None || status / 100 != 2) {
            error = Error{status ? status : ErrorCode::ServerNotReachable, QStringLiteral("download failed: %1").arg(r->errorString())};
        } else {
            // QFile::rename() does not replace an existing file, so an earlier copy has to go
            // first.
            QFile::remove(target);
            if (!QFile::rename(transfer->file.fileName(), target))
                error = Error{kUploadError, QStringLiteral("the attachment cannot be saved")};
        }
        if (error)
            QFile::remove(transfer->file.fileName());
        {
            const auto guard = message->lock();
            if (message->messageBodies.isEmpty())
                return;
            // Looked up anew, because the message was unlocked during the download and its bodies
            // may have changed.
            MessageBody& body = message->messageBodies[0];
            const AttachmentDownloadState state = error ? AttachmentDownloadState::Failure : AttachmentDownloadState::Successed;
            if (thumbnail || sharesThumbnail) {
                body.thumbnailDownloadStatus = state;
                // After a failure the local path stays as it was; only the state tells of it.
                if (!error)
                    body.thumbnailLocalPath = target;
            }
            if (!thumbnail) {
                body.attachmentDownloadStatus = state;
                if (!error)
                    body.localPath = target;
            }
            // updateMessage() adds a row where there is none, so without the hasMessage() test a
            // message deleted during the download would come back.
            if (core_.store().isOpen() && core_.store().hasMessage(message->messageId))
                core_.store().updateMessage(*message);
        }
        // Outside the block above, so the message is no longer locked when the delegates and
        // waiters are told.
        core_.notify([message, error](Delegate* d) { d->didMessageAttachmentsStatusChanged(message, error); });
        for (const auto& w : waiters)
            w(message, error);
    };
    // A download that cannot be saved ends at once, as one over its limit
    // does: nothing more of it is read (the abort brings `finished`).
    // Read on every signal, also once the file cannot be written: what is
    // left unread waits in the reply, in memory.
    auto take = [r, transfer] {
        if (transfer->ended)
            return;
        const QByteArray chunk = r->readAll();
        // Once writing has failed nothing more is written; the chunk has been read just to empty
        // the reply. A short write, as on a full disk, counts as a failure.
        if (transfer->writeFailed || (!chunk.isEmpty() && transfer->file.write(chunk) != chunk.size())) {
            transfer->writeFailed = true;
            r->abort();
        }
    };
    QObject::connect(r, &platform::net::Reply::readyRead, r, take);
    QObject::connect(r, &platform::net::Reply::downloadProgress, r,
                     [this, message, progress, transfer, limit](qint64 got, qint64 total) {
        // No progress is told when the length is unknown or already over the limit, as such a
        // download will be refused.
        if (transfer->ended || total <= 0 || total > limit)
            return;
        // Never above 1, even if more arrives than was announced: 120 of 100 bytes gives 1.
        const float p = float(std::min(got, total)) / float(total);
        if (progress)
            progress(p);
        core_.notify([message, p](Delegate* d) { d->didFetchingMessageAttachments(message, p); });
    });
    QObject::connect(r, &platform::net::Reply::finished, r, [take, finish] {
        // Comes before finish, which closes the file: bytes that arrive together with the end
        // would be missing from it otherwise.
        take(); // what came with the end
        finish();
    });
}

} // namespace platform::im::xmpp
