/*
 * Runs one account's session from login through reconnects to logout, with a separate short-lived
 * connection for registering accounts. A login passes checkAccount() and startLogin(), then goes
 * on when the connection's handlers deliver events and stanzas. phase_ decides what a lost
 * connection means: a failed login, a retry or nothing. Requests leave through sendIq(), which
 * keeps their handlers by id until onIq(), a timeout or the end of the connection answers them.
 * Delegates and account completions are told through deferred_, after the code that caused them
 * has returned.
 */
#include "platform/services/im/xmpp/XmppClient.h"
#include "platform/services/im/xmpp/XmppNames.h"

#include "platform/core/AppHome.h"
#include "platform/core/CredentialStore.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Reachability.h"
#include "platform/core/RunLoop.h"
#include "platform/services/JsonFile.h"
#include "platform/services/ServiceSettings.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "platform/core/Net.h"
#include <QRandomGenerator>

#include <algorithm>
#include <utility>

namespace platform::im::xmpp {

namespace {

// Both limits count UTF-16 units, as QString::size() does, so a character outside the basic plane
// counts as two.
constexpr int kMaxNameLength = 64;
constexpr int kMaxPasswordLength = 128;

Error makeError(int code, const QString& text)
{
    return Error{code, text};
}

// A name of 64 units passes and one of 65 fails; "user 1" fails for its space and "user@home" for
// the "@", which would split the address.
bool validName(const QString& name)
{
    if (name.isEmpty() || name.size() > kMaxNameLength)
        return false;
    // Characters an address cannot carry in its local part.
    static const QString forbidden = QStringLiteral("\"&'/:<>@");
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control || forbidden.contains(c);
    });
}

// Text that is no number, zero and negative values all give the fallback, so a setting cannot
// switch a wait off: "12.5" gives 12.5, while "0", "-3" and "abc" give the default.
double settingNumber(const char* key, double fallback)
{
    bool ok = false;
    const double v = ServiceSettings::value(QLatin1String(key)).toDouble(&ok);
    return ok && v > 0 ? v : fallback;
}

QString settingText(const char* key, const QString& fallback)
{
    const QString v = ServiceSettings::value(QLatin1String(key));
    return v.isEmpty() ? fallback : v;
}


} // namespace

ServerConfig ServerConfig::fromSettings()
{
    ServerConfig c;
    c.host = settingText("im.host", c.host);
    // The number is read as a double and its fraction dropped, so "5222.9" becomes 5222.
    c.port = int(settingNumber("im.port", c.port));
    c.chatDomain = settingText("im.chatDomain", c.chatDomain);
    c.groupDomain = settingText("im.groupDomain", c.groupDomain);
    c.connectWait = settingNumber("im.connectWait", c.connectWait);
    c.ackWait = settingNumber("im.ackWait", c.ackWait);
    c.loginTimeout = settingNumber("im.loginTimeout", c.loginTimeout);
    c.requestTimeout = settingNumber("im.requestTimeout", c.requestTimeout);
    // Read without a fallback, unlike the settings above: an empty value is kept as empty.
    c.uploadDomain = ServiceSettings::value(QStringLiteral("im.uploadDomain"));
    return c;
}

// Opens no connection; it restores just the remembered name and the auto-login flag. Connecting
// waits for a login or for applicationDidFinishLaunching().
XmppClient::XmppClient(const ServerConfig& config, const QString& folder)
    : config_(config), folder_(folder.isEmpty() ? AppHome::resolve(QStringLiteral("Library/im")) : folder)
{
    addressing_.chatDomain = config_.chatDomain;
    addressing_.groupDomain = config_.groupDomain;
    loadSession();
}

XmppClient::~XmppClient()
{
    // The timers' closures hold a bare `this`, so none may fire once the client is gone.
    MainQueue::cancel(loginTimer_);
    MainQueue::cancel(registrationTimer_);
    MainQueue::cancel(reconnectTimer_);
    for (const std::uint64_t timer : std::as_const(iqTimers_))
        MainQueue::cancel(timer);
    // The connections are destroyed with the members, after this body. With the handlers still
    // set, an event raised then would call into a client that is already partly destroyed.
    if (connection_) {
        connection_->onEvent = nullptr;
        connection_->onStanza = nullptr;
    }
    if (registration_) {
        registration_->onEvent = nullptr;
        registration_->onStanza = nullptr;
    }
}

// ---- Session ------------------------------------------------------------

void XmppClient::loadSession()
{
    const QJsonObject session = services::readJsonObject(folder_ + QStringLiteral("/xmpp-session.json"));
    const QJsonValue user = session.value(QStringLiteral("username"));
    sessionUser_ = user.isString() ? user.toString() : QString();
    // The flag counts only together with a name, since auto-login could not tell whose password to
    // read.
    autoLogin_ = session.value(QStringLiteral("autoLogin")).toBool(false) && !sessionUser_.isEmpty();
}

// The password is not part of this file: finishLogin() hands it to the credential store under
// passwordKey().
void XmppClient::saveSession() const
{
    QJsonObject session;
    if (!sessionUser_.isEmpty())
        session.insert(QStringLiteral("username"), sessionUser_);
    session.insert(QStringLiteral("autoLogin"), autoLogin_);
    services::writeJsonObject(folder_ + QStringLiteral("/xmpp-session.json"), session);
}

QString XmppClient::passwordKey(const QString& username) const
{
    return QStringLiteral("im.xmpp.") + username;
}

OptionalError XmppClient::registerSDKWithAppKey(const QString& appKey, const QString& apnsCertName)
{
    // The key is taken over for building addresses only when the base class accepted it; after an
    // error the earlier one stays.
    OptionalError error = ClientBase::registerSDKWithAppKey(appKey, apnsCertName);
    if (!error)
        addressing_.appKey = appKey;
    return error;
}

QString XmppClient::version() const
{
    return QStringLiteral("2.0.0 (XMPP, %1)").arg(Connection::libraryVersion());
}

// The call runs after the caller has returned, so a closure passed here must hold copies of its
// data and no references to locals.
void XmppClient::notify(std::function<void(Delegate*)> call)
{
    // Always from the main queue, never inside the call that caused it.
    deferred_.soon([this, call = std::move(call)] { tellDelegates(call); });
}

OptionalError XmppClient::importDataToNewDatabase()
{
    if (user_.isEmpty())
        return notLoggedIn();
    return std::nullopt;
}

// Only marks the data as loaded; the store itself was opened by finishLogin() through openStore().
OptionalError XmppClient::loadDataFromDatabase()
{
    if (user_.isEmpty())
        return notLoggedIn();
    dataLoaded_ = true;
    return std::nullopt;
}

// The first failing check decides the error: registration of the client, then the network, then
// the name and password. With no network even a malformed name therefore gives ServerNotReachable.
OptionalError XmppClient::checkAccount(const QString& username, const QString& password) const
{
    if (!isRegistered())
        return makeError(ErrorCode::ServerNotReachable, QStringLiteral("the client is not registered"));
    if (!Reachability::isReachable())
        return makeError(ErrorCode::ServerNotReachable, QStringLiteral("no network"));
    if (!validName(username) || password.isEmpty() || password.size() > kMaxPasswordLength)
        return makeError(ErrorCode::InvalidArgument, QStringLiteral("invalid account name or password"));
    return std::nullopt;
}

// ---- Registration -------------------------------------------------------

void XmppClient::asyncRegisterNewAccount(const QString& username, const QString& password, ErrorCompletion completion)
{
    // `answer` is copied into several closures that must share one completion. The first to run
    // moves it out and clears it, so it is called at most once.
    auto done = std::make_shared<ErrorCompletion>(std::move(completion));
    auto answer = [this, done, username](const OptionalError& error) {
        if (error)
            log(stringWithFormat(QStringLiteral("im: registration of %@ failed: %d"), {username, error->errorCode}));
        deferred_.soon([done, error] {
            if (*done) {
                auto c = std::move(*done);
                *done = nullptr;
                c(error);
            }
        });
    };
    if (OptionalError error = checkAccount(username, password)) {
        answer(error);
        return;
    }
    // registration_ doubles as the mark of a registration under way; end() empties it.
    if (registration_) {
        answer(makeError(ErrorCode::AlreadyDone, QStringLiteral("a registration is on its way")));
        return;
    }
    registration_ = std::make_unique<Connection>();
    Connection* reg = registration_.get();
    // A reply, a lost connection, a failed start and the timer can each end the registration. The
    // shared flag lets the first one count and makes the others do nothing.
    auto finished = std::make_shared<bool>(false);
    auto end = [this, finished, answer](const OptionalError& error) {
        if (*finished)
            return;
        *finished = true;
        MainQueue::cancel(registrationTimer_);
        registrationTimer_ = 0;
        answer(error);
        if (registration_) {
            // This closure runs inside one of the connection's handlers: they
            // are moved out, not destroyed here, and go after this call and
            // the library's step are over (with the connection).
            auto handlers = std::make_shared<std::pair<decltype(registration_->onEvent), decltype(registration_->onStanza)>>(
                std::move(registration_->onEvent), std::move(registration_->onStanza));
            registration_->onEvent = nullptr;
            registration_->onStanza = nullptr;
            // release() leaves registration_ empty at once, so a new registration may start while
            // the old connection is still being closed.
            std::shared_ptr<Connection> old(registration_.release());
            old->disconnect();
            deferred_.soon([old, handlers] {});
        }
    };
    // The account's node joins app key and name in lower case: key "Demo" and name "User1" give
    // "demo_user1".
    const QString node = (appKey_ + QLatin1Char('_') + username).toLower();
    reg->onEvent = [reg, end](Connection::Event event, const Connection::Failure& failure) {
        if (event == Connection::Event::RawConnected) {
            // A raw connection is bare transport: without opening the stream the server would not
            // send the features that the stanza handler waits for.
            reg->openStream();
        } else if (event == Connection::Event::Disconnected) {
            // If the transport had been up, the server was reached but gave no result, which
            // counts as a timeout; otherwise it was not reached at all.
            end(makeError(failure.transportWasUp ? ErrorCode::ServerTimeout : ErrorCode::ServerNotReachable,
                          QStringLiteral("the connection ended during registration")));
        }
    };
    reg->onStanza = [reg, node, password, end](const Stanza& stanza) {
        // The features show that the server is ready for requests. The account is created at this
        // point, without authentication, as there is no account yet to log in with.
        if (stanza.name() == QLatin1String("features")) {
            Stanza iq = reg->newStanza("iq");
            // A fixed id is enough, because this connection carries a single request.
            iq.setAttr("type", QStringLiteral("set")).setAttr("id", QStringLiteral("reg"));
            Stanza query = iq.addChild("query", ns::kRegister);
            query.addChild("username").setText(node);
            query.addChild("password").setText(password);
            reg->send(iq);
        } else if (stanza.name() == QLatin1String("iq") && stanza.attr("id") == QLatin1String("reg")) {
            const QString type = stanza.attr("type");
            if (type == QLatin1String("result")) {
                end(std::nullopt);
                return;
            }
            const QString condition = ns::errorCondition(stanza);
            if (condition == QLatin1String("conflict"))
                end(makeError(ErrorCode::UserAlreadyExists, QStringLiteral("the account exists")));
            else
                end(makeError(ErrorCode::InvalidArgument, QStringLiteral("registration refused: %1").arg(condition)));
        }
    };
    if (!reg->connectRaw(config_.chatDomain, config_.host, config_.port)) {
        end(makeError(ErrorCode::ServerNotReachable, QStringLiteral("cannot connect")));
        return;
    }
    // Started only once connecting has begun. It covers the whole registration rather than a
    // single step, and end() cancels it.
    registrationTimer_ = MainQueue::after(config_.loginTimeout, [end] {
        end(makeError(ErrorCode::ServerTimeout, QStringLiteral("the server did not answer")));
    });
}

// ---- Login --------------------------------------------------------------

void XmppClient::asyncLoginWithUsername(const QString& username, const QString& password, LoginCompletion completion)
{
    OptionalError error = checkAccount(username, password);
    // This also holds while the account is reconnecting: the phase is not Idle then, and the
    // session will come back by itself.
    if (!error && user_ == username && phase_ != Phase::Idle)
        error = makeError(ErrorCode::AlreadyDone, QStringLiteral("already logged in"));
    if (!error && pendingLogin_)
        error = makeError(ErrorCode::AlreadyDone, QStringLiteral("a login is on its way"));
    if (error) {
        log(stringWithFormat(QStringLiteral("im: login of %@ failed: %d"), {username, error->errorCode}));
        deferred_.soon([completion, error] {
            if (completion)
                completion(LoginInfo(), error);
        });
        return;
    }
    // What is left of an earlier session is cleared first, or its contacts, calls and groups would
    // mix with those of the new account.
    if (!user_.isEmpty())
        setLoggedOut(false);
    startLogin(PendingLogin{username, password, std::move(completion), false});
}

void XmppClient::startLogin(PendingLogin login)
{
    // Set before connecting, because onConnectionEvent() and finishLogin() tell a login from a
    // running session by it.
    pendingLogin_ = std::move(login);
    phase_ = Phase::Connecting;
    // The connection object is created once and used again for later logins and reconnects, so the
    // handlers are set just here.
    if (!connection_) {
        connection_ = std::make_unique<Connection>();
        connection_->onEvent = [this](Connection::Event e, const Connection::Failure& f) { onConnectionEvent(e, f); };
        connection_->onStanza = [this](const Stanza& s) { onStanza(s); };
    }
    const QString jid = addressing_.userJid(pendingLogin_->username) + QLatin1Char('/') + QLatin1String(kResource);
    MainQueue::cancel(loginTimer_);
    // One timer guards two waits: first for the connection to come online, then for the answer to
    // the ping that onOnline() sends. finishLogin() leaves it running between the two.
    loginTimer_ = MainQueue::after(config_.loginTimeout, [this] {
        loginTimer_ = 0;
        // Logged in, but the server kept the answer to the ping: the session
        // stands, so the login is told now.
        if (Task tell = std::exchange(loginTelling_, {})) {
            tell();
            return;
        }
        if (!pendingLogin_)
            return;
        // The handler is taken off while disconnecting, or the Disconnected event could end the
        // login first with an error other than the timeout. It is put back because the connection
        // is used again.
        connection_->onEvent = nullptr;
        connection_->disconnect();
        connection_->onEvent = [this](Connection::Event e, const Connection::Failure& f) { onConnectionEvent(e, f); };
        finishLogin(makeError(ErrorCode::ServerTimeout, QStringLiteral("the server did not answer")));
    });
    if (!connection_->connectClient(jid, pendingLogin_->password, config_.host, config_.port))
        deferred_.soon([this] { finishLogin(makeError(ErrorCode::ServerNotReachable, QStringLiteral("cannot connect"))); });
}

// Turns the pending login into a session or an error. Without a pending login it does nothing, so
// whichever outcome comes first counts. With `tellWhenAvailable` a success is prepared here but
// told later, through loginTelling_.
void XmppClient::finishLogin(const OptionalError& error, bool tellWhenAvailable)
{
    if (!pendingLogin_)
        return;
    PendingLogin login = std::move(*pendingLogin_);
    // Emptied before anything else happens, so that nothing called below can finish the same login
    // again.
    pendingLogin_.reset();
    if (error || !tellWhenAvailable) {
        MainQueue::cancel(loginTimer_);
        loginTimer_ = 0;
    }
    if (error) {
        phase_ = Phase::Idle;
        log(stringWithFormat(QStringLiteral("im: login of %@ failed: %d"), {login.username, error->errorCode}));
    } else {
        // Has to come first: the credential key and the store's path below are built from user_.
        startSession(login.username);
        // Kept in memory because scheduleReconnect() logs in again with it.
        password_ = login.password;
        CredentialStore::shared().writePassword(passwordKey(user_), password_);
        saveSession();
        openStore();
    }
    Task tell;
    if (login.isAuto) {
        // The login time is in milliseconds: 1700000000.5 seconds become 1700000000500.
        const LoginInfo info{{QStringLiteral("username"), login.username},
                             {QStringLiteral("loginTime"), qint64(Clock::timeIntervalSince1970() * 1000)}};
        tell = [this, info, error] {
            notify([info, error](Delegate* d) { d->willAutoLoginWithInfo(info, error); });
            notify([info, error](Delegate* d) { d->didAutoLoginWithInfo(info, error); });
        };
    } else {
        // The details are taken now, not when the completion runs, so a logout in between does not
        // change them.
        const LoginInfo info = error ? LoginInfo() : loginInfo();
        tell = [this, completion = std::move(login.completion), info, error] {
            deferred_.soon([completion, info, error] {
                if (completion)
                    completion(info, error);
            });
        };
    }
    // Held back until the ping of onOnline() is answered, the connection ends or the login timer
    // fires. Each of these takes it out with std::exchange, so it is told once.
    if (!error && tellWhenAvailable)
        loginTelling_ = std::move(tell);
    else
        tell();
}

void XmppClient::openStore()
{
    // Percent-encoding turns the name into plain ASCII for a folder name: "é" becomes "%C3%A9".
    const QString safe = QString::fromLatin1(user_.toUtf8().toPercentEncoding());
    // A store that cannot be opened is only logged; the login still succeeds.
    if (!messages_.openStore(folder_ + QStringLiteral("/accounts/") + safe + QStringLiteral("/store.sqlite")))
        log(QStringLiteral("im: the local store of %1 cannot be opened").arg(user_));
}

void XmppClient::onConnectionEvent(Connection::Event event, const Connection::Failure& failure)
{
    if (event == Connection::Event::Connected) {
        onOnline();
        return;
    }
    if (event != Connection::Event::Disconnected)
        return;
    // A disconnect before the login came online ends that login; no reconnect is tried for it.
    if (pendingLogin_ && phase_ == Phase::Connecting) {
        // When the transport was up but the session did not come about, the server is taken to
        // have refused the password.
        finishLogin(failure.transportWasUp
                        ? makeError(ErrorCode::AuthenticationFailure, QStringLiteral("the password does not match the account"))
                        : makeError(ErrorCode::ServerNotReachable, QStringLiteral("cannot connect")));
        return;
    }
    onConnectionLost(failure);
}

// Runs after a first login and after each reconnect; a pending login tells the two apart.
void XmppClient::onOnline()
{
    const bool firstLogin = pendingLogin_.has_value();
    phase_ = Phase::Online;
    reconnectAttempts_ = 0;
    // Goes up with each new connection, so code that remembered the earlier number can tell that
    // the connection has changed since.
    ++connectionEpoch_;
    // Comes before the requests below, so that their answers find the account's session already
    // set up.
    if (firstLogin)
        finishLogin(std::nullopt, true);
    requestRoster({});
    requestBlockList();
    loadPrivateStorage();
    Stanza presence = connection_->newStanza("presence");
    connection_->send(presence);
    // Until the server has the initial presence, what is sent to the user
    // goes offline and comes late, with a delay stamp (a call offered then
    // would count as over): the login is told once the server answers a
    // ping sent after the presence, as it handles the session's stanzas in
    // order. It is told also when the connection ends first: the session
    // stands and comes back.
    Stanza ping = newIq("get", addressing_.chatDomain);
    ping.addChild("ping", ns::kPing);
    // The reply's content does not matter: an error, or the null stanza handed over when the
    // connection ends, tells the login as well. After a reconnect loginTelling_ is normally empty
    // and the answer has no effect.
    sendIq(ping, [this](const Stanza&) {
        if (Task tell = std::exchange(loginTelling_, {})) {
            MainQueue::cancel(loginTimer_);
            loginTimer_ = 0;
            tell();
        }
    });
    setConnected(true);
    messages_.connected();
}

void XmppClient::setConnected(bool connected)
{
    // Listeners hear of real changes only, so setLoggedOut() after a lost connection does not
    // report the same loss twice.
    if (connected_ == connected)
        return;
    connected_ = connected;
    const ConnectionState state = connected ? ConnectionState::Connected : ConnectionState::Disconnected;
    notify([state](Delegate* d) { d->didConnectionStateChanged(state); });
}

void XmppClient::onConnectionLost(const Connection::Failure& failure)
{
    messages_.connectionEnded();
    // Not connected before the requests on their way are answered: what
    // their answers start finds no connection and fails at once.
    setConnected(false);
    failRequestsInFlight();
    groups_.failEntries();
    // The disconnect was asked for, or nobody is logged in: there is nothing to reconnect.
    if (user_.isEmpty() || phase_ == Phase::Idle) {
        phase_ = Phase::Idle;
        return;
    }
    // The server closed this session in favour of another one. Reconnecting would make the two
    // devices throw each other out in turn, so the session ends here.
    if (failure.conflict) {
        log(QStringLiteral("im: %1 logged in on another device").arg(user_));
        // Has to be cleared before setLoggedOut(false), which writes the session file; otherwise
        // the next launch would log in again.
        autoLogin_ = false;
        setLoggedOut(false);
        notify([](Delegate* d) { d->didLoginFromOtherDevice(); });
        return;
    }
    phase_ = Phase::Reconnecting;
    // A message on its way waits for the connection again.
    messages_.waitForConnection();
    scheduleReconnect();
}

void XmppClient::scheduleReconnect()
{
    MainQueue::cancel(reconnectTimer_);
    // The delay doubles with each attempt: 0.5, 1, 2, 4, 8, 16 seconds, and from the seventh on
    // 0.5 * 64 = 32, cut to 30. The inner limit of 6 also keeps the shift from overflowing.
    // onOnline() sets the count back to zero.
    const double delay = std::min(30.0, 0.5 * double(1 << std::min(reconnectAttempts_, 6)));
    ++reconnectAttempts_;
    reconnectTimer_ = MainQueue::after(delay, [this] {
        reconnectTimer_ = 0;
        // The state may have changed during the delay, and a session that is over must not be
        // brought back.
        if (phase_ != Phase::Reconnecting || user_.isEmpty())
            return;
        const QString jid = addressing_.userJid(user_) + QLatin1Char('/') + QLatin1String(kResource);
        // A start that fails at once is retried from here, with the next longer delay.
        if (!connection_->connectClient(jid, password_, config_.host, config_.port))
            scheduleReconnect();
    });
    // The library reports a failed reconnect as a disconnect: try again then.
}

void XmppClient::setLoggedOut(bool keepAutoLogin)
{
    MainQueue::cancel(reconnectTimer_);
    reconnectTimer_ = 0;
    // Set before disconnecting: onConnectionLost() then sees an idle client and does not schedule
    // a reconnect.
    phase_ = Phase::Idle;
    if (connection_ && (connection_->isConnected() || connection_->isConnecting())) {
        // While still connecting there is no session yet that could be signed off, so the presence
        // is sent just on a finished connection.
        if (connection_->isConnected())
            connection_->send(connection_->newStanza("presence").setAttr("type", QStringLiteral("unavailable")));
        connection_->disconnect();
    }
    // Messages on their way fail: nobody is logged in any more.
    messages_.failSends();
    endSession();
    password_.clear();
    buddies_.clear();
    blocked_.clear();
    groups_.clear();
    calls_.clear();
    requestMessages_.clear();
    askedBack_.clear();
    messages_.clear();
    // Callers that changed autoLogin_ beforehand rely on this write to make the change last.
    if (!keepAutoLogin)
        saveSession();
    setConnected(false);
    // What was on its way is answered too, once nothing of the session is left.
    failRequestsInFlight();
    groups_.failEntries();
}

void XmppClient::asyncLogoffWithUnbindDeviceToken(bool unbindDeviceToken, LoginCompletion completion)
{
    autoLogin_ = false;
    // Keeps a later applicationDidFinishLaunching() from logging in a user who has just logged
    // off.
    autoLoginRan_ = true;
    if (user_.isEmpty()) {
        saveSession();
        deferred_.soon([completion] {
            if (completion)
                completion(LoginInfo(), notLoggedIn());
        });
        return;
    }
    // Read before setLoggedOut(), since the completion gets the details of the session that is
    // about to end.
    const LoginInfo last = loginInfo();
    // The token has to go while the connection is still up: savePrivateStorage() sends nothing
    // without one. It leaves an empty token out, so the record on the server no longer holds it.
    if (unbindDeviceToken && connected_) {
        deviceToken_.clear();
        savePrivateStorage();
    }
    // The key is built from user_, so the password is deleted before the session ends.
    CredentialStore::shared().deletePassword(passwordKey(user_));
    setLoggedOut(false);
    deferred_.soon([completion, last] {
        if (completion)
            completion(last, std::nullopt);
    });
}

void XmppClient::applicationDidFinishLaunching(const QVariantMap&)
{
    // A call that comes before the client is registered leaves autoLoginRan_ unset, so a later
    // call can still log in.
    if (autoLoginRan_ || !autoLogin_ || sessionUser_.isEmpty() || !isRegistered())
        return;
    autoLoginRan_ = true;
    const QString user = sessionUser_;
    const QString password = CredentialStore::shared().readPassword(passwordKey(user));
    OptionalError error;
    if (!Reachability::isReachable())
        error = makeError(ErrorCode::ServerNotReachable, QStringLiteral("no network"));
    else if (password.isEmpty())
        error = makeError(ErrorCode::AuthenticationFailure, QStringLiteral("no stored password"));
    // No login has been started at this point, so finishLogin() would do nothing; the delegates
    // are told here with the same two calls.
    if (error) {
        const LoginInfo info{{QStringLiteral("username"), user},
                             {QStringLiteral("loginTime"), qint64(Clock::timeIntervalSince1970() * 1000)}};
        notify([info, error](Delegate* d) { d->willAutoLoginWithInfo(info, error); });
        notify([info, error](Delegate* d) { d->didAutoLoginWithInfo(info, error); });
        return;
    }
    // The last value marks the login as automatic: it has no completion, and finishLogin() tells
    // the delegates instead.
    startLogin(PendingLogin{user, password, {}, true});
}

void XmppClient::applicationEvent(ApplicationEvent event)
{
    if (event == ApplicationEvent::WillTerminate)
        saveSession();
}

void XmppClient::didReceiveRemoteNotification(const QVariantMap& userInfo)
{
    notify([userInfo](Delegate* d) { d->didReiveceRemoteNotificatison(userInfo); });
}

// ---- Push options in private storage -----------------------------------

bool XmppClient::setApnsNickname(const QString& nickname)
{
    // Only a null string is refused; an empty one that is not null is accepted and clears the
    // nickname.
    if (nickname.isNull() || user_.isEmpty())
        return false;
    pushOptions_.nickname = nickname;
    savePrivateStorage();
    return true;
}

void XmppClient::asyncUpdatePushOptions(const PushOptions& options)
{
    pushOptions_ = options;
    savePrivateStorage();
}

void XmppClient::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken)
{
    OptionalError error;
    if (deviceToken.isEmpty())
        error = makeError(ErrorCode::InvalidArgument, QStringLiteral("empty device token"));
    else if (user_.isEmpty())
        error = notLoggedIn();
    if (error) {
        notify([error](Delegate* d) { d->didBindDeviceWithError(error); });
        return;
    }
    deviceToken_ = deviceToken;
    savePrivateStorage();
    // Success is told once the token is taken over here, without waiting for the server; a refusal
    // there is only logged.
    notify([](Delegate* d) { d->didBindDeviceWithError(std::nullopt); });
}

void XmppClient::didFailToRegisterForRemoteNotificationsWithError(const QString& error)
{
    log(QStringLiteral("im: no device token: %1").arg(error));
    const OptionalError e = makeError(ErrorCode::InvalidArgument, error);
    notify([e](Delegate* d) { d->didBindDeviceWithError(e); });
}

void XmppClient::loadPrivateStorage()
{
    Stanza iq = newIq("get");
    iq.addChild("query", ns::kPrivate).addChild("push", ns::kPush);
    sendIq(iq, [this](const Stanza& reply) {
        // The null stanza of a lost connection has no type, so it leaves here just like an error
        // reply.
        if (reply.attr("type") != QLatin1String("result"))
            return;
        const QString text = reply.child("query", ns::kPrivate).child("push", ns::kPush).text();
        const QJsonObject j = QJsonDocument::fromJson(text.toUtf8()).object();
        // Nothing stored, or text that is no JSON object: the current options stay instead of
        // being replaced by empty ones.
        if (j.isEmpty())
            return;
        pushOptions_ = pushOptionsFrom(j);
        // The inverse of toHex() in savePrivateStorage(); a record without a token gives an empty
        // one.
        deviceToken_ = QByteArray::fromHex(j.value("deviceToken").toString().toLatin1());
        QStringList ignored;
        for (const QJsonValue& v : j.value("ignoredGroups").toArray())
            ignored << v.toString();
        QStringList remembered;
        for (const QJsonValue& v : j.value("groups").toArray())
            remembered << v.toString();
        groups_.restore(ignored, remembered);
    });
}

// Private storage replaces the whole element on each write, so options, groups and token go out
// together. Leaving one out removes it from the stored record.
void XmppClient::savePrivateStorage()
{
    if (!connected_)
        return;
    Stanza iq = newIq("set");
    QJsonObject push = pushOptionsJson(pushOptions_);
    push.insert(QStringLiteral("ignoredGroups"), QJsonArray::fromStringList(groups_.ignoredGroupIds()));
    push.insert(QStringLiteral("groups"), QJsonArray::fromStringList(groups_.rememberedGroupIds()));
    // Written as lower-case hex, since JSON holds no raw bytes: the bytes 01 AB become "01ab".
    if (!deviceToken_.isEmpty())
        push.insert(QStringLiteral("deviceToken"), QString::fromLatin1(deviceToken_.toHex()));
    const QByteArray json = QJsonDocument(push).toJson(QJsonDocument::Compact);
    iq.addChild("query", ns::kPrivate).addChild("push", ns::kPush).setText(QString::fromUtf8(json));
    sendIq(iq, [](const Stanza& reply) {
        if (reply.attr("type") != QLatin1String("result"))
            log(QStringLiteral("im: push options not saved: %1").arg(ns::errorCondition(reply)));
    });
}

// ---- Stanzas ------------------------------------------------------------

Stanza XmppClient::newIq(const char* type, const QString& to) const
{
    // connection_ must exist here, which is the case once startLogin() has run. Without `to` the
    // request goes to the account's own server.
    Stanza iq = connection_->newStanza("iq");
    iq.setAttr("type", QLatin1String(type)).setAttr("id", connection_->newId());
    if (!to.isEmpty())
        iq.setAttr("to", to);
    return iq;
}

// `onReply` must cope with three kinds of stanza: the server's answer, a null stanza when there is
// no connection or it ends, and an error made here after the timeout. A timeout of zero or less
// sets no timer.
void XmppClient::sendIq(Stanza iq, std::function<void(const Stanza& reply)> onReply, double timeout)
{
    if (!connection_ || !connection_->isConnected()) {
        // Deferred so that the handler does not run before sendIq() has returned, the same as with
        // a real answer.
        if (onReply)
            deferred_.soon([onReply = std::move(onReply)] { onReply(Stanza()); });
        return;
    }
    const QString id = iq.attr("id");
    if (onReply) {
        iqHandlers_.insert(id, std::move(onReply));
        if (timeout > 0)
            iqTimers_.insert(id, MainQueue::after(timeout, [this, id] {
                iqTimers_.remove(id);
                // take() removes the handler, so an answer that arrives after the timeout finds
                // none and is ignored.
                auto handler = iqHandlers_.take(id);
                if (!handler || !connection_)
                    return;
                log(QStringLiteral("im: no answer to the request %1; it has timed out").arg(id));
                // The timeout is given the form of a server's error, so a handler's ordinary error
                // branch covers it.
                Stanza reply = connection_->newStanza("iq");
                reply.setAttr("type", QStringLiteral("error")).setAttr("id", id);
                Stanza error = reply.addChild("error");
                error.setAttr("type", QStringLiteral("wait"));
                error.addChild("remote-server-timeout", ns::kStanzas);
                handler(reply);
            }));
    }
    connection_->send(iq);
}

void XmppClient::failRequestsInFlight()
{
    // Their answers went with the connection; a later connection has ids of
    // its own, so none of them can be answered twice.
    for (const std::uint64_t timer : std::exchange(iqTimers_, {}))
        MainQueue::cancel(timer);
    // The table is emptied before any handler runs, so requests that handlers start are not failed
    // along with the old ones. Each handler gets a null stanza.
    for (auto& handler : std::exchange(iqHandlers_, {}))
        deferred_.soon([handler = std::move(handler)] { handler(Stanza()); });
}

void XmppClient::onStanza(const Stanza& stanza)
{
    const QString name = stanza.name();
    if (name == QLatin1String("message")) {
        // The order matters: groups look at a message first, then calls, and what neither takes is
        // treated as a chat message.
        if (!groups_.onMessage(stanza) && !onCallMessage(stanza))
            messages_.onMessage(stanza, 0, false);
    } else if (name == QLatin1String("presence")) {
        if (addressing_.isGroupJid(stanza.attr("from")))
            groups_.onPresence(stanza);
        else
            onPresence(stanza);
    }
    else if (name == QLatin1String("iq"))
        onIq(stanza);
}

void XmppClient::onIq(const Stanza& stanza)
{
    const QString type = stanza.attr("type");
    if (type == QLatin1String("result") || type == QLatin1String("error")) {
        const QString id = stanza.attr("id");
        // The timer goes before the handler runs, or it would later report a timeout for a request
        // already answered.
        if (const auto timer = iqTimers_.find(id); timer != iqTimers_.end()) {
            MainQueue::cancel(*timer);
            iqTimers_.erase(timer);
        }
        // Taken out before it is called, so the handler may send new requests. An unknown id gives
        // an empty function, and the reply is dropped.
        auto handler = iqHandlers_.take(id);
        if (handler)
            handler(stanza);
        return;
    }
    // Pushes come from the account's own server only.
    const QString from = stanza.attr("from");
    // No sender means the account's own server. Otherwise the address must be the account's, with
    // or without a resource: section() cuts "user@host/phone" to "user@host".
    const bool fromOwnServer = from.isEmpty() || from == addressing_.userJid(user_)
                               || from.section(QLatin1Char('/'), 0, 0) == addressing_.userJid(user_);
    if (type == QLatin1String("set") && fromOwnServer) {
        if (Stanza query = stanza.child("query", ns::kRoster); !query.isNull()) {
            for (Stanza item = query.firstChild(); !item.isNull(); item = item.next())
                if (item.name() == QLatin1String("item"))
                    applyRosterItem(item, true);
        } else if (Stanza block = stanza.child("block", ns::kBlocking); !block.isNull()) {
            applyBlockItems(block, true);
        } else if (Stanza unblock = stanza.child("unblock", ns::kBlocking); !unblock.isNull()) {
            applyBlockItems(unblock, false);
        }
        // The sender of a push expects an answer with the same id; without `to` it goes back to
        // the account's own server.
        Stanza result = connection_->newStanza("iq");
        result.setAttr("type", QStringLiteral("result")).setAttr("id", stanza.attr("id"));
        connection_->send(result);
        return;
    }
    // Other requests are answered with an error, as XMPP requires a reply to each. A roster or
    // block push from a foreign address ends here and changes nothing.
    if (type == QLatin1String("get") || type == QLatin1String("set")) {
        Stanza error = connection_->newStanza("iq");
        error.setAttr("type", QStringLiteral("error")).setAttr("id", stanza.attr("id"));
        if (!from.isEmpty())
            error.setAttr("to", from);
        Stanza e = error.addChild("error");
        e.setAttr("type", QStringLiteral("cancel"));
        e.addChild("service-unavailable", ns::kStanzas);
        connection_->send(error);
    }
}

} // namespace platform::im::xmpp
