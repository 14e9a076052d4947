/*
 * Shows sample voting screens filled with fixed texts, with no server request. SampleVoteList
 * supplies the table, the date header and the back button, while its subclasses set the title and
 * adjust each cell through fill. From the general list the user can push the user's own list or
 * the detail page. The detail page stacks a ballot inside m_backView, and reloadBackView later
 * swaps that content for a thank-you text without leaving the screen. Sizes come from the phone's
 * screen, not from the parent view.
 */
#include "votes/VoteMockups.h"

#include "foundation/UIViewUtils.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/ScrollView.h"

#include <QPointer>

#include <cmath>

using namespace ui;

namespace {

Size screenSize() { return PhoneWindow::shared().screenSize(); }

Label* sampleLabel(const QString& text, const Rect& frame, double size, const QColor& colour, QWidget* parent)
{
    auto* l = new Label(text, frame, parent);
    l->setFont(Font::systemFont(size));
    l->setTextColor(colour);
    return l;
}

// Shared by the submit button and the button on the thank-you page, so a change of style here
// reaches both.
Button* greenButton(const QString& title, const Rect& frame, QWidget* parent)
{
    auto* b = new Button(frame, parent);
    b->setTitle(title);
    b->setFont(Font::systemFont(14));
    b->setBackgroundColor(QColor(49, 189, 159));
    b->setCornerRadius(5);
    return b;
}

} // namespace

VoteListViewCell::VoteListViewCell(const QString& reuseIdentifier) : TableViewCell(CellStyle::Default, reuseIdentifier)
{
    setSelectionStyle(CellSelectionStyle::None);
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);
    // The width is fixed when the cell is built, from the screen and not from the table, so the
    // card does not follow a later resize.
    const double W = screenSize().width();
    auto* card = new View(Rect(5, 0, W - 10, 180), contentView());
    card->setBackgroundColor(QColor(250, 252, 254));
    card->setCornerRadius(5);
    // Clipping keeps the card's children inside its rounded corners.
    card->setClipsToBounds(true);
    card->setBorder(0.5, QColor(209, 212, 214));
    // On a 320-point screen the card is 310 wide and the rules 290. The rules at 30 and 145 split
    // the 180 points of height into a title of 30, a text of 115 and a bottom strip of 35.
    const double rule = UIViewUtils::width(card) - 20;
    for (double y : {30.0, 145.0}) {
        auto* r = new View(Rect(10, y, rule, 0.5), card);
        r->setBackgroundColor(QColor(230, 230, 230));
    }
    titleLabel = sampleLabel(QStringLiteral("连锁超市顾客满意度调查"), Rect(10, 0, rule, 30), 16, QColor(3, 3, 3), card);
    titleLabel->setTextAlignment(TextAlignment::Center);
    contentLabel = sampleLabel(QStringLiteral("尊敬的顾客：感谢您一直以来对本店的支持。为了给您更好的购物体验，"
                                              "诚邀您花一分钟时间完成这份问卷，告诉我们您的意见和建议。"),
                               Rect(10, 30, rule, 115), 16, QColor(127, 127, 127), card);
    contentLabel->setNumberOfLines(0);
    statusLabel = sampleLabel(QStringLiteral("立即投票"), Rect(20, 145, 100, 35), 14, QColor(134, 6, 25), card);
    // With a 310-point card the button starts at x 245, leaving 10 points on its right, and has 5
    // points above and below it in the bottom strip.
    deleteBtn = new Button(Rect(UIViewUtils::width(card) - 65, 150, 55, 25), card);
    deleteBtn->setTitle(QStringLiteral("删除"));
    deleteBtn->setFont(Font::systemFont(14));
    deleteBtn->setBackgroundColor(QColor(53, 206, 173));
    deleteBtn->setCornerRadius(5);
}

namespace votes {

// Every entry is the same text, and cellForRow does not read them, so a row's content does not
// depend on m_array.
SampleVoteList::SampleVoteList(int count, QObject* parent) : ViewController(parent)
{
    for (int i = 0; i < count; ++i)
        m_array << QStringLiteral("0");
}

// The button is created without a parent; callers hand it straight to a BarButtonItem. The action
// should hold its screen weakly, as the callers here do, since the button stores it.
Button* SampleVoteList::barButton(std::function<void()> action)
{
    auto* b = new Button(Rect(0, 0, 23, 23));
    b->setBackgroundImageNamed(QStringLiteral("back.png"));
    b->setAccessibilityLabel(QStringLiteral("返回"));
    b->addAction(ControlEvent::TouchUpInside, std::move(action));
    return b;
}

void SampleVoteList::initNaviView()
{
    QPointer<SampleVoteList> self(this);
    navigationItem()->setLeftBarButtonItem(BarButtonItem::withCustomView(barButton([self] {
        if (self)
            self->backBtnClicked();
    })));
}

void SampleVoteList::viewDidLoad()
{
    ViewController::viewDidLoad();
    initNaviView();
    const Size s = screenSize();
    m_tableView = new TableView(Rect(0, 0, s.width(), s.height() - 64), TableViewStyle::Plain, view());
    m_tableView->setBackgroundColor(QColor(233, 236, 238));
    m_tableView->setSeparatorStyle(CellSeparatorStyle::None);
    // The data source and delegate have to be in place before reloadData, which asks them for the
    // rows.
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->reloadData();
}

void SampleVoteList::backBtnClicked()
{
    if (navigationController())
        navigationController()->popViewController(true);
}

// On a 320-point screen the date label starts at x 120. Its 16 points of height sit in the
// 40-point header with 12 above and 12 below. The view has no parent here; the table receives it
// as the return value.
View* SampleVoteList::viewForHeader(TableView&, int)
{
    const double W = screenSize().width();
    auto* header = new View(Rect(0, 0, W, 40));
    auto* date = sampleLabel(QStringLiteral("2月4日 17:08"), Rect((W - 80) / 2, 12, 80, 16), 10, Qt::white, header);
    date->setBackgroundColor(QColor(127, 127, 127));
    date->setCornerRadius(5);
    date->setClipsToBounds(true);
    date->setTextAlignment(TextAlignment::Center);
    return header;
}

TableViewCell* SampleVoteList::cellForRow(TableView& table, const IndexPath&)
{
    auto* cell = static_cast<VoteListViewCell*>(table.dequeueReusableCell(QString::fromLatin1(VoteListViewCell::kReuseIdentifier)));
    // No cell class is registered with this table, so the first rows find nothing to reuse and
    // build their own cell.
    if (!cell)
        cell = new VoteListViewCell();
    cell->setAccessoryType(CellAccessory::None);
    // Runs for new and reused cells alike, so a subclass must set whatever it changes every time
    // rather than count on the constructor's values.
    fill(cell);
    return cell;
}

} // namespace votes

void VoteListViewController::initNaviView()
{
    setTitle(QStringLiteral("投票"));
    SampleVoteList::initNaviView();
    // Typed to this class, not to the base, because meBtnClicked belongs to it.
    QPointer<VoteListViewController> self(this);
    navigationItem()->setRightBarButtonItem(BarButtonItem::withCustomView(barButton([self] {
        if (self)
            self->meBtnClicked();
    })));
}

void VoteListViewController::fill(VoteListViewCell* cell)
{
    cell->deleteBtn->setHidden(true);
}

void VoteListViewController::meBtnClicked()
{
    if (navigationController())
        navigationController()->pushViewController(new MyVoteListViewController(), true);
}

// Each row opens the same sample page; the index path serves only to clear the selection.
void VoteListViewController::didSelectRow(TableView& table, const IndexPath& ip)
{
    table.deselectRow(ip, true);
    if (navigationController())
        navigationController()->pushViewController(new VoteDetailViewController(), true);
}

void MyVoteListViewController::initNaviView()
{
    setTitle(QStringLiteral("我发起的投票"));
    SampleVoteList::initNaviView();
}

// Replaces the "立即投票" that the cell's constructor puts in the status label, and shows the delete
// button that the other list hides.
void MyVoteListViewController::fill(VoteListViewCell* cell)
{
    cell->statusLabel->setText(QStringLiteral("未发布"));
    cell->deleteBtn->setHidden(false);
}

VoteDetailViewController::VoteDetailViewController(QObject* parent) : ViewController(parent) {}

void VoteDetailViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(QStringLiteral("投票"));
    auto* back = new Button(Rect(0, 0, 23, 23));
    back->setBackgroundImageNamed(QStringLiteral("back.png"));
    back->setAccessibilityLabel(QStringLiteral("返回"));
    // One weak pointer serves both the back and the submit action; each lambda keeps its own copy.
    QPointer<VoteDetailViewController> self(this);
    back->addAction(ControlEvent::TouchUpInside, [self] {
        if (self)
            self->backBtnClicked();
    });
    navigationItem()->setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    const Size s = screenSize();
    const double W = s.width(), H = s.height();
    m_scrollView = new ScrollView(Rect(0, 0, W, H), view());
    m_scrollView->setBackgroundColor(Qt::white);
    // Created without a parent, then given to the scroll view by addSubview, as are the two views
    // that follow.
    auto* title = sampleLabel(QStringLiteral("“小学教材全练”购买统计"), Rect(10, 0, W - 20, 40), 16, QColor(3, 3, 3), nullptr);
    m_scrollView->addSubview(title);
    // Takes the height left under the 40-point title: 528 on a screen 568 high.
    m_backView = new View(Rect(0, UIViewUtils::bottom(title), W, H - UIViewUtils::bottom(title)));
    m_backView->setBackgroundColor(QColor(245, 245, 245));
    m_scrollView->addSubview(m_backView);
    // Shares its top edge with m_backView, so it is added afterwards to lie above that view's
    // background.
    auto* rule = new View(Rect(0, UIViewUtils::bottom(title), W, 0.5));
    rule->setBackgroundColor(QColor(223, 223, 223));
    m_scrollView->addSubview(rule);

    const QString notice = QStringLiteral("各位家长：本学期市里没有统一征订练习册，如需购买《小学教材全练》，请在下方选择，"
                                          "班级将统一登记。");
    const QFont font = Font::systemFont(14);
    // The measured height is rounded up so that a fraction does not cut the last line, and is
    // capped at 200: 50.2 becomes 51.
    const double nh = qMin(200.0, std::ceil(Text::sizeWithFont(notice, font, Size(W - 30, 200),
                                                               LineBreakMode::TruncatingTail).height()));
    auto* text = sampleLabel(notice, Rect(15, 10, W - 30, nh), 14, QColor(3, 3, 3), m_backView);
    text->setNumberOfLines(0);
    // Each block hangs from the bottom of the one before, so a longer notice moves everything
    // down. With a notice 51 high, the hint starts at 71, the box at 96, the deadline at 176 and
    // the submit button at 226.
    auto* hint = sampleLabel(QStringLiteral("以下为单选项"), Rect(15, UIViewUtils::bottom(text) + 10, W - 30, 25), 14,
                             QColor(127, 127, 127), m_backView);
    auto* box = new View(Rect(10, UIViewUtils::bottom(hint), W - 20, 80), m_backView);
    box->setBackgroundColor(Qt::white);
    box->setBorder(0.5, QColor(209, 212, 214));
    box->setCornerRadius(5);
    // Rows are 40 high, so the 25-point squares sit at 7.5 and 47.5, centred in their rows, with
    // the captions starting at x 45.
    for (int i = 0; i < 2; ++i) {
        auto* square = new Button(Rect(10, 40 * i + 7.5, 25, 25), box);
        square->setBackgroundColor(QColor(230, 230, 230));
        sampleLabel(QStringLiteral("需要"), Rect(UIViewUtils::right(square) + 10, 40 * i, 200, 40), 14, QColor(3, 3, 3), box);
    }
    auto* line = new View(Rect(0, 40, UIViewUtils::width(box), 0.5), box);
    line->setBackgroundColor(QColor(242, 242, 242));
    auto* deadline = sampleLabel(QStringLiteral("投票截止：2015年2月28日"),
                                 Rect(UIViewUtils::left(box), UIViewUtils::bottom(box), UIViewUtils::width(box), 40), 14,
                                 QColor(127, 127, 127), m_backView);
    submitButton = greenButton(QStringLiteral("提交"),
                               Rect(60, UIViewUtils::bottom(deadline) + 10, UIViewUtils::width(m_backView) - 120, 30),
                               m_backView);
    submitButton->addAction(ControlEvent::TouchUpInside, [self] {
        if (self)
            self->submitBtnClicked();
    });
}

void VoteDetailViewController::reloadBackView()
{
    // Only direct children are handled, as deeper ones go with their parents. The search returns a
    // finished list, so detaching children inside the loop does not disturb it.
    for (QWidget* child : m_backView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(nullptr);
        // Hiding and detaching take the child off the page at once, while the deletion waits for
        // the event loop in case one of these buttons is still handling its click.
        child->deleteLater();
    }
    // The button was among the children just discarded, so the pointer must not outlive it.
    submitButton = nullptr;
    const double W = screenSize().width();
    // The vertical position is half the screen's width: at 320 the text starts at 160 and ends at
    // 180, and the button below starts at 220.
    auto* thanks = sampleLabel(QStringLiteral("感谢您的参与!"), Rect(0, W / 2, UIViewUtils::width(m_backView), 20), 14,
                               QColor(127, 127, 127), m_backView);
    thanks->setTextAlignment(TextAlignment::Center);
    auto* back = greenButton(QStringLiteral("返回投票首页"),
                             Rect(60, UIViewUtils::bottom(thanks) + 40, UIViewUtils::width(m_backView) - 120, 30), m_backView);
    QPointer<VoteDetailViewController> self(this);
    back->addAction(ControlEvent::TouchUpInside, [self] {
        if (self)
            self->backBtnClicked();
    });
}

// Serves the bar button and the one on the thank-you page; both return to the screen that pushed
// this one.
void VoteDetailViewController::backBtnClicked()
{
    if (navigationController())
        navigationController()->popViewController(true);
}
