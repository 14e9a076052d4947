/*
 * Runs the home tab, a poster area above a three-column feature grid. The grid draws from
 * dataList, which starts as the built-in features and is replaced by those plus the server's menus
 * when a menu reply is accepted. Each appearance starts separate requests for classes, menus and
 * posters; their replies may come in any order, as each fills its own member. A tap is matched by
 * name first (timetable picker or registered screen), then by address (web page), and otherwise
 * shows a short notice. The picker hangs on the window rather than in this screen's view, so it is
 * removed separately.
 */
#include "home/IndexPageViewController.h"

#include "foundation/hud/LoadingClass.h"
#include "foundation/NSStringExtensions.h"
#include "home/ClassPicker.h"
#include "home/HomeConfig.h"
#include "home/HomeSupport.h"
#include "home/PosterCarousel.h"
#include "home/TimeTableViewController.h"
#include "home/WebScreens.h"
#include "platform/core/Log.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/Window.h"
#include "serverclient/OAuthClient.h"
#include "serverclient/QKHttpTool.h"
#include "serverclient/http/ReplyLog.h"
#include "shell/ShellScreens.h"
#include "shell/XQNavigationController.h"

using serverclient::JSONReplyOperation;
using serverclient::OAuthClient;
using serverclient::QKHttpTool;
using serverclient::ServerError;

namespace home {

namespace {
// `portal` is the text "0" or "1"; with "1" openWebItem() titles the page "微门户" instead of using
// the item's own name.
UserMenuModel builtIn(const QString& name, const QString& image, const QString& url, const QString& portal)
{
    UserMenuModel m;
    m.name = name;
    m.imgpath = image;
    m.url = url;
    m.isMicroPortal = portal;
    m.clienttype = QStringLiteral("");
    m.version = QStringLiteral("");
    return m;
}

//! The address with the user id added to its query ("?" or "&" as the address needs).
QString withUserId(const QString& url)
{
    // With user id 7, "/a.htm" becomes "/a.htm?userid=7" and "/a.htm?x=1" becomes
    // "/a.htm?x=1&userid=7". The id is encoded so that a character such as "&" in it cannot start
    // another parameter.
    const QString id = NSStringUrlEncode::urlEncode(storedUserId());
    const QString separator = url.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?");
    return url + separator + QStringLiteral("userid=") + id;
}

constexpr int kPosterTag = 10001;
} // namespace

// Grid cell ---------------------------------------------------------------------------------

IndexCollectionViewCell::IndexCollectionViewCell()
{
    // The frames given here are provisional; layoutSubviews() places the parts again from the
    // cell's real width.
    logoImage = new ui::ImageView(ui::Rect(0, 15, 50, 50), contentView());
    logoImage->setContentMode(ui::ContentMode::ScaleAspectFit);
    titleLab = new ui::Label(ui::Rect(0, 70, 100, 20), contentView());
    titleLab->setFont(ui::Font::systemFont(14));
    titleLab->setTextColor(hex(QStringLiteral("#333333")));
    titleLab->setTextAlignment(ui::TextAlignment::Center);
    flaglab = new ui::Label(ui::Rect(0, 5, 30, 16), contentView());
    flaglab->setHidden(true);
    contentView()->setBackgroundColor(Qt::white);
}

void IndexCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const double w = width();
    // In a cell 124 wide the picture starts at (124 - 50) / 2 = 37, and the flag runs from 89 to
    // 119, which leaves 5 at the right edge.
    logoImage->setFrame(ui::Rect((w - 50) / 2, 15, 50, 50));
    titleLab->setFrame(ui::Rect(0, 70, w, 20));
    flaglab->setFrame(ui::Rect(w - 35, 5, 30, 16));
}

// Cells are reused, so each call sets picture, name and flag anew; anything left unset would still
// show the previous item. A server logo wins over a bundled picture, and the default picture
// stands in when the item has neither.
void IndexCollectionViewCell::setDataInfo(const UserMenuModel& item, bool)
{
    const ui::Image fallback = ui::Image::named(QStringLiteral("wmh-default.png"));
    if (!item.logo.isEmpty())
        logoImage->setImageWithURL(QUrl(item.logo), fallback);
    else if (!item.imgpath.isEmpty())
        logoImage->setImage(ui::Image::named(item.imgpath));
    else
        logoImage->setImage(fallback);
    // A bundled name that matches no picture leaves the view with a null image, so the default is
    // put in here as well.
    if (logoImage->image().isNull())
        logoImage->setImage(fallback);
    titleLab->setText(item.name);
    setAccessibilityLabel(item.name);
    flaglab->setHidden(true);
}

// The home tab -----------------------------------------------------------------------------

IndexPageViewController_bak::IndexPageViewController_bak()
{
    // Has to come before view(): that call brings on viewDidLoad(), which fills the grid, and the
    // cells look up bundled pictures by name.
    loadResources();
    view(); // the view loads with the screen, as the main tabs expect
}

IndexPageViewController_bak::~IndexPageViewController_bak()
{
    unregisterNotifications();
    // The picker is a subview of the window and would stay on screen after this tab is gone. The
    // QPointer reads null if the picker has already been deleted.
    if (timeTableView)
        timeTableView->deleteLater();
}

void IndexPageViewController_bak::unregisterNotifications()
{
    // The conversation list of this class never registers with the IM client
    // on the home tab; nothing to remove.
}

// The names double as keys: didSelectItemAt() and openWebItem() compare them with the same
// literals, so a name changed here must be changed there too. The three features with an empty
// address are the ones opened by name.
QList<UserMenuModel> IndexPageViewController_bak::initializeData()
{
    const QString web = HomeConfig::webHost();
    return {
        builtIn(QStringLiteral("新闻资讯"), QStringLiteral("xinwenzixun.png"), web + QStringLiteral("/mobile/news/list/news/1.htm"),
                QStringLiteral("0")),
        builtIn(QStringLiteral("家庭教育"), QStringLiteral("2.png"),
                HomeConfig::educationHost() + QStringLiteral("/mobile/education/page.htm"), QStringLiteral("0")),
        builtIn(QStringLiteral("公共服务"), QStringLiteral("home_edu_micro_portal.png"),
                web + QStringLiteral("/mobile/microportal/page.htm"), QStringLiteral("1")),
        builtIn(QStringLiteral("课程表"), QStringLiteral("home_timetable.png"), QStringLiteral(""), QStringLiteral("0")),
        builtIn(QStringLiteral("班级圈"), QStringLiteral("home_class_blog.png"), QStringLiteral(""), QStringLiteral("0")),
        builtIn(QStringLiteral("投票调查"), QStringLiteral("home_vote.png"), QStringLiteral(""), QStringLiteral("0")),
        // The payment page's token is made when the item is tapped.
        builtIn(QStringLiteral("校园缴费"), QStringLiteral("home_ccb"), HomeConfig::paymentAddress(), QStringLiteral("0")),
    };
}

void IndexPageViewController_bak::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(Qt::white);
    navigationItem()->setLeftBarButtonItem(nullptr);
    // The view may have no size yet, since it is loaded from the constructor; the screen size then
    // stands in until layoutContent() runs.
    const double W = view()->bounds().width() > 0 ? view()->bounds().width()
                                                  : ui::PhoneWindow::shared().screenSize().width();
    const double H = view()->bounds().height() > 0 ? view()->bounds().height()
                                                   : ui::PhoneWindow::shared().screenSize().height();
    const double top = contentTop(this);
    // 49 is kept free for the tab bar, and only inside a tab bar controller. During construction
    // the screen is not in one yet, which is why layoutContent() works this out again.
    const double bottom = tabBarController() ? 49 : 0;
    img_news = new ui::View(ui::Rect(0, top, W, 150), view());
    img_news->setBackgroundColor(hex(QStringLiteral("#e8f4f8")));
    ui::CollectionViewFlowLayout layout;
    layout.minimumInteritemSpacing = 0;
    layout.minimumLineSpacing = 0;
    // Rounded down so that three cells fit in a row: at width 375, 374 / 3 gives 124, and three
    // cells take 372.
    layout.itemSize = ui::Size(int((W - 1) / 3), 100);
    dataCollectionView = new ui::CollectionView(ui::Rect(0, top + 150, W, H - top - 150 - bottom), layout, view());
    dataCollectionView->setAutoresizesWidth(true);
    dataCollectionView->setAutoresizesHeight(true);
    dataCollectionView->setBackgroundColor(hex(QStringLiteral("#f2f2f2")));
    dataCollectionView->registerCellClass<IndexCollectionViewCell>(QStringLiteral("IndexCollectionViewCell"));
    dataCollectionView->setContentInset(ui::EdgeInsets{0, 0, 20, 0});
    dataCollectionView->setDataSource(this);
    dataCollectionView->setDelegate(this);
    // The built-in features show at once, without waiting for the server; the menus join them when
    // getUserMenus() gets its reply.
    dataList = initializeData();
    classModelList.clear();
    dataCollectionView->reloadData();
    getcourseclasslistbyuid();
}

void IndexPageViewController_bak::layoutContent()
{
    // Where the bars lie is known once the tab is in the main tabs.
    const double W = view()->bounds().width();
    const double H = view()->bounds().height();
    const double top = contentTop(this);
    const double bottom = tabBarController() ? 49 : 0;
    img_news->setFrame(ui::Rect(0, top, W, 150));
    // The lower limit matters for a very short view: with H 200, top 64 and bottom 49 the rest
    // would be -63, and the grid gets height 0 instead.
    dataCollectionView->setFrame(ui::Rect(0, top + 150, W, qMax(0.0, H - top - 150 - bottom)));
    // The carousel does not exist until the first accepted poster reply, so it may be null here.
    if (mHeadView)
        mHeadView->setFrame(ui::Rect(0, top, W, 150));
}

void IndexPageViewController_bak::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Done before the requests because the poster reply takes the carousel's frame from img_news,
    // which is placed here.
    layoutContent();
    getcourseclasslistbyuid();
    getUserMenus();
    loadAdPicList();
    if (navigationController())
        navigationController()->setNavigationBarHidden(false, false);
}

ui::Size IndexPageViewController_bak::sizeForItem(ui::CollectionView&, const ui::IndexPath&)
{
    // The same formula as in viewDidLoad(), but from the current width, so the grid keeps three
    // columns when the view's size changes.
    return ui::Size(int((view()->bounds().width() - 1) / 3), 100);
}

ui::CollectionViewCell* IndexPageViewController_bak::cellForItem(ui::CollectionView& grid, const ui::IndexPath& ip)
{
    auto* cell = static_cast<IndexCollectionViewCell*>(grid.dequeueReusableCell(QStringLiteral("IndexCollectionViewCell"), ip));
    cell->setDataInfo(dataList.at(ip.row), false);
    return cell;
}

void IndexPageViewController_bak::didSelectItem(ui::CollectionView&, const ui::IndexPath& ip) { didSelectItemAt(ip.row); }

// Server loads ---------------------------------------------------------------------------------

void IndexPageViewController_bak::getUserMenus()
{
    // The reply may arrive after this screen has been destroyed. The QPointer then reads null and
    // the handler returns before touching a member; the other loads are guarded the same way.
    QPointer<IndexPageViewController_bak> self(this);
    OAuthClient::sharedClient().userMenus(
        storedUserId(),
        [self](const UserMenusList& reply) {
            // A reply with another code leaves the grid as it was, so menus loaded earlier stay.
            if (!self || reply.code != QLatin1String("0"))
                return;
            QList<UserMenuModel> menus = reply.menuinfolist;
            // Each server menu is marked as a portal item, whatever the reply said, and so opens
            // under the title "微门户".
            for (UserMenuModel& m : menus)
                m.isMicroPortal = QStringLiteral("1");
            // Built from a new built-in list instead of appending to dataList; as this runs on
            // each appearance, appending would repeat the menus every time.
            self->dataList = initializeData() + menus;
            self->dataCollectionView->reloadData();
        },
        {});
}

void IndexPageViewController_bak::loadAdPicList()
{
    QPointer<IndexPageViewController_bak> self(this);
    QKHttpTool::sharedTool().getAdPicListWithsuccess(
        [self](JSONReplyOperation* operation, const QVariantMap& reply) {
            serverclient::logReply(QStringLiteral("result is %@"), JSONReplyOperation::loggedReply(operation, reply));
            if (!self)
                return;
            const QVariantList posters = reply.value(QStringLiteral("adpiclist")).toList();
            // A missing code also converts to 0, so such a reply counts as long as it brings
            // posters. An empty list leaves the current carousel in place.
            if (reply.value(QStringLiteral("code")).toString().toInt() != 0 || posters.isEmpty())
                return;
            self->adPicDataSource = posters;
            // The frame is in this view's coordinates, for the carousel itself; the pages inside
            // it start at 0, 0 and take only its size.
            const ui::Rect area(self->img_news->x(), self->img_news->y(), self->view()->bounds().width(),
                                self->img_news->height());
            QPointer<IndexPageViewController_bak> owner = self;
            // The maker holds its own copy of the poster list, so it can be called after this
            // handler has returned. An index outside the list yields an empty record instead of
            // failing.
            const auto page = [owner, posters, area](int index) -> ui::View* {
                const QVariantMap record = posters.value(index).toMap();
                return new TopPosterImgView(ui::Rect(0, 0, area.width(), area.height()), record,
                                            [owner](const QVariantMap& r) {
                                                if (owner)
                                                    owner->touchUpInsideVodButton(r);
                                            });
            };
            // The first accepted reply creates the carousel; later ones give the same object a new
            // count and page maker, so carousels do not pile up in the view.
            if (!self->mHeadView) {
                self->mHeadView = new LandscapeScrollView(area, int(posters.size()), page, self->view());
                self->mHeadView->setTag(kPosterTag);
                self->mHeadView->show();
            } else {
                self->mHeadView->resetView(int(posters.size()), page);
            }
        },
        {});
}

void IndexPageViewController_bak::getcourseclasslistbyuid()
{
    // An empty code also converts to 0, so the handler tests for emptiness as well; that is what
    // separates a real "0" from a reply without a code.
    QPointer<IndexPageViewController_bak> self(this);
    OAuthClient::sharedClient().getCourseClasslistByUid(
        storedUserId(), QString(), QStringLiteral("ALL_CLASSES"),
        [self](const ClassList& reply) {
            // A refused reply keeps the classes known so far.
            if (self && reply.code.toInt() == 0 && !reply.code.isEmpty())
                self->classModelList = reply.classList;
        },
        {});
}

// Taps --------------------------------------------------------------------------------------------

void IndexPageViewController_bak::didSelectItemAt(int index)
{
    // The method is public and takes a plain index, so the range is checked here before dataList
    // is read.
    if (index < 0 || index >= dataList.size())
        return;
    const UserMenuModel item = dataList.at(index);
    const auto openNamed = [this](const QString& name) {
        ui::ViewController* screen = shell::ShellScreens::shared().makeScreen(name);
        if (!screen) {
            platform::log(QStringLiteral("home: no screen registered under %1").arg(name));
            return;
        }
        // With no navigation controller to push on, nothing would hold the new screen, so it is
        // deleted.
        if (ui::NavigationController* nav = rootNavigation(this))
            nav->pushViewController(screen, true);
        else
            delete screen;
    };
    // The name tests have to come before the address test: these built-in features have an empty
    // address and would otherwise end at the "即将推出" notice. A server menu with one of these names
    // is handled the same way.
    if (item.name == QStringLiteral("课程表")) {
        initTimeTableView();
    } else if (item.name == QStringLiteral("投票调查")) {
        openNamed(item.name);
    } else if (item.name == QStringLiteral("班级圈")) {
        openNamed(item.name);
    } else if (!item.url.isEmpty()) {
        // `last` is true only for the final grid item: with seven built-in features and two server
        // menus that is index 8. Its page also gets the refresh callback.
        openWebItem(item, index == dataList.size() - 1);
    } else {
        LoadingClass::shared().showContent(QStringLiteral("即将推出，敬请期待"));
    }
}

void IndexPageViewController_bak::openWebItem(const UserMenuModel& item, bool last)
{
    const QString title = item.isMicroPortal.toInt() == 1 ? QStringLiteral("微门户") : item.name;
    auto* page = new HtmlViewerController;
    page->titleStr = title;
    page->isPureHtml = QStringLiteral("YES");
    QString url;
    if (item.name == QStringLiteral("校园缴费")) {
        // The payment page gets the current token, read at the tap, in place of the user id. An
        // item of this name with a different address is opened with that address unchanged.
        url = item.url;
        if (url == HomeConfig::paymentAddress())
            url += QStringLiteral("/?token=") + NSStringUrlEncode::urlEncode(OAuthClient::currentToken());
    } else {
        url = withUserId(item.url);
    }
    page->loadUrl(url, title);
    if (last) {
        // The page keeps this callback and may run it later, so it holds the screen weakly as
        // well.
        QPointer<IndexPageViewController_bak> self(this);
        page->mRefreshDataBlock = [self] {
            if (!self)
                return;
            self->getUserMenus();
            // getUserMenus() does not wait for its reply, so this counts the items in the grid at
            // this moment. With 9 items it scrolls to row 8; the test below avoids row -1 for an
            // empty grid.
            const int n = self->dataCollectionView->numberOfItems(0);
            if (n > 0)
                self->dataCollectionView->scrollToItem(ui::IndexPath{0, n - 1}, false);
        };
    }
    if (ui::NavigationController* nav = rootNavigation(this))
        nav->pushViewController(page, true);
    else
        delete page;
}

void IndexPageViewController_bak::initTimeTableView()
{
    // classModelList holds the last accepted class reply; the picker is opened only when there is
    // at least one class to choose.
    if (classModelList.isEmpty()) {
        showAlert(QStringLiteral("您还没有加入班级"));
        return;
    }
    const ui::Size screen = ui::PhoneWindow::shared().screenSize();
    // The picker goes on the window so that it covers the navigation and tab bars too. A view that
    // is not in a ui::Window falls back to the key window.
    ui::Window* window = view()->window() ? qobject_cast<ui::Window*>(view()->window()) : nullptr;
    if (!window)
        window = ui::Window::keyWindow();
    auto* picker = new HCTimeTabelView(ui::Rect(0, 0, screen.width(), screen.height()));
    // Black at alpha 128 of 255, about half, so the screen behind stays visible but dimmed.
    picker->setBackgroundColor(QColor(0, 0, 0, 128));
    if (window) {
        window->addSubview(picker);
        window->bringSubviewToFront(picker);
    }
    picker->show();
    picker->loadClassArray(classModelList);
    QPointer<IndexPageViewController_bak> self(this);
    picker->addTimeTableBlock([self](const ClassListInfo& info) {
        if (self)
            self->turnToTimeTabelVC(info);
    });
    // Kept so that turnToTimeTabelVC() can take the picker down after a choice, and the destructor
    // if none was made.
    timeTableView = picker;
}

void IndexPageViewController_bak::turnToTimeTabelVC(const ClassListInfo& info)
{
    // This is reached from the picker's own callback, so the picker leaves the window at once but
    // is deleted later, from the event loop. Deleting it directly would destroy the object while
    // its code is still running.
    if (timeTableView) {
        timeTableView->removeFromSuperview();
        timeTableView->deleteLater();
    }
    timeTableView = nullptr;
    auto* screen = new HCTimeTableVC;
    screen->classListInfo = info;
    // Here the screen's own navigation controller comes first and the root one is the fallback;
    // the other taps go through rootNavigation() directly.
    ui::NavigationController* nav = navigationController() ? navigationController() : rootNavigation(this);
    if (nav)
        nav->pushViewController(screen, true);
    else
        delete screen;
}

void IndexPageViewController_bak::touchUpInsideVodButton(const QVariantMap& poster)
{
    const QString id = poster.value(QStringLiteral("id")).toString();
    const QString title = poster.value(QStringLiteral("title")).toString();
    const QString url = poster.value(QStringLiteral("picurl")).toString();
    platform::log(QStringLiteral("id:%1\ntitle:%2\nurl:%3").arg(id, title, redactedURL(QUrl(url))));
    // A poster without an address is logged but opens nothing.
    if (url.isEmpty())
        return;
    auto* page = new JSBridgeHtmlViewController;
    page->loadUrl(withUserId(url), title.isEmpty() ? QStringLiteral("详情") : title);
    // The page is presented inside a navigation controller of its own rather than pushed, so this
    // path does not need rootNavigation().
    presentViewController(new shell::XQNavigationController(page), true);
}

} // namespace home
