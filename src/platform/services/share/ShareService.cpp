/*
 * Registers the app for a set of share targets and passes each share to an installed presenter,
 * reporting its states through deferred_. Targets are grouped by platform, and connection and
 * configuration are kept per platform. registerApp() has to come first, with its import callback
 * connecting the platform and its configuration callback filling in the data; canShareTo() then
 * combines all three before share() shows anything.
 */
#include "platform/services/share/ShareService.h"

#include "platform/core/Log.h"
#include "platform/core/ResetRegistry.h"
#include "platform/services/SharedService.h"

#include <algorithm>

namespace platform::share {
namespace {

services::SharedService<ShareService>& sharedState()
{
    static services::SharedService<ShareService> s;
    return s;
}

// Both platforms need an app id that is not blank; beyond that WeChat needs the secret and QQ the
// key. A QQ configuration holding just an id and a secret is therefore not usable.
bool usable(Platform platform, const PlatformConfig& c)
{
    if (c.appId.trimmed().isEmpty())
        return false;
    return platform == Platform::WeChat ? !c.appSecret.isEmpty() : !c.appKey.isEmpty();
}

// Held apart from the shared service, so replacing or resetting that service leaves the presenter
// in place.
SharePresenter& presenterSlot()
{
    static SharePresenter p;
    return p;
}

} // namespace

QString targetName(Target target)
{
    switch (target) {
    case Target::WeChatSession:
        return QStringLiteral("微信好友");
    case Target::WeChatTimeline:
        return QStringLiteral("微信朋友圈");
    case Target::QQFriend:
        return QStringLiteral("QQ好友");
    case Target::QZone:
        return QStringLiteral("QQ空间");
    }
    // Reached for a value outside the enumeration, which gets an empty name.
    return QString();
}

void ShareService::setPresenter(SharePresenter presenter) { presenterSlot() = std::move(presenter); }
const SharePresenter& ShareService::presenter() { return presenterSlot(); }

Platform platformOf(Target target)
{
    switch (target) {
    case Target::WeChatSession:
    case Target::WeChatTimeline:
        return Platform::WeChat;
    case Target::QQFriend:
    case Target::QZone:
        return Platform::QQ;
    }
    return Platform::QQ;
}

ShareService& ShareService::shared()
{
    return sharedState().get<LocalShareService>();
}

void ShareService::setShared(std::unique_ptr<ShareService> service)
{
    sharedState().install(std::move(service));
}

void ShareService::resetShared()
{
    sharedState().reset();
}

// Returns before changing anything when the input is refused, so an earlier registration stays in
// force. A successful call replaces the earlier one entirely.
bool LocalShareService::registerApp(const QString& appKey, const std::vector<Target>& activeTargets,
                                    ImportHandler onImport, ConfigurationHandler onConfiguration)
{
    if (appKey.trimmed().isEmpty() || activeTargets.empty()) {
        log(QStringLiteral("share: not registered, the app key or the targets are missing"));
        return false;
    }
    registered_ = true;
    targets_ = activeTargets;
    // Cleared before the callbacks run, since onImport is where connectPlatform() is expected. A
    // connection made before registerApp() is lost here.
    connected_.clear();
    configs_.clear();
    std::vector<Platform> platforms;
    // Keeps one entry per platform in order of first appearance: WeChatSession, QQFriend,
    // WeChatTimeline gives WeChat, QQ.
    for (Target t : activeTargets)
        if (std::find(platforms.begin(), platforms.end(), platformOf(t)) == platforms.end())
            platforms.push_back(platformOf(t));
    for (Platform p : platforms) {
        if (onImport)
            onImport(p);
        PlatformConfig config;
        if (onConfiguration)
            onConfiguration(p, config);
        if (!usable(p, config))
            log(QStringLiteral("share: %1 has no complete registration data")
                    .arg(p == Platform::WeChat ? QStringLiteral("WeChat") : QStringLiteral("QQ")));
        // Stored even when incomplete: registration still succeeds, and canShareTo() checks the
        // data again.
        configs_[p] = config;
    }
    return true;
}

// A platform that was never connected has no entry and counts as not connected.
bool LocalShareService::isConnected(Platform platform) const
{
    const auto it = connected_.find(platform);
    return it != connected_.end() && it->second;
}

std::optional<PlatformConfig> LocalShareService::configuration(Platform platform) const
{
    const auto it = configs_.find(platform);
    if (it == configs_.end())
        return std::nullopt;
    return it->second;
}

bool LocalShareService::canShareTo(Target target) const
{
    // A platform registered through one of its targets serves all of them
    // (QQ registered for QQ friends also shares to Qzone).
    const Platform p = platformOf(target);
    if (!registered_ || std::none_of(targets_.begin(), targets_.end(), [p](Target t) { return platformOf(t) == p; }))
        return false;
    const auto config = configuration(p);
    return isConnected(p) && config && usable(p, *config);
}

void LocalShareService::share(Target target, const ShareContent& content, StateHandler onState)
{
    // Recorded before any check, so refused shares are listed too. The list holds 20: the 21st
    // request pushes out the oldest.
    requests_.push_back({target, content});
    if (requests_.size() > 20)
        requests_.erase(requests_.begin());
    auto tell = [this, onState](ShareState state, const QString& error) {
        if (onState)
            deferred_.soon([onState, state, error] { onState(state, error); });
    };
    // Begin is told ahead of the checks, so a refused share also reports Begin and then Fail.
    tell(ShareState::Begin, QString());
    if (!canShareTo(target)) {
        log(QStringLiteral("share: %1 is not registered or configured").arg(targetName(target)));
        tell(ShareState::Fail, QStringLiteral("not registered"));
        return;
    }
    // Looked at after the registration check, so an unregistered target reports "not registered"
    // even when there is no presenter either.
    const SharePresenter& show = presenter();
    if (!show) {
        tell(ShareState::Fail, QStringLiteral("no share panel"));
        return;
    }
    // The person's answer may come after this service was replaced: the
    // deferred hand-over drops it then.
    show(target, content, [tell](ShareState state) {
        // Success and Cancel carry an empty error text; Fail gets a fixed one, as the presenter
        // passes back a state without a reason.
        tell(state, state == ShareState::Fail ? QStringLiteral("the share was not sent") : QString());
    });
}

} // namespace platform::share

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Services, "share service",
                                                  [] { platform::share::ShareService::resetShared(); });
} // namespace
