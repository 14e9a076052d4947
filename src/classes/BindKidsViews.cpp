/*
 * Builds the three pages of the bind-kids flow: classes grouped by school, students under letter
 * sections, and the form for the identity-card characters. The two list pages work alike:
 * reloadView turns a flat list into group maps in m_array, the table callbacks read rows from each
 * group's "array" entry, and a tap passes the chosen row's map to the page's delegate. The form
 * page shows the maps it was given, limits the input while it is typed and checks it again before
 * handing it on. No page sends requests itself; that is left to the delegate.
 */
#include "classes/BindKidsViews.h"

#include "classes/ClassesLogic.h"
#include "classes/ClassesUi.h"
#include "foundation/UIButtonStateTint.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/text/TextField.h"

using classes::rgb;

namespace {

// Shared look of both list cells. The status button is created inside the content view and handed
// back through `status`; its user interaction is off, so it serves as a picture and leaves taps to
// the row.
void styleCell(ui::TableViewCell* cell, ui::Button** status)
{
    cell->setSelectionStyle(ui::CellSelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    cell->contentView()->setBackgroundColor(rgb(245, 245, 245));
    *status = new ui::Button(ui::Rect(20, 12, 20, 20), cell->contentView());
    (*status)->setBackgroundImageNamed(QStringLiteral("addClass_unselected"), ui::StateNormal);
    (*status)->setBackgroundImageNamed(QStringLiteral("addClass_selected"), ui::StateHighlighted);
    (*status)->setUserInteractionEnabled(false);
}

// Rows of one group. QList::value gives an invalid QVariant for an index out of range, which turns
// into an empty map and then an empty list, so a bad section yields zero rows instead of an
// assertion.
QVariantList arrayOf(const QVariantList& groups, int section)
{
    return groups.value(section).toMap().value(QStringLiteral("array")).toList();
}

ui::TableView* plainTable(const ui::Rect& frame, ui::View* parent, ui::TableViewDataSource* source,
                          ui::TableViewDelegate* delegate)
{
    auto* table = new ui::TableView(frame, ui::TableViewStyle::Plain, parent);
    table->setSeparatorStyle(ui::CellSeparatorStyle::SingleLine);
    // The footer is a view of zero size, so it adds no height below the last row.
    table->setTableFooterView(new ui::View(ui::Rect()));
    table->setDataSource(source);
    table->setDelegate(delegate);
    return table;
}

} // namespace

BindKidsClassListTableViewCell::BindKidsClassListTableViewCell()
    : ui::TableViewCell(ui::CellStyle::Default, QStringLiteral("BindKidsClassListTableViewCell"))
{
    styleCell(this, &statusBtn);
    // The texts start empty; cellForRow fills them whenever the cell is handed out.
    gradeLabel = classes::label(ui::Rect(55, 0, 100, 44), QString(), ui::Font::boldSystemFont(14), Qt::black, contentView());
    classLabel = classes::label(ui::Rect(120, 0, 200, 44), QString(), ui::Font::boldSystemFont(14), Qt::black, contentView());
}

BindKidsStudentListTableViewCell::BindKidsStudentListTableViewCell()
    : ui::TableViewCell(ui::CellStyle::Default, QStringLiteral("BindKidsStudentListTableViewCell"))
{
    styleCell(this, &statusBtn);
    studentLabel = classes::label(ui::Rect(55, 0, 100, 44), QString(), ui::Font::boldSystemFont(16), Qt::black, contentView());
}

// Classes by school -------------------------------------------------------------

BindKidsClassView::BindKidsClassView(const ui::Rect& frame, QWidget* parent) : ui::View(frame, parent)
{
    // m_array is already constructed and empty at this point, so a table that asks for its
    // sections while being set up gets 0.
    m_tableView = plainTable(bounds(), this, this, this);
}

// Exact, case-sensitive search for a school. The result is also the table section of that school,
// as sections follow the order of m_array; -1 means not found.
int BindKidsClassView::findSchoolName(const QString& name) const
{
    for (qsizetype i = 0; i < m_array.size(); ++i)
        if (m_array.at(i).toMap().value(QStringLiteral("name")).toString() == name)
            return int(i);
    return -1;
}

void BindKidsClassView::reloadView(const QVariantList& classes)
{
    // The parameter hides the namespace of the same name, yet this compiles: lookup before `::`
    // considers only namespaces and types. The new groups must be in place before reloadData,
    // since the callbacks read m_array.
    m_array = classes::groupClassesBySchool(classes);
    m_tableView->reloadData();
}

int BindKidsClassView::numberOfSections(ui::TableView&) { return int(m_array.size()); }
int BindKidsClassView::numberOfRows(ui::TableView&, int section) { return int(arrayOf(m_array, section).size()); }

ui::TableViewCell* BindKidsClassView::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    // The identifier has to match the one the cell's constructor passes to its base, or no cell
    // would be found for reuse. qobject_cast of a null pointer is null, so an empty reuse pool
    // leads to a new cell.
    auto* cell = qobject_cast<BindKidsClassListTableViewCell*>(
        table.dequeueReusableCell(QStringLiteral("BindKidsClassListTableViewCell")));
    if (!cell)
        cell = new BindKidsClassListTableViewCell;
    const QVariantMap entry = arrayOf(m_array, ip.section).value(ip.row).toMap();
    // Both labels are set on every call, even to an empty text, because a reused cell still shows
    // its former row.
    cell->gradeLabel->setText(entry.value(QStringLiteral("gradename")).toString());
    cell->classLabel->setText(entry.value(QStringLiteral("classname")).toString());
    return cell;
}

ui::View* BindKidsClassView::viewForHeader(ui::TableView& table, int section)
{
    // The height of 44 repeats what heightForHeader returns; change the two together.
    auto* header = new ui::View(ui::Rect(0, 0, table.width(), 44));
    header->setBackgroundColor(rgb(239, 246, 254));
    classes::label(ui::Rect(20, 0, table.width() - 20, 44), m_array.value(section).toMap().value(QStringLiteral("name")).toString(),
                   ui::Font::boldSystemFont(14), Qt::black, header);
    return header;
}

void BindKidsClassView::didSelectRow(ui::TableView& table, const ui::IndexPath& ip)
{
    table.deselectRow(ip, true);
    // The delegate gets the class entry itself, not the school group around it, so keys such as
    // "classid" can be read from it directly.
    if (delegate)
        delegate->selectClass(arrayOf(m_array, ip.section).value(ip.row).toMap());
}

// Students A to Z ----------------------------------------------------------------

BindKidsStudentsView::BindKidsStudentsView(const ui::Rect& frame, QWidget* parent) : ui::View(frame, parent)
{
    const double w = frame.width();
    m_tableView = plainTable(bounds(), this, this, this);
    auto* header = new ui::View(ui::Rect(0, 0, w, 40));
    header->setBackgroundColor(rgb(245, 245, 245));
    classes::label(ui::Rect(0, 0, w, 40), QStringLiteral("         请选择学生"), ui::Font::boldSystemFont(14), Qt::black, header);
    m_tableView->setTableHeaderView(header);
    // The table header above is 40 high, so the letter bar starts at 40 and is that much shorter
    // than the table. A table 580 high gives a bar of 540 and 27 buttons of 20 each. The bar
    // belongs to this view and not to the table, so it does not scroll with the rows.
    const double barHeight = m_tableView->height() - 40;
    m_buttonView = new ui::View(ui::Rect(w - 30, 40, 30, barHeight), this);
    for (int i = 0; i < 27; ++i) {
        auto* b = new ui::Button(ui::Rect(0, i * barHeight / 27, 30, barHeight / 27), m_buttonView);
        // The tag encodes the letter for alphaBtnClicked, which adds 54: button 1 has tag 11 and
        // 11 + 54 = 65, 'A'; button 26 has tag 36 and gives 90, 'Z'. Button 0 gives 64, '@'. The
        // offsets 10, 54 and the 64 in the title have to agree.
        b->setTag(i + 10);
        b->setTitle(QString(QChar(char16_t(64 + i))), ui::StateNormal);
        b->setFont(ui::Font::systemFont(10));
        b->setTitleColor(Qt::black, ui::StateNormal);
        b->addAction(ui::ControlEvent::TouchUpInside, [this, b] { alphaBtnClicked(b); });
    }
}

void BindKidsStudentsView::reloadView(const QVariantList& students)
{
    m_array.append(classes::sectionStudents(students));
    m_tableView->reloadData();
}

int BindKidsStudentsView::numberOfSections(ui::TableView&) { return int(m_array.size()); }
int BindKidsStudentsView::numberOfRows(ui::TableView&, int section) { return int(arrayOf(m_array, section).size()); }

ui::TableViewCell* BindKidsStudentsView::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    auto* cell = qobject_cast<BindKidsStudentListTableViewCell*>(
        table.dequeueReusableCell(QStringLiteral("BindKidsStudentListTableViewCell")));
    if (!cell)
        cell = new BindKidsStudentListTableViewCell;
    // Goes from section to row to "name" by value(), so a missing entry shows as an empty name.
    cell->studentLabel->setText(arrayOf(m_array, ip.section).value(ip.row).toMap().value(QStringLiteral("name")).toString());
    return cell;
}

ui::View* BindKidsStudentsView::viewForHeader(ui::TableView& table, int section)
{
    // 20 high, as heightForHeader returns for this page.
    auto* header = new ui::View(ui::Rect(0, 0, table.width(), 20));
    header->setBackgroundColor(rgb(224, 224, 224));
    classes::label(ui::Rect(10, 0, table.width() - 20, 20),
                   m_array.value(section).toMap().value(QStringLiteral("letter")).toString(), ui::Font::boldSystemFont(12),
                   Qt::black, header);
    return header;
}

void BindKidsStudentsView::didSelectRow(ui::TableView& table, const ui::IndexPath& ip)
{
    table.deselectRow(ip, true);
    if (delegate)
        delegate->selectStudent(arrayOf(m_array, ip.section).value(ip.row).toMap());
}

// Scrolls by way of the section's first row, so the section must exist and hold at least one row.
void BindKidsStudentsView::scrollToSection(int section)
{
    m_tableView->scrollToRow(ui::IndexPath{section, 0}, ui::ScrollPosition::Top, true);
}

// Jumps to the section for a letter, or to a near one when no student has that letter. The scan
// relies on the sections being in ascending letter order.
void BindKidsStudentsView::alphaBtnClicked(ui::Button* button)
{
    const QChar letter(char16_t(button->tag() + 54));
    // '@' is the first button and has no section to go to. The check for an empty list must come
    // before the 'Z' case, which would otherwise compute section -1.
    if (letter == u'@' || m_array.isEmpty())
        return;
    // 'A' means the top of the list, whatever letter the first section has; in the same way 'Z'
    // means the last section.
    if (letter == u'A') {
        scrollToSection(0);
        return;
    }
    if (letter == u'Z') {
        scrollToSection(int(m_array.size()) - 1);
        return;
    }
    for (qsizetype i = 0; i < m_array.size(); ++i) {
        const QString sectionLetter = m_array.at(i).toMap().value(QStringLiteral("letter")).toString();
        if (sectionLetter == QString(letter)) {
            scrollToSection(int(i));
            return;
        }
        // The first section beyond the letter shows that the letter is missing, so the one before
        // it is used. With sections B, D and F, a tap on E passes B and D, stops at F (index 2)
        // and scrolls to D (index 1). With F as the first section, a tap on C stays at index 0.
        if (sectionLetter > QString(letter)) {
            scrollToSection(i > 0 ? int(i) - 1 : 0);
            return;
        }
    }
}

// Identity card -------------------------------------------------------------------

BindKidsBindView::BindKidsBindView(const ui::Rect& frame, QWidget* parent) : ui::View(frame, parent)
{
    const double w = frame.width();
    // Captures by reference, which holds because it is called only inside this constructor.
    auto centred = [&](double y, double size) {
        auto* l = classes::label(ui::Rect(0, y, w, 30), QString(), ui::Font::boldSystemFont(size), Qt::black, this);
        l->setTextAlignment(ui::TextAlignment::Center);
        return l;
    };
    m_schoolLabel = centred(10, 16);
    m_classLabel = centred(40, 16);
    m_studentLabel = centred(70, 17);
    m_textField = new ui::TextField(ui::Rect(10, 120, w - 20, 35), this);
    m_textField->setFont(ui::Font::boldSystemFont(16));
    m_textField->setBackgroundColor(Qt::transparent);
    // The hooks capture `this`; the field is a child of this view and so does not outlive it.
    m_textField->shouldChangeCharacters = [this](int position, int length, const QString& replacement) {
        return shouldChangeCharacters(position, length, replacement);
    };
    // The return key just puts the keyboard away; submitting is left to the button.
    m_textField->shouldReturn = [this] {
        m_textField->resignFirstResponder();
        return true;
    };
    bindButton = new ui::Button(ui::Rect(20, 160, w - 40, 40), this);
    bindButton->setTitle(QStringLiteral("绑定"), ui::StateNormal);
    bindButton->setFont(ui::Font::systemFont(16));
    UIButtonStateTint::setBackgroundColor(bindButton, rgb(78, 188, 211), ui::StateNormal);
    bindButton->addAction(ui::ControlEvent::TouchUpInside, [this] { bindBtnClicked(); });
    auto* hint = classes::label(ui::Rect(10, 200, w - 20, 50),
                                QStringLiteral("友情提醒：成绩通知需要绑定子女后才能接收，您可以在设置中绑定子女。"),
                                ui::Font::boldSystemFont(11), Qt::red, this);
    hint->setNumberOfLines(0);
}

void BindKidsBindView::reloadView()
{
    m_schoolLabel->setText(classDic.value(QStringLiteral("schoolname")).toString());
    // Grade and class are joined without a separator, and a missing key adds nothing.
    m_classLabel->setText(classDic.value(QStringLiteral("gradename")).toString()
                          + classDic.value(QStringLiteral("classname")).toString());
    const QString name = stuDic.value(QStringLiteral("name")).toString();
    m_studentLabel->setText(name);
    m_textField->setPlaceholder(QStringLiteral("请输入%1身份证后六位").arg(name));
}

// Decides on an edit before the field applies it; false refuses the change. The keyboard is
// checked first, so an edit from an emoji keyboard is turned down whatever its length.
bool BindKidsBindView::shouldChangeCharacters(int position, int length, const QString& replacement)
{
    const QString language = ui::Keyboard::primaryLanguage();
    if (language.isNull() || language == QLatin1String("emoji")) {
        endEditing(true);
        classes::showContent(QStringLiteral("不支持输入表情符号"));
        return false;
    }
    // Tries the edit on a copy and measures the result, so replacing selected text works at full
    // length. "12345" plus "67" at the end would be 7 long and is refused; in the same text,
    // replacing the last two characters with "678" gives "123678", which is 6 and passes. size()
    // counts UTF-16 units.
    QString after = m_textField->text();
    after.replace(position, length, replacement);
    return after.size() <= 6;
}

void BindKidsBindView::bindBtnClicked()
{
    const QString text = m_textField->text();
    // Typing is capped at 6, so together with this check a typed text is exactly 6 long. Only the
    // length is tested, not that the characters are digits, so a number ending in a letter passes.
    if (text.size() < 6) {
        auto* alert = new ui::AlertView(QStringLiteral("提示"), QStringLiteral("请输入身份证号后六位"), nullptr,
                                        QStringLiteral("确定"));
        alert->show();
        return;
    }
    // The typing hook looks at the keyboard in use and not at the characters, so the text itself
    // is checked here.
    if (classes::isContainsEmoji(text)) {
        classes::showContent(QStringLiteral("不支持输入表情符号"));
        return;
    }
    // Editing ends only after both checks pass, so a rejected text leaves the field as it is for
    // correction.
    endEditing(true);
    if (delegate)
        delegate->bindStudent(text);
}
