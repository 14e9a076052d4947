// The contact screens at the sizes they are built for, each beside a bare Qt
// widget showing the same rows, run side by side:
//   conversation list: 500 conversations (400 with friends named in the
//       contact cache, 100 groups with their senders' member names) sorted
//       newest first, built and painted once; then scrolled 40 points a frame
//       and painted (p99 frame time as the counter "p99_ms");
//   member picker: opened over 500 friends (letter sections) and painted;
//   group detail: the grid of 200 member tiles (names from the contact cache)
//       laid out.
// The IM client is an in-memory one with the same answers a logged-in
// client's store gives, so the figures are the screens' own.
#include "contacts/ChatGroupDetailViewController.h"
#include "contacts/ChatListViewController.h"
#include "contacts/ContactSelectionViewController.h"
#include "models/reply/ChatContactModels.h"
#include "models/store/ChatDB.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/im/LocalClient.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/lists/TableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using namespace platform::im;

constexpr int kConversations = 500;
constexpr int kGroups = 100;
constexpr int kBuddies = 500;
constexpr int kMembers = 200;
const QString kOwner = QStringLiteral("900001");

QString nameOf(int i)
{
    static const QString surnames = QStringLiteral("张王李赵刘陈杨黄吴周徐孙马朱胡林郭何高罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁");
    static const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉萍红鹏辉建国文斌");
    return QString(surnames[i % surnames.size()]) + given[(i * 7) % given.size()] + given[(i * 13) % given.size()];
}
QString userOf(int i) { return QString::number(100000 + i); }
QString groupOf(int i) { return QStringLiteral("g%1").arg(5000 + i); }

//! A logged-in client's answers from memory: conversations with their latest
//! messages and unread counts, friends and joined groups.
class MemoryClient : public LocalClient {
public:
    MemoryClient()
    {
        std::mt19937 rng(11);
        const qint64 base = 1765000000000;
        for (int i = 0; i < kConversations; ++i) {
            const bool group = i % (kConversations / kGroups) == 0;
            const QString chatter = group ? groupOf(i / (kConversations / kGroups)) : userOf(i);
            auto m = std::make_shared<Message>();
            m->timestamp = base - qint64(rng() % 86400000ull) * 30;
            MessageBody b;
            const int kind = int(rng() % 4);
            b.type = kind == 0 ? MessageBodyType::Image : kind == 1 ? MessageBodyType::Voice : MessageBodyType::Text;
            b.text = QStringLiteral("明天上午八点在操场集合，记得带水杯%1").arg(i);
            m->messageBodies << b;
            m->from = group ? userOf(int(rng() % kBuddies)) : chatter;
            m->groupSenderName = group ? m->from : QString();
            list_ << std::make_shared<Conversation>(this, chatter, group ? ConversationType::GroupChat : ConversationType::Chat);
            latest_.insert(chatter, m);
            unread_.insert(chatter, int(rng() % 120));
            if (group) {
                Group g = Group::withId(chatter);
                g.groupSubject = QStringLiteral("三年级%1班家长群").arg(i);
                groups_ << g;
            }
        }
        for (int i = 0; i < kBuddies; ++i)
            buddies_ << Buddy{userOf(i), 3};
    }
    QList<ConversationPtr> conversations() const override { return list_; }
    MessagePtr latestMessageOf(const QString& chatter) const override { return latest_.value(chatter); }
    int unreadCountOf(const QString& chatter) const override { return unread_.value(chatter); }
    QList<Group> groupList() const override { return groups_; }
    QList<Buddy> buddyList() const override { return buddies_; }

private:
    QList<ConversationPtr> list_;
    QHash<QString, MessagePtr> latest_;
    QHash<QString, int> unread_;
    QList<Group> groups_;
    QList<Buddy> buddies_;
};

//! The contact cache as the main tabs leave it: every friend named, and the
//! member rows of the groups.
void fillContactCache()
{
    ChatDB db;
    db.createDataBase();
    QList<Chat_FriendInfo> friends;
    for (int i = 0; i < kBuddies; ++i) {
        Chat_FriendInfo f;
        f.friendsuserid = userOf(i);
        f.name = nameOf(i);
        friends << f;
    }
    db.saveContactFriends(friends, kOwner, QStringLiteral("1"));
    for (int g = 0; g < kGroups; ++g)
        for (int k = 0; k < 5; ++k) {
            Chat_FriendInfo m; // as the server's member-name reply gives it
            m.userid = userOf((g * 5 + k) % kBuddies);
            m.membername = nameOf(g * 5 + k);
            db.saveContactChatMember(m, kOwner, groupOf(g));
        }
    for (int i = 0; i < kMembers; ++i) {
        Chat_FriendInfo m;
        m.userid = userOf(i);
        m.membername = nameOf(i);
        db.saveContactChatMember(m, kOwner, QStringLiteral("g-big"));
    }
}

QImage& canvas()
{
    static QImage image(320, 568, QImage::Format_ARGB32_Premultiplied);
    return image;
}

void paint(QWidget& w)
{
    QPainter p(&canvas());
    w.render(&p);
}

void reportP99(benchmark::State& state, std::vector<double>& frames)
{
    std::sort(frames.begin(), frames.end());
    if (!frames.empty())
        state.counters["p99_ms"] = frames[std::min(frames.size() - 1, size_t(double(frames.size()) * 0.99))];
}

void dropDeleted() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// --- conversation list --------------------------------------------------------------------------

void BM_ConversationListBuild(benchmark::State& state)
{
    for (auto _ : state) {
        auto* list = new contacts::ChatListViewController;
        list->view()->setFrame(ui::Rect(0, 0, 320, 568));
        list->refreshDataSource();
        list->tableView()->layoutIfNeeded();
        paint(*list->view());
        state.PauseTiming();
        delete list;
        dropDeleted();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConversationListBuild)->Unit(benchmark::kMillisecond);

//! The same rows in a bare list: names and summaries put together from the
//! same data (a plain sort of the times), one item per row, painted once.
struct BareRow {
    qint64 time;
    QString text;
};
std::vector<BareRow> bareRows()
{
    auto& im = static_cast<MemoryClient&>(Client::shared());
    std::vector<BareRow> rows;
    for (const auto& c : im.conversations()) {
        const MessagePtr m = im.latestMessageOf(c->chatter());
        rows.push_back({m->timestamp, c->chatter() + QLatin1Char('\n') + m->messageBodies[0].text});
    }
    return rows;
}

void BM_BareQtListBuild(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<BareRow> rows = bareRows();
        std::stable_sort(rows.begin(), rows.end(), [](const BareRow& a, const BareRow& b) { return a.time > b.time; });
        auto* list = new QListWidget;
        list->resize(320, 568);
        for (const BareRow& r : rows)
            list->addItem(r.text);
        paint(*list);
        state.PauseTiming();
        delete list;
        dropDeleted();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareQtListBuild)->Unit(benchmark::kMillisecond);

void BM_ConversationListScrollFrame(benchmark::State& state)
{
    auto* list = new contacts::ChatListViewController;
    list->view()->setFrame(ui::Rect(0, 0, 320, 568));
    list->refreshDataSource();
    ui::TableView* table = list->tableView();
    const double end = table->contentSize().height() - table->frame().height();
    double y = 0;
    std::vector<double> frames;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        y = y + 40 > end ? 0 : y + 40;
        table->setContentOffset(ui::Point(0, y));
        paint(*table);
        frames.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    reportP99(state, frames);
    delete list;
    dropDeleted();
}
BENCHMARK(BM_ConversationListScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_BareQtListScrollFrame(benchmark::State& state)
{
    QListWidget list;
    list.resize(320, 568);
    for (const BareRow& r : bareRows())
        list.addItem(r.text);
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QScrollBar* bar = list.verticalScrollBar();
    std::vector<double> frames;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        bar->setValue(bar->value() + 40 > bar->maximum() ? 0 : bar->value() + 40);
        paint(list);
        frames.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    reportP99(state, frames);
}
BENCHMARK(BM_BareQtListScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

// --- member picker ------------------------------------------------------------------------------

void BM_MemberPickerOpen(benchmark::State& state)
{
    for (auto _ : state) {
        auto* picker = new contacts::ContactSelectionViewController(QStringList{});
        picker->view()->setFrame(ui::Rect(0, 0, 320, 568));
        picker->tableView()->layoutIfNeeded();
        paint(*picker->view());
        state.PauseTiming();
        delete picker;
        dropDeleted();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MemberPickerOpen)->Unit(benchmark::kMillisecond);

void BM_BareQtPickerOpen(benchmark::State& state)
{
    for (auto _ : state) {
        QStringList names;
        for (const Buddy& b : Client::shared().buddyList())
            names << b.username;
        std::sort(names.begin(), names.end());
        auto* list = new QListWidget;
        list->resize(320, 568);
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        for (const QString& n : names) {
            auto* item = new QListWidgetItem(n, list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        paint(*list);
        state.PauseTiming();
        delete list;
        dropDeleted();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareQtPickerOpen)->Unit(benchmark::kMillisecond);

// --- group detail grid --------------------------------------------------------------------------

Group bigGroup()
{
    Group g = Group::withId(QStringLiteral("g-big"));
    g.groupSubject = QStringLiteral("全校家长群");
    g.owner = kOwner;
    g.occupants << kOwner;
    for (int i = 0; i < kMembers - 1; ++i) {
        g.members << userOf(i);
        g.occupants << userOf(i);
    }
    return g;
}

void BM_GroupDetailGridLayout(benchmark::State& state)
{
    auto* detail = new contacts::ChatGroupDetailViewController(bigGroup());
    detail->view()->setFrame(ui::Rect(0, 0, 320, 568));
    detail->chatGroup = bigGroup();
    detail->dataSource = detail->chatGroup.occupants;
    for (auto _ : state) {
        detail->refreshScrollView();
        detail->tableView()->layoutIfNeeded();
        detail->scrollView()->layoutIfNeeded();
        state.PauseTiming();
        dropDeleted(); // the tiles of the last build
        state.ResumeTiming();
    }
    state.counters["tiles"] = double(detail->tiles().size());
    delete detail;
    dropDeleted();
}
BENCHMARK(BM_GroupDetailGridLayout)->Unit(benchmark::kMillisecond);

void BM_BareQtGridLayout(benchmark::State& state)
{
    const Group g = bigGroup();
    const QPixmap avatar(50, 50);
    for (auto _ : state) {
        auto* grid = new QWidget;
        grid->resize(300, (kMembers / 5 + 1) * 60);
        auto* layout = new QGridLayout(grid);
        layout->setSpacing(0);
        for (int k = 0; k < g.occupants.size(); ++k) {
            auto* tile = new QWidget(grid);
            tile->setFixedSize(60, 60);
            auto* picture = new QLabel(tile);
            picture->setPixmap(avatar);
            picture->setGeometry(5, 0, 50, 45);
            auto* label = new QLabel(nameOf(k), tile);
            label->setGeometry(0, 45, 60, 15);
            layout->addWidget(tile, k / 5, k % 5);
        }
        layout->activate();
        state.PauseTiming();
        delete grid;
        dropDeleted();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareQtGridLayout)->Unit(benchmark::kMillisecond);

} // namespace

namespace contactsbench {
void setUpScreens()
{
    platform::UserDefaults::standard().setString(kOwner, QStringLiteral("userid"));
    Client::setShared(std::make_unique<MemoryClient>());
    fillContactCache();
}
} // namespace contactsbench
