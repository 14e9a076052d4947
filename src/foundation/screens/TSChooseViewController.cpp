/*
 * Lets the user pick objects from a sectioned list and hands them back. viewDidLoad builds the bar
 * button and the table, runs the caller's block and then loads: the delegate's objects go through
 * sortRecords into dataSource_, one list for each section title, and the table callbacks read from
 * there. Row taps collect index paths in selectedIndexPaths_, which doneAction turns back into
 * objects for the delegate before it pops the screen. Blocks, flags and delegate should therefore
 * be set before the view loads.
 */
#include "foundation/screens/TSChooseViewController.h"

#include "foundation/UIViewUtils.h"
#include "foundation/hud/UIViewControllerHUD.h"
#include "foundation/internal/FoundationStrings.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"

#include <algorithm>

TSChooseViewController::TSChooseViewController() : indexCollation_(IndexedCollation::currentCollation()) {}

TSChooseViewController::~TSChooseViewController() = default;

ui::TableView* TSChooseViewController::tableView()
{
    // The table is built on first use, so callers may ask for it before viewDidLoad has added it
    // to the view. The QPointer turns null if the table is destroyed, and the next call builds a
    // new one.
    if (!tableView_) {
        const ui::Rect bounds = view()->bounds();
        tableView_ = new ui::TableView(ui::Rect(0, 0, bounds.width(), bounds.height()), ui::TableViewStyle::Plain);
        tableView_->setSeparatorStyle(ui::CellSeparatorStyle::None);
        tableView_->setBackgroundColor(Qt::white);
        tableView_->setAutoresizesHeight(true);
        tableView_->setDataSource(this);
        tableView_->setDelegate(this);
        // Editing shows the multiple-selection mark on every row.
        tableView_->allowsMultipleSelectionDuringEditing = true;
        tableView_->allowsMultipleSelection = true;
        tableView_->setTableFooterView(new ui::View(ui::Rect()));
    }
    return tableView_;
}

void TSChooseViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    UIResponderRouter::attachViewController(this);
    indexCollation_ = IndexedCollation::currentCollation();

    barButton_ = new ui::Button(ui::Rect(0, 0, 60, 40));
    barButton_->setBackgroundColor(ui::Colors::clear());
    barButton_->setTitleColor(ui::Colors::tint(), ui::StateNormal);
    // The flag is read here once to fix what the button does. With it set, one tap finishes;
    // without it, the first tap starts the selection and the second finishes, with the title
    // following the button's selected state.
    if (defaultEditing) {
        barButton_->setTitle(foundation::localized(QStringLiteral("down")), ui::StateNormal);
        barButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { doneAction(barButton_); });
    } else {
        barButton_->setTitle(foundation::localized(QStringLiteral("choose")), ui::StateNormal);
        barButton_->setTitle(foundation::localized(QStringLiteral("down")), ui::StateSelected);
        barButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { chooseAction(barButton_); });
    }
    navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(barButton_));

    view()->addSubview(tableView());
    tableView()->setEditing(defaultEditing, false);
    // The block runs when the table is already in the view but nothing is loaded yet, so a
    // comparison or string block that it sets still counts for the first load.
    if (viewDidLoadBlock)
        viewDidLoadBlock(*this);
    loadDataSource();
}

void TSChooseViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    // Content starts below the navigation bar, also when the bar is translucent.
    ui::NavigationController* nav = navigationController();
    const bool under = nav && !nav->isNavigationBarHidden() && nav->navigationBar()->isTranslucent();
    ui::EdgeInsets inset = tableView()->contentInset();
    inset.top = under ? ui::PhoneWindow::kStatusBarHeight + ui::NavigationBar::kHeight : 0;
    tableView()->setContentInset(inset);
    // An inset alone does not scroll the list. With an inset of 64, offset -64 puts the first row
    // right below the bar. This runs at each appearance, so a scrolled list goes back to its top.
    tableView()->setContentOffset(ui::Point(0, -inset.top));
}

void TSChooseViewController::loadDataSource()
{
    if (!delegate)
        return;
    // The delegate answers at once, on this thread; one that has nothing to give shows no overlay.
    const std::optional<QVariantList> objects = delegate->viewControllerLoadDataSource(*this);
    // An empty list is not the same as nullopt: it goes on and gives sections without rows.
    if (!objects)
        return;
    UIViewControllerHUD::showHudInView(this, view(), foundation::localized(QStringLiteral("loadData")));
    dataSource_.append(sortRecords(*objects));
    UIViewControllerHUD::hideHud(this);
    tableView()->reloadData();
}

// Gives one list for each collation title, empty ones included, so that a section number fits both
// the lists and sectionTitles_, which is replaced here as a side effect. Suppose the collation
// puts ANNA and ADAM in section 0 and BOB in 1: the records bob, Anna, adam become [Anna, adam],
// [bob], and a comparison by name then turns the first list into [adam, Anna]. Without
// objectComparisonStringBlock all lists stay empty.
QList<QVariantList> TSChooseViewController::sortRecords(const QVariantList& records)
{
    sectionTitles_ = indexCollation_.sectionTitles();
    QList<QVariantList> sections(sectionTitles_.size());
    if (objectComparisonStringBlock) {
        for (const QVariant& object : records) {
            const int section = indexCollation_.sectionForString(objectComparisonStringBlock(object).toUpper());
            // An object whose section number lies outside the titles is left out of the list.
            if (section >= 0 && section < sections.size())
                sections[section].append(object);
        }
    }
    if (comparisonObjectSelector) {
        for (QVariantList& list : sections)
            std::stable_sort(list.begin(), list.end(), [this](const QVariant& a, const QVariant& b) {
                // std::stable_sort wants a strict "comes before", so 0 must count as false; equal
                // objects then keep the order in which the delegate gave them. The block has to be
                // consistent: if a is before b, b must not be before a.
                return comparisonObjectSelector(a, b) < 0;
            });
    }
    return sections;
}

int TSChooseViewController::sectionForString(const QString& text) const
{
    if (text.isEmpty())
        return -1;
    return indexCollation_.sectionForString(text.toUpper());
}

void TSChooseViewController::chooseAction(ui::Button* button)
{
    if (!button)
        return;
    // The selected state is the mode switch: it is flipped first, and the branch below acts on the
    // new value.
    button->setSelected(!button->isSelected());
    if (button->isSelected()) {
        tableView()->setEditing(true, true);
    } else {
        tableView()->setEditing(false, true);
        // What was chosen is read from selectedIndexPaths_, not from the table, after editing has
        // been turned off.
        doneAction(nullptr);
    }
}

void TSChooseViewController::doneAction(QObject*)
{
    // A delegate that answers false gets no result, but the screen is popped all the same.
    if (delegate && delegate->answersDidFinishSelectedSources()) {
        QVariantList chosen;
        // The objects come in the order of the taps, not of the list: row 2 tapped before row 0 is
        // handed over first. With nothing selected the delegate gets an empty list.
        for (const ui::IndexPath& ip : selectedIndexPaths_)
            chosen.append(objectAt(ip));
        delegate->viewControllerDidFinishSelectedSources(*this, chosen);
    }
    if (ui::NavigationController* nav = navigationController())
        nav->popViewController(true);
}

QVariant TSChooseViewController::objectAt(const ui::IndexPath& ip) const
{
    // Index paths are kept apart from the data, and callers can change both through the accessors,
    // so a path may point past the end; it then gives an invalid QVariant.
    if (ip.section < 0 || ip.section >= dataSource_.size())
        return {};
    const QVariantList& rows = dataSource_.at(ip.section);
    return ip.row >= 0 && ip.row < rows.size() ? rows.at(ip.row) : QVariant();
}

int TSChooseViewController::numberOfSections(ui::TableView&) { return int(dataSource_.size()); }

int TSChooseViewController::numberOfRows(ui::TableView&, int section)
{
    return section >= 0 && section < dataSource_.size() ? int(dataSource_.at(section).size()) : 0;
}

ui::TableViewCell* TSChooseViewController::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    // The caller's block goes first; when it returns null, a plain reusable cell takes the row,
    // with no text set from the object.
    if (cellForRowAtIndexPath)
        if (ui::TableViewCell* cell = cellForRowAtIndexPath(table, ip))
            return cell;
    ui::TableViewCell* cell = table.dequeueReusableCell(QStringLiteral("Cell"));
    if (!cell)
        cell = new ui::TableViewCell(ui::CellStyle::Subtitle, QStringLiteral("Cell"));
    return cell;
}

double TSChooseViewController::heightForRow(ui::TableView&, const ui::IndexPath& ip)
{
    return heightForRowAtIndexPathCompletion ? heightForRowAtIndexPathCompletion(objectAt(ip)) : 50;
}

ui::View* TSChooseViewController::viewForHeader(ui::TableView& table, int section)
{
    // A section without rows gets no header unless showAllIndex asks for the full set of titles.
    if (!showAllIndex && numberOfRows(table, section) == 0)
        return nullptr;
    auto* header = new ui::View(ui::Rect(0, 0, table.width(), 22));
    header->setBackgroundColor(QColor::fromRgbF(0.88f, 0.88f, 0.88f, 1.0f));
    auto* label = new ui::Label(ui::Rect(10, 0, 100, 22), header);
    label->setBackgroundColor(ui::Colors::clear());
    // dataSource() and sectionTitles() can be changed separately, so a section may have no title;
    // its label is then empty.
    label->setText(section < sectionTitles_.size() ? sectionTitles_.at(section) : QString());
    return header;
}

void TSChooseViewController::didSelectRow(ui::TableView&, const ui::IndexPath& ip)
{
    // With this block set, a tap is an action and not a choice: the path is not recorded, and
    // doneAction will not report the row.
    if (didSelectRowAtIndexPathCompletion) {
        didSelectRowAtIndexPathCompletion(objectAt(ip));
        return;
    }
    // Keeps a path from being listed twice, which would hand the same object to the delegate
    // twice.
    if (!selectedIndexPaths_.contains(ip))
        selectedIndexPaths_.append(ip);
}

void TSChooseViewController::didDeselectRow(ui::TableView&, const ui::IndexPath& ip)
{
    selectedIndexPaths_.removeAll(ip);
}
