/*
 * Shows a panel of classes grouped by school over a transparent backdrop. loadClassArray sorts the
 * classes into one group per school and reloads the table, which then asks the picker for its rows
 * and headers. A tap on a row and a tap on its round button both end in choose(), which marks the
 * row and passes the class to the caller's block. A tap on the backdrop removes the picker; a
 * choice alone does not.
 */
#include "home/ClassPicker.h"

#include "home/HomeSupport.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"

namespace home {

// One row -------------------------------------------------------------------------------

HCClassListCell::HCClassListCell(const QString& reuseIdentifier, double width)
    : ui::TableViewCell(ui::CellStyle::Default, reuseIdentifier)
{
    const double height = 45;
    selectBut = new ui::Button(ui::Rect(20, 8, 26, 26), contentView());
    selectBut->setImageNamed(QStringLiteral("mt_shopping_unsel"), ui::StateNormal);
    selectBut->setImageNamed(QStringLiteral("mt_shopping_sel"), ui::StateHighlighted);
    selectBut->setAccessibilityLabel(QStringLiteral("选择"));
    selectBut->addAction(ui::ControlEvent::TouchUpInside, [this] { buttonClick(); });
    const auto makeLabel = [this](const ui::Rect& frame) {
        auto* label = new ui::Label(frame, contentView());
        label->setBackgroundColor(Qt::white);
        label->setFont(ui::Font::systemFont(14));
        label->setTextColor(hex(QStringLiteral("#3c3c3c")));
        return label;
    };
    // The widths of both labels are provisional; updateSubViews fits them to the texts once the
    // cell has a class.
    gradeLabel = makeLabel(ui::Rect(20 + 26 + 15, 0, 100, 40));
    const double gradeRight = gradeLabel->frame().right();
    classLabel = makeLabel(ui::Rect(gradeRight + 15, 0, width - gradeRight, 40));
    // The separator is half a point high at the bottom of the 45-point row, from 44.5 to 45, and
    // as wide as the screen. The table's own separators are switched off.
    auto* line = new ui::View(ui::Rect(0, height - 0.5, ui::PhoneWindow::shared().screenSize().width(), 0.5), contentView());
    line->setBackgroundColor(hex(QStringLiteral("#dcdcdc")));
}

void HCClassListCell::updateCellWithModel(const ClassListInfo& m)
{
    // The class is kept in the cell because a tap on the button hands over only the cell, and the
    // picker reads the class back from it.
    model = m;
    updateSubViews();
}

void HCClassListCell::updateSubViews()
{
    const ui::Size box(width(), 45);
    gradeLabel->setText(model.gradename);
    // The measured width is cut to a whole number and one is added, so the label is never narrower
    // than its text: 41.3 becomes 42, and so does 41.0.
    const double gw = int(ui::Text::sizeWithFont(model.gradename, gradeLabel->font(), box).width()) + 1;
    gradeLabel->setFrame(ui::Rect(gradeLabel->x(), gradeLabel->y(), gw, gradeLabel->height()));
    classLabel->setText(model.name);
    const double cw = int(ui::Text::sizeWithFont(model.name, classLabel->font(), box).width()) + 1;
    // The grade label must have its new frame by now, since the class label starts 15 points after
    // it. With a grade width of 42 the grade ends at 61 + 42 = 103 and the class begins at 118.
    classLabel->setFrame(ui::Rect(gradeLabel->frame().right() + 15, classLabel->y(), cw, classLabel->height()));
}

void HCClassListCell::buttonClick()
{
    if (delegate)
        delegate->selectClassListCellDelegate(this);
}

// The picker ----------------------------------------------------------------------------

HCTimeTabelView::HCTimeTabelView(const ui::Rect& frame, QWidget* parent) : ui::View(frame, parent)
{
    // The backdrop fills the picker and lies below the panel, so taps beside the panel close the
    // picker while taps on the panel reach the table.
    auto* backdrop = new ui::View(bounds(), this);
    backdrop->setBackgroundColor(Qt::transparent);
    backdrop->setAccessibilityLabel(QStringLiteral("关闭"));
    backdrop->onTap([this] { removeself(); });
    const double W = ui::PhoneWindow::shared().screenSize().width();
    // Margin and height scale with the screen width from a 375-point layout: 375 gives 40 and 330,
    // and 414 gives 44 and 364 after the fractions are dropped. The margin applies left and right,
    // and the panel is centred vertically.
    const int m = int(W * 40 / 375);
    const int s = int(W * 330 / 375);
    timeTableView = new ui::View(ui::Rect(m, frame.height() / 2 - s / 2, frame.width() - 2 * m, s), this);
    timeTableView->setCornerRadius(5);
    timeTableView->setBackgroundColor(Qt::white);
    bringSubviewToFront(timeTableView);
    tableView = new ui::TableView(timeTableView->bounds(), ui::TableViewStyle::Plain, timeTableView);
    tableView->setCornerRadius(5);
    tableView->setBackgroundColor(Qt::white);
    tableView->setSeparatorStyle(ui::CellSeparatorStyle::None);
    tableView->showsVerticalScrollIndicator = false;
    tableView->setDataSource(this);
    tableView->setDelegate(this);
}

void HCTimeTabelView::loadClassArray(const QList<ClassListInfo>& classes)
{
    modelArray.clear();
    sectionArray.clear();
    // Schools in the order they first appear (the hash order of old was no order at all).
    for (const ClassListInfo& c : classes)
        if (!sectionArray.contains(c.schoolName))
            sectionArray << c.schoolName;
    // The groups are built in the order of sectionArray, so one section index fits both lists.
    // Classes of schools A, B, A become the groups A with two rows and B with one, each in its
    // incoming order. No group is empty, because each school name was taken from a class.
    for (const QString& school : sectionArray) {
        QList<ClassListInfo> group;
        for (const ClassListInfo& c : classes)
            if (c.schoolName == school)
                group << c;
        modelArray << group;
    }
    tableView->reloadData();
}

void HCTimeTabelView::addTimeTableBlock(std::function<void(const ClassListInfo&)> block) { block_ = std::move(block); }

void HCTimeTabelView::removeself()
{
    // Called from a tap inside the picker: it goes once the tap is over.
    removeFromSuperview();
    deleteLater();
}

int HCTimeTabelView::numberOfRows(ui::TableView&, int section)
{
    // A section outside the loaded groups has no rows, which also covers a table asked before any
    // classes are loaded.
    return section >= 0 && section < modelArray.size() ? int(modelArray.at(section).size()) : 0;
}

ui::TableViewCell* HCTimeTabelView::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    auto* cell = static_cast<HCClassListCell*>(table.dequeueReusableCell(QStringLiteral("HCClassListCell")));
    if (!cell)
        cell = new HCClassListCell(QStringLiteral("HCClassListCell"), table.width());
    cell->delegate = this;
    // A reused cell may still carry the selected image that choose() put on it for another class,
    // so the image is reset each time a cell is handed out. A chosen row therefore loses its mark
    // when it is built again.
    cell->selectBut->setImageNamed(QStringLiteral("mt_shopping_unsel"), ui::StateNormal);
    cell->updateCellWithModel(modelArray.at(ip.section).at(ip.row));
    return cell;
}

ui::View* HCTimeTabelView::viewForHeader(ui::TableView& table, int section)
{
    auto* label = new ui::Label(ui::Rect(0, 0, table.width(), 25));
    label->setBackgroundColor(hex(QStringLiteral("#edf7fd")));
    label->setFont(ui::Font::systemFont(15));
    label->setTextColor(hex(QStringLiteral("#3a3a3a")));
    const QList<ClassListInfo>& group = modelArray.at(section);
    // The classes of a group share one school, so the first one names it. The check keeps first()
    // from being called on an empty list, and the spaces indent the title.
    label->setText(QStringLiteral("     ") + (group.isEmpty() ? QString() : group.first().schoolName));
    return label;
}

void HCTimeTabelView::didSelectRow(ui::TableView& table, const ui::IndexPath& ip)
{
    table.deselectRow(ip, true);
    // The class comes from the group list and not from the cell, so the block gets it even if the
    // table has no cell for the row; choose() accepts a null cell.
    choose(static_cast<HCClassListCell*>(table.cellForRow(ip)), modelArray.at(ip.section).at(ip.row));
}

void HCTimeTabelView::selectClassListCellDelegate(HCClassListCell* cell) { choose(cell, cell->model); }

void HCTimeTabelView::choose(HCClassListCell* cell, const ClassListInfo& model)
{
    if (cell)
        cell->selectBut->setImageNamed(QStringLiteral("mt_shopping_sel"), ui::StateNormal);
    // Without a block the choice only changes the image. Closing the picker afterwards is left to
    // the block's owner.
    if (block_)
        block_(model);
}

} // namespace home
