#pragma once
// The rules of the notices tab apart from its views: which of the three
// boxes is shown (inbox, sent box, send menu), their rows and paging, a
// deletion and the refill after it, the offline copy of a first page, the
// send rights and the unread count. The screen draws what this holds and
// hands it the person's taps.

#include "models/ReplyModels.h"
#include "serverclient/OAuthClient.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace notices {

//! The modes of the notices tab.
enum NoticeBoxMode { NoticeBoxInbox = 1, NoticeBoxSent = 2, NoticeBoxSendMenu = 3 };

//! The notice model of a box's rows.
template <serverclient::NoticeBox B>
using NoticeRow = std::conditional_t<B == serverclient::NoticeBox::Inbox, RecevieSMSListInfo, SendSMSListInfo>;

class NoticeBoxes : public QObject {
    Q_OBJECT
public:
    //! The app-wide overlay and the network test. They are used by replies
    //! that arrive after the boxes are gone, too.
    struct Hooks {
        std::function<void(const QString& text)> loading;
        std::function<void()> loaded;
        std::function<void(const QString& text)> say;
        std::function<bool()> online;
    };
    //! What the screen shows of the boxes; called only while they live.
    //! Every hook of both is set.
    struct View {
        //! The mode changed: the header and the list follow it.
        std::function<void()> modeChanged;
        //! The rows (or the send menu's titles) changed.
        std::function<void()> rowsChanged;
        //! The pull-down refresh ends.
        std::function<void()> refreshEnded;
        //! The empty-list text shows or goes.
        std::function<void(bool shown)> emptyShown;
        //! The unread count changed.
        std::function<void()> countChanged;
    };

    NoticeBoxes(Hooks hooks, View view);
    ~NoticeBoxes() override;

    int mode() const { return mode_; }
    bool searching() const { return search_; }
    const QList<RecevieSMSListInfo>& inbox() const { return inbox_; }
    const QList<SendSMSListInfo>& sent() const { return sent_; }
    //! Notices of the box on screen; 0 in the send menu.
    int rowCount() const;
    //! The send menu: the titles the user has the right to, in menu order.
    const QStringList& menu() const { return menu_; }
    //! Whether the rights give the send kind at rights position `position`.
    bool mayUse(int position) const;
    qint64 unread() const { return unread_; }
    //! A list request whose reply has not been handled yet.
    bool listPending() const;

    //! The send-menu title of a rights position and its image.
    static QString menuTitle(int position);
    static QString menuImage(const QString& title);

    // What the person does.
    void showSendMenu();
    //! The inbox or the sent box, from its first page.
    void showBox(int mode);
    //! The first page of the box on screen.
    void firstPage();
    //! The screen shows again: the next page replaces the rows.
    void appeared();
    //! The search the query screen asked for, when it asked for one: its
    //! first page replaces the rows. True when a search started.
    bool startAskedSearch();
    //! Pull-down: the newest page (the rights in the send menu).
    void newestPage();
    //! Pull-up: the next older page.
    void more();
    //! Deletes the notice of `section`; the page is refilled by one.
    void remove(int section);
    //! Marks inbox notice `section` read, lowers the count for a recent
    //! unread one, and reports it read. The notice as opened.
    std::optional<RecevieSMSListInfo> openInbox(int section);

    //! Puts a page that arrived into the rows of box `B`, as its reply does
    //! (the benchmarks fill a box through it).
    template <serverclient::NoticeBox B>
    void take(const QList<NoticeRow<B>>& list);

    // Requests.
    void askRights();
    void askUnreadCount();
    //! The schools of a send kind; `done` gets them while the boxes live.
    void askSchools(const QString& msgType, std::function<void(const QList<LimitSchoolModel>&)> done);

private:
    void showPage();
    bool current(int mode, quint64 generation) const;
    template <serverclient::NoticeBox B>
    QList<NoticeRow<B>>& rows();
    //! The box loader: the server's page, or without a network the offline copy.
    template <serverclient::NoticeBox B>
    void load(const QString& anchor, const QString& size, const QString& direction);
    template <serverclient::NoticeBox B>
    void requestPage(const QString& anchor, const QString& size, const QString& direction);
    template <serverclient::NoticeBox B>
    void requestSearch(const QString& anchor, const QString& size, const QString& direction);
    //! Whether a list reply still belongs on screen and the server gave it
    //! (else the refresh ends, after "获取数据失败" for a refusal).
    bool listReplyUsable(int mode, quint64 generation, const QString& code);
    serverclient::JSONReplyOperation::Failure listRequestFailed(const QString& hint);
    //! Keeps a list request while it runs. A first page (`append` 0) makes
    //! every earlier page moot (its reply would be replaced or dropped), so
    //! those are cancelled and their replies not read; the overlay stays up
    //! for the new one.
    void track(const std::shared_ptr<serverclient::JSONReplyOperation>& request, int append);
    void reportRead(const RecevieSMSListInfo& notice);
    void ended();

    std::shared_ptr<const Hooks> hooks_;
    View view_;
    int mode_ = NoticeBoxInbox;
    quint64 generation_ = 0;
    QList<RecevieSMSListInfo> inbox_;
    QList<SendSMSListInfo> sent_;
    //! Paging: the notice a page starts after ("0" the newest), its direction
    //! ("DOWN" older, or empty), and whether the next reply is appended.
    QString anchor_ = QStringLiteral("0");
    QString direction_ = QString(QLatin1String(""));
    int append_ = 0;
    bool search_ = false;
    //! A deletion's refill is on its way: an empty page says nothing.
    bool deleting_ = false;
    QVariantList rights_;
    QStringList menu_;
    qint64 unread_ = 0;
    std::vector<std::weak_ptr<serverclient::JSONReplyOperation>> listRequests_;
};

} // namespace notices
