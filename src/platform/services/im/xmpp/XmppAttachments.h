#pragma once

#include "platform/services/im/ImClient.h"
#include "platform/services/im/xmpp/XmppCore.h"

#include <QHash>
#include <QList>

#include <functional>
#include <memory>

namespace platform::net {
class Manager;
}

namespace platform::im::xmpp {

//! The largest attachment fetched of each kind, in bytes: more ends the
//! download as failed and keeps nothing of it.
struct AttachmentLimits {
    qint64 pictures = 20LL * 1024 * 1024;
    qint64 voice = 5LL * 1024 * 1024;
    qint64 videos = 100LL * 1024 * 1024;
    qint64 files = 100LL * 1024 * 1024;
    qint64 thumbnails = 2LL * 1024 * 1024;
    qint64 forKind(MessageBodyType kind, bool thumbnail) const;
};

//! The files of messages: uploaded over the server's HTTP upload service
//! before their message goes, fetched by their web address into the
//! account's files folder, streamed to the file and within the kind's limit.
//! It reaches the server, the store and the listeners through ClientCore.
class AttachmentManager {
public:
    //! `limits` stays the client's (tests change it); read at each fetch.
    AttachmentManager(ClientCore& core, const AttachmentLimits& limits);
    ~AttachmentManager();
    AttachmentManager(const AttachmentManager&) = delete;
    AttachmentManager& operator=(const AttachmentManager&) = delete;

    //! Uploads the file at `path`; `done` gets its address for fetching, or
    //! the error (ServerNotReachable when the request went with the
    //! connection). Nothing comes when the connection changed meanwhile.
    void upload(const QString& path, std::function<void(const QString& getUrl, const OptionalError&)> done,
                ProgressCallback progress);
    //! Fetches a message's attachment (or its thumbnail); states come as
    //! didMessageAttachmentsStatusChanged, the completion on the main queue.
    //! Every asker of a download under way is answered by that download.
    void fetch(const MessagePtr& message, bool thumbnail, ProgressCallback progress, MessageCompletion completion);

private:
    platform::net::Manager* network();
    QString filesFolder() const;

    ClientCore& core_;
    const AttachmentLimits& limits_;
    std::unique_ptr<platform::net::Manager> network_;
    //! Askers of each download under way, by message id and part.
    QHash<QString, QList<std::function<void(const MessagePtr&, const OptionalError&)>>> fetching_;
    std::shared_ptr<int> aliveToken_ = std::make_shared<int>(0);
};

} // namespace platform::im::xmpp
