// The notices tab's boxes without their screen: what each action asks the
// server, how a reply (or its failure) lands in the rows and what is said,
// the offline copy, and a deletion with its refill.
#include "NoticesTest.h"

#include "notices/NoticeBoxes.h"
#include "notices/NoticeSupport.h"
#include "platform/core/UserDefaults.h"

#include <QJsonArray>

#include <memory>
#include <vector>

namespace {

using namespace notices;
using noticestest::NoticesTest;

//! `count` notices with ids counting down from `first`.
QJsonObject page(int first, int count)
{
    // Ids fall by one a row, so page(120, 20) runs from 120 down to 101 and the next older page
    // starts at 100. A count of 0 still gives code "0" with an empty list: a successful reply
    // without rows, not a failure.
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject{{"id", QString::number(first - i)}, {"content", QStringLiteral("第%1条").arg(i)},
                                {"requestDate", "2026-12-15 09:30:00"}, {"pushmsgtypename", "班级通知"}});
    return QJsonObject{{"code", "0"}, {"msg", ""}, {"smslist", rows}};
}

// The loopback object tells the test server how to answer instead of being the answer itself. Here
// it makes the request fail with status 500 and no body, unlike a refusal, which arrives as a
// normal reply with a code other than 0.
QJsonObject failing() { return QJsonObject{{"loopback", QJsonObject{{"status", 500}, {"rawBody", ""}}}}; }

class BoxesTest : public NoticesTest {
public:
    //! What the boxes told the overlay and the screen.
    QStringList said;
    // These counters and records are filled only by the callbacks that fresh() installs, and they
    // start again with each fresh().
    int rowsChanged = 0;
    int refreshEnded = 0;
    int counted = 0;
    // Unset until the boxes report on the empty notice, so a test can tell "never reported" from
    // "reported hidden".
    std::optional<bool> empty;
    // Read through a hook at the moment the boxes ask, so a test can flip it under living boxes.
    // fresh() leaves it as it is, which lets the offline test rebuild the boxes while still
    // offline.
    bool online = true;
    std::unique_ptr<NoticeBoxes> boxes;

protected:
    void SetUp() override
    {
        NoticesTest::SetUp();
        fresh();
    }
    void TearDown() override
    {
        // The boxes hold callbacks that point at this fixture, so they go before the base class
        // takes down the rest.
        boxes.reset();
        NoticesTest::TearDown();
    }
public:
    void fresh()
    {
        // The old boxes go before the records are cleared, so anything they report while being
        // destroyed cannot count towards the new ones. Server fixtures and stored defaults are
        // left alone; a test that needs other replies sets them itself.
        boxes.reset();
        said.clear();
        rowsChanged = refreshEnded = counted = 0;
        empty.reset();
        NoticeBoxes::Hooks hooks;
        hooks.loading = [](const QString&) {};
        hooks.loaded = [] {};
        hooks.say = [this](const QString& text) { said << text; };
        hooks.online = [this] { return online; };
        NoticeBoxes::View view;
        view.modeChanged = [] {};
        view.rowsChanged = [this] { ++rowsChanged; };
        view.refreshEnded = [this] { ++refreshEnded; };
        view.emptyShown = [this](bool shown) { empty = shown; };
        view.countChanged = [this] { ++counted; };
        boxes = std::make_unique<NoticeBoxes>(std::move(hooks), std::move(view));
    }
    //! The ids of the box on screen, in order.
    QStringList ids() const
    {
        // Any mode but the inbox reads the sent list. Order is kept, because the tests check which
        // id comes first and which row a deletion hits.
        QStringList out;
        if (boxes->mode() == NoticeBoxInbox)
            for (const auto& n : boxes->inbox())
                out << n.sms_id;
        else
            for (const auto& n : boxes->sent())
                out << n.sms_id;
        return out;
    }
    // Leaves the search terms in the defaults and then starts the search, which takes no
    // arguments, so the keys must be written first. The assertion ends only this helper; the
    // calling test goes on after a failure.
    void askSearch()
    {
        set(keys::sms_startTime, "2026-12-01");
        set(keys::sms_endTime, "2026-12-15");
        set(keys::sms_searchKey, "考试");
        set(keys::sms_startTime_type, "1");
        ASSERT_TRUE(boxes->startAskedSearch());
    }
};

TEST_F(BoxesTest, EachActionAsksForItsPage)
{
    using Step = std::function<void(BoxesTest&)>;
    // The steps take the fixture as a parameter and capture nothing, so one table can combine them
    // freely.
    const Step inbox = [](BoxesTest& t) { t.boxes->firstPage(); };
    const Step sent = [](BoxesTest& t) { t.boxes->showBox(NoticeBoxSent); };
    const Step up = [](BoxesTest& t) { t.boxes->more(); };
    const Step down = [](BoxesTest& t) { t.boxes->newestPage(); };
    const Step search = [](BoxesTest& t) { t.askSearch(); };
    const Step remove = [](BoxesTest& t) { t.boxes->remove(0); };
    // The expected values belong to the last request of each case. A pull-up sends the id of the
    // last row with "DOWN": an inbox page of 120 to 101 gives "101". The search lists 150 before
    // 151, so its pull-up sends "151", the last row and not the lowest id. A first page or
    // pull-down sends "0" and no direction. The refill uses the same cursor as a pull-up but asks
    // for one row.
    const struct {
        const char* name;
        std::vector<Step> steps; // each once the replies before it are in
        const char* path;
        const char* smsid;
        const char* dtype;
        const char* size;
    } cases[] = {
        {"first page", {inbox}, "getsmsreceivelist", "0", "", "20"},
        {"sent box", {sent}, "getsmssendlist", "0", "", "20"},
        {"pull-up", {inbox, up}, "getsmsreceivelist", "101", "DOWN", "20"},
        {"sent pull-up", {sent, up}, "getsmssendlist", "201", "DOWN", "20"},
        {"pull-down after a pull-up", {sent, up, down}, "getsmssendlist", "0", "", "20"},
        {"search", {search}, "querysmsreceivelist", "0", "", "20"},
        {"search pull-up", {search, up}, "querysmsreceivelist", "151", "DOWN", "20"},
        {"search pull-down", {search, up, down}, "querysmsreceivelist", "0", "", "20"},
        {"sent search", {sent, search}, "querysmssendlist", "0", "", "20"},
        {"refill after a deletion", {inbox, remove}, "getsmsreceivelist", "101", "DOWN", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Requests of the case before would otherwise still be there to be read, as several cases
        // ask the same path.
        server().clearRequests();
        for (const Step& step : c.steps) {
            step(*this);
            // A pull-up or a deletion works on rows already in the list, so each step waits for
            // the replies to the one before.
            replies();
        }
        // A case such as sent, up, down asks one path three times; the form read here must be that
        // of the newest request.
        EXPECT_EQ(form(c.path, "smsid"), c.smsid);
        EXPECT_EQ(form(c.path, "dtype"), c.dtype);
        EXPECT_EQ(form(c.path, "size"), c.size);
        EXPECT_EQ(form(c.path, "userid"), "2001");
        // Only the query paths carry the search terms; the plain lists have none to check.
        if (QString(c.path).startsWith("query")) {
            EXPECT_EQ(form(c.path, "querycontent"), "考试");
            EXPECT_EQ(form(c.path, "startdate"), "2026-12-01");
        }
    }
}

TEST_F(BoxesTest, RepliesLandInTheRowsOrAreSaidWhenTheyCannot)
{
    // Each case loads a page and pulls up once. The texts are compared exactly: the inbox's
    // failure text ends in an exclamation mark and the sent box's does not. Whether a sent page is
    // the last follows from its size: 20 more rows leave the end open, while 4 rows make 24 and
    // mark the last one.
    const struct {
        const char* name;
        int mode;
        QJsonObject first;    // the reply to the first page
        QJsonObject next;     // the reply to the pull-up after it
        int rows;             // rows at the end
        QStringList said;     // in order
        bool emptyShown;
        bool lastMarked;      // the sent box's last row marks the end
    } cases[] = {
        {"a full page then an empty one", NoticeBoxInbox, page(120, 20), page(0, 0), 20, {"已没有更多数据"}, false, false},
        {"an empty first page", NoticeBoxInbox, page(0, 0), page(0, 0), 0, {}, true, false},
        {"a refusal keeps the rows", NoticeBoxInbox, page(120, 20), QJsonObject{{"code", "7"}}, 20, {"获取数据失败"}, false, false},
        {"a failed inbox page", NoticeBoxInbox, page(120, 20), failing(), 20, {"通讯失败，请检查网络是否正常！"}, false, false},
        {"a failed sent page", NoticeBoxSent, page(220, 20), failing(), 20, {"通讯失败，请检查网络是否正常"}, false, false},
        {"twenty sent are not the last", NoticeBoxSent, page(220, 20), page(200, 20), 40, {}, false, false},
        {"a short sent page is the last", NoticeBoxSent, page(220, 20), page(200, 4), 24, {}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.mode == NoticeBoxInbox ? "getsmsreceivelist" : "getsmssendlist";
        fresh();
        // The sequence answers the first request with `first` and the next with `next`. It must be
        // in place before showBox, which already sends the first request.
        server().setFixture(path, QJsonObject{{"loopback", QJsonObject{{"sequence", QJsonArray{c.first, c.next}}}}});
        boxes->showBox(c.mode);
        replies();
        boxes->more();
        replies();
        EXPECT_EQ(ids().size(), c.rows);
        EXPECT_EQ(said, c.said);
        // Comparing with a set optional also fails when the boxes reported nothing at all.
        EXPECT_EQ(empty, std::optional<bool>(c.emptyShown));
        EXPECT_GE(refreshEnded, 1);
        // last() needs a list that is not empty, hence the check on the rows.
        if (c.mode == NoticeBoxSent && c.rows > 0) {
            EXPECT_EQ(boxes->sent().last().isLastSendSMS, c.lastMarked);
        }
    }
    // After the last page a pull-up of the sent box asks nothing more.
    const int asked = requestsTo("getsmssendlist");
    // Goes on with the boxes the loop left behind, so the short sent page has to stay the last
    // case of the table.
    said.clear();
    boxes->more();
    replies();
    EXPECT_EQ(requestsTo("getsmssendlist"), asked);
    EXPECT_EQ(said, QStringList{"已没有更多数据"});
}

TEST_F(BoxesTest, AFirstPageIsThisUsersOfflineCopy)
{
    // This page is loaded online and is the one that later comes back as the copy.
    boxes->firstPage();
    replies();
    ASSERT_EQ(ids().size(), 20);
    online = false;
    // New boxes start without rows in memory, so the 20 rows below can only come from what was
    // stored.
    fresh();
    boxes->firstPage();
    // No wait for replies comes before this check: the copy has to be in the rows when firstPage()
    // returns.
    EXPECT_EQ(ids().size(), 20) << "the copy, without a request";
    EXPECT_EQ(said, QStringList{"通讯失败，请检查网络是否正常"});
    EXPECT_EQ(ids().first(), "120");

    // A page further down has no copy; the sent box has none yet; nor the next user.
    said.clear();
    boxes->more();
    EXPECT_EQ(ids().size(), 20);
    EXPECT_EQ(said, QStringList{"通讯失败，请检查网络是否正常"});
    boxes->showBox(NoticeBoxSent);
    EXPECT_TRUE(ids().isEmpty());
    logIn("1001", "P_USER");
    boxes->showBox(NoticeBoxInbox);
    EXPECT_TRUE(ids().isEmpty());
    // The single inbox request is the online one at the start; none of the offline calls reached
    // the server.
    EXPECT_EQ(requestsTo("getsmsreceivelist"), 1);
    EXPECT_EQ(requestsTo("getsmssendlist"), 0);

    // The search listing's first page is not kept.
    logIn("2001", "P_TEACHER");
    // Back to the first user, whose copy starts at 120. Had the search listing overwritten it, the
    // inbox would start at 150 at the end.
    online = true;
    askSearch();
    replies();
    EXPECT_EQ(ids(), (QStringList{"150", "151"}));
    online = false;
    boxes->showBox(NoticeBoxInbox);
    EXPECT_EQ(ids().first(), "120");
}

TEST_F(BoxesTest, AReplyForAnotherModeIsDropped)
{
    // The delay of 300 ms keeps the inbox reply open long enough for the mode to change first.
    const QJsonObject slow{{"loopback", QJsonObject{{"delayMs", 300}, {"body", page(120, 20)}}}};
    // Another box: the earlier page is cancelled and never read.
    server().setFixture("getsmsreceivelist", slow);
    boxes->showBox(NoticeBoxInbox);
    boxes->showBox(NoticeBoxSent);
    replies();
    EXPECT_TRUE(boxes->inbox().isEmpty());
    EXPECT_EQ(ids().first(), "220");
    // The send menu: the page comes in and is dropped, the refresh ends.
    fresh();
    boxes->showBox(NoticeBoxInbox);
    boxes->showSendMenu();
    // The earlier inbox request counts as the first, so the second is the one made here. Waiting
    // for it proves that a reply really was on its way when the menu opened.
    ASSERT_TRUE(untilRequests("getsmsreceivelist", 2));
    replies();
    EXPECT_TRUE(boxes->inbox().isEmpty());
    // The dropped page must not touch the rows, yet the refresh has to end once, or the screen
    // would go on showing it.
    EXPECT_EQ(rowsChanged, 0);
    EXPECT_EQ(refreshEnded, 1);
}

TEST_F(BoxesTest, ADeletionGoesByIdAndRefillsByOne)
{
    // Success comes as the number 0 or as the string "0", and both must remove the row. A refusal
    // says the server's own message, while a failed request says a general text.
    const struct {
        const char* name;
        int mode;
        QJsonValue reply;
        QStringList said;
        bool removed;
    } cases[] = {
        {"inbox", NoticeBoxInbox, QJsonObject{{"code", 0}, {"msg", "删除成功"}}, {}, true},
        {"sent box", NoticeBoxSent, QJsonObject{{"code", "0"}}, {}, true},
        {"refused", NoticeBoxInbox, QJsonObject{{"code", 3}, {"msg", "不能删除"}}, {"不能删除"}, false},
        {"failed", NoticeBoxSent, failing(), {"请求出错，请稍后再试"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool inbox = c.mode == NoticeBoxInbox;
        const QString remove = inbox ? "removesmsreceive" : "removesmssend";
        const QString list = inbox ? "getsmsreceivelist" : "getsmssendlist";
        fresh();
        server().setFixture(remove, c.reply);
        // The server has no older notice to refill with.
        server().setFixture(list, QJsonObject{{"loopback", QJsonObject{{"sequence", QJsonArray{page(300, 20), page(0, 0)}}}}});
        boxes->showBox(c.mode);
        replies();
        // Row 1 of a page starting at 300, so "299" is the id the server must be sent, not the row
        // index.
        const QString second = ids().value(1);
        // Requests pile up over the cases, so the checks below compare with the counts taken just
        // before the deletion.
        const int listed = requestsTo(list);
        const int countAsked = requestsTo("getunreadcount");
        boxes->remove(1);
        replies();
        EXPECT_EQ(form(remove, "ids"), second);
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(ids().contains(second), !c.removed);
        // The refill comes back empty, so 20 rows become 19. Unlike an empty pull-up, it is not
        // announced: `said` stays empty after a successful deletion.
        EXPECT_EQ(ids().size(), c.removed ? 19 : 20);
        EXPECT_EQ(requestsTo(list), listed + (c.removed ? 1 : 0)) << "one refill";
        // Only a deletion in the inbox can change the unread count, so the sent box does not ask
        // for it again.
        EXPECT_EQ(requestsTo("getunreadcount"), countAsked + (c.removed && inbox ? 1 : 0));
    }
    // The only row gone: nothing to refill from, nothing said.
    fresh();
    // With one row there is no id left to use as a cursor once it is deleted, so no refill may be
    // sent.
    server().setFixture("getsmsreceivelist", page(120, 1));
    server().setFixture("removesmsreceive", QJsonObject{{"code", 0}});
    boxes->firstPage();
    replies();
    const int listed = requestsTo("getsmsreceivelist");
    boxes->remove(0);
    replies();
    EXPECT_TRUE(ids().isEmpty());
    EXPECT_EQ(requestsTo("getsmsreceivelist"), listed);
    EXPECT_TRUE(said.isEmpty());
    // The last report stays "hidden", although the list is now empty.
    EXPECT_EQ(empty, std::optional<bool>(false));
}

} // namespace
