/*
 * Runs the form that creates a chat group: a name, a description, a school picked from a popover,
 * and members picked on a pushed screen. Confirming starts a chain of asynchronous steps: the
 * server checks the name and school, the IM service creates the group, the server records it, and
 * the local database stores a row. The creating_ flag is held for the whole chain, and finishChain
 * releases it wherever the chain ends with the form still open. Callbacks hold the form through a
 * QPointer, because it can be closed between any two steps. Once the IM group exists, the
 * remaining steps no longer depend on the form.
 */
#include "contacts/CreateGroupViewController.h"

#include "contacts/ContactSelectionViewController.h"
#include "contacts/ContactsSupport.h"
#include "foundation/hud/LoadingClass.h"
#include "foundation/hud/UIViewControllerHUD.h"
#include "foundation/search/TSSearch.h"
#include "models/session/LoginCache.h"
#include "models/store/ChatDB.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/text/TextField.h"
#include "serverclient/OAuthClient.h"

namespace contacts {

namespace {
// Compared with QString::size(), so it counts UTF-16 units: a character outside the basic plane
// uses two of the ten.
constexpr int kNameLimit = 10;

void styleBox(ui::View* v)
{
    v->setBackgroundColor(Qt::white);
    v->setBorder(0.5, QColor(Qt::lightGray));
    v->setCornerRadius(3);
}
} // namespace

CreateGroupViewController::CreateGroupViewController() = default;

void CreateGroupViewController::viewDidLoad()
{
    // Empty means that no school is chosen yet; doneAction refuses to start until the popover has
    // filled it in.
    my_schoolid = QStringLiteral("");
    view()->setBackgroundColor(QColor::fromRgbF(0.88, 0.88, 0.88));
    setTitle(text(QStringLiteral("title.createGroup")));
    // Shared by the handlers below. It turns null when the screen is destroyed, so a late callback
    // does nothing instead of reaching a dead object.
    QPointer<CreateGroupViewController> self(this);
    navigationItem()->setRightBarButtonItem(textBarButton(text(QStringLiteral("group.create.addOccupant")), 60, [self] {
        if (self)
            self->addContacts();
    }));
    navigationItem()->setLeftBarButtonItem(imageBarButton(QStringLiteral("back.png"), QStringLiteral("返回"), 44, 44, [self] {
        if (self)
            self->backAction();
    }));

    textField_ = new ui::TextField(ui::Rect(10, 10, 300, 40), view());
    styleBox(textField_);
    textField_->setFont(ui::Font::systemFont(15));
    // An empty view 5 wide serves as left padding, keeping the text off the border.
    textField_->setLeftView(new ui::View(ui::Rect(0, 0, 5, 30)), ui::TextFieldViewMode::Always);
    textField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    textField_->setPlaceholder(text(QStringLiteral("group.create.inputName")));
    textField_->returnKeyType = ui::ReturnKeyType::Done;
    textField_->shouldReturn = [self] {
        if (self)
            self->textField_->resignFirstResponder();
        return true;
    };
    textField_->addAction(ui::ControlEvent::EditingChanged, [self] {
        if (self)
            self->textDidChange();
    });

    textView_ = new TSTextView(ui::Rect(10, 130, 300, 80), view());
    styleBox(textView_);
    textView_->setFont(ui::Font::systemFont(14));
    textView_->returnKeyType = ui::ReturnKeyType::Done;
    textView_->setPlaceholder(text(QStringLiteral("group.create.inputDescribe")));
    // The Return key arrives as a replacement of exactly one newline. It closes the keyboard, and
    // returning false keeps the newline out of the text. Longer replacements that merely contain a
    // newline, such as a pasted paragraph, do not match and are accepted.
    textView_->shouldChangeText = [self](int, int, const QString& replacement) {
        if (replacement == QLatin1String("\n")) {
            if (self)
                self->textView_->resignFirstResponder();
            return false;
        }
        return true;
    };

    school_ = new ui::Button(ui::Rect(10, 70, 300, 40), view());
    styleBox(school_);
    school_->setFont(ui::Font::systemFont(14));
    school_->setTitleColor(Qt::black);
    school_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    // The two leading spaces indent the left-aligned title; the popover's confirm handler adds the
    // same prefix to the chosen school.
    school_->setTitle(QStringLiteral("  选择学校"));
    school_->addAction(ui::ControlEvent::TouchUpInside, [self] {
        if (self)
            self->onClick();
    });

    auto* footer = new ui::View(ui::Rect(0, view()->bounds().height() - 50, view()->bounds().width(), 50), view());
    // The flexible top margin keeps the bar at the bottom edge when the view's height changes.
    footer->setAutoresizingMask(ui::Autoresizing::FlexibleTopMargin);
    done_ = new ui::Button(ui::Rect(footer->bounds().width() - 200, 8, 70, 34), footer);
    done_->setBackgroundColor(QColor(10, 82, 104));
    done_->setTitleColor(Qt::white);
    done_->setTitle(QStringLiteral("确定"));
    done_->setFont(ui::Font::systemFont(14));
    done_->addAction(ui::ControlEvent::TouchUpInside, [self] {
        if (self)
            self->doneAction();
    });
}

// Enforces the name limit after each edit rather than before it, so pasted text is handled too: 14
// units are accepted by the field, then cut back to 10 and a notice is shown. With the zh-Hans
// keyboard the check waits until composition ends, since cutting marked text would break the input
// in progress.
void CreateGroupViewController::textDidChange()
{
    const QString current = textField_->text();
    const bool chinese = ui::Keyboard::primaryLanguage() == QLatin1String("zh-Hans");
    // While the input method composes, the marked text is still being chosen.
    if (chinese && textField_->hasMarkedText())
        return;
    if (current.size() > kNameLimit) {
        textField_->setText(cutToUnits(current, kNameLimit));
        LoadingClass::shared().showContent(QStringLiteral("不能超过10个字符"));
    }
}

void CreateGroupViewController::backAction()
{
    // The popover uses this screen as its data source and delegate, so it is taken down before the
    // screen is popped.
    if (listView_)
        listView_->dismiss();
    listView_ = nullptr;
    if (navigationController())
        navigationController()->popViewController(true);
}

// Refills the id-to-name table from the login cache at each tap, so a changed school list shows
// up, then opens the popover unless one is already up.
void CreateGroupViewController::onClick()
{
    dict_.clear();
    for (const MySchoolInfo& s : LoginCache::shareInstance().p_schoollist)
        dict_.insert(s.schoolid, s.schoolname);
    if (listView_)
        return;
    // The list is taller when there is more than one school to show: 160 against 115.
    auto* list = new ui::PopoverListView(ui::Rect(0, 0, 200, dict_.size() > 1 ? 160 : 115));
    list->setTitle(QStringLiteral("请选择"));
    list->setDataSource(this);
    list->setDelegate(this);
    // Marks the first row from the start. The confirm handler falls back to the same row when
    // nothing was tapped, so what is marked is what gets chosen.
    selectedIndexPath = ui::IndexPath{0, 0};
    QPointer<CreateGroupViewController> self(this);
    QPointer<ui::PopoverListView> weakList(list);
    list->setDoneButtonWithTitle(QStringLiteral("确定"), [self, weakList] {
        if (!self || !weakList)
            return;
        const int row = weakList->indexPathForSelectedRow().value_or(ui::IndexPath{0, 0}).row;
        weakList->dismiss();
        const QStringList ids = self->dict_.keys();
        // With no schools, row 0 fails this test against a size of 0: the title and my_schoolid
        // stay as they were and the list just closes.
        if (row >= 0 && row < ids.size()) {
            self->school_->setTitle(QStringLiteral("  ") + self->dict_.value(ids[row]));
            self->my_schoolid = ids[row];
        }
        // Must be cleared, or onClick would take the list as still open and never show another.
        self->listView_ = nullptr;
    });
    listView_ = list;
    list->show();
}

ui::TableViewCell* CreateGroupViewController::popoverListViewCellForRow(ui::PopoverListView& list, const ui::IndexPath& ip)
{
    ui::TableViewCell* cell = list.dequeueReusableCell(QStringLiteral("SchoolCell"));
    if (!cell)
        cell = new ui::TableViewCell(ui::CellStyle::Default, QStringLiteral("SchoolCell"));
    // Rows map to schools by position in dict_.keys(). The confirm handler uses the same mapping,
    // so both must change together.
    const QStringList ids = dict_.keys();
    cell->textLabel()->setText(dict_.value(ids.value(ip.row)));
    // Set on every pass, because a reused cell still carries the image of its former row.
    cell->imageView()->setImageNamed(ip == selectedIndexPath ? QStringLiteral("Selected_l.png")
                                                             : QStringLiteral("Unselected_l.png"));
    return cell;
}

// Moves the mark from the old row to the new one. The old row is cleared first: when the marked
// row is tapped again both lookups give the same cell, and the reverse order would leave it
// unmarked. A row without a cell is skipped and gets its image from selectedIndexPath when its
// cell is built.
void CreateGroupViewController::popoverListViewDidSelectRow(ui::PopoverListView& list, const ui::IndexPath& ip)
{
    if (ui::TableViewCell* old = list.cellForRowAtIndexPath(selectedIndexPath))
        old->imageView()->setImageNamed(QStringLiteral("Unselected_l.png"));
    if (ui::TableViewCell* now = list.cellForRowAtIndexPath(ip))
        now->imageView()->setImageNamed(QStringLiteral("Selected_l.png"));
    selectedIndexPath = ip;
}

void CreateGroupViewController::popoverListViewDidDeselectRow(ui::PopoverListView& list, const ui::IndexPath& ip)
{
    if (ui::TableViewCell* cell = list.cellForRowAtIndexPath(ip))
        cell->imageView()->setImageNamed(QStringLiteral("Unselected_l.png"));
}

void CreateGroupViewController::addContacts()
{
    if (textField_->text().isEmpty()) {
        (new ui::AlertView(text(QStringLiteral("prompt")), text(QStringLiteral("group.create.inputName")), nullptr,
                           text(QStringLiteral("ok"))))
            ->show();
        return;
    }
    view()->endEditing(true);
    // The members picked so far go to the picker; source holds no value until the first pick,
    // hence the empty-list fallback.
    auto* picker = new ContactSelectionViewController(source.value_or(QStringList()));
    picker->delegate = this;
    if (navigationController())
        navigationController()->pushViewController(picker, true);
}

void CreateGroupViewController::viewControllerDidFinishSelectedSources(TSChooseViewController&, const QVariantList& chosen)
{
    // A later pick adds to the earlier one (the picker does not offer those again).
    QStringList merged = source.value_or(QStringList());
    // Keeps the existing order and drops repeats: a, b followed by a pick of b, c gives a, b, c.
    for (const QVariant& v : chosen)
        if (!merged.contains(v.toString()))
            merged << v.toString();
    source = merged;
}

void CreateGroupViewController::doneAction()
{
    // A second tap while a chain is running is ignored, which prevents a duplicate group.
    if (creating_)
        return;
    if (my_schoolid.isEmpty()) {
        LoadingClass::shared().showContent(QStringLiteral("请选择学校"));
        return;
    }
    if (LoginCache::isContainEmoji(textField_->text())) {
        LoadingClass::shared().showContent(QStringLiteral("群名称不支持输入表情符号"));
        return;
    }
    // Set only after the checks above have passed, since their early returns do not go through
    // finishChain and would leave the button dead.
    creating_ = true;
    UIViewControllerHUD::showHudInView(this, view(), text(QStringLiteral("group.create.ongoing")));
    checkgroup(textField_->text());
}

void CreateGroupViewController::finishChain()
{
    creating_ = false;
}

void CreateGroupViewController::checkgroup(const QString& name)
{
    QPointer<CreateGroupViewController> self(this);
    // Copied so that the group is registered under the school that was checked, even if another is
    // picked or the form closes before the replies arrive.
    const QString schoolid = my_schoolid;
    serverclient::OAuthClient::sharedClient().checkgroup(
        name, my_schoolid,
        [self, schoolid](const serverclient::ResultMsg& reply) {
            // No IM group exists at this point, so a closed form can simply end the chain with
            // nothing to undo.
            if (!self)
                return;
            if (reply.code != QLatin1String("0")) {
                UIViewControllerHUD::hideHud(self);
                LoadingClass::shared().showContent(reply.msg);
                self->finishChain();
                return;
            }
            const QString welcome = platform::stringWithFormat(text(QStringLiteral("group.somebodyInvite")),
                                                               {imUsername(), self->textField_->text()});
            im().asyncCreateGroup(self->textField_->text(), self->textView_->text(), self->source.value_or(QStringList()),
                                  welcome, platform::im::GroupStyle::PublicJoinNeedApproval,
                                  [self, schoolid, members = self->source.value_or(QStringList())](
                                      const platform::im::Group& group, const platform::im::OptionalError& error) {
                                      if (self)
                                          UIViewControllerHUD::hideHud(self);
                                      // A reply without a group id counts as a failure too,
                                      // because registration and undo both need the id.
                                      if (error || group.groupId.isEmpty()) {
                                          if (self) {
                                              UIViewControllerHUD::showHint(self, text(QStringLiteral("group.create.fail")));
                                              self->finishChain();
                                          }
                                          return;
                                      }
                                      if (self)
                                          UIViewControllerHUD::showHint(self, text(QStringLiteral("group.create.success")));
                                      // The creator goes first, followed by the picked members:
                                      // owner u1 with u2 and u3 is sent as "u1,u2,u3".
                                      QStringList ids{owner()};
                                      ids << members;
                                      // The registration runs even when the form was closed meanwhile.
                                      registerGroup(self, group.groupId, group.groupSubject, ids.join(QLatin1Char(',')),
                                                    schoolid);
                                  });
        },
        [self](auto*, const auto&) {
            if (!self)
                return;
            UIViewControllerHUD::hideHud(self);
            LoadingClass::shared().showContent(QStringLiteral("通讯失败"));
            self->finishChain();
        });
}

void CreateGroupViewController::chat_creategroup(const QString& groupId, const QString& name, const QString& memberids)
{
    registerGroup(this, groupId, name, memberids, my_schoolid);
}

// Works without the form: self may be null and is used only to release the flag and leave the
// screen, so everything else comes in as arguments.
void CreateGroupViewController::registerGroup(QPointer<CreateGroupViewController> self, const QString& groupId,
                                              const QString& name, const QString& memberids, const QString& schoolid)
{
    // A group the server did not record is taken away again, so no IM group
    // is left without its server record.
    auto undo = [groupId] {
        im().asyncDestroyGroup(groupId, [groupId](const platform::im::Group&, const platform::im::OptionalError& e) {
            if (e)
                platform::log(QStringLiteral("contacts: the unrecorded group %1 could not be destroyed").arg(groupId));
        });
    };
    serverclient::OAuthClient::sharedClient().chat_creategroup(
        groupId, name, memberids, schoolid,
        [self, groupId, name, undo](const serverclient::ResultMsg& reply) {
            // Any code other than "0" is a refusal, and the IM group is destroyed before the
            // server's message is shown.
            if (reply.code != QLatin1String("0")) {
                undo();
                LoadingClass::shared().showContent(reply.msg);
                if (self)
                    self->finishChain();
                return;
            }
            // The local row is written before self is tested, so the group is stored even when the
            // form is gone.
            ChatDB db;
            db.createDataBase();
            GroupSetListInfo row;
            row.groupid = groupId;
            row.groupname = name;
            row.commonflag = QStringLiteral("0");
            db.seveContactGroup(row, owner(), QStringLiteral("0"));
            if (!self)
                return;
            self->finishChain();
            if (self->navigationController())
                self->navigationController()->popViewController(true);
        },
        [self, undo](auto*, const auto&) {
            // A failed request is treated like a refusal, so the IM group is removed here as well.
            undo();
            LoadingClass::shared().showContent(QStringLiteral("通讯失败"));
            if (self)
                self->finishChain();
        });
}

} // namespace contacts
