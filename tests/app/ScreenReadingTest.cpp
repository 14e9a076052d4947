// What a person with a screen reader hears on the main tabs of a logged-in
// parent and on the class circle feed, against the demo server: the nodes of
// the accessibility bus as a reader walks them, checked for the order (the
// navigation bar, the content top to bottom, the tab bar), for names that are
// no picture file names, and for lying where they are drawn in sight.
#include "DemoServerTest.h"

#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/navigation/TabBarController.h"
#include "platform/testing/TestDriver.h"
#include "shell/AppDelegate.h"
#include "shell/MainViewController.h"
#include "shell/ShellScreens.h"
#include "shell/XQNavigationController.h"

#include <QAccessible>
#include <QRegularExpression>

#include <functional>

using namespace shelltest;

namespace {

enum class Region { Bar, Content, TabBar };

struct Node {
    QString name;
    Region region;
    QRectF rect;           //!< on the phone screen
    QRectF seen;           //!< the part of the screen its superviews show
    const QWidget* widget; //!< null for a node that is no widget
};

QRectF onScreen(const QWidget* w)
{
    return QRectF(QPointF(w->mapTo(&ui::PhoneWindow::shared(), QPoint(0, 0))), QSizeF(w->size()));
}

bool within(const QWidget* w, const QWidget* ancestor)
{
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p == ancestor)
            return true;
    return false;
}

class ScreenReadingTest : public apptest::DemoServerTest {
protected:
    void SetUp() override
    {
        DemoServerTest::SetUp();
        storeLoggedInUser(QStringLiteral("abc12345"));
        launch();
        ASSERT_TRUE(until([&] { return tabs() != nullptr; })) << "the main tabs did not appear";
        letSettle();
        ui::PhoneWindow::shared().show(); // the bus lists what is on screen
    }

    shell::MainViewController* tabs() const { return rootAs<shell::MainViewController>(); }
    ui::NavigationController* nav() const { return app_->rootNavigationConroller(); }

    //! The bus below the root navigation controller, as a reader walks it.
    QList<Node> read() const
    {
        const QWidget* bar = nav()->navigationBar();
        const QWidget* tabBar = tabs() && !tabs()->tabBar()->isHidden() ? tabs()->tabBar() : nullptr;
        QList<Node> out;
        std::function<void(QAccessibleInterface*, QRectF)> walk = [&](QAccessibleInterface* node, QRectF seen) {
            if (!node || node->state().invisible)
                return;
            auto* w = qobject_cast<QWidget*>(node->object());
            Region region = Region::Content;
            if (w && within(w, bar))
                region = Region::Bar;
            else if (w && tabBar && within(w, tabBar))
                region = Region::TabBar;
            const QRectF rect = w ? onScreen(w) : QRectF(node->rect());
            if (!node->text(QAccessible::Name).isEmpty())
                out.append({node->text(QAccessible::Name), region, rect, seen, w});
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), w ? seen & rect : seen);
        };
        walk(QAccessible::queryAccessibleInterface(nav()->view()), onScreen(&ui::PhoneWindow::shared()));
        return out;
    }

    //! The screen's content band: below the drawn navigation bar, above the tab bar.
    QRectF contentBand() const
    {
        QRectF band = onScreen(&ui::PhoneWindow::shared());
        if (!nav()->isNavigationBarHidden())
            band.setTop(onScreen(nav()->navigationBar()).bottom());
        if (tabs() && nav()->topViewController() == tabs() && !tabs()->tabBar()->isHidden())
            band.setBottom(onScreen(tabs()->tabBar()).top());
        return band;
    }

    //! Checks what a reader hears now and returns the names in order.
    QStringList checkReading() const
    {
        const QList<Node> nodes = read();
        const QRectF band = contentBand();
        static const QRegularExpression pictureFile(QStringLiteral("\\.(png|jpe?g|gif|svg)$"),
                                                    QRegularExpression::CaseInsensitiveOption);
        QStringList names;
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            const Node& n = nodes[i];
            names << n.name;
            EXPECT_FALSE(pictureFile.match(n.name).hasMatch()) << "a picture's file name: " << n.name.toStdString();
            if (i > 0) {
                EXPECT_LE(int(nodes[i - 1].region), int(n.region))
                    << "\"" << n.name.toStdString() << "\" read after \"" << nodes[i - 1].name.toStdString() << "\"";
            }
            if (n.region != Region::Content || !n.widget)
                continue;
            // Drawn where a person sees it: inside what its superviews show, between the bars.
            const QRectF shown = n.rect & n.seen & band;
            EXPECT_FALSE(shown.isEmpty()) << "\"" << n.name.toStdString() << "\" is read but not seen";
            // Top to bottom, a row's views left to right: a node starts no
            // higher than the one before it, unless it stands to its right.
            if (i > 0 && nodes[i - 1].region == Region::Content && nodes[i - 1].widget
                && !within(n.widget, nodes[i - 1].widget)) {
                const QRectF before = nodes[i - 1].rect;
                EXPECT_TRUE(n.rect.top() >= before.top() - 0.5 || n.rect.left() >= before.right() - 0.5)
                    << "\"" << n.name.toStdString() << "\" read after \"" << nodes[i - 1].name.toStdString()
                    << "\", which stands below it";
            }
        }
        return names;
    }

    //! The tab bar's items as a reader hears them (a badge included), which come last.
    QStringList tabItems() const { return ui::TestDriver::spokenTexts(tabs()->tabBar()); }

    void openTab(int index)
    {
        ASSERT_TRUE(ui::TestDriver::tap(tabs()->tabBar()->itemView(index)));
        letSettle();
    }
};

QString joined(const QStringList& names) { return names.join(QStringLiteral(", ")); }

TEST_F(ScreenReadingTest, TheThreeMainTabsAndTheClassCircleFeed)
{
    ASSERT_EQ(tabItems().size(), 4);
    ASSERT_TRUE(tabItems().first().startsWith(QStringLiteral("首页")));

    // Home: the bar's title and button, the poster, the grid row by row, the tabs.
    QStringList heard = checkReading();
    EXPECT_EQ(heard.mid(0, 2), (QStringList{QStringLiteral("张三"), QStringLiteral("加入班级")})) << joined(heard).toStdString();
    EXPECT_TRUE(joined(heard).contains(QStringLiteral("新闻资讯, 家庭教育, 公共服务, 课程表, 班级圈, 投票调查, 校园缴费")))
        << joined(heard).toStdString();
    EXPECT_EQ(heard.mid(heard.size() - 4), tabItems());

    // Notices: the bar, the box buttons, the rows (each one node), the tabs;
    // neither the pull-down header above the list nor its footer under the tab bar.
    openTab(1);
    heard = checkReading();
    EXPECT_EQ(heard.mid(0, 5), (QStringList{QStringLiteral("通知"), QStringLiteral("搜索"), QStringLiteral("联系老师"),
                                            QStringLiteral("收件箱"), QStringLiteral("发件箱")}))
        << joined(heard).toStdString();
    // Each row reads its texts, then its state picture's words; no picture's name.
    EXPECT_TRUE(heard.value(5).startsWith(QStringLiteral("张老师, "))) << joined(heard).toStdString();
    EXPECT_TRUE(heard.value(6) == QStringLiteral("已读") || heard.value(6) == QStringLiteral("未读")) << joined(heard).toStdString();
    for (const QString& picture : {QStringLiteral("yd"), QStringLiteral("wd"), QStringLiteral("hwd")})
        EXPECT_FALSE(heard.contains(picture)) << picture.toStdString();
    for (const QString& unseen : {QStringLiteral("下拉刷新"), QStringLiteral("上拉加载更多"), QStringLiteral("暂无更多信息")})
        EXPECT_FALSE(heard.contains(unseen)) << unseen.toStdString();
    EXPECT_EQ(heard.mid(heard.size() - 4), tabItems());

    // Settings: the title first, each row once (no icons, no arrows), the tabs.
    openTab(3);
    EXPECT_EQ(checkReading(), (QStringList{"系统设置", "个人设置", "我的班级", "子女管理", "我的收藏", "推荐给好友", "联系我们",
                                           "清除缓存 （0.00M）", "检查更新", "帮助"}
                               + tabItems()));

    // The class circle feed, opened from the home grid: its bar, then the posts.
    openTab(0);
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("班级圈")));
    letSettle();
    heard = checkReading();
    EXPECT_EQ(heard.mid(0, 4), (QStringList{QStringLiteral("返回"), QStringLiteral("班级圈"), QStringLiteral("发布"),
                                            QStringLiteral("更多")}))
        << joined(heard).toStdString();
    EXPECT_TRUE(heard.value(4).startsWith(QStringLiteral("李老师, "))) << joined(heard).toStdString();
}

TEST_F(ScreenReadingTest, APostReadsAllItDrawsWithWordsForItsPicturesAndCounts)
{
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("班级圈")));
    letSettle();
    const QStringList heard = checkReading();
    const QString all = joined(heard);
    // The post's row names what each count counts.
    qsizetype post = 0;
    while (post < heard.size() && !heard[post].startsWith(QStringLiteral("李老师, ")))
        ++post;
    ASSERT_LT(post, heard.size()) << all.toStdString();
    EXPECT_TRUE(heard[post].contains(QRegularExpression(QStringLiteral("\\d+人收藏, \\d+条评论, \\d+人赞"))))
        << heard[post].toStdString();
    // Its picture buttons by what they do or show, left to right along the
    // tool line; the likers' line and the comments as they are drawn.
    const QStringList line = heard.mid(post + 1, 40);
    qsizetype at = -1;
    for (const QString& control : QStringList{"更多", "收藏", "评论", "赞"}) {
        qsizetype next = -1;
        for (qsizetype i = at + 1; i < line.size() && next < 0; ++i)
            if (line[i] == control || line[i] == QStringLiteral("已") + control)
                next = i;
        EXPECT_GT(next, at) << control.toStdString() << " not in order in: " << joined(line).toStdString();
        at = qMax(at, next);
    }
    EXPECT_TRUE(all.contains(QStringLiteral("李老师,王家长"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("王家长:这次活动组织得非常好"))) << all.toStdString();
    for (const QString& file : QStringList{"ClassCircle_fav", "classcircle_isZan", "classcircle_more", "ClassCircle_zan"})
        EXPECT_FALSE(heard.contains(file)) << file.toStdString();
}

TEST_F(ScreenReadingTest, TheStatusBarReadsItsClockFirstAndAnAlertAloneOnce)
{
    // The phone reads its status bar first, as its clock.
    QAccessibleInterface* phone = QAccessible::queryAccessibleInterface(&ui::PhoneWindow::shared());
    ASSERT_TRUE(phone && phone->childCount() > 0);
    EXPECT_TRUE(phone->child(0)->text(QAccessible::Name).contains(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$"))))
        << joined(ui::TestDriver::spokenTexts(&ui::PhoneWindow::shared())).toStdString();

    // Over settings, an alert is all a reader hears, its title once.
    openTab(3);
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("检查更新")));
    letSettle();
    ui::AlertView* alert = ui::TestDriver::currentAlert();
    ASSERT_TRUE(alert) << "no alert after 检查更新";
    const QStringList heard = ui::TestDriver::spokenTexts(&ui::PhoneWindow::shared());
    const QString title = alert->title().isEmpty() ? alert->message() : alert->title();
    EXPECT_EQ(heard.count(title), 1) << joined(heard).toStdString();
    for (const QString& covered : QStringList{"系统设置", "个人设置", "帮助", "首页"})
        EXPECT_FALSE(heard.contains(covered)) << covered.toStdString() << " heard under the alert: " << joined(heard).toStdString();
    EXPECT_TRUE(heard.contains(alert->buttonTitleAtIndex(0))) << joined(heard).toStdString();
}

TEST_F(ScreenReadingTest, TheChatAndTheUserPageSpeakChinese)
{
    // Every name a reader hears is in the app's language: none is made of Latin letters only.
    static const QRegularExpression latin(QStringLiteral("^[A-Za-z ]+$"));
    // The chat, and 用户信息 (the "个人设置" screen).
    for (const QString& screen : {QStringLiteral("chat:2001"), QStringLiteral("个人设置")}) {
        SCOPED_TRACE(screen.toStdString());
        ASSERT_TRUE(shell::ShellScreens::shared().open(screen, nav()->topViewController(), false));
        letSettle();
        const QStringList heard = checkReading();
        for (const QString& name : heard)
            EXPECT_FALSE(latin.match(name).hasMatch()) << name.toStdString() << " in " << joined(heard).toStdString();
        EXPECT_TRUE(heard.contains(QStringLiteral("返回"))) << joined(heard).toStdString();
        if (screen.startsWith(QStringLiteral("chat"))) {
            for (const QString& control : QStringList{"清空聊天记录", "语音", "表情", "更多"})
                EXPECT_TRUE(heard.contains(control)) << control.toStdString() << " not in " << joined(heard).toStdString();
        }
        nav()->popToRootViewController(false);
        letSettle();
    }
}

} // namespace
