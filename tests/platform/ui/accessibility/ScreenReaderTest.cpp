// What a screen reader hears through the accessibility bus: the navigation
// bar, the content top to bottom, the tab bar; pictures by their names or not
// at all; nothing outside the part of the screen where it is drawn.
#include "support/ScreenTest.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/lists/RefreshControl.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/navigation/TabBarController.h"
#include "platform/ui/lists/TableView.h"
#include "platform/testing/TestDriver.h"

#include <QAccessible>

using namespace ui;

namespace {

//! A tab's list screen: a scroll view over the whole view (under the bars),
//! rows of 44 points added from the bottom up.
class RowsScreen : public ViewController {
public:
    explicit RowsScreen(int rows) : rows_(rows) {}
    ScrollView* scroll = nullptr;

protected:
    void viewDidLoad() override
    {
        scroll = new ScrollView(view()->bounds(), view());
        scroll->setAutoresizesWidth(true);
        scroll->setAutoresizesHeight(true);
        scroll->setContentSize(Size(view()->bounds().width(), rows_ * 44));
        for (int row = rows_ - 1; row >= 0; --row)
            new Label(QStringLiteral("第%1行").arg(row), Rect(15, row * 44, 200, 44), scroll->contentView());
    }

private:
    int rows_;
};

class ScreenReaderTest : public testsupport::ScreenTest {
protected:
    RowsScreen* showTabs(int rows)
    {
        screen = new RowsScreen(rows);
        screen->setTitle(QStringLiteral("列表"));
        screen->navigationItem()->setRightBarButtonItem(new BarButtonItem(QStringLiteral("编辑"), [] {}));
        auto* first = new NavigationController(screen);
        first->tabBarItem()->setTitle(QStringLiteral("首页"));
        auto* second = new NavigationController(new ViewController);
        second->tabBarItem()->setTitle(QStringLiteral("设置"));
        tabs = new TabBarController;
        tabs->setViewControllers({first, second});
        TestDriver::showInWindow(tabs);
        TestDriver::settle();
        return screen;
    }
    QStringList heard() const { return TestDriver::spokenTexts(tabs->view()); }
    static QStringList rows(int from, int to)
    {
        QStringList out;
        for (int row = from; row <= to; ++row)
            out << QStringLiteral("第%1行").arg(row);
        return out;
    }

    RowsScreen* screen = nullptr;
    TabBarController* tabs = nullptr;
};

TEST_F(ScreenReaderTest, TheBarThenTheContentTopToBottomThenTheTabBar)
{
    showTabs(3);
    // The rows were added bottom first; the bar is raised over the content and
    // the tab bar stands below it: the reader goes by where each is drawn.
    EXPECT_EQ(heard(), QStringList({"列表", "编辑"}) + rows(0, 2) + QStringList({"首页", "设置"}));

    // Views side by side read left to right.
    new Label(QStringLiteral("右"), Rect(200, 200, 60, 20), screen->scroll->contentView());
    new Label(QStringLiteral("左"), Rect(15, 200, 60, 20), screen->scroll->contentView());
    EXPECT_EQ(heard(), QStringList({"列表", "编辑"}) + rows(0, 2) + QStringList({"左", "右", "首页", "设置"}));
}

TEST_F(ScreenReaderTest, OnlyWhatIsSeenBetweenTheBarsIsRead)
{
    showTabs(40);
    auto* header = new RefreshHeader(screen->scroll);
    TestDriver::settle();
    const double height = screen->view()->height();
    ASSERT_EQ(screen->scroll->contentOffset().y(), -64) << "the list rests below the translucent bar";
    // The pull-down header above the list and the rows under the tab bar (it
    // starts 49 points above the screen's bottom) are drawn nowhere a person sees.
    const int lastSeen = int((height - 49 - 64 - 1) / 44);
    EXPECT_EQ(heard(), QStringList({"列表", "编辑"}) + rows(0, lastSeen) + QStringList({"首页", "设置"}));

    // Scrolled on: the rows under the navigation bar and those scrolled away go,
    // a row drawn in part between the bars stays.
    screen->scroll->setContentOffset(Point(0, 10 * 44 - 64 + 20));
    TestDriver::settle();
    const QStringList now = heard();
    EXPECT_EQ(now.mid(2, 1), rows(10, 10)) << now.join(", ").toStdString();
    EXPECT_FALSE(now.contains(QStringLiteral("第9行")));
    EXPECT_FALSE(now.contains(header->stateText()));

    // Pulled down far enough that the header stands below the bar, it is
    // read first in the content (pulled by its own height only, it still
    // lies under the bar, where no one sees it).
    screen->scroll->setContentOffset(Point(0, -64 - 2 * RefreshHeader::kHeight));
    TestDriver::settle();
    EXPECT_EQ(heard().mid(2, 1), QStringList{header->stateText()}) << heard().join(", ").toStdString();
}

TEST_F(ScreenReaderTest, PicturesReadByTheirNamesOnlyOnButtonsOrWithALabel)
{
    View* root = showBlankScreen();
    const auto node = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w); };

    auto* plain = new ImageView(Rect(10, 20, 40, 40), root);
    plain->setImageNamed(QStringLiteral("back.svg"));
    auto* labelled = new ImageView(Rect(10, 70, 40, 40), root);
    labelled->setImageNamed(QStringLiteral("back.svg"));
    labelled->setAccessibilityLabel(QStringLiteral("头像"));
    auto* tappable = new ImageView(Rect(10, 120, 40, 40), root);
    tappable->setImageNamed(QStringLiteral("add.svg"));
    tappable->setUserInteractionEnabled(true);
    tappable->onTap([] {});
    auto* holder = new ImageView(Rect(10, 170, 200, 40), root); // a picture behind a label
    holder->setImageNamed(QStringLiteral("back.svg"));
    new Label(QStringLiteral("背景上的字"), Rect(50, 0, 100, 40), holder);

    auto* pictureOnly = new Button(Rect(10, 220, 40, 40), root);
    pictureOnly->setImage(Image::named(QStringLiteral("icon.svg")), StateNormal);
    auto* titled = new Button(Rect(10, 270, 80, 40), root);
    titled->setImage(Image::named(QStringLiteral("icon.svg")), StateNormal);
    titled->setTitle(QStringLiteral("群发"));
    auto* backgroundOnly = new Button(Rect(10, 320, 80, 40), root);
    backgroundOnly->setBackgroundImage(Image::named(QStringLiteral("alert-gray-button.svg")), StateNormal);
    auto* ownLabel = new Button(Rect(10, 370, 40, 40), root);
    ownLabel->setImage(Image::named(QStringLiteral("icon.svg")), StateNormal);
    ownLabel->setAccessibilityLabel(QStringLiteral("搜索"));

    EXPECT_EQ(TestDriver::spokenTexts(root),
              QStringList({"头像", "add", "背景上的字", "icon", "群发", "alert-gray-button", "搜索"}));
    EXPECT_EQ(node(tappable)->role(), QAccessible::Button);
    EXPECT_EQ(node(pictureOnly)->role(), QAccessible::Button);
    EXPECT_EQ(node(labelled)->role(), QAccessible::Graphic);
    EXPECT_EQ(TestDriver::accessibleNodes(root, QAccessible::Graphic).size(), 1) << "only the labelled picture";
}

//! Settings-like rows: an icon, a title and a disclosure arrow, and a
//! button of the row's own.
class MenuRows : public TableViewDataSource {
public:
    int numberOfRows(TableView&, int) override { return 2; }
    TableViewCell* cellForRow(TableView&, const IndexPath& ip) override
    {
        auto* cell = new TableViewCell(CellStyle::Value1);
        cell->imageView()->setImageNamed(QStringLiteral("icon.svg"));
        cell->textLabel()->setText(ip.row == 0 ? QStringLiteral("个人设置") : QStringLiteral("我的班级"));
        cell->detailTextLabel()->setText(QStringLiteral("2个"));
        auto* arrow = new ImageView(Rect(0, 0, 10, 14));
        arrow->setImageNamed(QStringLiteral("back.svg"));
        cell->setAccessoryView(arrow);
        if (ip.row == 1) {
            auto* quit = new Button(Rect(150, 5, 60, 34), cell->contentView());
            quit->setTitle(QStringLiteral("退出"));
        }
        return cell;
    }
};

TEST_F(ScreenReaderTest, ARowReadsAsOneWithItsControls)
{
    View* root = showBlankScreen();
    MenuRows rows;
    auto* table = new TableView(Rect(0, 64, 320, 200), TableViewStyle::Plain, root);
    table->setDataSource(&rows);
    table->reloadData();
    TestDriver::settle();
    EXPECT_EQ(TestDriver::spokenTexts(table), QStringList({"个人设置, 2个", "我的班级, 2个, 退出", "退出"}));
}

} // namespace
