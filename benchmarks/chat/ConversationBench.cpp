// A conversation of mixed kinds in the engine's store, on the program's
// private Prosody, each figure beside a baseline run in the same program:
// - page load and row building of 1,000 messages (off the UI thread in the
//   app) beside the store read alone;
// - the table's reload and scrolling through it (row layout and paint, p99)
//   beside a bare Qt list view of the same rows;
// - a pull-down at 1,000 rows (window 1,020) beside the store read of 1,020;
// - send to the own row "delivered" beside a bare library send on the same
//   Prosody acknowledged by the server.
#include "ConversationBench.h"

#include "../ProsodyBench.h"
#include "ProsodyServer.h"

#include "chat/ChatCells.h"
#include "chat/ChatViewController.h"
#include "platform/core/AppHome.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/im/xmpp/XmppClient.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/core/View.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace platform::im;
using platform::im::xmpp::Connection;
using platform::im::xmpp::ServerConfig;
using platform::im::xmpp::Stanza;
using platform::im::xmpp::XmppClient;

namespace {

// The window takes 1,000 of these and ten pull-downs of 20 take it to 1,200. The 300 spare
// messages last for 15 rounds, so more iterations of BM_PullDownAt1000 need a larger number here.
constexpr int kStored = 1300; // enough for ten pull-downs past 1,020
// The page size must divide this number: the constructor grows the window page by page and accepts
// exactly this size.
constexpr int kWindow = 1000;

// The conversation benchmarks poll in 2 ms slices.
bool spin(const std::function<bool()>& done, int timeoutMs = 30000) { return bench::spin(done, timeoutMs, 2); }

ServerConfig config() { return bench::prosodyConfig(); }

// The ellipse takes the middle half of each side: in a 200x150 image it is 100x75 and starts at
// (50, 37).
QImage thumbnail(int w, int h, QRgb color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QPainter p(&image);
    p.setPen(Qt::white);
    p.drawEllipse(QRect(w / 4, h / 4, w / 2, h / 2));
    return image;
}

//! The logged-in account, a peer's conversation of `kStored` messages of every
//! kind (text with emoji codes and links, short and long; pictures, movies,
//! voice, locations; sent and received, time rows every few messages), and the
//! chat screen on it in a window, its window grown to 1,000 messages.
struct Conversation {
    QTemporaryDir home;
    // Holds the client's message store and the picture files. The folder is deleted with this
    // object, so the client has to be closed before that.
    QTemporaryDir store;
    QString me;
    QString peer;
    // Not owned: the shared Client holds the object, and this pointer is valid until
    // Client::resetShared().
    XmppClient* client = nullptr;
    ConversationPtr conversation;
    ui::NavigationController* nav = nullptr;
    chat::ChatViewController* chat = nullptr;
    // Stays false unless the constructor gets to its end with a full window; `error` then says
    // why, and ready() passes that on to the benchmark.
    bool ok = false;
    QString error;

    // The steps build on each other: home folder, server, client, accounts, login, stored messages
    // and then the screen. A failure of the server or the login returns early and leaves the
    // remaining pointers null, so callers must check `ok` before they use them.
    Conversation()
    {
        platform::AppHome::setRoot(home.path());
        auto& prosody = testsupport::ProsodyServer::shared();
        if (!prosody.ensureRunning()) {
            error = prosody.error();
            return;
        }
        auto owned = std::make_unique<XmppClient>(config(), store.path());
        // Taken before the move below, which leaves `owned` empty.
        client = owned.get();
        Client::setShared(std::move(owned));
        client->registerSDKWithAppKey("schoolhome#home", "bench");
        me = testsupport::ProsodyServer::freshName("benchme");
        peer = testsupport::ProsodyServer::freshName("benchpeer");
        bool done = false;
        // The peer's account exists (messages to an unknown account are refused).
        client->asyncRegisterNewAccount(peer, "secret1", [&](const OptionalError&) { done = true; });
        // The callback sets `done` while spin() turns the event loop and the main queue; without
        // turning them here the constructor would run on before the answer came.
        spin([&] { return done; });
        done = false;
        client->asyncRegisterNewAccount(me, "secret1", [&](const OptionalError&) { done = true; });
        spin([&] { return done; });
        done = false;
        OptionalError loginError;
        client->asyncLoginWithUsername(me, "secret1", [&](const LoginInfo&, const OptionalError& e) {
            loginError = e;
            done = true;
        });
        // A time-out and a refused login end the same way. The callback stores the error before it
        // sets `done`, so `loginError` is settled once spin() returns true.
        if (!spin([&] { return done; }) || loginError) {
            error = QStringLiteral("login failed");
            return;
        }
        platform::UserDefaults::standard().setString(me, "userid");
        // The messages go in before the chat screen is made, so its first page already finds them.
        fill();
        conversation = client->conversationForChatter(peer, ConversationType::Chat);

        // Keeps animations out of the set-up and the timed frames, so the views reach their final
        // state directly.
        ui::View::setAnimationsEnabled(false);
        auto* root = new ui::ViewController();
        nav = new ui::NavigationController(root);
        nav->navigationBar()->setTranslucent(false);
        ui::TestDriver::showInWindow(nav);
        // The member named `chat` does not hide the namespace here: a name in front of `::` is
        // looked up among namespaces and types alone.
        chat = new chat::ChatViewController(peer, false);
        nav->pushViewController(chat, false);
        chat->waitForRows();
        // A pass asks for one more page and waits until its rows are in. The loop has no other way
        // out, so the store must hold at least kWindow messages.
        while (chat->messages().size() < kWindow) {
            chat->loadMoreMessages(false);
            chat->waitForRows();
        }
        chat->tableView()->layoutIfNeeded();
        // Tests for equality, so a window that overshoots is refused as well; the figures are
        // named for 1,000 messages.
        ok = chat->messages().size() == kWindow;
        if (!ok)
            error = QStringLiteral("the window holds %1 messages").arg(chat->messages().size());
    }

    // Writes the messages straight into the client's store, without sending them. In a run of ten
    // there are five texts, two pictures, one voice message, one location and one movie, so 1,300
    // messages make 650 texts, 260 pictures and 130 of each other kind.
    void fill()
    {
        const QString pictures = store.path() + "/pictures";
        QDir().mkpath(pictures);
        // Every picture and movie has a thumbnail file of its own, as in a real chat.
        const QImage pictureImage = thumbnail(200, 150, qRgb(80, 120, 200));
        const QImage movieImage = thumbnail(160, 120, qRgb(40, 40, 40));
        const QStringList texts{
            QStringLiteral("好的[):]"),
            QStringLiteral("明天上午九点在学校操场集合，请带好水杯和帽子[(D)]"),
            QStringLiteral("see www.example.com/notice/%1 for the timetable"),
            QStringLiteral("家长您好，本周五下午三点召开家长会，地点在三年级二班教室，请准时参加。如有事不能到场，请提前和班主任联系，谢谢配合！[;)][(Y)]"),
            QStringLiteral("ok"),
            QStringLiteral("第%1条消息"),
        };
        // Five messages advance the time by 120 + 4 x 8 = 152 seconds, so all 1,300 span about 11
        // hours. Starting three days back keeps them in the past, and messages sent by the
        // benchmarks come after them.
        const qint64 start = QDateTime::currentDateTime().addDays(-3).toMSecsSinceEpoch();
        qint64 t = start;
        for (int i = 0; i < kStored; ++i) {
            auto m = std::make_shared<Message>();
            // Messages 0, 3, 6 and so on are sent by the account itself, the others by the peer.
            // The cycle of three does not line up with the ten kinds, so both sides get all kinds.
            const bool mine = i % 3 == 0;
            m->from = mine ? me : peer;
            m->to = mine ? peer : me;
            m->conversationChatter = peer;
            m->isOutgoing = mine;
            m->isRead = true;
            m->deliveryState = MessageDeliveryState::Delivered;
            t += (i % 5 == 0) ? 120000 : 8000; // a time row every fifth message
            m->timestamp = t;
            MessageBody b;
            QString picture, movie;
            switch (i % 10) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
                b.type = MessageBodyType::Text;
                // Only the texts with a "%1" go through arg(), which prints a warning when there
                // is no place to fill.
                b.text = texts[i % texts.size()].contains("%1") ? texts[i % texts.size()].arg(i) : texts[i % texts.size()];
                break;
            case 5:
            case 6:
                b.type = MessageBodyType::Image;
                picture = pictures + QStringLiteral("/p%1.jpg").arg(i);
                pictureImage.save(picture, "JPEG", 60);
                b.width = 800;
                b.height = 600;
                // A received picture has just its thumbnail on disk, while a sent one also has its
                // original; here both paths name the same file.
                b.localPath = mine ? picture : QString();
                b.thumbnailLocalPath = picture;
                b.remotePath = QStringLiteral("http://127.0.0.1:9/p%1.jpg").arg(i);
                break;
            case 7:
                b.type = MessageBodyType::Voice;
                // Voice messages fall on i = 7, 17, 27 and so on, so the durations are 10, 20, 30,
                // 40 and 50, then repeat.
                b.duration = 3 + i % 50;
                b.localPath = store.path() + QStringLiteral("/v%1.amr").arg(i);
                m->ext = QVariantMap{{QStringLiteral("isPlayed"), i % 2 == 0}};
                break;
            case 8:
                b.type = MessageBodyType::Location;
                // Moves the latitude a little with i, so no two locations are the same: 39.9008
                // for i = 8, 40.0298 for i = 1298.
                b.latitude = 39.9 + i * 1e-4;
                b.longitude = 116.4;
                b.address = QStringLiteral("北京市东城区实验小学");
                break;
            default:
                b.type = MessageBodyType::Video;
                movie = pictures + QStringLiteral("/m%1.jpg").arg(i);
                movieImage.save(movie, "JPEG", 60);
                b.width = 640;
                b.height = 480;
                b.thumbnailLocalPath = movie;
                b.remotePath = QStringLiteral("http://127.0.0.1:9/m%1.mp4").arg(i);
                break;
            }
            m->messageBodies = {b};
            client->insertMessageToDB(m);
        }
    }

    // The present time in milliseconds, moved past the current one: 5000.4 becomes 5001. It is
    // worked out anew for each read, so messages sent in the meantime are still earlier than the
    // limit.
    qint64 before() const { return qint64(platform::Clock::timeIntervalSince1970() * 1000 + 1); }
};

Conversation* made = nullptr;

// Made on first use, so a run whose filter leaves these benchmarks out needs no Prosody. All of
// them share the one object and change it: pull-downs enlarge the window and sends add rows. The
// reload and scroll benchmarks are therefore registered before those two. A failed set-up is kept,
// not tried again.
Conversation& conversation()
{
    if (!made)
        made = new Conversation;
    return *made;
}

// Marks the benchmark as skipped when the set-up failed. The caller must then return before its
// timed loop, because the conversation's pointers may be null.
bool ready(benchmark::State& state)
{
    Conversation& c = conversation();
    if (!c.ok)
        state.SkipWithError(qPrintable(c.error));
    return c.ok;
}

// Takes its own copy, since sorting would lose the order of the samples. With no samples it adds
// no counters.
void report(benchmark::State& state, std::vector<double> ms)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    // The index is 99% of the count, rounded down and kept inside the list: 1,000 samples give
    // index 990. Up to 100 samples it is the last one, so for the 10 pull-downs and the 50 sends
    // p99 equals the maximum.
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    state.counters["max_ms"] = ms.back();
}

// ---- Page load and row building ---------------------------------------------

void BM_StoreRead1000(benchmark::State& state)
{
    if (!ready(state))
        return;
    Conversation& c = conversation();
    // The same read that the two page-load benchmarks do first, so the difference between the
    // figures is the cost of building the rows.
    for (auto _ : state)
        benchmark::DoNotOptimize(c.conversation->loadNumbersOfMessages(kWindow, c.before()));
}
BENCHMARK(BM_StoreRead1000)->Unit(benchmark::kMillisecond);

//! The first opening: no text measured before.
void BM_PageLoadAndRows1000(benchmark::State& state)
{
    if (!ready(state))
        return;
    Conversation& c = conversation();
    chat::ChatRowBuilder builder(c.me);
    for (auto _ : state) {
        state.PauseTiming();
        // Repeated before each round with the clock stopped, or the second round would already
        // know the texts.
        ui::TextLayout::clearMeasureCache();
        state.ResumeTiming();
        const QList<MessagePtr> page = c.conversation->loadNumbersOfMessages(kWindow, c.before());
        benchmark::DoNotOptimize(builder.formatMessages(page, true));
    }
}
BENCHMARK(BM_PageLoadAndRows1000)->Unit(benchmark::kMillisecond);

//! Every later page load (a pull-down, becoming active): the texts are known.
void BM_PageLoadAndRowsAgain1000(benchmark::State& state)
{
    if (!ready(state))
        return;
    Conversation& c = conversation();
    chat::ChatRowBuilder builder(c.me);
    // Unlike the benchmark above, this loop leaves the measure cache alone.
    for (auto _ : state) {
        const QList<MessagePtr> page = c.conversation->loadNumbersOfMessages(kWindow, c.before());
        benchmark::DoNotOptimize(builder.formatMessages(page, true));
    }
}
BENCHMARK(BM_PageLoadAndRowsAgain1000)->Unit(benchmark::kMillisecond);

// ---- Table reload and scrolling ---------------------------------------------

//! The baseline list: a bare Qt list view of the same rows (their heights and
//! texts), in a frame of the chat table's size.
class BareRows : public QAbstractListModel {
public:
    // Copies what the list needs, so later changes to the chat's rows do not reach it. A time row
    // shows its time and its model is not touched; a message without text shows its type, such as
    // "#3" for type 3. Heights lose their fraction.
    explicit BareRows(const QList<chat::ChatRow>& rows)
    {
        for (const chat::ChatRow& r : rows) {
            heights.push_back(int(r.height));
            texts << (r.isTime() ? r.time : r.model->content.isEmpty() ? QStringLiteral("#%1").arg(r.model->type) : r.model->content);
        }
    }
    // A list has no children, so a valid parent gets 0 rows.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(texts.size()); }
    // The height comes ready from the chat's rows, so the view measures no text to get its sizes.
    // The index must be a valid row.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return texts[index.row()];
        if (role == Qt::SizeHintRole)
            return QSize(320, heights[size_t(index.row())]);
        return {};
    }
    // Nothing changes between the two calls; the reset alone makes the view drop its layout, which
    // matches reloadData() on unchanged rows.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    // Runs parallel to `texts`: the same index in both is the same row.
    std::vector<int> heights;
    QStringList texts;
};

// Needs a conversation that passed ready(), as it reads the chat's rows and the table's frame.
struct BareList {
    BareList() : rows(conversation().chat->dataSource())
    {
        const ui::Rect frame = conversation().chat->tableView()->frame();
        view.resize(int(frame.width()), int(frame.height()));
        view.setUniformItemSizes(false);
        view.setWordWrap(true);
        view.setModel(&rows);
        // Set before show(), so the view counts as visible and lays itself out without a window
        // appearing.
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        view.doItemsLayout();
    }
    // Declared before `view`, so it is built first and destroyed last; the view does not own its
    // model and must not outlive it.
    BareRows rows;
    QListView view;
};

void BM_TableReload1000(benchmark::State& state)
{
    if (!ready(state))
        return;
    ui::TableView* table = conversation().chat->tableView();
    // Counts the time rows as well, so it is higher than the number of messages.
    state.counters["rows"] = double(conversation().chat->dataSource().size());
    for (auto _ : state) {
        table->reloadData();
        // Does the layout inside the timed part; otherwise it could be left for a later turn of
        // the event loop and go unmeasured.
        table->layoutIfNeeded();
    }
}
BENCHMARK(BM_TableReload1000)->Unit(benchmark::kMillisecond);

void BM_BaselineQtListReload1000(benchmark::State& state)
{
    if (!ready(state))
        return;
    BareList bare;
    for (auto _ : state) {
        bare.rows.reload();
        bare.view.doItemsLayout();
    }
}
BENCHMARK(BM_BaselineQtListReload1000)->Unit(benchmark::kMillisecond);

// One image kept for both scroll benchmarks and replaced just when the size differs, so no frame
// pays for allocating it. It is not cleared, so a frame paints over the one before.
QImage& frameImage(const QSize& size)
{
    static QImage image;
    if (image.size() != size)
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    return image;
}

//! Scrolls from the top to the bottom in steps of `step` points; one frame is
//! the move, the rows' layout and the paint of the visible part.
void BM_ScrollFrames1000(benchmark::State& state)
{
    if (!ready(state))
        return;
    ui::TableView* table = conversation().chat->tableView();
    const double step = double(state.range(0));
    QImage& image = frameImage(QSize(int(table->width()), int(table->height())));
    std::vector<double> ms;
    for (auto _ : state) {
        // The jump back to the top is part of the benchmark's own time but not of the frame
        // samples.
        table->setContentOffset(ui::Point(0, 0), false);
        table->layoutIfNeeded();
        // The largest offset that still fills the table. With 10,000 points of content and a table
        // 500 high it is 9,500, and steps of 40 give 237 frames, the last at 9,480. Content
        // shorter than the table gives no frames.
        const double end = table->contentSize().height() - table->height();
        for (double y = step; y <= end; y += step) {
            QElapsedTimer t;
            t.start();
            table->setContentOffset(ui::Point(0, y), false);
            table->layoutIfNeeded();
            QPainter p(&image);
            table->render(&p);
            // Ends the painting before the clock is read, so the frame's work is complete in the
            // sample.
            p.end();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["frames"] = double(ms.size());
    report(state, ms);
}
// The fixed count becomes part of the benchmark's name, so a change here must also be made in
// conversationPairs().
BENCHMARK(BM_ScrollFrames1000)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BaselineQtListScrollFrames1000(benchmark::State& state)
{
    if (!ready(state))
        return;
    BareList bare;
    const int step = int(state.range(0));
    QImage& image = frameImage(bare.view.size());
    QScrollBar* bar = bare.view.verticalScrollBar();
    // By default the bar of a list view counts rows, and a step of 40 would jump 40 of them. Per
    // pixel, the step matches the table's 40 points; the layout below then brings the bar's range
    // up to date.
    bare.view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    bare.view.doItemsLayout();
    std::vector<double> ms;
    for (auto _ : state) {
        bar->setValue(0);
        for (int y = step; y <= bar->maximum(); y += step) {
            QElapsedTimer t;
            t.start();
            bar->setValue(y);
            QPainter p(&image);
            bare.view.render(&p);
            p.end();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["frames"] = double(ms.size());
    report(state, ms);
}
BENCHMARK(BM_BaselineQtListScrollFrames1000)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- Pull-down ----------------------------------------------------------------

//! The refresh control's pull-down on a window of 1,000: the next page asks
//! for 1,020; measured until the table shows the new rows. Each round grows
//! the window by 20 more (1,020, 1,040, ...).
void BM_PullDownAt1000(benchmark::State& state)
{
    if (!ready(state))
        return;
    chat::ChatViewController* chat = conversation().chat;
    std::vector<double> ms;
    for (auto _ : state) {
        const qsizetype before = chat->messages().size();
        QElapsedTimer t;
        t.start();
        chat->loadMoreMessages(false);
        chat->waitForRows();
        // Included in the sample, so the time runs until the new rows are laid out and not just
        // until they are built.
        chat->tableView()->layoutIfNeeded();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        // Manual time is given in seconds: 12 ms is passed as 0.012.
        state.SetIterationTime(ms.back() / 1000);
        if (chat->messages().size() != before + 20)
            state.SkipWithError("the window did not grow by 20");
    }
    report(state, ms);
}
// A round uses up 20 stored messages for good, so the count is fixed instead of being left to the
// library.
BENCHMARK(BM_PullDownAt1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Matches the first pull-down; later rounds read more, up to 1,200 messages in the tenth.
void BM_StoreRead1020(benchmark::State& state)
{
    if (!ready(state))
        return;
    Conversation& c = conversation();
    for (auto _ : state)
        benchmark::DoNotOptimize(c.conversation->loadNumbersOfMessages(kWindow + 20, c.before()));
}
BENCHMARK(BM_StoreRead1020)->Unit(benchmark::kMillisecond);

// ---- Send to delivered -------------------------------------------------------

bool lastRowDelivered(chat::ChatViewController* chat, const QString& text)
{
    const auto& rows = chat->dataSource();
    // Searches from the end through at most three rows, since the new message need not be the very
    // last. Time rows may have no model, hence the check. While the row has not been built yet the
    // answer is false and the caller goes on polling.
    for (qsizetype i = rows.size() - 1; i >= 0 && i >= rows.size() - 3; --i)
        if (rows[i].model && rows[i].model->content == text)
            return rows[i].model->status == chat::kSendDelivered;
    return false;
}

void BM_SendToDelivered(benchmark::State& state)
{
    if (!ready(state))
        return;
    chat::ChatViewController* chat = conversation().chat;
    std::vector<double> ms;
    int n = 0;
    for (auto _ : state) {
        // A new number in each round, so the delivered row of an earlier round cannot be taken for
        // this one.
        const QString text = QStringLiteral("送达测试 %1").arg(++n);
        QElapsedTimer t;
        t.start();
        chat->sendTextMessage(text);
        // Polls in 2 ms slices, so a sample can include a little waiting beyond the delivery
        // itself. The limit is 10 seconds.
        if (!spin([&] { return lastRowDelivered(chat, text); }, 10000)) {
            state.SkipWithError("the row was not delivered");
            return;
        }
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        state.SetIterationTime(ms.back() / 1000);
    }
    report(state, ms);
}
BENCHMARK(BM_SendToDelivered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

//! The baseline: a bare library connection sends the same kind of stanza to
//! the same peer and waits for the server's acknowledgement.
void BM_BaselineLibrarySendAcked(benchmark::State& state)
{
    if (!ready(state))
        return;
    Conversation& c = conversation();
    const auto& addr = c.client->addressing();
    Connection connection;
    bool up = false;
    QString acked;
    // Both handlers are set before connectClient(), so no event is missed. The presence makes the
    // connection available to the server; an event other than Connected sets `up` back to false.
    connection.onEvent = [&](Connection::Event e, const Connection::Failure&) {
        up = e == Connection::Event::Connected;
        if (up)
            connection.send(connection.newStanza("presence"));
    };
    connection.onStanza = [&](const Stanza& s) {
        if (s.name() != QLatin1String("message"))
            return;
        const Stanza received = s.child("received", "urn:xmpp:receipts");
        // The server's acknowledgement carries the message id as its text and has no "id"
        // attribute. A standard delivery receipt does carry that attribute, so a receipt from the
        // peer is not mistaken for it.
        if (!received.isNull() && !received.hasAttr("id"))
            acked = received.text().trimmed();
    };
    // Logs in to the same account under a resource of its own, so it runs beside the app's client.
    connection.connectClient(addr.userJid(c.me) + "/bare", "secret1", "127.0.0.1", config().port);
    if (!spin([&] { return up; })) {
        state.SkipWithError("no connection");
        return;
    }
    std::vector<double> ms;
    int n = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("bare-%1").arg(++n);
        QElapsedTimer t;
        t.start();
        Stanza m = connection.newStanza("message");
        // The id is what the acknowledgement repeats, so the wait below ends on this message and
        // not on an earlier one.
        m.setAttr("to", addr.userJid(c.peer)).setAttr("type", "chat").setAttr("id", id);
        m.addChild("body").setText(R"({"bodies":[{"type":"txt","msg":"x"}]})");
        connection.send(m);
        if (!spin([&] { return acked == id; }, 10000)) {
            state.SkipWithError("no acknowledgement");
            return;
        }
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        state.SetIterationTime(ms.back() / 1000);
    }
    report(state, ms);
}
BENCHMARK(BM_BaselineLibrarySendAcked)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

void conversationTearDown()
{
    // Before the application goes: the screen, its window and the client.
    if (!made)
        return;
    // The screen goes first because it works with the client, then the queue runs what is still
    // waiting. The client is closed before the delete, which removes the folder its store lies in.
    // Clearing `made` turns a second call into a no-op.
    ui::TestDriver::resetKit();
    platform::MainQueue::drain();
    Client::resetShared();
    delete made;
    made = nullptr;
}

// Names are spelled as the library reports them: the argument, then a fixed iteration count, then
// "manual_time", as in "BM_ScrollFrames1000/40/iterations:2". BM_StoreRead1020 has none of these
// set, so its name stands bare.
std::vector<benchratio::Pair> conversationPairs()
{
    return {
        {"BM_PageLoadAndRows1000", "BM_StoreRead1000", 0},
        {"BM_PageLoadAndRowsAgain1000", "BM_StoreRead1000", 0},
        {"BM_TableReload1000", "BM_BaselineQtListReload1000", 0},
        {"BM_ScrollFrames1000/40/iterations:2", "BM_BaselineQtListScrollFrames1000/40/iterations:2", 0},
        {"BM_PullDownAt1000/iterations:10/manual_time", "BM_StoreRead1020", 0},
        {"BM_SendToDelivered/iterations:50/manual_time", "BM_BaselineLibrarySendAcked/iterations:50/manual_time", 0},
    };
}
