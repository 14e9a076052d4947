#include "notices/NoticeBoxes.h"

#include "models/session/LoginCache.h"
#include "notices/NoticeSupport.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "serverclient/QKHttpTool.h"

#include <algorithm>

namespace notices {

using serverclient::NoticeBox;

namespace {
const QString kPageSize = QStringLiteral("20");
const QString kDown = QStringLiteral("DOWN");
const QString kEmpty = QString(QLatin1String(""));

serverclient::OAuthClient& client() { return serverclient::OAuthClient::sharedClient(); }
platform::NotificationCenter& center() { return platform::NotificationCenter::defaultCenter(); }

struct MenuEntry {
    const char16_t* title;
    const char* image;
};
// By position of the rights array.
const MenuEntry kMenu[7] = {
    {u"班级通知", "xxt_bjdx"},     {u"群发家长通知", "xxt_jzqfdx"}, {u"群发办公通知", "xxt_qtjsdx"},
    {u"办公通知", "xxt_jsfzdx"},   {u"学生分组通知", "xxt_bbjsdx"}, {u"本班教师通知", "xxt_bbjsdx"},
    {u"联系老师", "xxt_bbjsdx"},
};

//! The most notices a box's offline copy keeps. A first page is twenty; a
//! server that sends thousands for it would otherwise have each of them
//! archived into the settings, which are rewritten whole at every change.
constexpr qsizetype kOfflineCopyLimit = 200;

template <class Row>
QVariantList archived(const QList<Row>& rows)
{
    return models::archive::archivedList(rows.first(qMin(rows.size(), kOfflineCopyLimit)));
}

constexpr int modeOf(NoticeBox box) { return box == NoticeBox::Inbox ? NoticeBoxInbox : NoticeBoxSent; }

template <NoticeBox B>
const QString& copyKey()
{
    return B == NoticeBox::Inbox ? keys::inboxCopy : keys::sentCopy;
}
} // namespace

NoticeBoxes::NoticeBoxes(Hooks hooks, View view)
    : hooks_(std::make_shared<const Hooks>(std::move(hooks)))
    , view_(std::move(view))
{
}

NoticeBoxes::~NoticeBoxes() = default;

QString NoticeBoxes::menuTitle(int position)
{
    if (position < 0 || position >= 7)
        return {};
    return QString::fromUtf16(kMenu[position].title);
}

QString NoticeBoxes::menuImage(const QString& title)
{
    for (const MenuEntry& e : kMenu)
        if (title == QString::fromUtf16(e.title))
            return QString::fromLatin1(e.image);
    return {};
}

bool NoticeBoxes::mayUse(int position) const
{
    // A missing entry is no right.
    return position >= 0 && position < rights_.size() && models::fill::toText(rights_[position]) == QLatin1String("1");
}

bool NoticeBoxes::current(int mode, quint64 generation) const
{
    return mode == mode_ && generation == generation_;
}

int NoticeBoxes::rowCount() const
{
    if (mode_ == NoticeBoxInbox)
        return int(inbox_.size());
    if (mode_ == NoticeBoxSent)
        return int(sent_.size());
    return 0;
}

template <NoticeBox B>
QList<NoticeRow<B>>& NoticeBoxes::rows()
{
    if constexpr (B == NoticeBox::Inbox)
        return inbox_;
    else
        return sent_;
}

void NoticeBoxes::ended() { view_.refreshEnded(); }

// --- modes --------------------------------------------------------------------

void NoticeBoxes::showSendMenu()
{
    deleting_ = false;
    mode_ = NoticeBoxSendMenu;
    ++generation_;
    view_.modeChanged();
}

void NoticeBoxes::showBox(int mode)
{
    deleting_ = false;
    inbox_.clear();
    sent_.clear();
    ++generation_;
    mode_ = mode;
    append_ = 0;
    anchor_ = QStringLiteral("0");
    direction_ = kEmpty;
    search_ = false;
    view_.modeChanged();
    showPage();
}

void NoticeBoxes::firstPage()
{
    append_ = 0;
    direction_ = kEmpty;
    anchor_ = QStringLiteral("0");
    showPage();
}

void NoticeBoxes::appeared() { append_ = 0; }

bool NoticeBoxes::startAskedSearch()
{
    const QString start = NoticeDefaults::text(keys::sms_startTime);
    const QString type = NoticeDefaults::text(keys::sms_startTime_type);
    if ((start.isEmpty() && !start.isNull()) || type != QLatin1String("1"))
        return false;
    inbox_.clear();
    sent_.clear();
    // The list lets the old rows go with them: it would otherwise ask for
    // cells of rows no longer there while the search is on its way.
    view_.rowsChanged();
    ++generation_;
    NoticeDefaults::set(keys::sms_startTime_type, QStringLiteral("0"));
    search_ = true;
    anchor_ = QStringLiteral("0");
    direction_ = kEmpty;
    showPage();
    return true;
}

// --- paging -------------------------------------------------------------------

void NoticeBoxes::showPage()
{
    if (mode_ == NoticeBoxInbox) {
        if (search_)
            requestSearch<NoticeBox::Inbox>(anchor_, kPageSize, direction_);
        else
            load<NoticeBox::Inbox>(anchor_, kPageSize, direction_);
    } else if (mode_ == NoticeBoxSent) {
        if (search_)
            requestSearch<NoticeBox::Sent>(anchor_, kPageSize, direction_);
        else
            load<NoticeBox::Sent>(anchor_, kPageSize, direction_);
    }
}

void NoticeBoxes::newestPage()
{
    anchor_ = QStringLiteral("0");
    direction_ = kEmpty;
    deleting_ = false;
    append_ = 0;
    if (mode_ == NoticeBoxSendMenu)
        askRights();
    else
        showPage();
}

void NoticeBoxes::more()
{
    deleting_ = false;
    if (mode_ != NoticeBoxSendMenu && rowCount() == 0)
        return;
    append_ = 1;
    direction_ = kDown;
    if (mode_ == NoticeBoxInbox) {
        anchor_ = inbox_.constLast().sms_id;
    } else if (mode_ == NoticeBoxSent) {
        anchor_ = sent_.constLast().sms_id;
        if (sent_.constLast().isLastSendSMS) {
            hooks_->say(QStringLiteral("已没有更多数据"));
            return;
        }
    }
    showPage();
}

template <NoticeBox B>
void NoticeBoxes::load(const QString& anchor, const QString& size, const QString& direction)
{
    if (hooks_->online()) {
        requestPage<B>(anchor, size, direction);
        return;
    }
    // Without a network: the stored copy of the box's first page (a page
    // further down shows nothing more).
    hooks_->say(texts::transportNoMark);
    if (direction == kDown)
        return;
    const QString userid = NoticeDefaults::text(keys::userid);
    QList<NoticeRow<B>>& list = rows<B>();
    list = models::archive::unarchivedList<NoticeRow<B>>(
        NoticeDefaults::object(offlineCopyKey(copyKey<B>(), userid)).toList());
    if (!list.isEmpty())
        view_.emptyShown(false);
    view_.rowsChanged();
    ended();
}

bool NoticeBoxes::listReplyUsable(int mode, quint64 generation, const QString& code)
{
    if (!current(mode, generation)) {
        ended();
        return false;
    }
    if (code != QLatin1String("0")) {
        hooks_->say(texts::failedData);
        ended();
        return false;
    }
    return true;
}

template <NoticeBox B>
void NoticeBoxes::requestPage(const QString& anchor, const QString& size, const QString& direction)
{
    hooks_->loading(texts::loading);
    const QString userid = NoticeDefaults::text(keys::userid);
    QPointer<NoticeBoxes> self(this);
    const quint64 gen = generation_;
    const int append = append_;
    const int pageSize = size.toInt();
    const auto hooks = hooks_;
    track(client().getNoticeBoxList<B>(
              {userid, anchor, direction, size},
              [self, gen, append, pageSize, userid, hooks](const serverclient::NoticeBoxPage<B>& reply) {
                  hooks->loaded();
                  if (!self || !self->listReplyUsable(modeOf(B), gen, reply.code))
                      return;
                  QList<NoticeRow<B>> list = reply.list;
                  if constexpr (B == NoticeBox::Inbox) {
                      (void)pageSize; // the inbox marks no last page
                      if (!list.isEmpty() && append == 0) {
                          NoticeDefaults::setObject(platform::stringWithFormat(QStringLiteral("%@num_xxt"), {userid}), 0);
                          NoticeDefaults::set(platform::stringWithFormat(QStringLiteral("%@xxt_id"), {userid}),
                                              list.first().sms_id);
                          NoticeDefaults::synchronize();
                          center().postNotificationName(QStringLiteral("ShowxxtNotifNotification"), list.first().sms_id);
                      }
                  } else {
                      (void)userid; // the sent box keeps no per-user marks
                      // Only a page shorter than what was asked for is the last one.
                      if (!list.isEmpty())
                          list.last().isLastSendSMS = list.size() < pageSize;
                  }
                  self->append_ = append;
                  self->take<B>(list);
              },
              listRequestFailed(B == NoticeBox::Inbox ? texts::transport : texts::transportNoMark)),
          append);
}

template <NoticeBox B>
void NoticeBoxes::requestSearch(const QString& anchor, const QString& size, const QString& direction)
{
    hooks_->loading(texts::loading);
    QPointer<NoticeBoxes> self(this);
    const quint64 gen = generation_;
    const int append = append_;
    const auto hooks = hooks_;
    track(client().getNoticeBoxList<B>(
              serverclient::NoticeBoxQuery(NoticeDefaults::text(keys::userid), anchor, direction, size)
                  .searching(NoticeDefaults::text(keys::sms_startTime), NoticeDefaults::text(keys::sms_endTime),
                             NoticeDefaults::text(keys::sms_searchKey)),
              [self, gen, append, hooks](const serverclient::NoticeBoxPage<B>& reply) {
                  hooks->loaded();
                  if (!self)
                      return;
                  if (self->current(modeOf(B), gen) && self->search_) {
                      if (reply.code == QLatin1String("0")) {
                          self->append_ = append;
                          self->take<B>(reply.list);
                      } else {
                          hooks->say(texts::failedData);
                      }
                  }
                  self->ended();
              },
              listRequestFailed(texts::transport)),
          append);
}

void NoticeBoxes::track(const std::shared_ptr<serverclient::JSONReplyOperation>& request, int append)
{
    std::erase_if(listRequests_, [](const auto& r) { return r.expired(); });
    if (append == 0) {
        for (const auto& earlier : listRequests_)
            if (auto op = earlier.lock())
                op->cancel();
        listRequests_.clear();
    }
    if (request)
        listRequests_.push_back(request);
}

bool NoticeBoxes::listPending() const
{
    return std::any_of(listRequests_.begin(), listRequests_.end(), [](const auto& r) {
        const auto op = r.lock();
        return op && !op->isCancelled();
    });
}

serverclient::JSONReplyOperation::Failure NoticeBoxes::listRequestFailed(const QString& hint)
{
    QPointer<NoticeBoxes> self(this);
    const auto hooks = hooks_;
    return [self, hooks, hint](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
        hooks->loaded();
        hooks->say(hint);
        if (self)
            self->ended();
    };
}

template <NoticeBox B>
void NoticeBoxes::take(const QList<NoticeRow<B>>& list)
{
    ended();
    if (mode_ != modeOf(B))
        return;
    QList<NoticeRow<B>>& box = rows<B>();
    if (append_ == 1) {
        box.append(list);
        if (list.isEmpty() && !deleting_)
            hooks_->say(QStringLiteral("已没有更多数据"));
    } else {
        box.clear();
        view_.emptyShown(list.isEmpty());
        // A non-empty first page becomes the box's offline copy.
        if (!list.isEmpty()) {
            box = list;
            if (!search_)
                NoticeDefaults::setObject(offlineCopyKey(copyKey<B>(), NoticeDefaults::text(keys::userid)),
                                          archived(list));
        }
    }
    view_.rowsChanged();
}

template void NoticeBoxes::take<NoticeBox::Inbox>(const QList<NoticeRow<NoticeBox::Inbox>>&);
template void NoticeBoxes::take<NoticeBox::Sent>(const QList<NoticeRow<NoticeBox::Sent>>&);

// --- deletion -------------------------------------------------------------------

void NoticeBoxes::remove(int section)
{
    const int mode = mode_;
    if (section < 0 || section >= rowCount())
        return;
    const QString id = mode == NoticeBoxInbox ? inbox_.at(section).sms_id : sent_.at(section).sms_id;
    QPointer<NoticeBoxes> self(this);
    const quint64 gen = generation_;
    const auto hooks = hooks_;
    auto done = [self, mode, gen, id, hooks](serverclient::JSONReplyOperation*, const QVariantMap& reply) {
        if (models::fill::intValue(reply.value(QStringLiteral("code"))) != 0) {
            hooks->say(models::fill::toText(reply.value(QStringLiteral("msg"))));
            return;
        }
        if (!self || !self->current(mode, gen))
            return;
        self->deleting_ = true;
        // The row goes by its notice id: other rows may have come or gone meanwhile.
        if (mode == NoticeBoxInbox)
            self->inbox_.removeIf([&](const RecevieSMSListInfo& r) { return r.sms_id == id; });
        else
            self->sent_.removeIf([&](const SendSMSListInfo& r) { return r.sms_id == id; });
        self->view_.rowsChanged();
        if (!self->search_) {
            self->append_ = 1;
            self->direction_ = kDown;
            if (self->rowCount() > 0) {
                if (mode == NoticeBoxInbox) {
                    self->anchor_ = self->inbox_.constLast().sms_id;
                    self->requestPage<NoticeBox::Inbox>(self->anchor_, QStringLiteral("1"), kDown);
                } else {
                    self->anchor_ = self->sent_.constLast().sms_id;
                    self->requestPage<NoticeBox::Sent>(self->anchor_, QStringLiteral("1"), kDown);
                }
            }
        }
        if (mode == NoticeBoxInbox)
            self->askUnreadCount();
    };
    auto failed = [hooks](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
        hooks->say(QStringLiteral("请求出错，请稍后再试"));
    };
    serverclient::QKHttpTool::sharedTool().deleteNoticeBoxMessages(
        mode == NoticeBoxInbox ? NoticeBox::Inbox : NoticeBox::Sent, id, done, failed);
}

// --- unread count and opening ---------------------------------------------------

void NoticeBoxes::askUnreadCount()
{
    QPointer<NoticeBoxes> self(this);
    const auto hooks = hooks_;
    client().getUnreadSMSNumber(
        [self](const UnreadModel& reply) {
            if (reply.code != QLatin1String("0"))
                return;
            const qint64 count = qMax<qint64>(0, reply.numberCount.toLongLong());
            NoticeDefaults::set(keys::unreadCountNumber, QString::number(count));
            if (self) {
                self->unread_ = count;
                self->view_.countChanged();
            }
        },
        [hooks](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            hooks->loaded();
            hooks->say(texts::transport);
        });
}

std::optional<RecevieSMSListInfo> NoticeBoxes::openInbox(int section)
{
    if (mode_ != NoticeBoxInbox || section < 0 || section >= inbox_.size())
        return std::nullopt;
    RecevieSMSListInfo& notice = inbox_[section];
    const int age = ageInDays(notice.requestDate, platform::Clock::currentDateTime().date());
    if (age < 3 && notice.returnstatus.isEmpty()) {
        unread_ = qMax<qint64>(0, unread_ - 1);
        NoticeDefaults::set(keys::unreadCountNumber, QString::number(unread_));
        view_.countChanged();
    }
    notice.returnstatus = QStringLiteral("0");
    reportRead(notice);
    return notice;
}

void NoticeBoxes::reportRead(const RecevieSMSListInfo& notice)
{
    const auto hooks = hooks_;
    client().setpushmsgstatus(
        idText(notice.sms_id), NoticeDefaults::text(keys::userid), QStringLiteral("0"),
        [](const serverclient::ResultMsg& reply) {
            if (reply.code != QLatin1String("0"))
                platform::log(platform::stringWithFormat(QStringLiteral("已读状态报告err：%@"), {reply.msg}));
        },
        [hooks](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            hooks->loaded();
            hooks->say(texts::transport);
        });
}

// --- send menu ------------------------------------------------------------------

void NoticeBoxes::askRights()
{
    QPointer<NoticeBoxes> self(this);
    const auto hooks = hooks_;
    client().getSMSFunction(
        NoticeDefaults::text(keys::userid),
        [self, hooks](const SMSFunction& reply) {
            // The spinner of a list still on its way stays: it is that
            // list's, and goes with its reply.
            if (!self || !self->listPending())
                hooks->loaded();
            if (!self)
                return;
            self->ended();
            if (reply.code != QLatin1String("0")) {
                hooks->say(QStringLiteral("获取权限失败"));
                return;
            }
            self->rights_ = reply.smsfunction;
            self->menu_.clear();
            for (int i = 0; i < 7; ++i)
                if (self->mayUse(i))
                    self->menu_.append(menuTitle(i));
            if (self->mode_ == NoticeBoxSendMenu)
                self->view_.rowsChanged();
        },
        [self, hooks](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            if (self)
                self->ended();
            hooks->loaded();
            hooks->say(texts::transport);
        });
}

void NoticeBoxes::askSchools(const QString& msgType, std::function<void(const QList<LimitSchoolModel>&)> done)
{
    hooks_->loading(texts::loading);
    QPointer<NoticeBoxes> self(this);
    const auto hooks = hooks_;
    client().getCourseClassListByID(
        NoticeDefaults::text(keys::userid), msgType,
        [self, done, hooks](const LimitSchoolList& reply) {
            hooks->loaded();
            if (reply.code != QLatin1String("0")) {
                hooks->say(texts::failedData);
                return;
            }
            LoginCache::shareInstance().class_list = reply.schoollist;
            NoticeDefaults::set(keys::sendsms_type, QStringLiteral("2"));
            if (self && done)
                done(reply.schoollist);
        },
        [hooks](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            hooks->loaded();
            hooks->say(texts::transport);
        });
}

} // namespace notices
