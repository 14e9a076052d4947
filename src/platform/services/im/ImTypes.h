#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <optional>

namespace platform::im {

//! An error of the instant-messaging service: a numeric code and a text.
struct Error {
    int errorCode = 0;
    QString description;
};
//! No value: the operation succeeded.
using OptionalError = std::optional<Error>;

//! The service's error codes the app acts on.
namespace ErrorCode {
constexpr int InvalidArgument = 1001;      // an empty or malformed account name or password
constexpr int ServerNotReachable = 1003;   // no connection to the service
constexpr int ServerTimeout = 1004;        // the service did not answer in time
constexpr int AuthenticationFailure = 1005; // the password does not match the account
constexpr int UserAlreadyExists = 1007;    // registration of a name that is taken
constexpr int AlreadyDone = 1009;          // what was asked is already in place (logged in already)
constexpr int NotLoggedIn = 1011;          // the operation needs a logged-in account
constexpr int UserNotFound = 404;          // no account of that name
} // namespace ErrorCode

//! The connection state the client reports; 0 while connected.
enum class ConnectionState : std::uint64_t {
    Connected = 0,
    Disconnected = 1,
};

//! How the service's pushes of chat messages look on this device.
struct PushOptions {
    QString nickname;           //!< the name shown in pushes
    int displayStyle = 0;       //!< 0: no message detail, 1: with the message's text
    bool noDisturbing = false;  //!< quiet hours on
    int noDisturbingStartH = -1;
    int noDisturbingEndH = -1;
    bool operator==(const PushOptions&) const = default;
};

//! The application's life-cycle events the client follows.
enum class ApplicationEvent {
    DidFinishLaunching,
    DidEnterBackground,
    WillEnterForeground,
    DidBecomeActive,
    WillResignActive,
    DidReceiveMemoryWarning,
    WillTerminate,
    ProtectedDataWillBecomeUnavailable,
    ProtectedDataDidBecomeAvailable,
};

//! Login information: "username" (the account name) and "loginTime"
//! (milliseconds since 1970). Empty when nobody is logged in.
using LoginInfo = QVariantMap;

using LoginCompletion = std::function<void(const LoginInfo& loginInfo, const OptionalError& error)>;
using ErrorCompletion = std::function<void(const OptionalError& error)>;

} // namespace platform::im
