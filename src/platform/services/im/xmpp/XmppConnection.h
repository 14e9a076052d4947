#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

struct _xmpp_ctx_t;
struct _xmpp_conn_t;
struct _xmpp_stanza_t;
class QSocketNotifier;
class QTimer;

namespace platform::im::xmpp {

//! A stanza under construction or received; a thin owner of a libstrophe stanza.
class Stanza {
public:
    Stanza() = default;
    //! Takes a reference to a stanza that libstrophe owns.
    static Stanza borrow(_xmpp_stanza_t* s);
    Stanza(_xmpp_ctx_t* ctx, const char* name);
    Stanza(const Stanza& other);
    Stanza& operator=(const Stanza& other);
    ~Stanza();

    bool isNull() const { return s_ == nullptr; }
    _xmpp_stanza_t* raw() const { return s_; }

    QString name() const;
    QString ns() const;
    QString attr(const char* key) const;
    bool hasAttr(const char* key) const;
    Stanza& setAttr(const char* key, const QString& value);
    Stanza& setNs(const char* ns);
    //! Adds a child element and returns it.
    Stanza addChild(const char* name, const char* ns = nullptr);
    Stanza& setText(const QString& text);
    QString text() const;
    Stanza child(const char* name, const char* ns = nullptr) const;
    Stanza firstChild() const;
    Stanza next() const;
    //! The element as XML text.
    QByteArray toXml() const;

private:
    explicit Stanza(_xmpp_stanza_t* s, bool addRef);
    _xmpp_stanza_t* s_ = nullptr;
};

//! One XMPP connection through libstrophe, driven by the UI thread's event
//! loop: a socket notifier on the library's socket and a 100 ms timer for the
//! library's timed work; every wake-up runs several steps of the library, so
//! that what the library queued for itself (stream restarts, authentication
//! steps) goes out at once. One library context per connection.
class Connection : public QObject {
public:
    enum class Event { Connected, RawConnected, Disconnected };
    struct Failure {
        bool transportWasUp = false;   //!< the TCP connection came up
        bool conflict = false;         //!< the server's stream error <conflict/>
        bool authenticated = false;    //!< the session had been open
        QString streamError;           //!< the stream error's condition, if any
    };

    Connection();
    ~Connection() override;

    //! Connects and logs in as `jid` (a full address) at host:port.
    bool connectClient(const QString& jid, const QString& password, const QString& host, int port);
    //! Connects without logging in (in-band registration); RawConnected opens the stream.
    bool connectRaw(const QString& domain, const QString& host, int port);
    void openStream();
    void disconnect();
    bool isConnected() const;
    bool isConnecting() const;

    void send(const Stanza& stanza);
    //! Writes what was sent now, in one step of the library, unless the
    //! connection is in a step already (that step writes it).
    void flush();
    void sendRaw(const QByteArray& xml);
    _xmpp_ctx_t* context() const { return ctx_; }
    //! The address the server bound.
    QString boundJid() const;
    Stanza newStanza(const char* name) const { return Stanza(ctx_, name); }
    //! A fresh stanza id from the library.
    QString newId() const;

    std::function<void(Event, const Failure&)> onEvent;
    std::function<void(const Stanza&)> onStanza;

    //! The library's version text.
    static QString libraryVersion();

private:
    friend struct ConnectionAccess;
    void attachSocket(int fd);
    void detachSocket();
    void pump(int steps);
    void schedulePump();
    //! Nothing to write and nothing come to read.
    bool isIdle() const;
    void resetConn();

    _xmpp_ctx_t* ctx_ = nullptr;
    _xmpp_conn_t* conn_ = nullptr;
    std::unique_ptr<QSocketNotifier> read_;
    std::unique_ptr<QSocketNotifier> write_;
    QTimer* timer_ = nullptr;
    int fd_ = -1;
    bool transportUp_ = false;
    bool authenticated_ = false;
    bool pumping_ = false;
    bool pumpQueued_ = false;
    bool conflict_ = false;
    bool quiet_ = false; // releasing a connection: its last events are not ours to hear
    std::uint64_t stanzasSeen_ = 0; // stanzas handed to onStanza so far
    QString streamError_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace platform::im::xmpp
