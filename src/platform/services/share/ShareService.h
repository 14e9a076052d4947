#pragma once

#include "platform/services/Deferred.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform::share {

//! Where a page can be shared to.
enum class Target {
    WeChatSession,  //!< a WeChat chat
    WeChatTimeline, //!< WeChat Moments
    QQFriend,       //!< a QQ friend
    QZone,          //!< Qzone
};

//! The client library a target belongs to: WeChat for both WeChat targets,
//! QQ for QQ and Qzone.
enum class Platform { WeChat, QQ };
Platform platformOf(Target target);

//! How a QQ user may authorise the app.
enum class AuthType { Both, ClientOnly, WebOnly };

//! A platform's registration data. WeChat takes an app id and an app
//! secret, QQ an app id, an app key and an authorisation type.
struct PlatformConfig {
    QString appId;
    QString appKey;
    QString appSecret;
    AuthType authType = AuthType::Both;
};

//! The display name of a target ("微信好友", "微信朋友圈", "QQ好友", "QQ空间").
QString targetName(Target target);

//! How the receiving app shows a share: as a web-page card, or as the
//! service decides from what the content holds.
enum class ContentType { Auto, WebPage };

//! What a share goes out with.
struct ShareContent {
    QString text;
    QString title;
    QString url;
    QByteArray imageData; //!< an encoded picture (PNG or JPEG); empty: none
    ContentType type = ContentType::Auto;
};

//! The states a share passes through, reported to the sharer in this order:
//! begin, then one of success, failure or cancel.
enum class ShareState { Begin = 0, Success = 1, Fail = 2, Cancel = 3 };
using StateHandler = std::function<void(ShareState state, const QString& error)>;

//! Shows a share to the person (the receiving app's compose sheet) and
//! reports how it ended: success, failure or cancel. The kit's share panel
//! is installed by the app; without one a share fails.
using SharePresenter =
    std::function<void(Target target, const ShareContent& content, std::function<void(ShareState)> done)>;

//! The client of the hosted social-sharing service: registration with the
//! app key and the share targets, each platform's client library connected
//! and configured through the app's call-backs, and the share itself.
class ShareService {
public:
    //! Asked once per platform of the targets: connect that platform's client library.
    using ImportHandler = std::function<void(Platform platform)>;
    //! Asked once per platform of the targets: fill in its registration data.
    using ConfigurationHandler = std::function<void(Platform platform, PlatformConfig& config)>;

    virtual ~ShareService() = default;

    //! The app's sharing client: the installed one, else a LocalShareService
    //! (made anew when the app home changes).
    static ShareService& shared();
    static void setShared(std::unique_ptr<ShareService> service);
    static void resetShared();

    //! Registers the app. False (and a console line) on an empty app key or
    //! no targets; a platform left without an app id is registered but not usable.
    virtual bool registerApp(const QString& appKey, const std::vector<Target>& activeTargets,
                             ImportHandler onImport, ConfigurationHandler onConfiguration) = 0;
    virtual bool isRegistered() const = 0;
    //! The targets of the registration, in the order given.
    virtual std::vector<Target> activeTargets() const = 0;
    //! Connects a platform's client library (called from the import call-back).
    virtual void connectPlatform(Platform platform) = 0;
    virtual bool isConnected(Platform platform) const = 0;
    //! The registration data of a platform; none when it was not configured.
    virtual std::optional<PlatformConfig> configuration(Platform platform) const = 0;
    //! Whether a target can be shared to: its platform registered (through any of
    //! its targets), connected and configured.
    virtual bool canShareTo(Target target) const = 0;

    //! Shares `content` to `target`. `onState` hears Begin, then Success, Fail
    //! (with a reason) or Cancel, each on the UI thread through the main queue.
    //! A target that cannot be shared to fails.
    virtual void share(Target target, const ShareContent& content, StateHandler onState) = 0;

    //! Who shows the share to the person; kept across resets of the service.
    static void setPresenter(SharePresenter presenter);
    static const SharePresenter& presenter();
};

//! The sharing client of this machine (nothing leaves it).
class LocalShareService : public ShareService {
public:
    bool registerApp(const QString& appKey, const std::vector<Target>& activeTargets, ImportHandler onImport,
                     ConfigurationHandler onConfiguration) override;
    bool isRegistered() const override { return registered_; }
    std::vector<Target> activeTargets() const override { return targets_; }
    void connectPlatform(Platform platform) override { connected_[platform] = true; }
    bool isConnected(Platform platform) const override;
    std::optional<PlatformConfig> configuration(Platform platform) const override;
    bool canShareTo(Target target) const override;
    void share(Target target, const ShareContent& content, StateHandler onState) override;

    //! The shares asked for, oldest first (tests).
    struct Request {
        Target target;
        ShareContent content;
    };
    const std::vector<Request>& requests() const { return requests_; }

private:
    std::vector<Request> requests_;
    services::Deferred deferred_{0};
    bool registered_ = false;
    std::vector<Target> targets_;
    std::map<Platform, bool> connected_;
    std::map<Platform, PlatformConfig> configs_;
};

} // namespace platform::share
