/*
 * Runs an XMPP session on libstrophe from a Qt event loop. The library is loaded at run time into
 * a table of function pointers that Stanza and Connection call through, and a Stanza holds one
 * counted reference to a library element. Both connect methods build a fresh library connection
 * with resetConn; after that, socket notifiers, the timer and queued calls lead to pump, which
 * runs the library's steps. Inside those steps the library calls back into ConnectionAccess, which
 * updates the state flags and passes events and stanzas to onEvent and onStanza, so handlers run
 * in the middle of a pump.
 */
#include "platform/services/im/xmpp/XmppConnection.h"

#include "platform/core/Log.h"

#include <QHash>
#include <QSocketNotifier>
#include <QTimer>

#include <strophe.h>

#include <dlfcn.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace platform::im::xmpp {

// ---- The library --------------------------------------------------------

namespace {

// libstrophe (and OpenSSL under it) is opened on the first connection, not
// at launch: the program does not link it, it calls it through this table.
#define SCHOOLHOME_STROPHE_FUNCTIONS(X) \
    X(xmpp_conn_get_bound_jid) \
    X(xmpp_conn_is_connected) \
    X(xmpp_conn_is_connecting) \
    X(xmpp_conn_is_disconnected) \
    X(xmpp_conn_new) \
    X(xmpp_conn_open_stream_default) \
    X(xmpp_conn_release) \
    X(xmpp_conn_send_queue_len) \
    X(xmpp_conn_set_flags) \
    X(xmpp_conn_set_jid) \
    X(xmpp_conn_set_pass) \
    X(xmpp_conn_set_sockopt_callback) \
    X(xmpp_connect_client) \
    X(xmpp_connect_raw) \
    X(xmpp_ctx_free) \
    X(xmpp_ctx_new) \
    X(xmpp_disconnect) \
    X(xmpp_free) \
    X(xmpp_handler_add) \
    X(xmpp_handler_delete) \
    X(xmpp_initialize) \
    X(xmpp_run_once) \
    X(xmpp_send) \
    X(xmpp_send_raw) \
    X(xmpp_stanza_add_child) \
    X(xmpp_stanza_clone) \
    X(xmpp_stanza_get_attribute) \
    X(xmpp_stanza_get_child_by_name) \
    X(xmpp_stanza_get_child_by_name_and_ns) \
    X(xmpp_stanza_get_children) \
    X(xmpp_stanza_get_context) \
    X(xmpp_stanza_get_name) \
    X(xmpp_stanza_get_next) \
    X(xmpp_stanza_get_ns) \
    X(xmpp_stanza_get_text) \
    X(xmpp_stanza_new) \
    X(xmpp_stanza_release) \
    X(xmpp_stanza_set_attribute) \
    X(xmpp_stanza_set_name) \
    X(xmpp_stanza_set_ns) \
    X(xmpp_stanza_set_text_with_size) \
    X(xmpp_stanza_to_text) \
    X(xmpp_uuid_gen)

// One pointer per listed function, typed from its declaration in strophe.h, so calls through the
// table are checked like direct ones. A function added to the list above gets both its member and
// its lookup from there.
struct Strophe {
#define SCHOOLHOME_STROPHE_MEMBER(f) decltype(&::f) f = nullptr;
    SCHOOLHOME_STROPHE_FUNCTIONS(SCHOOLHOME_STROPHE_MEMBER)
#undef SCHOOLHOME_STROPHE_MEMBER
    bool loaded = false;
};

Strophe openStrophe()
{
    Strophe s;
    // RTLD_NOW resolves the library's own symbols here, so a missing one fails as a null handle
    // instead of at some later call. RTLD_LOCAL keeps its names out of other libraries' lookups.
    void* handle = dlopen(SCHOOLHOME_STROPHE_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        log(QStringLiteral("im: cannot load %1: %2").arg(QStringLiteral(SCHOOLHOME_STROPHE_SONAME), QString::fromLocal8Bit(dlerror())));
        return s;
    }
    // The lookups go on after a missing function, so one run logs each absent name.
    bool complete = true;
#define SCHOOLHOME_STROPHE_RESOLVE(f)                                                             \
    s.f = reinterpret_cast<decltype(&::f)>(dlsym(handle, #f));                                  \
    if (!s.f) {                                                                                 \
        log(QStringLiteral("im: %1 has no %2").arg(QStringLiteral(SCHOOLHOME_STROPHE_SONAME), QStringLiteral(#f))); \
        complete = false;                                                                       \
    }
    SCHOOLHOME_STROPHE_FUNCTIONS(SCHOOLHOME_STROPHE_RESOLVE)
#undef SCHOOLHOME_STROPHE_RESOLVE
    if (!complete)
        return Strophe{}; // the handle stays open: nothing of it is called
    s.xmpp_initialize();
    s.loaded = true;
    return s;
}

//! The library's functions, opened once; `loaded` is false when it could not
//! be opened (logged), and then no connection has a context.
const Strophe& lib()
{
    // Initialised once, on the first call. A failure is kept too, so a library installed later is
    // not seen until the program restarts.
    static const Strophe s = openStrophe();
    return s;
}

} // namespace

// ---- Stanza -------------------------------------------------------------

Stanza::Stanza(_xmpp_stanza_t* s, bool addRef) : s_(s)
{
    // xmpp_stanza_clone makes no copy, it raises the reference count. Copies of a Stanza therefore
    // share one element, and a change through one shows in the others.
    if (s_ && addRef)
        lib().xmpp_stanza_clone(s_);
}

Stanza Stanza::borrow(_xmpp_stanza_t* s)
{
    return Stanza(s, true);
}

// The new element starts with one reference, which this object owns. With a null ctx the Stanza
// stays null; its setters then do nothing, its getters return empty values and send drops it.
Stanza::Stanza(_xmpp_ctx_t* ctx, const char* name) : s_(ctx ? lib().xmpp_stanza_new(ctx) : nullptr)
{
    if (s_)
        lib().xmpp_stanza_set_name(s_, name);
}

Stanza::Stanza(const Stanza& other) : Stanza(other.s_, true) {}

Stanza& Stanza::operator=(const Stanza& other)
{
    if (this != &other) {
        if (other.s_)
            lib().xmpp_stanza_clone(other.s_);
        if (s_)
            lib().xmpp_stanza_release(s_);
        s_ = other.s_;
    }
    return *this;
}

Stanza::~Stanza()
{
    if (s_)
        lib().xmpp_stanza_release(s_);
}

QString Stanza::name() const
{
    const char* n = s_ ? lib().xmpp_stanza_get_name(s_) : nullptr;
    return n ? QString::fromUtf8(n) : QString();
}

QString Stanza::ns() const
{
    const char* n = s_ ? lib().xmpp_stanza_get_ns(s_) : nullptr;
    return n ? QString::fromUtf8(n) : QString();
}

QString Stanza::attr(const char* key) const
{
    const char* v = s_ ? lib().xmpp_stanza_get_attribute(s_, key) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

bool Stanza::hasAttr(const char* key) const
{
    // Tells an empty attribute from a missing one; the strings attr returns for the two compare
    // equal.
    return s_ && lib().xmpp_stanza_get_attribute(s_, key) != nullptr;
}

Stanza& Stanza::setAttr(const char* key, const QString& value)
{
    if (s_)
        lib().xmpp_stanza_set_attribute(s_, key, value.toUtf8().constData());
    return *this;
}

Stanza& Stanza::setNs(const char* ns)
{
    if (s_)
        lib().xmpp_stanza_set_ns(s_, ns);
    return *this;
}

Stanza Stanza::addChild(const char* name, const char* ns)
{
    if (!s_)
        return {};
    Stanza c(lib().xmpp_stanza_get_context(s_), name);
    if (ns)
        c.setNs(ns);
    // The parent takes a reference of its own, so the child outlives c, and the caller can still
    // fill it in through the returned handle. Chains such as addChild("query").addChild("item")
    // depend on this.
    lib().xmpp_stanza_add_child(s_, c.s_);
    return c;
}

Stanza& Stanza::setText(const QString& text)
{
    if (!s_)
        return *this;
    // Text is a node of its own below the element, so a second call adds text and does not replace
    // the first.
    xmpp_stanza_t* t = lib().xmpp_stanza_new(lib().xmpp_stanza_get_context(s_));
    const QByteArray utf8 = text.toUtf8();
    lib().xmpp_stanza_set_text_with_size(t, utf8.constData(), size_t(utf8.size()));
    lib().xmpp_stanza_add_child(s_, t);
    lib().xmpp_stanza_release(t);
    return *this;
}

QString Stanza::text() const
{
    if (!s_)
        return QString();
    char* t = lib().xmpp_stanza_get_text(s_);
    if (!t)
        return QString();
    const QString out = QString::fromUtf8(t);
    // The library allocated t, so the library must free it, with the context it came from.
    lib().xmpp_free(lib().xmpp_stanza_get_context(s_), t);
    return out;
}

Stanza Stanza::child(const char* name, const char* ns) const
{
    if (!s_)
        return {};
    // No match gives null, which borrow turns into a null Stanza, so calls can be chained:
    // child("status").text() is empty when there is no such element.
    xmpp_stanza_t* c = ns ? lib().xmpp_stanza_get_child_by_name_and_ns(s_, name, ns) : lib().xmpp_stanza_get_child_by_name(s_, name);
    return borrow(c);
}

Stanza Stanza::firstChild() const
{
    return s_ ? borrow(lib().xmpp_stanza_get_children(s_)) : Stanza();
}

Stanza Stanza::next() const
{
    return s_ ? borrow(lib().xmpp_stanza_get_next(s_)) : Stanza();
}

QByteArray Stanza::toXml() const
{
    if (!s_)
        return {};
    char* buf = nullptr;
    size_t len = 0;
    if (lib().xmpp_stanza_to_text(s_, &buf, &len) != XMPP_EOK)
        return {};
    QByteArray out(buf, qsizetype(len));
    lib().xmpp_free(lib().xmpp_stanza_get_context(s_), buf);
    return out;
}

// ---- Connection ---------------------------------------------------------

namespace {

// Leads from a library connection to its owner, for the socket callback, which gets no user
// pointer. An entry must be removed before its library connection is released.
QHash<const xmpp_conn_t*, Connection*>& connections()
{
    static QHash<const xmpp_conn_t*, Connection*> map;
    return map;
}

void libraryLog(void*, xmpp_log_level_t level, const char* area, const char* msg)
{
    if (level >= XMPP_LEVEL_ERROR)
        log(QStringLiteral("im: xmpp %1: %2").arg(QString::fromUtf8(area), QString::fromUtf8(msg)));
}

const xmpp_log_t kLog = {&libraryLog, nullptr};

// Steps of the library per wake-up. What the library queues for itself
// (stream restarts, authentication steps, bind) is written on a later step
// than the one that queued it; with two steps a login waited for the timer
// several times (about 210 ms), with eight it does not (about 75 ms). An idle
// step costs one poll of the socket, so once the connection is up a wake ends
// at the first step that read no stanza and left nothing to write or read.
constexpr int kStepsPerWake = 8;

} // namespace

struct ConnectionAccess {
    static void connHandler(xmpp_conn_t* conn, xmpp_conn_event_t status, int error,
                            xmpp_stream_error_t* streamError, void* user)
    {
        auto* self = static_cast<Connection*>(user);
        (void)conn;
        (void)error;
        if (self->quiet_)
            return;
        if (streamError) {
            if (streamError->type == XMPP_SE_CONFLICT)
                self->conflict_ = true;
            if (streamError->stanza) {
                Stanza s = Stanza::borrow(streamError->stanza);
                // The condition is the first child not named text: an error holding <conflict/>
                // and <text/> gives "conflict".
                for (Stanza c = s.firstChild(); !c.isNull(); c = c.next())
                    if (c.name() != QLatin1String("text")) {
                        self->streamError_ = c.name();
                        break;
                    }
            }
        }
        Connection::Event event = Connection::Event::Disconnected;
        if (status == XMPP_CONN_CONNECT) {
            self->authenticated_ = true;
            self->transportUp_ = true;
            event = Connection::Event::Connected;
        } else if (status == XMPP_CONN_RAW_CONNECT) {
            self->transportUp_ = true;
            event = Connection::Event::RawConnected;
        }
        // The flags together tell the cause. A refused port gives transportWasUp false, a refused
        // password gives it true with authenticated false, and a session lost later has both true.
        Connection::Failure f{self->transportUp_, self->conflict_, self->authenticated_, self->streamError_};
        // The descriptor belongs to the library and its number can be reused once closed, so the
        // notifiers go before the handler can open another connection.
        if (event == Connection::Event::Disconnected)
            self->detachSocket();
        if (self->onEvent)
            self->onEvent(event, f);
    }

    static int stanzaHandler(xmpp_conn_t*, xmpp_stanza_t* stanza, void* user)
    {
        auto* self = static_cast<Connection*>(user);
        // Counted even when onStanza is unset, because pump compares the number to learn whether a
        // step read a stanza.
        ++self->stanzasSeen_;
        if (self->onStanza)
            self->onStanza(Stanza::borrow(stanza));
        // Returning 0 would remove the handler after its first stanza.
        return 1;
    }

    static int sockopt(xmpp_conn_t* conn, void* sock)
    {
        const int fd = *static_cast<int*>(sock);
        // Small stanzas must not wait for Nagle's algorithm.
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The library calls this with a new socket before connecting it, the first moment the
        // descriptor is known. The connection must be in the map by then.
        if (Connection* self = connections().value(conn))
            self->attachSocket(fd);
        return 0;
    }
};

Connection::Connection()
{
    if (lib().loaded)
        ctx_ = lib().xmpp_ctx_new(nullptr, &kLog);
    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] { pump(kStepsPerWake); });
}

Connection::~Connection()
{
    detachSocket();
    if (conn_) {
        connections().remove(conn_);
        // Drop the handlers first: the library may report the end of the
        // connection while it is released.
        xmpp_conn_t* c = conn_;
        conn_ = nullptr;
        quiet_ = true;
        lib().xmpp_handler_delete(c, &ConnectionAccess::stanzaHandler);
        lib().xmpp_conn_release(c);
    }
    // The context goes last, because the connection was made in it.
    if (ctx_)
        lib().xmpp_ctx_free(ctx_);
}

QString Connection::libraryVersion()
{
    return QStringLiteral("libstrophe " SCHOOLHOME_STROPHE_VERSION);
}

// Gives each attempt a new library connection and clears what the last one recorded for Failure.
// Without a context conn_ stays null, so callers must check it.
void Connection::resetConn()
{
    detachSocket();
    if (conn_) {
        connections().remove(conn_);
        // Without this, the end of the old connection could reach onEvent and look like a failure
        // of the new attempt.
        quiet_ = true;
        lib().xmpp_conn_release(conn_);
        conn_ = nullptr;
        quiet_ = false;
    }
    if (!ctx_)
        return;
    conn_ = lib().xmpp_conn_new(ctx_);
    connections().insert(conn_, this);
    lib().xmpp_conn_set_flags(conn_, XMPP_CONN_FLAG_DISABLE_TLS | XMPP_CONN_FLAG_DISABLE_SM);
    lib().xmpp_conn_set_sockopt_callback(conn_, &ConnectionAccess::sockopt);
    // The three nulls are the filters for namespace, name and type, so no stanza is left out by
    // them.
    lib().xmpp_handler_add(conn_, &ConnectionAccess::stanzaHandler, nullptr, nullptr, nullptr, this);
    transportUp_ = false;
    authenticated_ = false;
    conflict_ = false;
    streamError_.clear();
}

// True means only that the attempt has begun; its outcome comes later through onEvent. False means
// there is no library or it refused at once.
bool Connection::connectClient(const QString& jid, const QString& password, const QString& host, int port)
{
    resetConn();
    if (!conn_)
        return false;
    lib().xmpp_conn_set_jid(conn_, jid.toUtf8().constData());
    lib().xmpp_conn_set_pass(conn_, password.toUtf8().constData());
    const int rc = lib().xmpp_connect_client(conn_, host.toUtf8().constData(), static_cast<unsigned short>(port),
                                       &ConnectionAccess::connHandler, this);
    // Started even when rc is an error: the queued pump then finds the connection disconnected and
    // stops it.
    timer_->start();
    schedulePump();
    return rc == XMPP_EOK;
}

bool Connection::connectRaw(const QString& domain, const QString& host, int port)
{
    resetConn();
    if (!conn_)
        return false;
    lib().xmpp_conn_set_jid(conn_, domain.toUtf8().constData());
    const int rc = lib().xmpp_connect_raw(conn_, host.toUtf8().constData(), static_cast<unsigned short>(port),
                                    &ConnectionAccess::connHandler, this);
    timer_->start();
    schedulePump();
    return rc == XMPP_EOK;
}

void Connection::openStream()
{
    if (conn_)
        lib().xmpp_conn_open_stream_default(conn_);
    schedulePump();
}

void Connection::disconnect()
{
    if (conn_ && !lib().xmpp_conn_is_disconnected(conn_)) {
        // Starts an orderly close. The end is told by a Disconnected event from a later step, so
        // pumping has to go on until then.
        lib().xmpp_disconnect(conn_);
        schedulePump();
    }
}

bool Connection::isConnected() const
{
    // Both are needed: the library counts as connected as soon as the socket is up, before the
    // login, and authenticated_ stays true after a session is lost.
    return conn_ && authenticated_ && lib().xmpp_conn_is_connected(conn_);
}

bool Connection::isConnecting() const
{
    return conn_ && (lib().xmpp_conn_is_connecting(conn_) || (lib().xmpp_conn_is_connected(conn_) && !authenticated_));
}

QString Connection::boundJid() const
{
    const char* j = conn_ ? lib().xmpp_conn_get_bound_jid(conn_) : nullptr;
    return j ? QString::fromUtf8(j) : QString();
}

QString Connection::newId() const
{
    char* id = ctx_ ? lib().xmpp_uuid_gen(ctx_) : nullptr;
    const QString out = id ? QString::fromLatin1(id) : QString();
    if (id)
        lib().xmpp_free(ctx_, id);
    return out;
}

void Connection::send(const Stanza& stanza)
{
    // A stanza sent while the connection is down is dropped without a sign; it is not kept for the
    // next connection.
    if (!conn_ || stanza.isNull() || !lib().xmpp_conn_is_connected(conn_))
        return;
    lib().xmpp_send(conn_, stanza.raw());
    schedulePump();
}

void Connection::sendRaw(const QByteArray& xml)
{
    if (!conn_ || !lib().xmpp_conn_is_connected(conn_))
        return;
    lib().xmpp_send_raw(conn_, xml.constData(), size_t(xml.size()));
    schedulePump();
}

void Connection::attachSocket(int fd)
{
    detachSocket();
    fd_ = fd;
    auto wake = [this] { pump(kStepsPerWake); };
    read_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(read_.get(), &QSocketNotifier::activated, this, wake);
    // Writable once the connection is up: only watched while connecting.
    write_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(write_.get(), &QSocketNotifier::activated, this, wake);
}

// Ends the watching only; closing the descriptor is left to the library. With fd_ at -1, isIdle is
// false.
void Connection::detachSocket()
{
    read_.reset();
    write_.reset();
    fd_ = -1;
}

// Sends made in one turn of the event loop share one pump: the first queues it, the others return
// here. It runs after the caller has returned, so send does not call handlers itself.
void Connection::schedulePump()
{
    if (pumpQueued_)
        return;
    pumpQueued_ = true;
    std::weak_ptr<int> alive = alive_;
    QTimer::singleShot(0, this, [this, alive] {
        if (!alive.lock())
            return;
        // Cleared before pumping, so a stanza that a handler sends during the last step queues
        // another pump instead of waiting for the timer.
        pumpQueued_ = false;
        pump(kStepsPerWake);
    });
}

bool Connection::isIdle() const
{
    if (!conn_ || fd_ < 0 || lib().xmpp_conn_send_queue_len(conn_) > 0)
        return false;
    // A failed ioctl counts as not idle, which costs some more polls but leaves no data waiting.
    int unread = 0;
    return ioctl(fd_, FIONREAD, &unread) == 0 && unread == 0;
}

void Connection::flush()
{
    pump(1);
}

void Connection::pump(int steps)
{
    // Handlers run inside a step and may call flush; the guard keeps the library's loop from being
    // entered again.
    if (pumping_ || !ctx_)
        return;
    pumping_ = true;
    std::weak_ptr<int> alive = alive_;
    for (int step = 0; step < steps; ++step) {
        const std::uint64_t seen = stanzasSeen_;
        lib().xmpp_run_once(ctx_, 0);
        // alive_ expires with the object, so a failed lock means a handler deleted it. No member
        // may be touched then, not even to clear pumping_.
        if (!alive.lock())
            return;
        // Example with one stanza waiting: step 1 reads it, so the count differs and the loop goes
        // on; step 2 reads nothing and finds nothing queued, so it ends after two of eight steps.
        // Before the login this shortcut is off.
        if (authenticated_ && seen == stanzasSeen_ && isIdle())
            break;
        // A refused connection and a refused login end alike in the library:
        // remember whether the server's end was ever reached. The library
        // leaves its connecting state in the step that finds the socket
        // connected and reads the server's first bytes only in a later step,
        // so a login that fails is seen connected here first, whichever wake
        // (socket, timer or queued step) ran those steps.
        if (!transportUp_ && conn_ && !lib().xmpp_conn_is_connecting(conn_) && !lib().xmpp_conn_is_disconnected(conn_))
            transportUp_ = true;
    }
    pumping_ = false;
    // A connected socket is writable nearly all the time, so leaving this notifier on would wake
    // the loop without pause.
    if (write_)
        write_->setEnabled(conn_ && lib().xmpp_conn_is_connecting(conn_));
    if (conn_ && lib().xmpp_conn_is_disconnected(conn_))
        timer_->stop();
}

} // namespace platform::im::xmpp
