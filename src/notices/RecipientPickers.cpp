/*
 * Lets the user choose who receives a notice and then opens the composer. A shared frame builds
 * the table, header, overlays and selection rules, and its subclasses load their own lists and
 * decide what a tap leads to. Group lists allow one choice and lead on to a member list or a
 * further picker; member lists allow several. The chosen names and ids reach the composer through
 * the defaults store, written before the composer is pushed. Server replies arrive later, so their
 * handlers hold a guarded pointer and test it before touching the screen.
 */
#include "notices/RecipientPickers.h"

#include "foundation/cells/FileItemTableCell.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/core/Window.h"
#include "foundation/hud/LoadingClass.h"
#include "notices/NoticeCells.h"
#include "notices/NoticeComposers.h"
#include "notices/NoticeSupport.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "serverclient/OAuthClient.h"

#include <exception>

namespace notices {

namespace {
serverclient::OAuthClient& client() { return serverclient::OAuthClient::sharedClient(); }
LoadingClass& hud() { return LoadingClass::shared(); }
const QString kEmpty = QString(QLatin1String(""));
QString userid() { return NoticeDefaults::text(keys::userid); }
// A count of "12" becomes "12人"; a missing count leaves just the unit.
QString countText(const QString& count) { return platform::stringWithFormat(QStringLiteral("%@人"), {idText(count)}); }

//! A group row: the title at the left, the detail at the right, the check.
FileItemTableCell* groupCell(const QString& text, const QString& detail, bool checked)
{
    auto* cell = new FileItemTableCell(ui::CellStyle::Value1, QStringLiteral("Cell"));
    cell->textLabel()->setText(text);
    cell->textLabel()->setFont(ui::Font::systemFont(17));
    // School rows pass a null detail because they have no count, and the right-hand label is then
    // left alone.
    if (!detail.isNull())
        cell->detailTextLabel()->setText(detail);
    cell->setChecked(checked);
    return cell;
}
} // namespace

// The fixed value 8.0 passes both tests made on it here, "< 8.0" in autoAdvanceIfSingle and ">=
// 8.0" in sendIfOnlyRow, so both shortcuts are on.
double systemVersion() { return 8.0; }

// Groups rows by section title in order of first appearance. Rows for schools A, B, A give section
// A with two rows and then B with one, so row positions in the table need not match positions in
// the reply.
void addToSection(QList<PickerSection>& sections, const QString& name, const PickerItem& item)
{
    const QString key = idText(name);
    for (PickerSection& s : sections)
        if (s.title == key) {
            s.rows.append(item);
            return;
        }
    sections.append(PickerSection{key, {item}});
}

// --- the frame ------------------------------------------------------------------------

RecipientPicker::RecipientPicker(const Frame& frame) : frame_(frame) {}

// Makes a first section when there is none, so that the reference returned has something to refer
// to. The call can therefore change an empty list, and the reference must not be kept across a
// change of sections.
QList<PickerItem>& RecipientPicker::items()
{
    if (sections.isEmpty())
        sections.append(PickerSection{});
    return sections.first().rows;
}

// The pointer leads into sections and holds only until the rows are replaced. Callers use null as
// their test for an index path that no longer fits the list.
const PickerItem* RecipientPicker::itemAt(const ui::IndexPath& ip) const
{
    if (ip.section < 0 || ip.section >= sections.size())
        return nullptr;
    const auto& rows = sections[ip.section].rows;
    return ip.row >= 0 && ip.row < rows.size() ? &rows[ip.row] : nullptr;
}

// Replaces the whole list with a single section, so a row number is then also the position in the
// list passed in.
void RecipientPicker::setRows(const QList<PickerItem>& rows)
{
    sections = {PickerSection{kEmpty, rows}};
}

// Made for requests that may outlast the screen: if the picker has gone when the failure arrives,
// the handler does nothing.
serverclient::OAuthClient::Failure RecipientPicker::transportFailure()
{
    QPointer<RecipientPicker> self(this);
    return [self](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
        if (self)
            self->transportFailed(texts::transport);
    };
}

// Sets up the table from the frame's settings. Subclasses that change frame_ or fill sections do
// so before calling this, because the button, header and rows are derived from them here.
void RecipientPicker::viewDidLoad()
{
    setTitle(screenTitle());
    setBackButton(this, [this] { backPage(); });
    // Only member lists with a select-all get the button. In group lists and in the contact list a
    // tap itself moves on.
    if (frame_.sort == Sort::Member && frame_.selectAll) {
        addNextButton(frame_.nextButton);
    }
    tableView = new ui::TableView(view()->bounds(), ui::TableViewStyle::Plain, view());
    tableView->setAutoresizesWidth(true);
    tableView->setAutoresizesHeight(true);
    tableView->setDataSource(this);
    tableView->setDelegate(this);
    tableView->rowHeight = 50;
    tableView->allowsSelectionDuringEditing = true;
    tableView->setSeparatorStyle(ui::CellSeparatorStyle::None);
    if (!frame_.background.isEmpty()) {
        auto* bg = new ui::ImageView();
        bg->setImageNamed(frame_.background);
        tableView->setBackgroundView(bg);
    }
    // Editing mode is what lets a member tap change its check: didSelectRow toggles a row only
    // while the table is editing.
    tableView->setEditing(true, true);
    if (frame_.delayedReload) {
        // The screen may be popped within the 0.3 seconds, so the reload goes through a guarded
        // pointer.
        QPointer<RecipientPicker> self(this);
        platform::MainQueue::after(0.3, [self] {
            if (self)
                self->tableView->reloadData();
        });
    }
    all_check = 0;
    // Comes last because the replies reload tableView, which has to exist by then.
    loadClassData();
}

// Also used by ChooseTableView, which builds its own screen. The action calls setSend, so each
// picker decides there what is checked and where the flow goes next.
void RecipientPicker::addNextButton(const ui::Size& size)
{
    nextButton_ = new ui::Button(ui::ButtonType::Custom);
    nextButton_->setFrame(ui::Rect(0, 3, size.width(), size.height()));
    nextButton_->setTitle(QStringLiteral("下一步"));
    nextButton_->setFont(ui::Font::systemFont(15));
    nextButton_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    nextButton_->setContentEdgeInsets(ui::EdgeInsets{0, 0, 0, 0});
    nextButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { setSend(); });
    navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(nextButton_));
}

void RecipientPicker::viewWillAppear(bool) {}

// A flow is closed by setting its flag to "0". A screen watching that flag pops itself once it
// appears, and a picker below it with the same flag then does likewise, as the teacher-group list
// does after its member list. A picker that gives an empty flag name takes no part in this.
void RecipientPicker::viewDidAppear(bool)
{
    const QString flag = watchedFlag();
    if (!flag.isEmpty() && NoticeDefaults::text(flag) == QLatin1String("0"))
        backPage();
}

void RecipientPicker::backPage()
{
    if (ui::NavigationController* nav = navigationController())
        nav->popViewController(true);
}

// The spinner sits either on this screen's view or in the app-wide overlay. hideLoading makes the
// same choice from frame_.ownOverlay, so that setting must not change while a request is running.
void RecipientPicker::showLoading()
{
    if (frame_.ownOverlay)
        showSpinnerOn(view(), texts::loading);
    else
        hud().showLoading(texts::loading);
}

void RecipientPicker::hideLoading()
{
    if (frame_.ownOverlay)
        hideSpinnerOn(view());
    else
        hud().hideLoading();
}

void RecipientPicker::message(const QString& text)
{
    if (frame_.ownOverlay)
        showMessageOn(view(), text);
    else
        hud().showContent(text);
}

// Takes the loading overlay down for good and bad codes alike, then reports whether the list may
// be used. Reply handlers must not fill rows after a false result. The failure text goes to the
// app-wide overlay whatever ownOverlay says.
bool RecipientPicker::replyOk(const QString& code)
{
    hideLoading();
    if (code == QLatin1String("0"))
        return true;
    hud().showContent(texts::failedData);
    return false;
}

void RecipientPicker::transportFailed(const QString& text)
{
    // The spinner goes first, so the message is not shown together with it.
    hideLoading();
    message(text);
}

int RecipientPicker::numberOfRows(ui::TableView&, int section)
{
    return section >= 0 && section < sections.size() ? int(sections[section].rows.size()) : 0;
}

QString RecipientPicker::titleForHeader(ui::TableView&, int section)
{
    if (frame_.sort != Sort::Group || section < 0 || section >= sections.size())
        return {};
    return sections[section].title;
}

// Member lists reserve 45 points for the select-all bar, or nothing without it. Group lists give
// 30 points to a section whose title is not null.
double RecipientPicker::heightForHeader(ui::TableView&, int section)
{
    if (frame_.sort == Sort::Member)
        return frame_.selectAll ? 45 : 0;
    return sections.size() > section && !sections[section].title.isNull() ? 30 : 0;
}

// Builds the select-all bar for member lists; group lists return null here and use titleForHeader
// instead. The height of 45 must match heightForHeader.
ui::View* RecipientPicker::viewForHeader(ui::TableView& table, int)
{
    if (frame_.sort != Sort::Member || !frame_.selectAll)
        return nullptr;
    auto* header = new ui::View(ui::Rect(0, 0, table.width(), 45));
    header->setBackgroundColor(QColor(236, 240, 243));
    auto* all = new ui::Button(ui::ButtonType::Custom, header);
    all->setFrame(ui::Rect(10, 7, 80, 31));
    all->setTitle(QStringLiteral("全选"));
    all->setTitleColor(QColor(74, 174, 204));
    all->setFont(ui::Font::systemFont(15));
    all->setTitleEdgeInsets(ui::EdgeInsets{0, 6, 0, -6}); // a gap between the tick and its text
    all->addAction(ui::ControlEvent::TouchUpInside, [this] { check_all(); });
    // A reload can build a new header, so allButton_ is pointed at the newest button and
    // showAllCheck gives it the current tick at once. Otherwise the new button would start without
    // an image.
    allButton_ = all;
    showAllCheck();
    if (!frame_.headerHint.isEmpty()) {
        auto* hint = new ui::Label(ui::Rect(100, 7, table.width() - 110, 31), header);
        hint->setObjectName(QStringLiteral("tipsLabel"));
        hint->setText(frame_.headerHint);
        hint->setFont(ui::Font::systemFont(12));
        hint->setTextColor(QColor(120, 120, 120));
        hint->setNumberOfLines(2);
    }
    tophead = header;
    return header;
}

// Picks the background by row number within a section, so with several schools each school's first
// row gets the first image.
void RecipientPicker::cellBackground(ui::TableViewCell* cell, const ui::IndexPath& ip, const QString& first,
                                     const QString& other)
{
    auto* bg = new ui::ImageView();
    bg->setImageNamed(ip.row == 0 ? first : other);
    cell->setBackgroundView(bg);
    // Clears the label's own background so that the first row's image shows behind the text.
    if (ip.row == 0 && cell->hasTextLabel())
        cell->textLabel()->setBackgroundColor(Qt::transparent);
}

ui::TableViewCell* RecipientPicker::singleGroupCell(const ui::IndexPath& ip, const PickerItem& item)
{
    FileItemTableCell* cell = groupCell(item.title, countText(item.count), item.isChecked);
    cellBackground(cell, ip, QStringLiteral("listtopditu.png"), QStringLiteral("sms_singlelink_bg"));
    return cell;
}

// toggleSingle has to run before setSend, which reads the choice from count_s and
// selectedIndexPath.
void RecipientPicker::singleGroupTap(const ui::IndexPath& ip)
{
    toggleSingle(ip);
    tableView->deselectRow(ip, true);
    setSend();
}

// The plain cell for pickers that need nothing special. AllTeacherSelectViewController relies on
// the member branch returning a two-part cell.
ui::TableViewCell* RecipientPicker::makeCell(const ui::IndexPath&, const PickerItem& item)
{
    if (frame_.sort == Sort::Group)
        return groupCell(item.title, item.count, item.isChecked);
    return memberCell(item.title, item.order_des, item.isChecked);
}

FileItem_CheckTableCell_TwoPara* RecipientPicker::memberCell(const QString& first, const QString& second, bool checked)
{
    auto* cell = new FileItem_CheckTableCell_TwoPara(ui::CellStyle::Value1, QStringLiteral("Cell"));
    cell->textLabel()->setFont(ui::Font::systemFont(17));
    cell->setShow_one(true, first);
    cell->setShow_two(true, second);
    cell->setChecked(checked);
    return cell;
}

ui::TableViewCell* RecipientPicker::cellForRow(ui::TableView&, const ui::IndexPath& ip)
{
    // Stands in when the index path fits no row, so makeCell receives a valid reference in either
    // case.
    static const PickerItem none;
    const PickerItem* item = itemAt(ip);
    // Each row is made anew: a picker's rows are few and carry their check state.
    ui::TableViewCell* cell = makeCell(ip, item ? *item : none);
    cell->setAccessoryType(ui::CellAccessory::None);
    return cell;
}

// Group lists hand the tap to groupTap. Member lists flip the row's check, refresh the select-all
// tick, and let afterMemberTap decide whether to move on at once.
void RecipientPicker::didSelectRow(ui::TableView& table, const ui::IndexPath& ip)
{
    if (frame_.sort == Sort::Group) {
        groupTap(ip);
        return;
    }
    const PickerItem* item = itemAt(ip);
    // Rows that cannot be chosen ignore the tap completely: no check changes and afterMemberTap
    // does not run.
    if (!item || !canChoose(*item))
        return;
    if (table.isEditing()) {
        // itemAt returns a const pointer, so the change is made through sections; the bounds were
        // tested by that same call.
        sections[ip.section].rows[ip.row].isChecked = !item->isChecked;
        table.reloadRows({ip}, ui::RowAnimation::None);
        showAllCheck();
    }
    table.deselectRow(ip, true);
    afterMemberTap();
}

// Rows that cannot be chosen are passed over: with a checked row, an unchoosable one and another
// checked one the answer is true. An empty list, or one with nobody to choose, gives false, so the
// select-all tick stays off.
bool RecipientPicker::allChosen() const
{
    bool any = false;
    for (const PickerSection& s : sections)
        for (const PickerItem& item : s.rows) {
            if (!canChoose(item))
                continue;
            if (!item.isChecked)
                return false;
            any = true;
        }
    return any;
}

// Derives all_check from the rows instead of remembering the last press, so checking the last open
// row by hand also turns the header tick on.
void RecipientPicker::showAllCheck()
{
    all_check = allChosen() ? 1 : 0;
    if (allButton_)
        allButton_->setImageNamed(all_check ? QStringLiteral("sms_check_on") : QStringLiteral("sms_check_off"));
}

void RecipientPicker::check_all()
{
    // The header's tick says whether everyone is chosen, by hand or not: with
    // everyone chosen the select-all clears them, else it chooses everyone.
    const bool choose = !allChosen();
    for (PickerSection& s : sections)
        for (PickerItem& item : s.rows)
            // A row that cannot be chosen is never checked, not even by select-all.
            item.isChecked = choose && canChoose(item);
    all_check = choose ? 1 : 0;
    tableView->reloadData();
    // Recomputes the tick from the rows. With nobody choosable, choose is true and all_check was
    // just set to 1, but allChosen gives false and brings it back to 0.
    showAllCheck();
}

// Keeps at most one row checked. With nothing chosen the tapped row is checked; a tap on the
// chosen row clears it; a tap on another row moves the check. selectedIndexPath, selectedSection
// and count_s change together, count_s being 1 with a choice and -1 after it is cleared.
void RecipientPicker::toggleSingle(const ui::IndexPath& ip)
{
    if (!itemAt(ip))
        return;
    PickerItem& tapped = sections[ip.section].rows[ip.row];
    if (!selectedIndexPath) {
        tapped.isChecked = true;
        selectedIndexPath = ip;
        selectedSection = ip.section;
        count_s = 1;
    } else if (*selectedIndexPath == ip) {
        tapped.isChecked = false;
        selectedIndexPath.reset();
        selectedSection = -1;
        count_s = -1;
    } else {
        // The old row must be unchecked before selectedIndexPath and selectedSection move, because
        // chosenSingle finds it through them. In the other order the earlier row would stay
        // checked beside the new one.
        if (PickerItem* before = chosenSingle())
            before->isChecked = false;
        tapped.isChecked = true;
        selectedIndexPath = ip;
        selectedSection = ip.section;
        count_s = 1;
    }
    tableView->reloadData();
}

// Gives the chosen row for changing in place, or null when nothing is chosen or the remembered
// position no longer fits the list.
PickerItem* RecipientPicker::chosenSingle()
{
    if (!selectedIndexPath)
        return nullptr;
    const ui::IndexPath at = ui::IndexPath::forRow(selectedIndexPath->row, selectedSection);
    return itemAt(at) ? &sections[at.section].rows[at.row] : nullptr;
}

// Saves the user a tap when the list offers just one row: it is selected and handled as if tapped.
// One class from one school opens its students directly, while two schools with one class each
// give a total of 2 and wait for the user.
void RecipientPicker::autoAdvanceIfSingle()
{
    if (systemVersion() < 8.0)
        return;
    int total = 0;
    for (const PickerSection& s : sections)
        total += int(s.rows.size());
    // The single row could sit in a later section behind an empty first one, so the first section
    // is tested too before row 0 of section 0 is used.
    if (total != 1 || sections.isEmpty() || sections.first().rows.isEmpty())
        return;
    const ui::IndexPath first = ui::IndexPath::forRow(0, 0);
    tableView->selectRow(first, true, ui::ScrollPosition::Bottom);
    // Called directly so that the automatic choice takes the same path as a tap, including a
    // subclass's groupTap.
    didSelectRow(*tableView, first);
}

// Builds the next screen only when it is about to be pushed. A maker that returns null cancels the
// step, and a standard exception while building or pushing is logged and leaves the user on this
// screen.
void RecipientPicker::guardedPush(const std::function<ui::ViewController*()>& make)
{
    try {
        ui::ViewController* next = make();
        if (!next)
            return;
        // Without a navigation controller nothing takes over the new screen, so it is deleted
        // here.
        if (ui::NavigationController* nav = navigationController())
            nav->pushViewController(next, true);
        else
            delete next;
    } catch (const std::exception& e) {
        platform::log(platform::stringWithFormat(QStringLiteral("exception:%@"), {QString::fromUtf8(e.what())}));
    }
}

// Collects the rows that qualify and passes them on. Names and ids are appended in pairs, so entry
// n of one belongs to entry n of the other. When no row qualifies the user sees emptyText, the
// store stays untouched and the result is false.
bool RecipientPicker::handOver(const std::function<bool(const PickerItem&)>& qualifies, const QString& classId,
                               const QString& emptyText, const std::function<QString(const PickerItem&)>& nameOf)
{
    QStringList names, ids;
    for (const PickerSection& s : sections)
        for (const PickerItem& item : s.rows)
            if (qualifies(item)) {
                // nameOf is for lists whose title is not the person's name, such as class
                // teachers, where the title holds the course.
                names.append(nameOf ? nameOf(item) : item.title);
                ids.append(item.id);
            }
    if (ids.isEmpty()) {
        message(emptyText);
        return false;
    }
    handOverTo(names, ids, classId);
    return true;
}

// Stores the recipients as comma-separated texts plus their number: ids 7 and 9 become "7,9" with
// a count of "2". The three values are written and synchronized before the composer is made, so
// they are in place when it starts.
void RecipientPicker::handOverTo(const QStringList& names, const QStringList& ids, const QString& classId)
{
    NoticeDefaults::set(keys::select_userName, names.join(QLatin1Char(',')));
    NoticeDefaults::set(keys::select_userID, ids.join(QLatin1Char(',')));
    NoticeDefaults::set(keys::select_count, QString::number(ids.size()));
    NoticeDefaults::synchronize();
    guardedPush([classId] {
        auto* composer = new NewSMSViewController;
        // A null id means the recipients do not belong to one class, and the composer keeps its
        // own initial classId.
        if (!classId.isNull())
            composer->classId = classId;
        return composer;
    });
}

void RecipientPicker::handOverChecked(const QString& classId, const std::function<QString(const PickerItem&)>& nameOf)
{
    handOver([this](const PickerItem& i) { return canChoose(i) && i.isChecked; }, classId, texts::noPeople, nameOf);
}

// Returns the chosen group only if it can lead to a member list. It shows a different text for no
// choice and for a group whose count is "0", and returns null for both. The caller picks the
// overlay: app-wide for the class-teacher list, the frame's own for teacher groups.
PickerItem* RecipientPicker::chosenGroupWithMembers(bool appWideMessage)
{
    const auto tell = [this, appWideMessage](const QString& text) {
        if (appWideMessage)
            hud().showContent(text);
        else
            message(text);
    };
    // count_s is below 1 until toggleSingle records a choice, so it is tested before the
    // remembered position is used.
    PickerItem* chosen = count_s >= 1 ? chosenSingle() : nullptr;
    if (!chosen) {
        tell(texts::noChoice);
        return nullptr;
    }
    if (chosen->count == QLatin1String("0")) {
        tell(texts::noMembers);
        return nullptr;
    }
    return chosen;
}

// With a single person listed there is nobody else to add, so a tap goes straight on to setSend
// without the button.
void RecipientPicker::sendIfOnlyRow()
{
    if (systemVersion() >= 8.0 && items().size() == 1)
        setSend();
}

// --- class picker ---------------------------------------------------------------------

ClassSelectViewController::ClassSelectViewController()
    : RecipientPicker(Frame{Sort::Group, false, {}, QStringLiteral("page_bg.png"), false, false, {}})
{
}

// Redraws on each return to the screen, so the tick matches selectedIndexPath. The table is tested
// first because it exists only after viewDidLoad.
void ClassSelectViewController::viewWillAppear(bool animated)
{
    RecipientPicker::viewWillAppear(animated);
    if (tableView)
        tableView->reloadData();
}

void ClassSelectViewController::loadClassData()
{
    showLoading();
    QPointer<ClassSelectViewController> self(this);
    client().getCourseClasslistByUid(
        userid(), kEmpty, QStringLiteral("CLASSES_PUSHMSG"),
        [self](const ClassList& reply) {
            // If the picker has gone, replyOk cannot run on it, so the other branch takes the
            // app-wide overlay down.
            if (self && self->replyOk(reply.code))
                self->handleData(reply.classList);
            else if (!self)
                hud().hideLoading();
        },
        transportFailure());
}

// Rebuilds the list with one section per school, each row showing grade and class name with the
// parent count at the right.
void ClassSelectViewController::handleData(const QList<ClassListInfo>& list)
{
    sections.clear();
    for (const ClassListInfo& c : list) {
        PickerItem item;
        item.title = platform::stringWithFormat(QStringLiteral("%@     %@"), {idText(c.gradename), idText(c.name)});
        item.id = idText(c.classid);
        item.count = idText(c.parentcount);
        addToSection(sections, c.schoolName, item);
    }
    QStringList titles;
    for (const PickerSection& s : sections)
        titles.append(s.title);
    platform::log(platform::stringWithFormat(QStringLiteral("标题：%@"), {titles.join(QLatin1Char(','))}));
    tableView->reloadData();
    // Runs after the reload, because the automatic step selects a row that the table must already
    // know.
    if (list.size() == 1)
        autoAdvanceIfSingle();
}

ui::TableViewCell* ClassSelectViewController::makeCell(const ui::IndexPath& ip, const PickerItem& item)
{
    // The tick comes from selectedIndexPath, not from isChecked: this picker's groupTap records
    // only the position and leaves the rows unchanged.
    FileItemTableCell* cell = groupCell(item.title, item.count, selectedIndexPath && *selectedIndexPath == ip);
    cellBackground(cell, ip, QStringLiteral("sms_singlelink_bg"), QStringLiteral("sms_singlelink_bg"));
    return cell;
}

// Unlike toggleSingle, a second tap on the same class keeps it chosen and opens its students
// again, which suits a list used only to move forward.
void ClassSelectViewController::groupTap(const ui::IndexPath& ip)
{
    tableView->deselectRow(ip, true);
    if (!itemAt(ip))
        return;
    selectedIndexPath = ip;
    tableView->reloadData();
    nextBtnClicked();
}

void ClassSelectViewController::nextBtnClicked()
{
    if (!selectedIndexPath || !itemAt(*selectedIndexPath))
        return;
    // The id is copied out first, so the screen maker does not depend on a pointer into sections.
    const QString classid = itemAt(*selectedIndexPath)->id;
    guardedPush([classid] {
        auto* students = new StudentSelectViewController;
        students->classId = classid;
        return students;
    });
}

// --- student picker -------------------------------------------------------------------

StudentSelectViewController::StudentSelectViewController()
    : RecipientPicker(Frame{Sort::Member, true, {55, 45}, QStringLiteral("find_pwd_bg.png"), true, true, {}})
{
}

QString StudentSelectViewController::watchedFlag() const { return keys::classsend; }

// Loads one class's students; classId must be set before the screen's view loads, because
// viewDidLoad ends by starting this request.
void StudentSelectViewController::loadClassData()
{
    showLoading();
    QPointer<StudentSelectViewController> self(this);
    client().getSutdentListByClassid(
        userid(), classId, QStringLiteral("PARENT"),
        [self](const StudentList& reply) {
            if (!self || !self->replyOk(reply.code))
                return;
            self->showMembers(reply.studentlist, self->tablist, [](const StudentInfo& s) {
                PickerItem item;
                item.title = idText(s.name);
                item.id = idText(s.studentid);
                // The row shows a masked number: "12345678" becomes "1234****", and a number of
                // four characters or fewer becomes empty.
                item.order_des = phoneMask(s.mobile);
                return item;
            });
        },
        transportFailure());
}

ui::TableViewCell* StudentSelectViewController::makeCell(const ui::IndexPath& ip, const PickerItem& item)
{
    ui::TableViewCell* cell = RecipientPicker::makeCell(ip, item);
    cellBackground(cell, ip, QStringLiteral("sms_input_bg.png"), QStringLiteral("sms_singlelink_bg"));
    return cell;
}

// The class id goes along to the composer here, since these recipients all come from one class.
void StudentSelectViewController::setSend() { handOverChecked(classId); }

// --- school picker --------------------------------------------------------------------

SchoolSelectViewController::SchoolSelectViewController()
    : RecipientPicker(Frame{Sort::Group, false, {}, QStringLiteral("find_pwd_bg.png"), true, false, {}})
{
}

QString SchoolSelectViewController::screenTitle() const
{
    return NoticeDefaults::text(keys::ALL_TEACHER) == QLatin1String("YES") ? QStringLiteral("群发办公通知")
                                                                           : QStringLiteral("群发家长通知");
}

// This picker serves three flows and must close with the right one. "YES" watches the flag of the
// all-teacher picker and "NO" that of ChooseTableView, so the two screens of a flow close
// together; other values fall back to the class flow.
QString SchoolSelectViewController::watchedFlag() const
{
    const QString all = NoticeDefaults::text(keys::ALL_TEACHER);
    if (all == QLatin1String("YES"))
        return keys::allteachersend;
    if (all == QLatin1String("NO"))
        return keys::PersonGroup;
    return keys::classsend;
}

// The schools are supplied by whoever opens the screen. They become rows before the base builds
// the table, in one section and in the same order, so row 2 is items[2]; setSend depends on that
// match.
void SchoolSelectViewController::viewDidLoad()
{
    QList<PickerItem> rows;
    for (const LimitSchoolModel& s : items) {
        PickerItem item;
        item.title = idText(s.schoolname);
        item.id = idText(s.schoolId);
        rows.append(item);
    }
    setRows(rows);
    RecipientPicker::viewDidLoad();
    tableView->reloadData();
    if (items.size() == 1)
        autoAdvanceIfSingle();
}

ui::TableViewCell* SchoolSelectViewController::makeCell(const ui::IndexPath& ip, const PickerItem& item)
{
    FileItemTableCell* cell = groupCell(item.title, QString(), m_selectIndexPath && *m_selectIndexPath == ip);
    cellBackground(cell, ip, QStringLiteral("sms_input_bg.png"), QStringLiteral("sms_singlelink_bg"));
    return cell;
}

// Redraws only when the choice moves, but goes on in either case, so tapping the same school after
// coming back opens the next screen again.
void SchoolSelectViewController::groupTap(const ui::IndexPath& ip)
{
    tableView->deselectRow(ip, true);
    if (!itemAt(ip))
        return;
    if (!m_selectIndexPath || !(*m_selectIndexPath == ip)) {
        m_selectIndexPath = ip;
        tableView->reloadData();
    }
    setSend();
}

void SchoolSelectViewController::setSend()
{
    // The row is tested against items, the list indexed below, rather than against the table's
    // sections.
    if (!m_selectIndexPath || m_selectIndexPath->row >= items.size())
        return;
    const LimitSchoolModel school = items[m_selectIndexPath->row];
    // A school without an id cannot be asked for its people, so the flow stops before anything is
    // stored.
    if (idText(school.schoolId).isEmpty()) {
        hud().showContent(texts::noPeople);
        return;
    }
    // Stored before the push, so the id is in place for the screens that follow.
    NoticeDefaults::set(keys::SendGroupSMS_SchoolID, school.schoolId);
    // One picker leads to two places: with ALL_TEACHER at "YES" to the school's teachers,
    // otherwise to its grades and classes. The school is captured by value, so the maker does not
    // refer back to items.
    const bool allTeachers = NoticeDefaults::text(keys::ALL_TEACHER) == QLatin1String("YES");
    guardedPush([school, allTeachers]() -> ui::ViewController* {
        if (allTeachers) {
            auto* teachers = new AllTeacherSelectViewController;
            teachers->schoolModel = school;
            return teachers;
        }
        auto* classes = new ChooseTableView;
        classes->selectSchool = school;
        return classes;
    });
}

// --- all-teacher picker -----------------------------------------------------------------

AllTeacherSelectViewController::AllTeacherSelectViewController()
    : RecipientPicker(Frame{Sort::Member, false, {55, 55}, QStringLiteral("find_pwd_bg.png"), true, true, {}})
{
}

QString AllTeacherSelectViewController::watchedFlag() const { return keys::allteachersend; }

void AllTeacherSelectViewController::viewDidLoad()
{
    // The send kind "3" is stored only while the flow's flag is "1"; with another value the stored
    // kind stays as it was.
    if (NoticeDefaults::text(keys::allteachersend) == QLatin1String("1")) {
        setTitle(QStringLiteral("群发办公通知"));
        NoticeDefaults::set(keys::sendsms_type, QStringLiteral("3"));
    }
    RecipientPicker::viewDidLoad();
}

void AllTeacherSelectViewController::loadClassData()
{
    showLoading();
    const QString schoolId = idText(schoolModel.schoolId);
    // The school id is stored before the request goes out, so it is there even if the reply fails.
    NoticeDefaults::set(keys::allTeacher_schoolID, schoolId);
    QPointer<AllTeacherSelectViewController> self(this);
    client().getsAllTeachList(
        userid(), schoolId, QStringLiteral("NO"),
        [self](const GetAllTeacherList& reply) {
            if (!self) {
                hud().hideLoading();
                return;
            }
            if (!self->replyOk(reply.code))
                return;
            self->showMembers(reply.studentlist, self->tablist, [](const GetAllTeacherInfo& t) {
                PickerItem item;
                item.title = idText(t.name);
                item.id = idText(t.tearcherid);
                item.order_des = phoneMask(t.mobile);
                return item;
            });
        },
        [self](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            hud().hideLoading();
            hud().showContent(texts::transport);
        });
}

ui::TableViewCell* AllTeacherSelectViewController::makeCell(const ui::IndexPath& ip, const PickerItem& item)
{
    // The cast holds because the base makes a two-part cell for frames sorted as members. Changing
    // this picker's frame to Sort::Group would break it.
    auto* cell = static_cast<FileItem_CheckTableCell_TwoPara*>(RecipientPicker::makeCell(ip, item));
    cellBackground(cell, ip, QStringLiteral("input_bg.png"), QStringLiteral("sms_singlelink_bg"));
    // Hides the check box on rows that didSelectRow and check_all refuse to check, so the user
    // sees why a tap does nothing.
    cell->HideChecked(!canChoose(item));
    return cell;
}

void AllTeacherSelectViewController::afterMemberTap() { sendIfOnlyRow(); }

// Passes a null class id, since these teachers come from a whole school, and the composer's
// classId is left alone.
void AllTeacherSelectViewController::setSend() { handOverChecked(QString()); }

// --- teacher-group picker ---------------------------------------------------------------

TeacherGroupViewController::TeacherGroupViewController()
    : RecipientPicker(Frame{Sort::Group, true, {}, QStringLiteral("find_pwd_bg.png"), true, false, {}})
{
}

QString TeacherGroupViewController::screenTitle() const
{
    return flag == QLatin1String("STUDENTMSG") ? QStringLiteral("学生分组通知") : QStringLiteral("办公通知");
}

QString TeacherGroupViewController::watchedFlag() const { return keys::groupteachersend; }

void TeacherGroupViewController::loadClassData()
{
    count_s = -1;
    showLoading();
    QPointer<TeacherGroupViewController> self(this);
    client().getGroupListByID(
        userid(), kEmpty,
        [self](const TeacherGroupList& reply) {
            if (self && self->replyOk(reply.code))
                self->handleData(reply.studentlist);
        },
        transportFailure());
}

// Keeps the groups of the current kind for which the user is a sender, sorted under their schools.
// The count is of students or of members, according to flag, and chosenGroupWithMembers later
// refuses a group whose count is "0".
void TeacherGroupViewController::handleData(const QList<GroupTeacherInfo>& list)
{
    sections.clear();
    for (const GroupTeacherInfo& g : list) {
        if (g.grouptype != flag || g.issender != QLatin1String("YES"))
            continue;
        PickerItem item;
        item.title = idText(g.name);
        item.id = idText(g.groupid);
        item.count = idText(flag == QLatin1String("STUDENTMSG") ? g.studentcount : g.membercount);
        item.schoolId = idText(g.schoolId);
        addToSection(sections, g.schoolName, item);
    }
    tableView->reloadData();
    // Counts the rows kept, not the reply: five groups of which one passes the filter still lead
    // straight to that group.
    if (sections.size() == 1 && sections.first().rows.size() == 1)
        autoAdvanceIfSingle();
}

ui::TableViewCell* TeacherGroupViewController::makeCell(const ui::IndexPath& ip, const PickerItem& item)
{
    return singleGroupCell(ip, item);
}

void TeacherGroupViewController::groupTap(const ui::IndexPath& ip)
{
    singleGroupTap(ip);
}

// The member picker does not get the group as a field. It reads sms_gourp_id from the store when
// it loads, so the ids are written and synchronized before the push. Only the flag is handed over
// directly.
void TeacherGroupViewController::setSend()
{
    PickerItem* chosen = chosenGroupWithMembers(false);
    if (!chosen)
        return;
    NoticeDefaults::set(keys::sms_gourp_id, chosen->id);
    NoticeDefaults::set(keys::sms_gourp_schoolid, chosen->schoolId);
    NoticeDefaults::synchronize();
    const QString mode = flag;
    guardedPush([mode] {
        auto* members = new TeacherGroupMemberViewController;
        members->flag = mode;
        return members;
    });
}

// --- group-member picker ----------------------------------------------------------------

TeacherGroupMemberViewController::TeacherGroupMemberViewController()
    : RecipientPicker(Frame{Sort::Member, true, {55, 55}, QStringLiteral("find_pwd_bg.png"), true, true, {}})
{
}

QString TeacherGroupMemberViewController::screenTitle() const
{
    return flag == QLatin1String("STUDENTMSG") ? QStringLiteral("学生分组通知") : QStringLiteral("办公通知");
}

QString TeacherGroupMemberViewController::watchedFlag() const { return keys::groupteachersend; }

void TeacherGroupMemberViewController::viewDidLoad()
{
    // Set before the base builds the table, because viewForHeader reads the hint when it makes the
    // header.
    if (flag == QLatin1String("STUDENTMSG"))
        frame_.headerHint = QStringLiteral("通知将发送给学生已绑定的家长手机");
    RecipientPicker::viewDidLoad();
}

void TeacherGroupMemberViewController::loadClassData()
{
    showLoading();
    QPointer<TeacherGroupMemberViewController> self(this);
    client().getGroupListMemberByID(
        userid(), NoticeDefaults::text(keys::sms_gourp_id),
        [self](const GroupTeacherMemberList& reply) {
            if (!self || !self->replyOk(reply.code))
                return;
            self->showMembers(reply.studentlist, self->tablist, [](const GroupTeacherMemberInfo& m) {
                PickerItem item;
                item.title = idText(m.name);
                item.id = idText(m.groupmemberid);
                item.order_des = phoneMask(m.mobile);
                item.memberType = m.membertype;
                item.bind = m.bind;
                // Numbers of four characters or fewer are left out: phoneMask would turn them into
                // empty text and the row would show blank lines.
                for (const QString& number : m.parentlist)
                    if (number.size() > 4)
                        item.parentlist.append(phoneMask(number));
                return item;
            });
        },
        transportFailure());
}

// For teacher groups the second text is the member's own masked number. For students it is the
// linked parents' numbers, one per line, so two numbers give two lines; a student not marked as
// bound shows "无".
QString TeacherGroupMemberViewController::secondLine(const PickerItem& item) const
{
    if (flag != QLatin1String("STUDENTMSG"))
        return item.order_des;
    if (item.bind != QLatin1String("YES"))
        return QStringLiteral("无");
    return item.parentlist.join(QLatin1Char('\n'));
}

ui::TableViewCell* TeacherGroupMemberViewController::makeCell(const ui::IndexPath& ip, const PickerItem& item)
{
    FileItem_CheckTableCell_TwoPara* cell = memberCell(item.title, secondLine(item), item.isChecked);
    // A student may have several parent numbers, so the line limit is lifted and the text may
    // shrink to fit the row.
    if (flag == QLatin1String("STUDENTMSG")) {
        cell->m_label_two->setFont(ui::Font::systemFont(15));
        cell->m_label_two->setTextAlignment(ui::TextAlignment::Left);
        cell->m_label_two->setNumberOfLines(0);
        cell->m_label_two->setAdjustsFontSizeToFitWidth(true);
    }
    // A masked number is either empty or at least five characters long, so a size below 2 means
    // there is no number. Student rows keep their box, because their recipients are the parents
    // and not the number in order_des.
    cell->HideChecked(item.order_des.size() < 2 && flag != QLatin1String("STUDENTMSG"));
    cellBackground(cell, ip, QStringLiteral("input_bg.png"), QStringLiteral("sms_class_list_bg.png"));
    return cell;
}

void TeacherGroupMemberViewController::afterMemberTap() { sendIfOnlyRow(); }

// Records the send kind before the hand-over: "6" for student groups and "4" for teacher groups.
// The kind is written even if handOver then finds nobody checked. isChecked is enough as a test,
// since a member tap and the select-all both ask canChoose before checking a row.
void TeacherGroupMemberViewController::setSend()
{
    NoticeDefaults::set(keys::sendsms_type,
                        flag == QLatin1String("STUDENTMSG") ? QStringLiteral("6") : QStringLiteral("4"));
    handOver([](const PickerItem& i) { return i.isChecked; }, QString(), texts::noPeople);
}

// --- class-teacher class picker --------------------------------------------------------

MyClassTeacherViewController::MyClassTeacherViewController()
    : RecipientPicker(Frame{Sort::Group, true, {}, QString(), true, false, {}})
{
}

QString MyClassTeacherViewController::screenTitle() const
{
    return flag == QLatin1String("linkTeacher") ? QStringLiteral("联系老师") : QStringLiteral("本班教师通知");
}

QString MyClassTeacherViewController::watchedFlag() const { return keys::myclassteachersend; }

// Sends flag as the second argument, where the class picker sends an empty text, so the mode also
// reaches the server.
void MyClassTeacherViewController::loadClassData()
{
    count_s = -1;
    showLoading();
    QPointer<MyClassTeacherViewController> self(this);
    client().getCourseClasslistByUid(
        userid(), flag, QStringLiteral("CLASSES_PUSHMSG"),
        [self](const ClassList& reply) {
            if (self && self->replyOk(reply.code))
                self->handleData(reply.classList);
        },
        [self](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            // Only the overlay depends on the picker still being there; the failure text is
            // app-wide and is shown either way.
            if (self)
                self->hideLoading();
            hud().showContent(texts::transport);
        });
}

// Same layout as the class picker's list, but the number shown is of teachers, and setSend refuses
// a class whose number is "0".
void MyClassTeacherViewController::handleData(const QList<ClassListInfo>& list)
{
    sections.clear();
    for (const ClassListInfo& c : list) {
        PickerItem item;
        item.title = platform::stringWithFormat(QStringLiteral("%@     %@"), {idText(c.gradename), idText(c.name)});
        item.id = idText(c.classid);
        item.count = idText(c.teachercount);
        addToSection(sections, c.schoolName, item);
    }
    tableView->reloadData();
    if (list.size() == 1)
        autoAdvanceIfSingle();
}

ui::TableViewCell* MyClassTeacherViewController::makeCell(const ui::IndexPath& ip, const PickerItem& item)
{
    return singleGroupCell(ip, item);
}

void MyClassTeacherViewController::groupTap(const ui::IndexPath& ip)
{
    singleGroupTap(ip);
}

void MyClassTeacherViewController::setSend()
{
    PickerItem* chosen = chosenGroupWithMembers(true);
    if (!chosen)
        return;
    // Both values are copied before the push, so the maker holds no pointer into sections.
    const QString mode = flag, classid = chosen->id;
    guardedPush([mode, classid] {
        auto* teachers = new MyClassTeacherMemberViewController;
        teachers->flag = mode;
        teachers->classId = classid;
        return teachers;
    });
}

// --- class-teacher member picker ----------------------------------------------------------

MyClassTeacherMemberViewController::MyClassTeacherMemberViewController()
    : RecipientPicker(Frame{Sort::Member, false, {55, 55}, QStringLiteral("find_pwd_bg.png"), true, true, {}})
{
}

QString MyClassTeacherMemberViewController::screenTitle() const
{
    return contact() ? QStringLiteral("联系老师") : QStringLiteral("本班教师通知");
}

QString MyClassTeacherMemberViewController::watchedFlag() const { return keys::myclassteachersend; }

// The contact mode chooses one teacher by tapping, so it drops the select-all bar and the button.
// That has to be settled before the base method, which reads selectAll to decide on the button.
void MyClassTeacherMemberViewController::viewDidLoad()
{
    frame_.selectAll = !contact();
    count_s = 0;
    RecipientPicker::viewDidLoad();
}

void MyClassTeacherMemberViewController::loadClassData()
{
    hud().showLoading(texts::loading);
    QPointer<MyClassTeacherMemberViewController> self(this);
    client().getMyClassListMemberByID(
        userid(), classId, flag,
        [self](const MyClassMemberList& reply) {
            // Runs before the test of self because it takes down the app-wide overlay, which would
            // otherwise stay up after the user has left the screen.
            if (!acceptListReply(reply.code))
                return;
            if (reply.studentlist.isEmpty())
                hud().showContent(texts::noData);
            if (!self)
                return;
            self->showMembers(reply.studentlist, self->tablist, [](const MyClassMemberInfo& t) {
                PickerItem item;
                // The title holds the course and the teacher's name is kept in name, so the cells
                // and the hand-over in this picker read name instead of title.
                item.title = idText(t.course);
                item.name = idText(t.name);
                item.id = idText(t.teacherid);
                item.order_des = phoneMask(t.mobile);
                return item;
            });
        },
        [](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            hud().hideLoading();
            hud().showContent(texts::transportNoMark);
        });
}

ui::TableViewCell* MyClassTeacherMemberViewController::makeCell(const ui::IndexPath& ip, const PickerItem& item)
{
    if (contact()) {
        FileItemTableCell* cell = groupCell(item.name, item.order_des, item.isChecked);
        cellBackground(cell, ip, QStringLiteral("listtopditu.png"), QStringLiteral("sms_singlelink_bg"));
        return cell;
    }
    FileItem_CheckTableCell_TwoPara* cell = memberCell(item.name, item.order_des, item.isChecked);
    cell->HideChecked(item.order_des.size() < 2);
    cellBackground(cell, ip, QStringLiteral("input_bg.png"), QStringLiteral("sms_singlelink_bg"));
    return cell;
}

// In contact mode a tap is the whole choice: it moves the single check and sends at once. It does
// not go through canChoose or the editing test of the base method, which serves the notice mode.
void MyClassTeacherMemberViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& ip)
{
    if (contact()) {
        toggleSingle(ip);
        setSend();
        table.deselectRow(ip, true);
        return;
    }
    RecipientPicker::didSelectRow(table, ip);
}

void MyClassTeacherMemberViewController::setSend()
{
    platform::log(QStringLiteral("发通知111111"));
    if (contact()) {
        PickerItem* chosen = count_s >= 1 ? chosenSingle() : nullptr;
        if (!chosen) {
            hud().showContent(texts::noChoice);
            return;
        }
        const QString id = chosen->id;
        // Hands over the one chosen teacher through the same path as a multiple choice, matching
        // on the check as well as the id.
        handOver([id](const PickerItem& i) { return i.isChecked && i.id == id; }, classId, texts::noChoice,
                 [](const PickerItem& i) { return i.name; });
        return;
    }
    // The names come from name, since the title would give the composer the course.
    handOverChecked(classId, [](const PickerItem& i) { return i.name; });
}

// --- parent-group class picker -------------------------------------------------------------

ChooseTableView::ChooseTableView()
    : RecipientPicker(Frame{Sort::Member, false, {50, 50}, QStringLiteral("find_pwd_bg.png"), false, true, {}})
{
}

QString ChooseTableView::watchedFlag() const { return keys::PersonGroup; }

// Names a class by its position: the fourth class of the second grade is "1,3". Such keys hold
// only while the order of grades and classes stays the same.
QString ChooseTableView::selectionKey(int grade, int klass) { return QStringLiteral("%1,%2").arg(grade).arg(klass); }

// Does not test the section; callers must know that it lies within classNameArr.
QList<ClassListInfo>& ChooseTableView::gradeClasses(int section) { return classDict[classNameArr[section]]; }

// Builds the whole screen itself and does not call the base method: the table has one section per
// grade, is not in editing mode, and the select-all button stays fixed above it.
void ChooseTableView::viewDidLoad()
{
    setTitle(screenTitle());
    dic.clear();
    setBackButton(this, [this] { backPage(); });
    addNextButton(ui::Size(50, 50));
    allChecked = false;

    ui::View* v = view();
    // The parts below are placed from here. With a top of 64 the band covers 64 to 104, the button
    // 69 to 99, and the table starts at 104.
    const double top = contentTop(this);
    auto* band = new ui::ImageView(ui::Rect(0, top, v->width(), 40), v);
    band->setImageNamed(QStringLiteral("class_letter_head_bg"));
    selectAllBtn = new ui::Button(ui::ButtonType::Custom, v);
    selectAllBtn->setFrame(ui::Rect(10, top + 5, 90, 30));
    selectAllBtn->setTitle(QStringLiteral("全选"));
    selectAllBtn->setTitleColor(QColor(74, 174, 204));
    selectAllBtn->setFont(ui::Font::systemFont(15));
    selectAllBtn->addAction(ui::ControlEvent::TouchUpInside, [this] { check_all(); });

    tableView = new ui::TableView(ui::Rect(0, top + 40, v->width(), v->height() - top - 40), ui::TableViewStyle::Plain, v);
    tableView->setDataSource(this);
    tableView->setDelegate(this);
    tableView->rowHeight = 44;
    auto* bg = new ui::ImageView();
    bg->setImageNamed(QStringLiteral("find_pwd_bg.png"));
    tableView->setBackgroundView(bg);
    tableView->setSeparatorStyle(ui::CellSeparatorStyle::None);
    tableView->setTableFooterView(new ui::View(ui::Rect()));
    // The request reads selectSchool directly, so without a school the table is left empty.
    if (selectSchool)
        loadClassData();
    selectAllBtn->raise();
}

void ChooseTableView::loadClassData()
{
    hud().showLoading(texts::loading);
    QPointer<ChooseTableView> self(this);
    client().getCourseClasslistByUid(
        userid(), idText(selectSchool->schoolId), QStringLiteral("PARENT_GROUP_MSG"),
        [self](const ClassList& reply) {
            // Tested before self, so the app-wide overlay goes even when the screen has been
            // closed.
            if (!acceptListReply(reply.code))
                return;
            if (!self)
                return;
            self->tablist = reply.classList;
            if (!self->tablist.isEmpty())
                self->handleData(self->tablist);
            else
                hud().showContent(texts::noData);
            self->tableView->reloadData();
        },
        [](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            hud().showContent(texts::transport);
        });
}

// Splits the reply by grade. classNameArr keeps the grades in order of first appearance and gives
// the section numbers; classDict holds the classes of each. The ticks are set on these copies, not
// on tablist.
void ChooseTableView::handleData(const QList<ClassListInfo>& list)
{
    classDict.clear();
    classNameArr.clear();
    for (const ClassListInfo& c : list) {
        const QString grade = idText(c.gradename);
        auto it = classDict.find(grade);
        if (it == classDict.end()) {
            classDict[grade] = {c};
            classNameArr.append(grade);
        } else {
            it->second.append(c);
        }
    }
    platform::log(platform::stringWithFormat(QStringLiteral("标题：%@"), {classNameArr.join(QLatin1Char(','))}));
    tableView->reloadData();
}

// A grade shows its classes only while its name is in expendArray, so at first just the grade
// headers are visible.
int ChooseTableView::numberOfRows(ui::TableView&, int section)
{
    if (section < 0 || section >= classNameArr.size() || !expendArray.contains(classNameArr[section]))
        return 0;
    return int(gradeClasses(section).size());
}

// True only if the grade has classes and all of them are selected; an unknown section or an empty
// grade gives false. all_of alone would call an empty grade selected.
bool ChooseTableView::gradeSelected(int section) const
{
    const auto it = classDict.find(classNameArr.value(section));
    if (it == classDict.end() || it->second.isEmpty())
        return false;
    return std::all_of(it->second.begin(), it->second.end(), [](const ClassListInfo& c) { return c.selected; });
}

ui::View* ChooseTableView::viewForHeader(ui::TableView& table, int section)
{
    auto* header = new ui::View(ui::Rect(0, 0, table.width(), 44));
    header->setBackgroundColor(Qt::white);
    header->setObjectName(QStringLiteral("header"));
    auto* select = new ui::Button(ui::ButtonType::Custom, header);
    select->setFrame(ui::Rect(8, 8, 28, 28));
    select->setImageNamed(QStringLiteral("sms_check_off"));
    select->setImage(ui::Image::named(QStringLiteral("sms_check_on")), ui::StateSelected);
    select->setTag(section);
    select->setSelected(gradeSelected(section));
    select->setAccessibilityLabel(QStringLiteral("选择") + classNameArr.value(section));
    // The button selects the whole grade, while a tap elsewhere on the header opens or closes it.
    select->addAction(ui::ControlEvent::TouchUpInside, [this, section] { headerButtonOnClick(section); });
    auto* name = new ui::Label(ui::Rect(44, 0, table.width() - 90, 44), header);
    name->setText(classNameArr.value(section));
    name->setFont(ui::Font::boldSystemFont(16));
    auto* arrow = new ui::ImageView(ui::Rect(table.width() - 30, 15, 14, 14), header);
    arrow->setImageNamed(QStringLiteral("list_arrow"));
    auto* hairline = new ui::View(ui::Rect(0, 0, table.width(), 0.3), header);
    // Black at an alpha of 51 out of 255, which is 20 percent.
    hairline->setBackgroundColor(QColor(0, 0, 0, 51));
    header->setUserInteractionEnabled(true);
    auto* tap = new ui::TapGestureRecognizer([this, section](ui::GestureRecognizer&) { headerTap(section); });
    tap->setDelegate(&ui::ControlsKeepTouches::shared()); // the select button keeps its taps
    header->addGestureRecognizer(tap);
    return header;
}

ui::TableViewCell* ChooseTableView::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    ui::TableViewCell* cell = table.dequeueReusableCell(QStringLiteral("ChooseRoleCell"));
    if (!cell)
        cell = new ui::TableViewCell(ui::CellStyle::Default, QStringLiteral("ChooseRoleCell"));
    const ClassListInfo& c = gradeClasses(ip.section)[ip.row];
    // A reused cell still carries another class's content, so text and tick are both set on each
    // pass.
    cell->textLabel()->setText(c.name);
    cell->imageView()->setImageNamed(c.selected ? QStringLiteral("sms_check_on") : QStringLiteral("sms_check_off"));
    cell->setSelectionStyle(ui::CellSelectionStyle::None);
    return cell;
}

// Flips one class and keeps dic in step with its selected mark: the mark drives what is shown, dic
// is what setSend reads. A change to one without the other would send something different from
// what the user sees.
void ChooseTableView::pickClass(int section, int row)
{
    if (section < 0 || section >= classNameArr.size() || row < 0 || row >= gradeClasses(section).size())
        return;
    ClassListInfo& c = gradeClasses(section)[row];
    const QString key = selectionKey(section, row);
    if (c.selected)
        dic.erase(key);
    else
        dic[key] = key;
    c.selected = !c.selected;
    // Reloads the whole section instead of one row, because the grade's tick in the header may
    // change as well.
    tableView->reloadSections({section}, ui::RowAnimation::None);
}

void ChooseTableView::didSelectRow(ui::TableView& table, const ui::IndexPath& ip)
{
    table.deselectRow(ip, false);
    pickClass(ip.section, ip.row);
}

void ChooseTableView::headerButtonOnClick(int section)
{
    if (section < 0 || section >= classNameArr.size())
        return;
    // Read once before the loop, since the loop changes the marks it is worked out from. With two
    // of three classes ticked it is false and all three become ticked; the next press clears them.
    const bool shownSelected = gradeSelected(section);
    QList<ClassListInfo>& classes = gradeClasses(section);
    for (int i = 0; i < classes.size(); ++i) {
        const QString key = selectionKey(section, i);
        if (shownSelected)
            dic.erase(key);
        else
            dic[key] = key;
        classes[i].selected = !shownSelected;
    }
    tableView->reloadSections({section}, ui::RowAnimation::None);
}

// Opening is remembered by grade name, not by section number. A section outside the list gives an
// empty name, which is normally not found and ends the method.
void ChooseTableView::headerTap(int section)
{
    const QString name = classNameArr.value(section);
    const int at = int(classNameArr.indexOf(name));
    if (at < 0)
        return;
    if (expendArray.contains(name))
        expendArray.removeAll(name);
    else
        expendArray.append(name);
    tableView->reloadSections({at}, ui::RowAnimation::None);
}

// Alternates between choosing and clearing everything by its own allChecked mark, not by looking
// at the ticks as the base method does. Collapsed grades are included, because the loops go over
// the data and not the visible rows.
void ChooseTableView::check_all()
{
    if (allChecked) {
        dic.clear();
        for (auto& [grade, classes] : classDict)
            for (ClassListInfo& c : classes)
                c.selected = false;
    } else {
        for (int g = 0; g < classNameArr.size(); ++g) {
            QList<ClassListInfo>& classes = gradeClasses(g);
            for (int i = 0; i < classes.size(); ++i) {
                // Key and value are the same text; setSend uses only the keys.
                dic[selectionKey(g, i)] = selectionKey(g, i);
                classes[i].selected = true;
            }
        }
    }
    allChecked = !allChecked;
    tableView->reloadData();
}

void ChooseTableView::setSend()
{
    QStringList keysSorted;
    for (const auto& [key, value] : dic)
        keysSorted.append(key);
    // The keys are sorted as text to give a fixed order, so "0,10" comes before "0,2". Names and
    // ids are still built in pairs below.
    std::sort(keysSorted.begin(), keysSorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList names, ids;
    for (const QString& key : keysSorted) {
        const QStringList parts = key.split(QLatin1Char(','));
        const int g = parts.value(0).toInt(), i = parts.value(1).toInt();
        // A key that fits no class in the current lists is skipped instead of being used as an
        // index.
        if (g < 0 || g >= classNameArr.size() || i < 0 || i >= gradeClasses(g).size())
            continue;
        const ClassListInfo& c = gradeClasses(g)[i];
        // Each class is named with its grade, as in "grade-class", because classes of different
        // grades may share a name.
        names.append(platform::stringWithFormat(QStringLiteral("%@-%@"), {classNameArr[g], idText(c.name)}));
        ids.append(idText(c.classid));
    }
    if (ids.isEmpty()) {
        hud().showContent(texts::noChoice);
        return;
    }
    // The choice may span several classes, so their ids go as the recipients and no single class
    // id is passed.
    handOverTo(names, ids, QString());
}

} // namespace notices
