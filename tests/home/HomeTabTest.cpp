/*
 * Tests the home tab against the loopback server: the grid of built-in and granted menus, what a
 * tap on an item opens, the class picker and the posters. openHome() pushes the tab and waits
 * until its first replies are handled, so a test can read the tab's lists straight after it.
 * Changed replies, settings and screens have to be in place before the request or tap that uses
 * them. Taps go through the drawn cells and posters, and pushedPage() then gives the web page that
 * opened.
 */
#include "HomeTest.h"

#include "home/ClassPicker.h"
#include "home/IndexPageViewController.h"
#include "home/PosterCarousel.h"
#include "home/TimeTableViewController.h"
#include "home/WebScreens.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/core/ScrollView.h"
#include "shell/ShellScreens.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

using home::IndexPageViewController_bak;

namespace {

class HomeTabTest : public hometest::HomeTest {
protected:
    IndexPageViewController_bak* openHome()
    {
        auto* tab = new IndexPageViewController_bak;
        open(tab);
        EXPECT_TRUE(untilRequests(QStringLiteral("getusermenus")));
        EXPECT_TRUE(untilRequests(QStringLiteral("getadpiclist")));
        // The tab asks for the classes twice while it opens, so waiting for one request could
        // return before the second reply has been handled. These are EXPECTs because gtest's
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(untilRequests(QStringLiteral("getcourseclasslistbyuid"), 2));
        return tab;
    }
    QStringList names(IndexPageViewController_bak* tab) const
    {
        QStringList out;
        for (const UserMenuModel& m : tab->dataList)
            out << m.name;
        return out;
    }
    // Gives the first match, or -1 if there is none. With a name that is in the grid twice it
    // finds the built-in item, as those come first.
    int indexOf(IndexPageViewController_bak* tab, const QString& name) const { return int(names(tab).indexOf(name)); }
    //! Waits, as a person does, for the poster strip to turn to poster
    //! `index` (its dot lit), and taps the poster that shows.
    void tapPoster(IndexPageViewController_bak* tab, int index)
    {
        // The strip does not exist until the tab has built it, so wait for it before reading its
        // pages.
        ASSERT_TRUE(until([&] { return tab->mHeadView != nullptr; }));
        // The wait below is limited to one full round: three posters at 8 s each give 24 s, enough
        // to reach any index from any other. Steps of 0.25 s stop soon after the dot changes, long
        // before the next turn.
        home::LandscapeScrollView* strip = tab->mHeadView;
        // The dot moves once the strip has come to rest on the next poster.
        for (double waited = 0; strip->pageControl()->currentPage() != index
                                && waited < strip->pageNum() * home::LandscapeScrollView::kTurnSeconds;
             waited += 0.25)
            advance(0.25);
        ASSERT_EQ(strip->pageControl()->currentPage(), index);
        ASSERT_TRUE(ui::TestDriver::tap(strip));
    }
    //! Taps the grid's item `index` as drawn, scrolled on screen first.
    void tapItem(IndexPageViewController_bak* tab, int index)
    {
        ui::CollectionView* grid = tab->dataCollectionView;
        // The grid has cells just for what is on screen, so scroll there and let the layout run
        // before asking for the cell; otherwise it may be null.
        grid->scrollToItem(ui::IndexPath{0, index}, false);
        drain();
        ui::CollectionViewCell* cell = grid->cellForItem(ui::IndexPath{0, index});
        ASSERT_NE(cell, nullptr) << index;
        ASSERT_TRUE(ui::TestDriver::tap(cell)) << index;
    }
    //! The web page the last tap pushed, with its address set.
    home::HtmlViewerController* pushedPage()
    {
        // Null when the tap opened something other than a web page, so callers assert the result
        // before using it.
        auto* page = qobject_cast<home::HtmlViewerController*>(top());
        advance(0.45); // the push is over and the address set (0.2 s after the tap); the load follows at 0.5 s
        return page;
    }
    // Code "0" marks a granted reply; a test passes another code to have the reply refused.
    static QJsonObject menus(const QJsonArray& list, const QString& code = QStringLiteral("0"))
    {
        return {{QStringLiteral("code"), code}, {QStringLiteral("msg"), QString()}, {QStringLiteral("menuinfolist"), list}};
    }
};

// The order counts, since the tests compare this list with the grid item by item. The granted
// menus come after these seven, from index 7 on.
const QStringList kBuiltIn{QStringLiteral("新闻资讯"), QStringLiteral("家庭教育"), QStringLiteral("公共服务"),
                           QStringLiteral("课程表"), QStringLiteral("班级圈"), QStringLiteral("投票调查"),
                           QStringLiteral("校园缴费")};

TEST_F(HomeTabTest, TheGridIsTheBuiltInFeaturesThenTheGrantedMenus)
{
    IndexPageViewController_bak* tab = openHome();
    EXPECT_EQ(names(tab), (kBuiltIn + QStringList{QStringLiteral("成绩查询"), QStringLiteral("平安校园")}));
    EXPECT_EQ(tab->dataList.last().isMicroPortal, QStringLiteral("1"));
    // Seven built-in features and two granted menus.
    EXPECT_EQ(tab->dataCollectionView->numberOfItems(0), 9);
    EXPECT_EQ(tab->classModelList.size(), 3);
    ASSERT_TRUE(tab->mHeadView);
    EXPECT_EQ(tab->mHeadView->pageNum(), 3);
    screenshotForReview(QStringLiteral("home-tab"));
}

TEST_F(HomeTabTest, MenuAndClassRepliesThatAreRefusedChangeNothing)
{
    IndexPageViewController_bak* tab = openHome();
    // Three replies that must change nothing, each in its own way: the menus are refused with an
    // empty list, the classes are refused with a message, and the posters are granted but empty.
    server().setReply(QStringLiteral("getusermenus"), menus({}, QStringLiteral("1")));
    server().setReply(QStringLiteral("getcourseclasslistbyuid"),
                      QJsonObject{{QStringLiteral("code"), QStringLiteral("1")}, {QStringLiteral("msg"), QStringLiteral("失败")}});
    server().setReply(QStringLiteral("getadpiclist"), QJsonObject{{QStringLiteral("code"), QStringLiteral("0")},
                                                                  {QStringLiteral("adpiclist"), QJsonArray{}}});
    comeBack(); // the tab asks all three again as it appears
    // The counts run from SetUp, not from the last wait. Opening made one menu, two class and one
    // poster request, and coming back adds one of each: 2, 3 and 2.
    ASSERT_TRUE(untilRequests(QStringLiteral("getusermenus"), 2));
    ASSERT_TRUE(untilRequests(QStringLiteral("getcourseclasslistbyuid"), 3));
    ASSERT_TRUE(untilRequests(QStringLiteral("getadpiclist"), 2));
    EXPECT_EQ(names(tab).size(), 9);
    EXPECT_EQ(tab->classModelList.size(), 3);
    EXPECT_EQ(tab->mHeadView->pageNum(), 3);

    // A granted reply without menus leaves the built-in features.
    server().setReply(QStringLiteral("getusermenus"), menus({}));
    comeBack();
    ASSERT_TRUE(untilRequests(QStringLiteral("getusermenus"), 3));
    // The same empty list left nine items under code "1"; under code "0" it counts, and the two
    // granted menus go.
    EXPECT_EQ(names(tab), kBuiltIn);
}

TEST_F(HomeTabTest, WebItemsCarryTheUserIdInTheirQuery)
{
    // An id with a space and an ampersand shows whether it is escaped: with a bare "&" the query
    // would split there and userid would read back as "10 01". It replaces the 1001 from SetUp, so
    // it has to be set before the tab opens.
    platform::UserDefaults::standard().setString(QStringLiteral("10 01&x"), QStringLiteral("userid"));
    IndexPageViewController_bak* tab = openHome();
    tapItem(tab, indexOf(tab, QStringLiteral("新闻资讯")));
    home::HtmlViewerController* page = pushedPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->titleStr, QStringLiteral("新闻资讯"));
    EXPECT_EQ(page->isPureHtml, QStringLiteral("YES"));
    EXPECT_EQ(QUrlQuery(page->uurl).queryItemValue(QStringLiteral("userid"), QUrl::FullyDecoded), QStringLiteral("10 01&x"));
    nav_->popViewController(false);
    settle();

    tapItem(tab, indexOf(tab, QStringLiteral("平安校园"))); // its address has a query already
    page = pushedPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->titleStr, QStringLiteral("微门户"));
    const QUrlQuery query(page->uurl);
    // This address came with from=menu, so userid has to be joined with "&". A second "?" would
    // make it part of the value of from instead of an item of its own.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("from")), QStringLiteral("menu"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("userid"), QUrl::FullyDecoded), QStringLiteral("10 01&x"));
    EXPECT_FALSE(page->uurl.toString().contains(QLatin1String("?userid")));
}

TEST_F(HomeTabTest, ThePaymentPageGetsATokenMadeAtTheTap)
{
    IndexPageViewController_bak* tab = openHome();
    const int payment = indexOf(tab, QStringLiteral("校园缴费"));
    // The address in the list has no token; the one found after the tap was therefore added on the
    // way to the page.
    EXPECT_FALSE(tab->dataList.at(payment).url.contains(QLatin1String("token=")));
    tapItem(tab, payment);
    home::HtmlViewerController* page = pushedPage();
    ASSERT_TRUE(page);
    const QString token = QUrlQuery(page->uurl).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    EXPECT_FALSE(token.isEmpty());
    EXPECT_FALSE(page->uurl.toString().contains(QLatin1String("userid")));
    // The token is Base64 of fields split by commas, and the fourth is the user id. value(3) is
    // empty when there are fewer fields, so a short token fails the comparison instead of reading
    // past the end.
    EXPECT_EQ(QByteArray::fromBase64(token.toLatin1()).split(',').value(3), QByteArray("1001"));
}

TEST_F(HomeTabTest, NativeFeaturesOpenByNameAndTheRestSayComingSoon)
{
    int votes = 0;
    shell::ShellScreens::shared().registerScreen(QStringLiteral("投票调查"), [&votes]() -> ui::ViewController* {
        ++votes;
        return new ui::ViewController;
    });
    // Both menus come without an address, so only the name can decide what a tap does: one is the
    // name of a built-in feature, the other is unknown to the app.
    server().setReply(QStringLiteral("getusermenus"),
                      menus({QJsonObject{{QStringLiteral("name"), QStringLiteral("投票调查")}, {QStringLiteral("url"), QString()}},
                             QJsonObject{{QStringLiteral("name"), QStringLiteral("新功能")}, {QStringLiteral("url"), QString()}}}));
    IndexPageViewController_bak* tab = openHome();
    // Nine items, so this is index 7. indexOf() would return 5, the built-in item of the same
    // name.
    tapItem(tab, int(tab->dataList.size()) - 2); // the server's "投票调查" acts as the built-in one
    settle();
    EXPECT_EQ(votes, 1);
    nav_->popViewController(false);
    settle();
    tapItem(tab, indexOf(tab, QStringLiteral("班级圈"))); // nothing registered: nothing opens
    settle();
    EXPECT_EQ(top(), tab);
    EXPECT_TRUE(logged(QStringLiteral("no screen registered under 班级圈")));
    // The unknown name has neither an address nor a screen, so it gets the message. A built-in
    // feature without a screen, as above, just writes to the log.
    tapItem(tab, int(tab->dataList.size()) - 1);
    EXPECT_EQ(overlayText(), QStringLiteral("即将推出，敬请期待"));
}

TEST_F(HomeTabTest, TheLastItemsHomeButtonReloadsTheMenus)
{
    IndexPageViewController_bak* tab = openHome();
    tapItem(tab, int(tab->dataList.size()) - 1);
    home::HtmlViewerController* page = pushedPage();
    // The page opened from the last item carries a callback for reloading; the page from item 0
    // below must not have one.
    ASSERT_TRUE(page && page->mRefreshDataBlock);
    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(nav_, QStringLiteral("主页")));
    ASSERT_TRUE(untilRequests(QStringLiteral("getusermenus"), 2));
    settle();
    EXPECT_EQ(top(), tab);

    tapItem(tab, 0);
    page = pushedPage();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->mRefreshDataBlock);
}

TEST_F(HomeTabTest, TheTimetableAsksForAClassFirst)
{
    // Set before the tab opens: the reply is granted but holds no classes, so the tap has to end
    // in an alert instead of a picker.
    server().setReply(QStringLiteral("getcourseclasslistbyuid"),
                      QJsonObject{{QStringLiteral("code"), QStringLiteral("0")}, {QStringLiteral("classlist"), QJsonArray{}}});
    IndexPageViewController_bak* tab = openHome();
    tapItem(tab, indexOf(tab, QStringLiteral("课程表")));
    EXPECT_EQ(alertMessage(), QStringLiteral("您还没有加入班级"));
    EXPECT_FALSE(tab->timeTableView);
}

TEST_F(HomeTabTest, TheClassPickerGroupsBySchoolAndOpensTheChosenClass)
{
    IndexPageViewController_bak* tab = openHome();
    tapItem(tab, indexOf(tab, QStringLiteral("课程表")));
    // A QPointer turns null when its object is deleted, so the check at the end tests that the
    // picker is really gone, not just hidden.
    QPointer<home::HCTimeTabelView> picker = tab->timeTableView;
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sectionArray, (QStringList{QStringLiteral("第一中学"), QStringLiteral("实验小学")}));
    // modelArray runs parallel to sectionArray: entry 0 holds the classes of the first school.
    // value(0) gives an empty list if there is none, so this check fails cleanly before at() is
    // used below.
    ASSERT_EQ(picker->modelArray.value(0).size(), 2);
    EXPECT_EQ(picker->modelArray.at(0).at(1).name, QStringLiteral("五班"));
    settle();
    screenshotForReview(QStringLiteral("class-picker"));
    ASSERT_TRUE(ui::TestDriver::selectRow(picker->tableView, 1, 0));
    settle();
    auto* timetable = qobject_cast<home::HCTimeTableVC*>(top());
    ASSERT_TRUE(timetable);
    EXPECT_EQ(timetable->classListInfo.classid, QStringLiteral("303"));
    // Lets a deletion that waits for the event loop happen before the pointer is checked.
    drain();
    EXPECT_FALSE(picker);
}

TEST_F(HomeTabTest, ATapOutsideThePanelClosesThePicker)
{
    IndexPageViewController_bak* tab = openHome();
    tapItem(tab, indexOf(tab, QStringLiteral("课程表")));
    QPointer<home::HCTimeTabelView> picker = tab->timeTableView;
    ASSERT_TRUE(picker);
    // The picker has to have finished opening before a tap at a fixed point means anything.
    settle();
    ui::TestDriver::tapAt(ui::Point(10, 20));
    drain();
    EXPECT_FALSE(picker);
    EXPECT_EQ(top(), tab);
}

TEST_F(HomeTabTest, PostersOpenTheirPageWithTheUserIdAndAFallbackTitle)
{
    IndexPageViewController_bak* tab = openHome();
    tapPoster(tab, 2); // no page: nothing
    settle();
    // The page may be presented by the tab or by the navigation controller, so both are looked at,
    // here and after the next tap.
    EXPECT_FALSE(tab->presentedViewController() || nav_->presentedViewController());
    // The strip turns one way only, so getting from poster 2 to poster 1 takes two turns, by way
    // of poster 0.
    tapPoster(tab, 1);
    settle();
    ui::ViewController* shown = tab->presentedViewController() ? tab->presentedViewController() : nav_->presentedViewController();
    auto* presented = qobject_cast<ui::NavigationController*>(shown);
    ASSERT_TRUE(presented);
    auto* page = qobject_cast<home::JSBridgeHtmlViewController*>(presented->topViewController());
    ASSERT_TRUE(page);
    advance(0.25);
    // The poster brings no title of its own, so the bar shows the general one.
    EXPECT_EQ(ui::TestDriver::navigationTitle(presented), QStringLiteral("详情"));
    // This address has no query yet, so userid is joined with "?", unlike the menu address that
    // already had one.
    EXPECT_TRUE(page->uurl.toString().endsWith(QLatin1String("/mobile/news/detail/2.htm?userid=1001")));
}

} // namespace
