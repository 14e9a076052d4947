// The location screen, and pictures of the chat screens for a person to look at.
#include "ChatServerTest.h"
#include "core/LoopbackServer.h"

#include "chat/ChatScreens.h"
#include "chat/LocationViewController.h"
#include "chat/MessageToolBar.h"
#include "models/store/ChatDB.h"
#include "platform/media/Location.h"
#include "chat/ChatBubbles.h"
#include "chat/ChatCells.h"
#include "platform/core/AppHome.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/media/StaticMapView.h"
#include "platform/testing/TestDriver.h"
#include "shell/ShellScreens.h"

#include <QDir>
#include <cmath>
#include <QImage>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace chattest;
using chat::ChatViewController;
using chat::LocationViewController;

namespace {

class LocationScreenTest : public ChatServerTest {};

TEST_F(LocationScreenTest, SendModeLocatesNamesAndSends)
{
    me();
    QString peerName;
    peer(&peerName);
    chat::installChatPieces();
    auto* chat = open(peerName);
    testsupport::sideDoor("the more panel draws no location key (only 图片 and 拍照): no control reaches this action", [&] {
        chat->moreViewLocationAction(*static_cast<chat::NQChatBarMoreView*>(chat->chatToolBar()->moreView()));
    });
    ui::TestDriver::settle();
    // The action pushes the location screen over the chat. The cast gives null if some other
    // screen is on top, and the next line stops the test.
    auto* screen = qobject_cast<LocationViewController*>(nav_->topViewController());
    ASSERT_TRUE(screen);
    // The send button is checked only after time has passed and the queued work has run, because
    // the position and its address arrive after the screen is shown.
    advance(1);
    drain();
    EXPECT_TRUE(screen->sendButton()->isEnabled());
    EXPECT_EQ(screen->addressString(), "人民广场");
    EXPECT_TRUE(screen->mapView()->hasPin());
    screenshotForReview("chat_location_send");
    ui::TestDriver::tap(screen->sendButton());
    ui::TestDriver::settle();
    // Sending also closes the location screen, which leaves the chat on top again.
    EXPECT_EQ(nav_->topViewController(), chat);
    chat->waitForRows();
    const QStringList shown = rows(chat);
    ASSERT_FALSE(shown.isEmpty());
    // A row without text of its own is listed as "#" and the number of its body type.
    EXPECT_EQ(shown.last(), QStringLiteral("#%1").arg(chat::kBodyLocation));
    // The table is laid out before the cell is looked up, so that the new last row has had the
    // chance to get one.
    chat->tableView()->layoutIfNeeded();
    auto* last = qobject_cast<chat::TSChatViewCell*>(
        chat->tableView()->cellForRow(ui::IndexPath::forRow(int(shown.size()) - 1, 0)));
    ASSERT_TRUE(last);
    auto* place = qobject_cast<chat::TSChatLocationBubbleView*>(last->bubbleView());
    ASSERT_TRUE(place);
    EXPECT_EQ(place->addressLabel()->text(), "人民广场");
    ASSERT_TRUE(waitUntil([&] { return !peerEvents().received.empty(); }));
    EXPECT_EQ(peerEvents().received[0]->messageBodies[0].address, "人民广场");
    // EXPECT_DOUBLE_EQ allows a difference of only 4 ULPs, so the latitude must not be rounded on
    // its way to the peer.
    EXPECT_DOUBLE_EQ(peerEvents().received[0]->messageBodies[0].latitude, 31.2304);
}

// The launch names: "chatlocation:<peer>" opens the chat with the location
// screen over it, sending into that chat; a chat opened by name is titled by
// the peer's cached name, else by what the server calls the peer.
TEST_F(LocationScreenTest, LaunchNamesOpenTheChatTitledByNameAndTheLocationOverIt)
{
    me();
    QString peerName;
    peer(&peerName);
    // The reply is in place before the chat is made, since the peer has no cached name yet and the
    // title depends on this answer.
    server().setReply("getnamebyuid", QJsonObject{{"code", "0"}, {"name", "李老师"}});
    chat::registerScreens();
    auto* root = new ui::ViewController();
    // The shell makes the chat here instead of open(), so the test builds the navigation stack
    // itself and keeps it in nav_ for the later checks.
    nav_ = new ui::NavigationController(root);
    show(nav_);
    // The screen returned is the chat, not the location screen. The location screen is looked for
    // only after the chat has been pushed and the interface has settled.
    auto* chat = qobject_cast<ChatViewController*>(shell::ShellScreens::shared().makeScreen("chatlocation:" + peerName));
    ASSERT_TRUE(chat);
    nav_->pushViewController(chat, true);
    ui::TestDriver::settle();
    auto* screen = qobject_cast<LocationViewController*>(nav_->topViewController());
    ASSERT_TRUE(screen) << "the location screen in send mode";
    // The name comes back from the server some time after the chat is shown, so the title is
    // waited for rather than read at once.
    EXPECT_TRUE(waitUntil([&] { return chat->chatTitle() == "李老师"; })) << chat->chatTitle().toStdString();
    ASSERT_EQ(server().requestsTo("getnamebyuid").size(), 1);
    EXPECT_EQ(server().requestsTo("getnamebyuid").first().formValue("uid"), peerName);
    advance(1);
    drain();
    ASSERT_TRUE(screen->sendButton()->isEnabled());
    ui::TestDriver::tap(screen->sendButton());
    ui::TestDriver::settle();
    EXPECT_EQ(nav_->topViewController(), chat);
    ASSERT_TRUE(waitUntil([&] { return !peerEvents().received.empty(); }));
    EXPECT_EQ(peerEvents().received[0]->messageBodies[0].type, MessageBodyType::Location);

    // A cached friend row names the chat at once, without asking the server.
    Chat_FriendInfo row;
    // The row is saved before the second chat is made, because that chat's title is read straight
    // after it is created, with no wait.
    row.userid = peerName;
    row.name = "李老师（班主任）";
    ChatDB db;
    db.createDataBase();
    db.saveContactFriend(row, myName_, "1");
    // The first chat has already asked once, so the test compares the count before and after: it
    // is 1 here and has to be 1 at the end.
    const int asked = int(server().requestsTo("getnamebyuid").size());
    // This chat is never pushed on a navigation controller, so the unique_ptr owns it and deletes
    // it; cachedChat only points to the same object.
    std::unique_ptr<ui::ViewController> named(shell::ShellScreens::shared().makeScreen("chat:" + peerName));
    auto* cachedChat = qobject_cast<ChatViewController*>(named.get());
    ASSERT_TRUE(cachedChat);
    EXPECT_EQ(cachedChat->chatTitle(), "李老师（班主任）");
    // Queued work runs before the count is read, so a request that was merely delayed would still
    // be noticed.
    drain();
    EXPECT_EQ(int(server().requestsTo("getnamebyuid").size()), asked);
}

TEST_F(LocationScreenTest, FailureKeepsWaitingAndViewModePinsTheCoordinate)
{
    me();
    // The location source is a shared object. It is set to fail before the screen is pushed, so
    // the screen never gets a position from it.
    platform::media::LocationSource::shared().setFailing(true);
    auto* root = new ui::ViewController();
    nav_ = new ui::NavigationController(root);
    show(nav_);
    auto* sending = new LocationViewController();
    nav_->pushViewController(sending, false);
    advance(1);
    // The same wait enables the button when a position is found. Here there is no coordinate to
    // send, so it has to stay disabled.
    EXPECT_FALSE(sending->sendButton()->isEnabled());
    goBack();
    // View mode is given its coordinate when it is made, so it works although the location source
    // is still failing.
    auto* viewing = LocationViewController::initWithLocation({31.24, 121.5});
    nav_->pushViewController(viewing, false);
    // Read right after the push with no time passed: the pin must not wait for a position.
    EXPECT_EQ(viewing->mapView()->pin(), (std::pair<double, double>{31.24, 121.5}));
    // A 0.01 degree span, widened by the map to its shape.
    const auto region = viewing->mapView()->region();
    EXPECT_GE(region.latitudeDelta, 0.01 - 1e-6);
    EXPECT_GE(region.longitudeDelta, 0.01 - 1e-6);
    // Fitting may widen one side only. If both spans were above 0.01, the map would be zoomed out
    // further than its shape requires.
    EXPECT_TRUE(std::abs(region.latitudeDelta - 0.01) < 1e-6 || std::abs(region.longitudeDelta - 0.01) < 1e-6);
    screenshotForReview("chat_location_view");
}

// The map draws whatever it is given: coordinates off the globe, far out or
// not numbers give the plain ground, and the drawing ends.
TEST_F(LocationScreenTest, TheMapDrawsAnyCoordinateAndEnds)
{
    // In order: a longitude far out, both values far out, a latitude that is not a number, a point
    // just short of the pole and the 180 degree line, and an ordinary place for comparison.
    const std::pair<double, double> places[] = {
        {39.9, 1e15}, {1e300, -1e300}, {std::nan(""), 116}, {89.9999999, 179.99}, {39.9, 116.4}};
    for (const auto& [lat, lng] : places) {
        ui::StaticMapView map(ui::Rect(0, 0, 320, 480));
        ui::StaticMapView::Region region;
        region.latitude = lat;
        region.longitude = lng;
        // The same raw values go in three ways, as the region, the pin and the user's position, so
        // each of these has to cope with them.
        map.setRegion(map.regionThatFits(region));
        map.setPin(lat, lng);
        map.setUserLocation(std::pair{lat, lng});
        // Taking the snapshot is the main check: a drawing loop that depends on the coordinate's
        // size might not return from here.
        const QImage drawn = map.snapshot();
        EXPECT_FALSE(drawn.isNull()) << lat << "," << lng;
    }
    // An ordinary place still shows its streets.
    ui::StaticMapView map(ui::Rect(0, 0, 320, 480));
    ui::StaticMapView::Region region;
    region.latitude = 39.9;
    region.longitude = 116.4;
    map.setRegion(map.regionThatFits(region));
    const QImage drawn = map.snapshot();
    // Looks at every second pixel of one row, a third of the way down the picture. A lightness
    // above 250 of 255 counts as street, and the comparison adds 1 or 0.
    int white = 0;
    for (int x = 0; x < drawn.width(); x += 2)
        white += drawn.pixelColor(x, drawn.height() / 3).lightness() > 250;
    EXPECT_GT(white, 0) << "streets are drawn";
}

class ChatScreenshotsTest : public ChatServerTest {};

TEST_F(ChatScreenshotsTest, EveryBubbleKindPanelsAndGroupNames)
{
    me();
    const QString peerName = "peer_shots";
    // One message of each kind, some minutes apart.
    stored(peerName, myName_, "你好[):] 看看 www.example.com", 0);
    const QString picture = QDir(platform::AppHome::root()).filePath("p.png");
    QImage img(160, 120, QImage::Format_RGB32);
    img.fill(QColor(120, 180, 220));
    img.save(picture);
    // Puts a message straight into the local database without sending it. The sender and receiver
    // swap with mine, but conversationChatter stays the peer, so both sides land in the same chat.
    auto addBody = [&](MessageBody b, double at, bool mine) {
        auto m = std::make_shared<Message>();
        m->from = mine ? myName_ : peerName;
        m->to = mine ? peerName : myName_;
        m->conversationChatter = peerName;
        m->isOutgoing = mine;
        m->deliveryState = MessageDeliveryState::Delivered;
        m->messageBodies = {b};
        // The offset is in seconds and the timestamp in milliseconds: 200 becomes 200000 ms, which
        // makes the message's time 09:03:20. The fixed date keeps the pictures the same from run
        // to run.
        m->timestamp = QDateTime(QDate(2026, 12, 15), QTime(9, 0)).toMSecsSinceEpoch() + qint64(at * 1000);
        Client::shared().insertMessageToDB(m);
    };
    MessageBody reply;
    reply.text = "收到[(D)]";
    addBody(reply, 30, true);
    MessageBody image;
    image.type = MessageBodyType::Image;
    image.width = 160;
    image.height = 120;
    image.thumbnailLocalPath = picture;
    addBody(image, 200, false);
    MessageBody voice;
    voice.type = MessageBodyType::Voice;
    voice.duration = 7;
    addBody(voice, 210, false);
    addBody(voice, 220, true);
    MessageBody location;
    location.type = MessageBodyType::Location;
    location.address = "人民广场";
    addBody(location, 500, true);
    MessageBody video;
    video.type = MessageBodyType::Video;
    video.width = 120;
    video.height = 160;
    video.thumbnailLocalPath = picture;
    addBody(video, 510, false);
    // Opened after the messages are stored, so the chat finds all of them when it loads its rows.
    auto* chat = open(peerName);
    chat->setChatTitle("家长 张三");
    // Wheeled to the last row, then back to the top.
    const ui::Point middle = ui::TestDriver::screenFrame(chat->tableView()).center();
    ui::TestDriver::scrollWheel(middle, -200);
    ui::TestDriver::settle();
    screenshotForReview("chat_one_to_one");
    ui::TestDriver::scrollWheel(middle, 200);
    ui::TestDriver::settle();
    screenshotForReview("chat_one_to_one_top");

    chat::NQMessageToolBar* bar = chat->chatToolBar();
    ui::TestDriver::tap(bar->faceButton());
    ui::TestDriver::settle();
    screenshotForReview("chat_emoji_panel");
    ui::TestDriver::tap(bar->moreButton());
    ui::TestDriver::settle();
    screenshotForReview("chat_more_panel");
    // This tap has to come before the touch below, because it brings up the record button.
    ui::TestDriver::tap(bar->styleChangeButton());
    ui::TestDriver::settle();
    // A finger held on "按住说话", then slid off it and lifted: the recording is dropped.
    ASSERT_TRUE(ui::TestDriver::touchDown(bar->recordButton()));
    ui::TestDriver::settle();
    screenshotForReview("chat_recording");
    // y grows downwards, so taking 150 from it moves the finger up and off the button. It is
    // lifted there, not on the button.
    ui::TestDriver::touchMove(ui::TestDriver::screenFrame(bar->recordButton()).center() - ui::Point(0, 150));
    ui::TestDriver::touchUp();
    ui::TestDriver::settle();

    // A group with names from the member cache.
    ChatDB db;
    db.createDataBase();
    Chat_FriendInfo member;
    // The message below carries just the id "m1" as its sender name. 李老师 can be shown only if the
    // chat finds this row, so it is saved before the group opens.
    member.userid = "m1";
    member.friendsuserid = "m1";
    member.membername = "李老师";
    db.saveContactChatMember(member, myName_, "g_shots");
    auto g = makeTextMessage(myName_, "明天带上作业本", MessageType::GroupChat);
    g->from = "m1";
    g->groupSenderName = "m1";
    g->conversationChatter = "g_shots";
    g->timestamp = QDateTime(QDate(2026, 12, 15), QTime(9, 30)).toMSecsSinceEpoch();
    g->deliveryState = MessageDeliveryState::Delivered;
    Client::shared().insertMessageToDB(g);
    auto* group = new ChatViewController("g_shots", true);
    group->setChatTitle("三年二班(12人)");
    nav_->pushViewController(group, false);
    group->waitForRows();
    ui::TestDriver::settle();
    // "T" is the time row that comes before the message, so the message itself is row 1 in the
    // lookup below.
    ASSERT_EQ(rows(group), (QStringList{"T", "明天带上作业本"}));
    group->tableView()->layoutIfNeeded();
    auto* cell = qobject_cast<chat::TSChatViewCell*>(group->tableView()->cellForRow(ui::IndexPath::forRow(1, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel()->text(), "李老师");
    EXPECT_EQ(cell->nameLabel()->frame(), ui::Rect(50, 8, 180, 20));
    // The group's record is not on the chat server: its hint comes when that
    // answer does, and goes; the picture is taken once it has gone.
    ASSERT_TRUE(waitUntil([] { return ui::TestDriver::showsText("获取群组信息失败"); })) << "no hint came";
    // The hint was seen before this pause. Checking only that it is absent could pass too early,
    // before the server's answer had come.
    ui::TestDriver::settle(5);
    ASSERT_FALSE(ui::TestDriver::showsText("获取群组信息失败"));
    screenshotForReview("chat_group");
}

} // namespace
