/*
 * Plays the messaging service on this machine, with accounts and session held in memory and
 * mirrored to two JSON files. Most requests queue a lambda on deferred_, and the lambda, not the
 * call, checks the state, changes it and answers through a completion or the delegates. Account
 * requests pass a shared chain of checks in which a failure requested by a test or the environment
 * comes first. Every session change made here goes through setLoggedIn() or setLoggedOut(), which
 * save the session before any change of connection is announced. Since the checks run late, they
 * see the state at answering time, which may differ from that at the call.
 */
#include "platform/services/im/LocalClient.h"

#include "platform/core/AppHome.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Reachability.h"
#include "platform/core/RunLoop.h"
#include "platform/services/JsonFile.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRandomGenerator>

#include <nettle/pbkdf2.h>

#include <algorithm>
#include <cstdint>

namespace platform::im {
namespace {

// The iteration count is not stored with an account, so changing it, or kDigestBytes, makes every
// digest already in accounts.json stop matching its password.
constexpr int kDigestIterations = 10000;
constexpr int kDigestBytes = 32;
// Both limits count UTF-16 units as QString::size() does, so a character outside the basic plane
// counts as two.
constexpr int kMaxNameLength = 64;
constexpr int kMaxPasswordLength = 128;

//! PBKDF2-HMAC-SHA256 of the password. Nettle keeps the keyed hash state
//! across the iterations, some eight times faster than re-keying the HMAC on
//! each one: a login must not stall the UI thread for this.
QByteArray digest(const QString& password, const QByteArray& salt)
{
    // The UTF-8 bytes need a variable of their own because the call below takes a raw pointer into
    // them.
    const QByteArray key = password.toUtf8();
    // The buffer can start uninitialized because PBKDF2 fills all of out.size() bytes.
    QByteArray out(kDigestBytes, Qt::Uninitialized);
    pbkdf2_hmac_sha256(std::size_t(key.size()), reinterpret_cast<const std::uint8_t*>(key.constData()),
                       kDigestIterations, std::size_t(salt.size()),
                       reinterpret_cast<const std::uint8_t*>(salt.constData()), std::size_t(out.size()),
                       reinterpret_cast<std::uint8_t*>(out.data()));
    return out;
}

// Differences are gathered over the full length instead of returning at the first one, so the time
// taken does not tell how many leading bytes match. Only a difference in length ends it early.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Accepts 1 to 64 units without white space or control characters. "anna1" passes, while "anna 1"
// fails on its space; nothing is trimmed here, so a trailing blank fails too.
bool validName(const QString& name)
{
    if (name.isEmpty() || name.size() > kMaxNameLength)
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
}

Error makeError(int code, const QString& text)
{
    return Error{code, text};
}

// The match is exact and in lower case; the constructor trims and lowers each name before asking,
// so "Login" works in the environment variable.
std::optional<LocalClient::Operation> operationNamed(const QString& name)
{
    using Op = LocalClient::Operation;
    if (name == QLatin1String("login"))
        return Op::Login;
    if (name == QLatin1String("register"))
        return Op::Register;
    if (name == QLatin1String("autologin"))
        return Op::AutoLogin;
    if (name == QLatin1String("logoff"))
        return Op::Logoff;
    if (name == QLatin1String("bind"))
        return Op::BindDeviceToken;
    return std::nullopt;
}

} // namespace

LocalClient::LocalClient(const QString& folder)
    : folder_(folder.isEmpty() ? AppHome::resolve(QStringLiteral("Library/im")) : folder)
{
    loadState();
    // "login=1003,register=1007": failures a person asks for when starting the app.
    const QString requested = qEnvironmentVariable("SCHOOLHOME_IM_FAIL");
    // Each entry is split at "=": " Login = 1003" gives the name "login" and the code 1003. An
    // entry with no number after the sign, or with an unknown operation, is logged and skipped.
    // The count of -1 makes the failure permanent, and a later entry for the same operation
    // replaces an earlier one.
    for (const QString& entry : requested.split(u',', Qt::SkipEmptyParts)) {
        const QString name = entry.section(u'=', 0, 0).trimmed().toLower();
        bool ok = false;
        const int code = entry.section(u'=', 1, 1).trimmed().toInt(&ok);
        const auto op = operationNamed(name);
        if (op && ok)
            failNext(*op, code, -1);
        else
            log(QStringLiteral("im: ignoring SCHOOLHOME_IM_FAIL entry \"%1\"").arg(entry));
    }
}

LocalClient::~LocalClient() = default;

LocalClient* LocalClient::current()
{
    return dynamic_cast<LocalClient*>(&Client::shared());
}

void LocalClient::loadState()
{
    accounts_ = services::readJsonObject(folder_ + QStringLiteral("/accounts.json"))
                    .value(QStringLiteral("accounts"))
                    .toObject();
    const QJsonObject session = services::readJsonObject(folder_ + QStringLiteral("/session.json"));
    const QJsonValue user = session.value(QStringLiteral("username"));
    sessionUser_ = user.isString() ? user.toString() : QString();
    // Automatic login needs an account to log in, so the flag is dropped when the file names no
    // user. This line must follow the reading of sessionUser_.
    autoLogin_ = session.value(QStringLiteral("autoLogin")).toBool(false) && !sessionUser_.isEmpty();
    pushOptions_ = pushOptionsFrom(session.value(QStringLiteral("pushOptions")).toObject());
    boundToken_ = QByteArray::fromHex(session.value(QStringLiteral("deviceToken")).toString().toLatin1());
}

// Rewrites the whole session file from the fields. The user name and the token are left out when
// empty, which loadState() reads back as empty.
void LocalClient::saveSession() const
{
    QJsonObject session;
    if (!sessionUser_.isEmpty())
        session.insert(QStringLiteral("username"), sessionUser_);
    session.insert(QStringLiteral("autoLogin"), autoLogin_);
    session.insert(QStringLiteral("pushOptions"), pushOptionsJson(pushOptions_));
    if (!boundToken_.isEmpty())
        session.insert(QStringLiteral("deviceToken"), QString::fromLatin1(boundToken_.toHex()));
    services::writeJsonObject(folder_ + QStringLiteral("/session.json"), session);
}

void LocalClient::saveAccounts() const
{
    services::writeJsonObject(folder_ + QStringLiteral("/accounts.json"),
                              QJsonObject{{QStringLiteral("accounts"), accounts_}});
}

QString LocalClient::version() const
{
    return QStringLiteral("1.0.0 (local)");
}

// An operation holds one failure at a time: a new request replaces the old one together with its
// remaining count.
void LocalClient::failNext(Operation op, int code, int times)
{
    if (code == 0 || times == 0)
        failures_.remove(int(op));
    else
        failures_.insert(int(op), Failure{code, times});
}

// Asking uses up one of the requested failures. With a count of 2 the first call leaves 1, the
// second reaches 0 and erases the entry, and the third returns nothing. A negative count is never
// lowered, so it lasts until failNext() clears or replaces it.
OptionalError LocalClient::takeFailure(Operation op)
{
    auto it = failures_.find(int(op));
    if (it == failures_.end())
        return std::nullopt;
    const int code = it->code;
    if (it->times > 0 && --it->times == 0)
        failures_.erase(it);
    return makeError(code, QStringLiteral("error %1 (requested)").arg(code));
}

// Names are compared exactly, so "Anna" and "anna" are two different accounts.
bool LocalClient::hasAccount(const QString& username) const
{
    return accounts_.contains(username);
}

// The order decides which error is reported when several apply: a requested failure hides all
// others, and connection trouble hides a malformed name. The first two checks after it share the
// code ServerNotReachable and differ only in their text.
OptionalError LocalClient::checkRequest(Operation op, const QString& username, const QString& password)
{
    if (OptionalError failure = takeFailure(op))
        return failure;
    if (!isRegistered())
        return makeError(ErrorCode::ServerNotReachable, QStringLiteral("the client is not registered"));
    if (!Reachability::isReachable())
        return makeError(ErrorCode::ServerNotReachable, QStringLiteral("no network"));
    if (!validName(username) || password.isEmpty() || password.size() > kMaxPasswordLength)
        return makeError(ErrorCode::InvalidArgument, QStringLiteral("invalid account name or password"));
    return std::nullopt;
}

// Recomputes the digest with the account's own salt and compares it with the stored one.
OptionalError LocalClient::checkCredentials(const QString& username, const QString& password) const
{
    const QJsonObject account = accounts_.value(username).toObject();
    if (account.isEmpty())
        return makeError(ErrorCode::UserNotFound, QStringLiteral("no such account"));
    const QByteArray salt = QByteArray::fromBase64(account.value(QStringLiteral("salt")).toString().toLatin1());
    const QByteArray stored = QByteArray::fromBase64(account.value(QStringLiteral("digest")).toString().toLatin1());
    // A record whose salt or digest is missing or unreadable is answered like a wrong password,
    // and the test order spares the costly digest in that case.
    if (salt.isEmpty() || stored.isEmpty() || !sameBytes(digest(password, salt), stored))
        return makeError(ErrorCode::AuthenticationFailure, QStringLiteral("wrong password"));
    return std::nullopt;
}

// The session is saved before the connection change is announced, and the announcement is made
// only if the state really changes.
void LocalClient::setLoggedIn(const QString& username)
{
    startSession(username);
    saveSession();
    if (connection_ != ConnectionState::Connected)
        simulateConnectionState(ConnectionState::Connected);
}

void LocalClient::setLoggedOut()
{
    endSession();
    saveSession();
    if (connection_ != ConnectionState::Disconnected)
        simulateConnectionState(ConnectionState::Disconnected);
}

// Runs the common checks, then the test for an existing login, then the password check; each step
// is skipped once an error is set, so the costly digest comes last.
void LocalClient::asyncLoginWithUsername(const QString& username, const QString& password, LoginCompletion completion)
{
    deferred_.later([this, username, password, completion = std::move(completion)] {
        OptionalError error = checkRequest(Operation::Login, username, password);
        if (!error && user_ == username)
            error = makeError(ErrorCode::AlreadyDone, QStringLiteral("already logged in"));
        if (!error)
            error = checkCredentials(username, password);
        if (error) {
            log(stringWithFormat(QStringLiteral("im: login of %@ failed: %d"), {username, error->errorCode}));
            if (completion)
                completion(LoginInfo(), error);
            return;
        }
        // Another account is logged off first, and only after the new credentials have passed, so
        // a failed login leaves the current session as it was. Such a switch announces
        // Disconnected and then Connected.
        if (!user_.isEmpty())
            setLoggedOut();
        setLoggedIn(username);
        // A login by hand also uses up the automatic one, so a later launch event does not start
        // it.
        autoLoginRan_ = true;
        if (completion)
            completion(loginInfo(), std::nullopt);
    });
}

// Creates and saves the account but does not log it in.
void LocalClient::asyncRegisterNewAccount(const QString& username, const QString& password, ErrorCompletion completion)
{
    deferred_.later([this, username, password, completion = std::move(completion)] {
        OptionalError error = checkRequest(Operation::Register, username, password);
        if (!error && accounts_.contains(username))
            error = makeError(ErrorCode::UserAlreadyExists, QStringLiteral("the account exists"));
        if (!error) {
            QByteArray salt(16, Qt::Uninitialized);
            // The generator writes 32-bit words, so the 16 bytes are filled as 16 / 4 = 4 words; a
            // salt length that is not a multiple of 4 would leave bytes unset. The fresh salt
            // gives equal passwords different digests.
            QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
            accounts_.insert(username, QJsonObject{
                                           {QStringLiteral("salt"), QString::fromLatin1(salt.toBase64())},
                                           {QStringLiteral("digest"), QString::fromLatin1(digest(password, salt).toBase64())},
                                           {QStringLiteral("created"), Clock::currentDateTime().toString(Qt::ISODate)},
                                       });
            saveAccounts();
        } else {
            log(stringWithFormat(QStringLiteral("im: registration of %@ failed: %d"), {username, error->errorCode}));
        }
        if (completion)
            completion(error);
    });
}

// Does not pass checkRequest(), so logging off works without a network.
void LocalClient::asyncLogoffWithUnbindDeviceToken(bool unbindDeviceToken, LoginCompletion completion)
{
    deferred_.later([this, unbindDeviceToken, completion = std::move(completion)] {
        OptionalError error = takeFailure(Operation::Logoff);
        if (!error && user_.isEmpty())
            error = makeError(ErrorCode::NotLoggedIn, QStringLiteral("nobody is logged in"));
        // Logging off ends automatic login whatever the answer.
        autoLogin_ = false;
        autoLoginRan_ = true;
        if (!error) {
            // The login information and the token must be dealt with before setLoggedOut(): it
            // ends the session that loginInfo() describes, and it writes the file from which the
            // token must be gone.
            const LoginInfo last = loginInfo();
            if (unbindDeviceToken)
                boundToken_.clear();
            setLoggedOut();
            if (completion)
                completion(last, std::nullopt);
            return;
        }
        // On failure setLoggedOut() has not run, so the cleared automatic login has to be saved
        // here.
        saveSession();
        if (completion)
            completion(LoginInfo(), error);
    });
}

// Only checks that somebody is logged in; no data is moved.
OptionalError LocalClient::importDataToNewDatabase()
{
    if (currentUsername().isEmpty())
        return makeError(ErrorCode::NotLoggedIn, QStringLiteral("nobody is logged in"));
    return std::nullopt;
}

// Loading amounts to setting the flag that isDataLoaded() reports.
OptionalError LocalClient::loadDataFromDatabase()
{
    if (currentUsername().isEmpty())
        return makeError(ErrorCode::NotLoggedIn, QStringLiteral("nobody is logged in"));
    dataLoaded_ = true;
    return std::nullopt;
}

bool LocalClient::setApnsNickname(const QString& nickname)
{
    // A null string is refused, while an empty one is stored as the nickname.
    if (nickname.isNull())
        return false;
    pushOptions_.nickname = nickname;
    saveSession();
    return true;
}

// Replaces the options as a whole, nickname included, so callers must fill in every field they
// want to keep.
void LocalClient::asyncUpdatePushOptions(const PushOptions& options)
{
    deferred_.later([this, options] {
        pushOptions_ = options;
        saveSession();
    });
}

// The delegates hear the outcome either way; on an error the token bound before stays in place.
void LocalClient::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken)
{
    deferred_.later([this, deviceToken] {
        OptionalError error = takeFailure(Operation::BindDeviceToken);
        if (!error && deviceToken.isEmpty())
            error = makeError(ErrorCode::InvalidArgument, QStringLiteral("empty device token"));
        if (!error) {
            boundToken_ = deviceToken;
            saveSession();
        }
        tellDelegates([&](Delegate* d) { d->didBindDeviceWithError(error); });
    });
}

void LocalClient::didFailToRegisterForRemoteNotificationsWithError(const QString& error)
{
    log(QStringLiteral("im: no device token: %1").arg(error));
    deferred_.later([this, error] {
        const OptionalError e = makeError(ErrorCode::InvalidArgument, error);
        tellDelegates([&](Delegate* d) { d->didBindDeviceWithError(e); });
    });
}

void LocalClient::applicationDidFinishLaunching(const QVariantMap& launchOptions)
{
    eventCounts_[int(ApplicationEvent::DidFinishLaunching)]++;
    // The event is counted even when no automatic login follows.
    if (autoLoginRan_ || !autoLogin_ || sessionUser_.isEmpty() || !isRegistered())
        return;
    // Set before the work is queued, so a second launch event arriving during the wait does not
    // queue another login.
    autoLoginRan_ = true;
    const QString user = sessionUser_;
    deferred_.later([this, user] {
        OptionalError error = takeFailure(Operation::AutoLogin);
        if (!error && !Reachability::isReachable())
            error = makeError(ErrorCode::ServerNotReachable, QStringLiteral("no network"));
        if (!error && !accounts_.contains(user))
            error = makeError(ErrorCode::UserNotFound, QStringLiteral("no such account"));
        // The time is converted from seconds to whole milliseconds: 1.5 becomes 1500.
        const LoginInfo info{{QStringLiteral("username"), user},
                             {QStringLiteral("loginTime"), qint64(Clock::timeIntervalSince1970() * 1000)}};
        tellDelegates([&](Delegate* d) { d->willAutoLoginWithInfo(info, error); });
        // The user is tested again because a login by hand may have finished during the wait; its
        // session is kept.
        if (!error && user_.isEmpty())
            setLoggedIn(user);
        tellDelegates([&](Delegate* d) { d->didAutoLoginWithInfo(info, error); });
    });
}

void LocalClient::applicationEvent(ApplicationEvent event)
{
    eventCounts_[int(event)]++;
    // The session is written at the two events after which the process may end without further
    // notice.
    if (event == ApplicationEvent::DidEnterBackground || event == ApplicationEvent::WillTerminate)
        saveSession();
}

void LocalClient::didReceiveRemoteNotification(const QVariantMap& userInfo)
{
    deferred_.soon([this, userInfo] { tellDelegates([&](Delegate* d) { d->didReiveceRemoteNotificatison(userInfo); }); });
}

void LocalClient::simulateLoginFromOtherDevice()
{
    deferred_.soon([this] {
        // Tested when the queued call runs, so a logoff in between makes this do nothing.
        if (user_.isEmpty())
            return;
        // Cleared before setLoggedOut() so that the saved session does not log in again at the
        // next launch.
        autoLogin_ = false;
        setLoggedOut();
        tellDelegates([](Delegate* d) { d->didLoginFromOtherDevice(); });
    });
}

void LocalClient::simulateConnectionState(ConnectionState state)
{
    connection_ = state;
    // The state is captured by value, so each announcement carries its own state even if
    // connection_ has changed again by then.
    deferred_.soon([this, state] { tellDelegates([&](Delegate* d) { d->didConnectionStateChanged(state); }); });
}

} // namespace platform::im
