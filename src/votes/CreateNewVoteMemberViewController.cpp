/*
 * Lets the user choose the classes a vote goes to, then saves or publishes it. The recipients
 * screen pushes a school list, which fetches the classes from the server and pushes one school's
 * classes grouped by grade. Confirming there hands copies of the ticked classes to the recipients
 * screen found on the navigation stack, which merges them into its own list. Once loaded, that
 * list ends in a prompt entry that serves as the add row. The school and class screens share the
 * same class records, so ticks outlive a class screen.
 */
#include "votes/CreateNewVoteMemberViewController.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "serverclient/OAuthClient.h"
#include "votes/CreateNewVoteViewController.h"
#include "votes/VoteListViewControllers.h"
#include "votes/VoteReplies.h"
#include "votes/cells/CreateVoteCells.h"
#include "votes/cells/MemberSelectCell.h"
#include "votes/cells/VoteCells.h"

#include <QPointer>

#include <set>

using namespace ui;
using namespace serverclient;
using votes::rgb;

namespace {


} // namespace

// --- recipients and saving -------------------------------------------------------------------

CreateNewVoteMemberViewController::CreateNewVoteMemberViewController(QObject* parent)
    : VoteScreen(QStringLiteral("选择对象"), parent)
{
}

void CreateNewVoteMemberViewController::viewDidLoad()
{
    VoteScreen::viewDidLoad();
    // Without a record handed in, an empty one keeps the title line below and the later save from
    // dereferencing null.
    if (!mCreateInfo)
        mCreateInfo = std::make_shared<VoteCreateInfo>();
    // The list starts as the prompt alone and keeps it last from here on: rowButton, didSelectRow
    // and addvote take the last entry for the add row without looking at its type.
    memberList = {kPrompt};
    const double w = view()->width(), h = view()->height();
    barTitleLabel()->setText(QStringLiteral("   %1").arg(mCreateInfo->titles));
    table_ = new TableView(Rect(10, kBarHeight + 10, w - 20, h - kBarHeight - 80), TableViewStyle::Plain, view());
    table_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    table_->registerCell(QString::fromLatin1(CreateVoteOptionCell::kReuseIdentifier), [] { return new CreateVoteOptionCell(); });
    table_->setSeparatorStyle(CellSeparatorStyle::None);
    table_->setCornerRadius(5);
    table_->setClipsToBounds(true);
    table_->setBorder(0.5, rgb(209, 212, 214));
    table_->setBackgroundColor(rgb(250, 252, 254));
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->reloadData();
    auto* bottom = new View(Rect(0, h - 60, w, 60), view());
    bottom->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    // The button handlers hold a guarded pointer, so one that runs after the screen is destroyed
    // does nothing.
    QPointer<CreateNewVoteMemberViewController> self(this);
    votes::actionButton(QStringLiteral("保存"), Rect(10, 10, w / 2 - 15, 40), bottom, rgb(74, 174, 204))
        ->addAction(ControlEvent::TouchUpInside, [self] {
            if (self)
                self->saveAction();
        });
    votes::actionButton(QStringLiteral("发布"), Rect(w / 2 + 5, 10, w / 2 - 15, 40), bottom, rgb(44, 181, 143))
        ->addAction(ControlEvent::TouchUpInside, [self] {
            if (self)
                self->openAction();
        });
}

// A class reads as school, grade and class name. Any other entry is the prompt, whose wording
// depends on the list size: a size of 1 means that no class is chosen yet, so it asks for
// recipients, and otherwise it offers to add more. A row outside the list gives an empty text.
QString CreateNewVoteMemberViewController::rowText(int row) const
{
    if (row < 0 || row >= memberList.size())
        return {};
    if (const auto* c = std::get_if<ClassListInfo>(&memberList[row]))
        return QStringLiteral("%1 %2 %3").arg(c->schoolName, c->gradename, c->name);
    return memberList.size() == 1 ? kPrompt : QStringLiteral("新增发布对象");
}

TableViewCell* CreateNewVoteMemberViewController::cellForRow(TableView& table, const IndexPath& ip)
{
    auto* cell = static_cast<CreateVoteOptionCell*>(
        table.dequeueReusableCell(QString::fromLatin1(CreateVoteOptionCell::kReuseIdentifier), ip));
    const bool last = ip.row == memberList.size() - 1;
    const QString text = rowText(ip.row);
    cell->cellWithinfo(text, last, ip.row, false);
    cell->mContentLab->setText(text);
    cell->addOrDeleteBtn->setHidden(false);
    cell->setAccessoryType(CellAccessory::None);
    // Cells are reused for other rows, so the button handler reads the row from the tag at the
    // moment of the tap instead of capturing a number.
    cell->setTag(ip.row);
    QPointer<CreateNewVoteMemberViewController> self(this);
    cell->addAction = [self](CreateVoteOptionCell* c) {
        if (self)
            self->rowButton(c->tag());
    };
    // Recipient rows take no typed text, so the editing hooks of the shared cell type stay empty.
    cell->textViewBeginEditCallBack = nullptr;
    cell->textViewEndEditCallBack = nullptr;
    return cell;
}

// The button of the last row opens the school list, the button of another row removes that class.
// Testing for the last row first means the prompt itself is not removed here, and the range check
// ignores a row number that no longer exists.
void CreateNewVoteMemberViewController::rowButton(int row)
{
    if (row == memberList.size() - 1) {
        memberSelect();
        return;
    }
    if (row >= 0 && row < memberList.size())
        memberList.removeAt(row);
    table_->reloadData();
}

void CreateNewVoteMemberViewController::didSelectRow(TableView& table, const IndexPath& ip)
{
    table.deselectRow(ip, true);
    // Only the add row reacts to a tap; class rows are merely deselected and are removed through
    // their button.
    if (ip.row == memberList.size() - 1)
        memberSelect();
}

void CreateNewVoteMemberViewController::memberSelect()
{
    if (navigationController())
        navigationController()->pushViewController(new SelectSchoolViewController(), true);
}

// Takes the prompt off, appends the classes not yet listed and puts the prompt back at the end.
// Merging only adds, so classes chosen on an earlier visit stay. For example, A, B, prompt merged
// with B, C, C becomes A, B, C, prompt.
void CreateNewVoteMemberViewController::selectInfoCallBack(const QList<ClassListInfo>& classes)
{
    if (!memberList.isEmpty())
        memberList.removeLast();
    // Class ids decide what counts as a repeat, since classes of different grades or schools can
    // carry the same name.
    std::set<QString> present;
    for (const auto& m : std::as_const(memberList))
        if (const auto* c = std::get_if<ClassListInfo>(&m))
            present.insert(c->classid);
    for (const ClassListInfo& c : classes) {
        // No class twice, also when the handed-back list repeats one.
        if (!present.insert(c.classid).second)
            continue;
        memberList.append(c);
    }
    memberList.append(kPrompt);
    table_->reloadData();
}

void CreateNewVoteMemberViewController::addvote(int publish)
{
    // One entry means that only the prompt is there, so nothing is sent without a recipient.
    if (memberList.size() <= 1) {
        votes::showContent(QStringLiteral("请选择发布对象！"));
        return;
    }
    isToPublish = publish;
    // A picture goes into all three lists or none, so its parts stay aligned.
    mCreateInfo->joinPictureTexts();
    addvoteWithVote();
}

// Completes the record and sends it, using the isToPublish value set last. On success it leaves
// the whole creation flow; on failure the screen stays open with its choices, so the user can try
// again.
void CreateNewVoteMemberViewController::addvoteWithVote()
{
    mCreateInfo->publishflag = isToPublish;
    // The copied list still ends in the prompt text; only its ClassListInfo entries are
    // recipients.
    mCreateInfo->memberList = memberList;
    // The order numbers run parallel to the addresses joined by "|": three addresses give
    // "10|20|30". The empty case is handled apart because splitting an empty string yields one
    // empty part, which would produce "10" for a vote without pictures.
    if (mCreateInfo->votespicurls.isEmpty()) {
        mCreateInfo->picordernos = QStringLiteral("");
    } else {
        QStringList orders;
        const int n = int(mCreateInfo->votespicurls.split(QLatin1Char('|')).size());
        for (int i = 1; i <= n; ++i)
            orders << QString::number(10 * i);
        mCreateInfo->picordernos = orders.join(QLatin1Char('|'));
    }
    // The start time is the moment of sending, not the moment the form was opened.
    mCreateInfo->startTime = platform::Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    votes::showLoading(QString());
    QPointer<CreateNewVoteMemberViewController> self(this);
    // Captured by value so that the success message can still be chosen when the screen is gone
    // before the reply arrives.
    const bool publishing = isToPublish == 1;
    OAuthClient::sharedClient().addvoteWithVoteCreateInfo(
        *mCreateInfo,
        [self, publishing](const QVariantMap& reply) {
            // The overlay goes away before anything else is checked, so neither a refused request
            // nor a closed screen leaves it standing.
            votes::hideLoading();
            if (!votes::actionSucceeded(reply))
                return;
            votes::showContent(publishing ? QStringLiteral("投票发布成功") : QStringLiteral("投票添加成功"));
            if (!self)
                return;
            ui::NavigationController* nav = self->navigationController();
            // With the user's own votes on the stack, that list is told to refresh and everything
            // above it is popped.
            if (auto* own = votes::firstOnStack<MyVoteViewController>(self)) {
                platform::NotificationCenter::defaultCenter().postNotificationName(votes::kRefreshVoteList);
                nav->popToViewController(own, true);
                return;
            }
            // Opened without the own votes below it: back to the screen
            // that opened the form.
            const QList<ui::ViewController*> stack = nav ? nav->viewControllers() : QList<ui::ViewController*>();
            auto* form = votes::firstOnStack<CreateNewVoteViewController>(self);
            const qsizetype at = form ? stack.indexOf(form) : -1;
            // Popping to the entry below the form removes the form and all the screens above it.
            // An index above 0 proves both that such an entry exists and that nav is not null,
            // since without nav the stack is empty and the index is -1.
            if (at > 0)
                nav->popToViewController(stack[at - 1], true);
        },
        [](JSONReplyOperation*, const ServerError&) { votes::hideLoading(); });
}

// Sends the first waiting picture and calls itself again from the reply until the list is empty,
// then saves the vote. Each reply takes one picture off the list, whether it was accepted or not,
// so a failed picture does not hold up the vote and the chain ends after one request per picture.
void CreateNewVoteMemberViewController::uploadImage()
{
    if (toBeupdateImageAry.isEmpty()) {
        votes::hideLoading();
        addvoteWithVote();
        return;
    }
    QPointer<CreateNewVoteMemberViewController> self(this);
    auto next = [self] {
        if (!self)
            return;
        self->toBeupdateImageAry.removeFirst();
        if (self->toBeupdateImageAry.isEmpty())
            votes::hideLoading();
        self->uploadImage();
    };
    OAuthClient::sharedClient().uploadvotepic(
        OrientedImage{toBeupdateImageAry.first()},
        [self, next](const VotePictureInfo& reply) {
            // toInt also returns 0 for an empty text, so an empty code is turned down separately.
            if (reply.code.toInt() != 0 || reply.code.isEmpty()) {
                votes::showContent(reply.msg);
            } else if (self) {
                VotePictureInfo pic = reply;
                // The local image is kept with the server's record, so the picture can be shown
                // without fetching it.
                pic.image = self->toBeupdateImageAry.first();
                self->mCreateInfo->imageArray.append(pic);
                self->mCreateInfo->joinPictureTexts();
            }
            // This has to come last: next removes the first waiting picture, which the lines above
            // still read.
            next();
        },
        [next](JSONReplyOperation*, const ServerError&) { next(); });
}

// --- school list -------------------------------------------------------------------------

SelectSchoolViewController::SelectSchoolViewController(QObject* parent) : VoteScreen(QStringLiteral("选择学校"), parent) {}

void SelectSchoolViewController::viewDidLoad()
{
    VoteScreen::viewDidLoad();
    selectRow = -1;
    table_ = new TableView(Rect(0, kBarHeight, view()->width(), view()->height() - kBarHeight), TableViewStyle::Plain,
                           view());
    table_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    table_->registerCell(QString::fromLatin1(VoteDataSelectCell::kReuseIdentifier), [] { return new VoteDataSelectCell(); });
    table_->setTableFooterView(new View(Rect(0, 0, 0, 0)));
    table_->setDataSource(this);
    table_->setDelegate(this);
    QPointer<SelectSchoolViewController> self(this);
    // The table is empty until the reply comes and stays so when the request fails. The reply may
    // arrive after the user has gone back, hence the guarded pointer.
    OAuthClient::sharedClient().getvoteclasslistbyuidSuccess(
        [self](const ClassList& reply) {
            if (!self)
                return;
            self->mAlldata.clear();
            self->schoolArray.clear();
            std::set<QString> schools;
            for (const ClassListInfo& c : reply.classList) {
                auto record = std::make_shared<ClassListInfo>(c);
                self->mAlldata.append(record);
                // Every class goes into mAlldata, but only the first of each school also into
                // schoolArray. Classes of schools X, Y, X give three records and two rows.
                if (schools.insert(c.schoolid).second)
                    self->schoolArray.append(record);
            }
            self->table_->reloadData();
        },
        [](JSONReplyOperation*, const ServerError&) {});
}

TableViewCell* SelectSchoolViewController::cellForRow(TableView& table, const IndexPath& ip)
{
    auto* cell = static_cast<VoteDataSelectCell*>(
        table.dequeueReusableCell(QString::fromLatin1(VoteDataSelectCell::kReuseIdentifier), ip));
    cell->selectBtn->setSelected(ip.row == selectRow);
    cell->indexLab->setHidden(true);
    cell->progressBgView->setHidden(true);
    cell->progressView->setHidden(true);
    cell->countLab->setHidden(true);
    // value() yields a null pointer for a row outside the list, which leaves the title empty
    // instead of reading past the end.
    cell->titleLab->setText(schoolArray.value(ip.row) ? schoolArray[ip.row]->schoolName : QString());
    return cell;
}

void SelectSchoolViewController::didSelectRow(TableView& table, const IndexPath& ip)
{
    table.deselectRow(ip, true);
    if (ip.row < 0 || ip.row >= schoolArray.size())
        return;
    // The chosen row is remembered and the table reloaded so that the mark moves; cellForRow
    // derives it from selectRow alone.
    selectRow = ip.row;
    table.reloadData();
    auto* classes = new VoteMemberSelectViewController();
    const QString school = schoolArray[ip.row]->schoolid;
    // The class screen gets its classes before it is pushed because it groups them once, while
    // loading. It receives the same shared records, so ticks set there are still present when the
    // school is opened again.
    for (const auto& c : std::as_const(mAlldata))
        if (c->schoolid == school)
            classes->gradeArray.append(c);
    if (navigationController())
        navigationController()->pushViewController(classes, true);
}

// --- class list ---------------------------------------------------------------------------

VoteMemberSelectViewController::VoteMemberSelectViewController(QObject* parent)
    : VoteScreen(QStringLiteral("选择对象"), parent)
{
}

void VoteMemberSelectViewController::viewDidLoad()
{
    VoteScreen::viewDidLoad();
    isAllSelect = false;
    const double w = view()->width(), h = view()->height();
    table_ = new TableView(Rect(0, kBarHeight, w, h - kBarHeight - 60), TableViewStyle::Plain, view());
    table_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    table_->setTableFooterView(new View(Rect(0, 0, 0, 0)));
    table_->registerCell(QString::fromLatin1(MemberSelectCell::kReuseIdentifier), [] { return new MemberSelectCell(); });
    QPointer<VoteMemberSelectViewController> self(this);
    selectALlBtn = addBarButton(QStringLiteral("全选"), [self] {
        if (self)
            self->selectAllAction();
    });
    auto* bottom = new View(Rect(0, h - 60, w, 60), view());
    bottom->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    votes::actionButton(QStringLiteral("取消"), Rect(10, 10, w / 2 - 15, 40), bottom, rgb(170, 176, 182))
        ->addAction(ControlEvent::TouchUpInside, [self] {
            if (self)
                self->cancelAction();
        });
    votes::actionButton(QStringLiteral("确定"), Rect(w / 2 + 5, 10, w / 2 - 15, 40), bottom, rgb(44, 181, 143))
        ->addAction(ControlEvent::TouchUpInside, [self] {
            if (self)
                self->sureAction();
        });
    // Grades are told apart by id (two grades may share a name).
    m_Key.clear();
    // The first class of a grade registers the grade as closed and unmarked. m_Key records the
    // order of first appearance, which the maps cannot provide since QMap sorts by key.
    for (const auto& c : std::as_const(gradeArray)) {
        if (!m_contentDic.contains(c->gradeid)) {
            m_Key.append(c->gradeid);
            m_gradeNames.insert(c->gradeid, c->gradename);
            m_OpenDic.insert(c->gradeid, false);
            m_SelectDic.insert(c->gradeid, false);
        }
        m_contentDic[c->gradeid].append(c);
    }
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->reloadData();
}

// A closed grade reports no rows, so only its header shows. An unknown section looks up an empty
// key and normally ends with no rows as well.
int VoteMemberSelectViewController::numberOfRows(TableView&, int section)
{
    const QString key = m_Key.value(section);
    return m_OpenDic.value(key) ? int(m_contentDic.value(key).size()) : 0;
}

TableViewCell* VoteMemberSelectViewController::cellForRow(TableView& table, const IndexPath& ip)
{
    auto* cell = static_cast<MemberSelectCell*>(
        table.dequeueReusableCell(QString::fromLatin1(MemberSelectCell::kReuseIdentifier), ip));
    const auto classes = m_contentDic.value(m_Key.value(ip.section));
    if (ip.row < classes.size()) {
        cell->titleLab->setText(classes[ip.row]->name);
        cell->checkBtn->setSelected(classes[ip.row]->selected);
    }
    return cell;
}

View* VoteMemberSelectViewController::viewForHeader(TableView&, int section)
{
    const double w = view()->width();
    const QString key = m_Key.value(section);
    auto* header = new View(Rect(0, 0, w, 40));
    header->setBackgroundColor(Qt::white);
    auto* line = new View(Rect(0, 0, w, 0.5), header);
    line->setBackgroundColor(rgb(209, 212, 214));
    auto* check = new Button(Rect(12, 5, 24, 24), header);
    check->setImageNamed(m_SelectDic.value(key) ? QStringLiteral("letter_class_un.png") : QStringLiteral("letter_class_check.png"));
    check->setTag(section);
    check->setAccessibilityLabel(QStringLiteral("选择年级"));
    QPointer<VoteMemberSelectViewController> self(this);
    // The section number is captured by value; that holds because nothing here reorders m_Key once
    // the view has loaded.
    check->addAction(ControlEvent::TouchUpInside, [self, section] {
        if (self)
            self->gradeSelectAction(section);
    });
    // The whole line past the check opens the grade; the grade's name laid
    // over it names it, so a reader hears the name once, as the button.
    auto* open = new Button(Rect(46, 0, w - 46, 40), header);
    open->setTag(section);
    open->addAction(ControlEvent::TouchUpInside, [self, section] {
        if (self)
            self->openOrColse(section);
    });
    auto* name = new Label(m_gradeNames.value(key), Rect(42, 8, 200, 16), header);
    name->setFont(Font::systemFont(14));
    return header;
}

void VoteMemberSelectViewController::didSelectRow(TableView& table, const IndexPath& ip)
{
    table.deselectRow(ip, true);
    const auto classes = m_contentDic.value(m_Key.value(ip.section));
    // The list is a copy, but its entries are shared pointers, so the flip reaches the record that
    // the school screen holds too.
    if (ip.row < classes.size())
        classes[ip.row]->selected = !classes[ip.row]->selected;
    table.reloadData();
}

// The new state comes from the grade's own mark, not from the ticks: in an unmarked grade with
// some classes ticked, the first press ticks them all and the next one clears them all.
void VoteMemberSelectViewController::gradeSelectAction(int section)
{
    const QString key = m_Key.value(section);
    const bool mark = m_SelectDic.value(key);
    for (const auto& c : m_contentDic.value(key))
        c->selected = !mark;
    m_SelectDic.insert(key, !mark);
    table_->reloadSections({section}, RowAnimation::None);
}

void VoteMemberSelectViewController::openOrColse(int section)
{
    const QString key = m_Key.value(section);
    m_OpenDic.insert(key, !m_OpenDic.value(key));
    table_->reloadData();
}

// Flips one flag and forces it on every grade: its ticks, its mark and whether it is open.
// Selecting all therefore also opens every grade so the ticks can be seen, and clearing closes
// them again.
void VoteMemberSelectViewController::selectAllAction()
{
    isAllSelect = !isAllSelect;
    for (const QString& key : std::as_const(m_Key)) {
        for (const auto& c : m_contentDic.value(key))
            c->selected = isAllSelect;
        m_SelectDic.insert(key, isAllSelect);
        m_OpenDic.insert(key, isAllSelect);
    }
    table_->reloadData();
}

// Walks the grades in m_Key order and returns copies, so later ticks do not change a list already
// handed over. Closed grades count as well, since being open affects only the display.
QList<ClassListInfo> VoteMemberSelectViewController::tickedClasses() const
{
    QList<ClassListInfo> out;
    for (const QString& key : m_Key)
        for (const auto& c : m_contentDic.value(key))
            if (c->selected)
                out.append(*c);
    return out;
}

// Gives the ticked classes to the callback, if one is set, and separately to the recipients
// screen, if it is on the stack. Popping to that screen also removes the school list in between.
// With nothing ticked, the empty list is passed on and leaves the recipients as they were.
void VoteMemberSelectViewController::sureAction()
{
    const QList<ClassListInfo> ticked = tickedClasses();
    if (memberSelectCallBack)
        memberSelectCallBack(ticked);
    if (auto* recipients = votes::firstOnStack<CreateNewVoteMemberViewController>(this)) {
        recipients->selectInfoCallBack(ticked);
        navigationController()->popToViewController(recipients, true);
    }
}

void VoteMemberSelectViewController::cancelAction()
{
    backAction();
}
