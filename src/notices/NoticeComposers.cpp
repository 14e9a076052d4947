/*
 * Builds and runs the two screens on which a notice or a reply is written and sent. The shared
 * base holds the text rules and the send lock, and each screen lays out its own controls and wires
 * them to its methods. The screens get most of their input from NoticeDefaults keys: the kind of
 * notice, the recipients, the user and the send time. The time picker also reports back through
 * those keys, so viewWillAppear() reads them again when it closes. On sending, the text is
 * checked, the button is locked and one client request goes out. An error unlocks the button,
 * while a success leaves it locked and closes the screen after a second.
 */
#include "notices/NoticeComposers.h"

#include "foundation/screens/LeaveAfterSuccess.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/core/Window.h"
#include "foundation/hud/LoadingClass.h"
#include "foundation/pickers/DateTimeViewController.h"
#include "notices/NoticeCells.h"
#include "notices/NoticeSupport.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "serverclient/OAuthClient.h"
#include "shell/XQNavigationController.h"

namespace notices {

namespace {
serverclient::OAuthClient& client() { return serverclient::OAuthClient::sharedClient(); }
LoadingClass& hud() { return LoadingClass::shared(); }
// The text form in which a send time is stored under "send_SMS_Time" and passed to the server
// calls, seconds included.
QString nowText() { return platform::Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
const QColor kSendColor(74, 174, 204);

ui::Label* plainLabel(const ui::Rect& frame, const QString& text, double size, ui::View* parent)
{
    auto* l = new ui::Label(frame, parent);
    l->setText(text);
    l->setFont(ui::Font::systemFont(size));
    l->setBackgroundColor(Qt::transparent);
    return l;
}

// A white, bordered, left-aligned row that acts as a button. The title may be empty: the time row
// of the notice composer has its icon and labels laid over it instead.
ui::Button* rowButton(const ui::Rect& frame, const QString& title, ui::View* parent, std::function<void()> action)
{
    auto* b = new ui::Button(ui::ButtonType::Custom, parent);
    b->setFrame(frame);
    b->setTitle(title);
    b->setTitleColor(QColor(60, 60, 60));
    b->setFont(ui::Font::systemFont(14));
    b->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    b->setContentEdgeInsets(ui::EdgeInsets{0, 10, 0, 10});
    b->setBackgroundColor(Qt::white);
    b->setBorder(0.5, QColor(222, 222, 222));
    b->addAction(ui::ControlEvent::TouchUpInside, std::move(action));
    return b;
}

// Does nothing when the screen is not in a navigation controller, for instance because it was
// already popped.
void closeToRoot(ui::ViewController* screen, bool animated)
{
    if (ui::NavigationController* nav = screen->navigationController())
        nav->popToRootViewController(animated);
}
} // namespace

ui::View* showRecipientsPanel(ui::View* over, const QString& title, const QString& message)
{
    if (!over)
        return nullptr;
    // The dimmed view covers the whole of `over` and takes the touches, so nothing beneath reacts
    // while the panel is up. It is a child of `over` and goes with it if the screen closes first.
    auto* dim = new ui::View(over->bounds(), over);
    dim->setBackgroundColor(QColor(40, 40, 40, 150));
    dim->setUserInteractionEnabled(true);
    const double w = over->width() - 60;
    const QFont font = ui::Font::systemFont(15);
    // Measured with the same font and width as the text view below, or the text would not fit its
    // frame. The height is capped so that a long list scrolls: over a view 568 high the text gets
    // at most 368 points and the panel 428, which leaves 70 above and below.
    const double textH = qMin(over->height() - 200, ui::TextView::heightForText(message, font, w - 20));
    auto* panel = new ui::View(ui::Rect(30, (over->height() - textH - 60) / 2, w, textH + 60), dim);
    panel->setBackgroundColor(QColor(255, 255, 255, 240));
    panel->setCornerRadius(8);
    auto* t = new ui::Label(ui::Rect(0, 10, w, 24), panel);
    t->setText(title);
    t->setFont(ui::Font::boldSystemFont(17));
    t->setTextAlignment(ui::TextAlignment::Center);
    auto* m = new ui::TextView(ui::Rect(10, 44, w - 20, textH), panel);
    m->setEditable(false);
    m->setFont(font);
    m->setBackgroundColor(Qt::transparent);
    m->setText(message);
    // The panel and its labels are children of `dim`, so removing that one view clears them all.
    // Callers must not keep the returned pointer past a tap.
    dim->addGestureRecognizer(new ui::TapGestureRecognizer([dim](ui::GestureRecognizer&) {
        dim->removeFromSuperviewAndDelete();
    }));
    dim->show();
    return dim;
}

// --- shared text rules ---------------------------------------------------------------

bool ComposerBase::shouldChange(int position, const QString& replacement)
{
    // A missing input language is treated like the emoji keyboard: both end editing and refuse the
    // change. This looks at the keyboard and not at the text, so a pasted emoji gets past it; the
    // senders therefore run containsEmoji() on the whole text again.
    if (descTextView && descTextView->isFirstResponder()) {
        const QString language = ui::Keyboard::primaryLanguage();
        if (language.isNull() || language == QLatin1String("emoji")) {
            closeIME();
            hud().showContent(texts::noEmoji);
            return false;
        }
    }
    // Only the position counts, not the length of the replacement. An edit at 119 passes even when
    // it is a long paste, which textChanged() then cuts; an edit at 120 is refused.
    if (position >= kNoticeLimit) {
        if (closeKeyboardAtLimit_)
            closeIME();
        return false;
    }
    // Matches a lone line break, as the return key gives, and uses it to close the keyboard.
    // Pasted text that merely contains line breaks is not equal to it and goes through.
    if (replacement == QLatin1String("\n")) {
        closeIME();
        return false;
    }
    return true;
}

void ComposerBase::textChanged()
{
    if (!descTextView)
        return;
    // Runs after the edit is already in the view, so it can correct what shouldChange() let
    // through by position alone.
    const QString text = descTextView->text();
    if (text.size() > kNoticeLimit)
        descTextView->setText(cutToLimit(text, kNoticeLimit));
    // The length is read from the view again instead of from `text`, because the line above may
    // have shortened it. With 30 units in the view the label says 90 are left.
    if (textnum)
        textnum->setText(platform::stringWithFormat(QStringLiteral("还可输入%d字"),
                                                    {kNoticeLimit - int(descTextView->text().size())}));
}

// The button is created in viewDidLoad(), hence the check. Both composers call this with true just
// before their request and with false only on an error, so a second tap cannot send the same text
// twice.
void ComposerBase::setSending(bool sending)
{
    sending_ = sending;
    if (mSendBtn)
        mSendBtn->setEnabled(!sending);
}

void ComposerBase::closeIME()
{
    // Checked first so that view() is not asked for before the screen has been loaded.
    if (isViewLoaded())
        view()->endEditing(true);
}

void ComposerBase::closeIMEOnTap(ui::View* area)
{
    // The recognizer keeps a plain `this`, so `area` must not outlive the screen. Both composers
    // pass a view from their own tree.
    auto* tap = new ui::TapGestureRecognizer([this](ui::GestureRecognizer&) { closeIME(); });
    tap->setDelegate(&ui::ControlsKeepTouches::shared());
    area->addGestureRecognizer(tap);
}

// --- notice composer -----------------------------------------------------------------

NewSMSViewController::NewSMSViewController()
    : displayStr(QStringLiteral("请输入内容(该消息将同步发送至开通\"校讯通\"的手机号码)")),
      secondStr(QStringLiteral("请输入内容"))
{
}

// Lays out every control first, then adapts them to the kind of notice, then connects the text
// view and resets the send time. The adapting steps read and change controls made earlier, so they
// have to stay behind the layout.
void NewSMSViewController::viewDidLoad()
{
    const double W = screenWidth();
    ui::View* v = view();
    v->setBackgroundColor(QColor(251, 251, 251));
    backImage = new ui::ImageView(v->bounds(), v);
    backImage->setImageNamed(QStringLiteral("page_bg.png"));
    auto* wash = new ui::View(v->bounds(), v);
    wash->setBackgroundColor(QColor(251, 251, 251));
    const double top = contentTop(this);
    // Starts below the bar, so the frames of the controls that follow count from there and not
    // from the top of the screen.
    auto* content = new ui::View(ui::Rect(0, top, W, v->height() - top), v);
    content->setBackgroundColor(Qt::transparent);

    descTextView = new ui::TextView(ui::Rect(0, 10, W, 140), content);
    descTextView->setFont(ui::Font::systemFont(15));
    descTextView->setAccessibilityLabel(QStringLiteral("通知内容"));
    // Both placeholders take the same place over the text view. They start hidden, and the kind of
    // notice decides further down which one is shown.
    placholdLab = plainLabel(ui::Rect(8, 16, W - 16, 40), QString(), 14, content);
    mSecondLab = plainLabel(ui::Rect(8, 16, W - 16, 40), QString(), 14, content);
    for (ui::Label* l : {placholdLab, mSecondLab}) {
        l->setNumberOfLines(0);
        l->setEnabled(false);
        l->setTextColor(QColor(170, 170, 170));
        l->setBackgroundColor(Qt::transparent);
        l->setHidden(true);
        // The placeholders lie on top of the text view, so they must let touches through or a tap
        // on them would not start editing.
        l->setUserInteractionEnabled(false);
    }
    // The number is written out here and must be changed together with kNoticeLimit; textChanged()
    // replaces it after the first edit.
    textnum = plainLabel(ui::Rect(W - 130, 152, 120, 20), QStringLiteral("还可输入120字"), 12, content);
    textnum->setTextAlignment(ui::TextAlignment::Right);
    textnum->setTextColor(QColor(150, 150, 150));
    select_count = rowButton(ui::Rect(10, 178, W - 20, 36), QString(), content, [this] { showUser(); });
    label_name = new ui::Button(ui::ButtonType::Custom, content);
    label_name->setFrame(ui::Rect(10, 222, 84, 30));
    label_name->setTitle(QStringLiteral("插入姓名"));
    label_name->setFont(ui::Font::systemFont(14));
    label_name->setBackgroundColor(kSendColor);
    label_name->setCornerRadius(4);
    label_name->addAction(ui::ControlEvent::TouchUpInside, [this] { setName(); });
    tipsLabel = plainLabel(ui::Rect(100, 222, W - 110, 30), QStringLiteral("(代表收件人姓名)"), 13, content);
    tipsLabel->setTextColor(QColor(120, 120, 120));
    // The row has no title of its own. The icon and labels placed over it ignore touches, so a tap
    // on them still reaches this button and opens the picker.
    time_bt = rowButton(ui::Rect(10, 260, W - 20, 40), QString(), content, [this] { pickerAction(); });
    time_img = new ui::ImageView(ui::Rect(20, 270, 20, 20), content);
    time_img->setImageNamed(QStringLiteral("sms_time"));
    time_img->setUserInteractionEnabled(false);
    time_title = plainLabel(ui::Rect(48, 265, 200, 30), QStringLiteral("定时发送"), 14, content);
    time_title->setUserInteractionEnabled(false);
    // Shares the row with the icon and the "定时发送" title. viewWillAppear() shows either those two
    // or this label, not both.
    time_lab = plainLabel(ui::Rect(20, 265, W - 40, 30), QString(), 14, content);
    time_lab->setUserInteractionEnabled(false);
    synchBtn = new ui::Button(ui::ButtonType::Custom, content);
    synchBtn->setFrame(ui::Rect(14, 310, 22, 22));
    synchBtn->setAccessibilityLabel(QStringLiteral("需要回复"));
    synchBtn->addAction(ui::ControlEvent::TouchUpInside, [this] { isSynch(); });
    replyLabel = plainLabel(ui::Rect(42, 306, 200, 30), QStringLiteral("需要家长回复"), 14, content);
    bottom_view = new ui::View(ui::Rect(0, 434, W, 60), content);
    bottom_view->setBackgroundColor(Qt::transparent);
    mSendBtn = new ui::Button(ui::ButtonType::Custom, bottom_view);
    mSendBtn->setFrame(ui::Rect(20, 10, W - 40, 40));
    mSendBtn->setTitle(QStringLiteral("发送"));
    mSendBtn->setCornerRadius(4);
    mSendBtn->addAction(ui::ControlEvent::TouchUpInside, [this] { sendSMS(); });

    // 1-3: placeholders, fresh time wheels, the send colour.
    NoticeDefaults::set(keys::date_day, QString(QLatin1String("")));
    // Written back as empty so that day and time picked for an earlier notice do not carry over to
    // this one.
    NoticeDefaults::set(keys::date_time, QString(QLatin1String("")));
    NoticeDefaults::synchronize();
    mSendBtn->setBackgroundColor(kSendColor);
    // 4-7: the name token, the kind, the needs-reply check.
    label_name->setHidden(NoticeDefaults::text(keys::roleid) == QLatin1String("P_USER"));
    const QString kind = NoticeDefaults::text(keys::sendsms_type);
    // The number is for reading from outside; the choices in this class compare the text. Anything
    // that is not a number, the empty text included, gives 0.
    sms_type = kind.toInt();
    // What the kind decides on screen: the title, and whether the placeholder and the name tip
    // speak of parents or of teachers.
    struct Kind {
        const char16_t* title;
        bool parentFacing;
    };
    // Keyed by the stored "sendsms_type" text. A kind that is not listed sets no title here and
    // gets the shorter placeholder, and sendStep() sends nothing for it, so a new kind needs an
    // entry here and a branch there.
    static const std::map<QString, Kind> kinds = {
        {"1", {u"班级通知", true}},     {"2", {u"群发家长通知", true}}, {"3", {u"群发办公通知", false}},
        {"4", {u"办公通知", false}},    {"5", {u"本班教师通知", false}}, {"6", {u"学生分组通知", true}},
        {"10", {u"联系老师", false}},
    };
    const auto it = kinds.find(kind);
    const bool parentFacing = it != kinds.end() && it->second.parentFacing;
    if (it != kinds.end())
        setTitle(QString::fromUtf16(it->second.title));
    // The other label stays hidden for good. That is why the editing hooks can fill and clear both
    // without asking which one is in use.
    ui::Label* shown = parentFacing ? placholdLab : mSecondLab;
    shown->setText(parentFacing ? displayStr : secondStr);
    shown->setHidden(false);
    if (kind == QLatin1String("10"))
        label_name->setHidden(true);
    // The ticked image belongs to the unselected state. A fresh button is not selected, so it
    // shows a tick, which agrees with m_needReply starting as "YES".
    synchBtn->setBackgroundImageNamed(QStringLiteral("sms_new_checkOn"), ui::StateNormal);
    synchBtn->setBackgroundImageNamed(QStringLiteral("sms_new_default"), ui::StateSelected);
    // Of the requests in sendStep(), only the one for kind "2" carries m_needReply, so the check
    // is offered for that kind alone.
    if (kind != QLatin1String("2")) {
        synchBtn->setHidden(true);
        replyLabel->setHidden(true);
    }
    // Looks at the final state of the name button, so it must come after both places that can hide
    // it.
    if (!label_name->isHidden())
        tipsLabel->setText(parentFacing ? QStringLiteral("(代表家长姓名)") : QStringLiteral("(代表教师姓名)"));
    else
        tipsLabel->setHidden(true);
    // 8-9: recipients, the bottom area on screens other than 568 points.
    // No recipients chosen yet (the count was never stored): none, not "(null)".
    const QString chosen = NoticeDefaults::text(keys::select_count);
    select_count->setTitle(platform::stringWithFormat(QStringLiteral("已添加%@个发送对象"),
                                                      {chosen.isEmpty() ? QStringLiteral("0") : chosen}));
    // On a 568-point screen the send button's area stays at 434; on any other height it moves up
    // to 346, which is still below the reply row ending at 336.
    if (screenHeight() != 568)
        bottom_view->setFrame(bottom_view->frame().translated(0, -88));
    // 10: back button, the editable text, taps outside end editing.
    setBackButton(this, [this] { backPage(); });
    descTextView->setEditable(true);
    descTextView->shouldChangeText = [this](int position, int, const QString& replacement) {
        return shouldChange(position, replacement);
    };
    descTextView->didChange = [this] { textChanged(); };
    // Clears the placeholder as soon as editing starts, before a character is typed; the next hook
    // puts it back if the text is still empty at the end.
    descTextView->didBeginEditingHook = [this] {
        placholdLab->setText(QString(QLatin1String("")));
        mSecondLab->setText(QString(QLatin1String("")));
    };
    descTextView->didEndEditingHook = [this] {
        if (descTextView->text().isEmpty()) {
            placholdLab->setText(displayStr);
            mSecondLab->setText(secondStr);
        }
    };
    closeIMEOnTap(content);
    // 11: the send time is now until a time is chosen.
    dateTime = nowText();
    // Both keys are shared with the picker. Setting the flag to "0" makes this notice unscheduled
    // even if the last one was not. Unless the picker changes it, the request carries the moment
    // this screen was loaded, not the moment of sending.
    NoticeDefaults::set(keys::send_SMS_Time, dateTime);
    NoticeDefaults::set(keys::send_SMS_Time_flag, QStringLiteral("0"));
}

// Runs on the first showing and again when the picker closes, which is how a chosen time gets onto
// the screen.
void NewSMSViewController::viewWillAppear(bool)
{
    if (!descTextView->text().isEmpty()) {
        placholdLab->setText(QString(QLatin1String("")));
        mSecondLab->setText(QString(QLatin1String("")));
    }
    // A cancelled picker hides the chosen time and the notice goes unscheduled,
    // but "send_SMS_Time" keeps the moment last confirmed (the picker's
    // cancel leaves it), which is the request date sent.
    if (NoticeDefaults::text(keys::send_SMS_Time_flag) == QLatin1String("1")) {
        time_img->setHidden(true);
        time_title->setHidden(true);
        time_lab->setHidden(false);
        const QString at = NoticeDefaults::text(keys::send_SMS_Time);
        // With no stored time the label keeps whatever it showed before.
        if (!at.isEmpty())
            time_lab->setText(withoutSeconds(at));
    } else {
        time_img->setHidden(false);
        time_title->setHidden(false);
        time_lab->setHidden(true);
    }
}

// The picker gets no callback. Its result is found in NoticeDefaults when viewWillAppear() runs
// after it has closed.
void NewSMSViewController::pickerAction()
{
    closeIME();
    auto* picker = new DateTimeViewController;
    picker->isFromVote = false;
    presentViewController(new shell::XQNavigationController(picker), true);
}

void NewSMSViewController::showUser()
{
    closeIME();
    showRecipientsPanel(view(), QStringLiteral("收件人"), NoticeDefaults::text(keys::select_userName));
}

// Puts the name token at the start of the selection. Selected text is kept, not replaced.
void NewSMSViewController::setName()
{
    const QString text = descTextView->text();
    const int at = descTextView->selectedRange().first;
    const QString next = text.left(at) + QStringLiteral("%name%") + text.mid(at);
    // The token adds 6 units and the result must stay under the limit, not reach it: 113 units
    // become 119 and are accepted, 114 would become 120 and the tap has no effect.
    if (next.size() < kNoticeLimit) {
        descTextView->setText(next);
        placholdLab->setText(QString(QLatin1String("")));
        mSecondLab->setText(QString(QLatin1String("")));
    }
}

void NewSMSViewController::isSynch()
{
    synchBtn->setSelected(!synchBtn->isSelected());
    // Selected means unticked here, so it gives "NO". This must stay in step with the images set
    // in viewDidLoad().
    m_needReply = synchBtn->isSelected() ? QStringLiteral("NO") : QStringLiteral("YES");
}

// An empty text leaves at once. Otherwise the user has to confirm, since the text is not stored
// anywhere as a draft.
void NewSMSViewController::backPage()
{
    if (descTextView->text().isEmpty()) {
        closeToRoot(this, true);
        return;
    }
    auto* alert = new ui::AlertView(QStringLiteral("提示"), QStringLiteral("尚有未发送内容，确认退出？"), nullptr,
                                    QStringLiteral("取消"));
    // The alert's button may be pressed after the screen has gone, so it holds a guarded pointer
    // and not `this`.
    QPointer<NewSMSViewController> self(this);
    alert->addButton(QStringLiteral("确认"), [self] {
        if (self)
            closeToRoot(self, false);
    });
    alert->show();
}

// Takes a copy of the text first; sendStep() works on that copy and not on the view, so both
// checks and the request see the same content.
void NewSMSViewController::sendSMS()
{
    resultMsgContent = descTextView->text();
    if (containsEmoji(resultMsgContent)) {
        hud().showContent(texts::noEmoji);
        return;
    }
    closeIME();
    sendStep();
}

// Chooses by kind which stored flag to reset and which request to send. Both choices use the same
// kind, read once at the top.
void NewSMSViewController::sendStep()
{
    if (resultMsgContent.isEmpty()) {
        hud().showContent(texts::emptyContent);
        return;
    }
    const QString kind = NoticeDefaults::text(keys::sendsms_type);
    // The key that is set to "0" after a successful send. An unknown kind returns here, before the
    // loading sign appears and the button is locked, so neither is left hanging.
    QString flowFlag;
    if (kind == QLatin1String("1"))
        flowFlag = keys::classsend;
    else if (kind == QLatin1String("2"))
        flowFlag = keys::PersonGroup;
    else if (kind == QLatin1String("3"))
        flowFlag = keys::allteachersend;
    else if (kind == QLatin1String("4") || kind == QLatin1String("6"))
        flowFlag = keys::groupteachersend;
    else if (kind == QLatin1String("5") || kind == QLatin1String("10"))
        flowFlag = keys::myclassteachersend;
    else
        return;

    hud().showLoading(texts::sending);
    // Locked before the request starts. From here each error path has to unlock it again.
    setSending(true);
    QPointer<NewSMSViewController> self(this);
    // The loading sign is shared by the whole app, so it is taken down even if this screen has
    // gone by then. Only the calls on the screen itself depend on `self`.
    auto success = [self, flowFlag](const serverclient::ResultMsg& reply) {
        hud().hideLoading();
        if (reply.code != QLatin1String("0")) {
            hud().showContent(reply.msg);
            if (self)
                self->setSending(false);
            return;
        }
        hud().showContent(texts::sent);
        // Stored whether or not the screen still exists, because the notice has been sent either
        // way.
        NoticeDefaults::set(flowFlag, QStringLiteral("0"));
        NoticeDefaults::setBool(keys::SendMsgOk, true);
        // The button stays locked on this path, so the notice cannot be sent again during the
        // second in which the success message is showing.
        leaveAfterSuccess(self, 1.0, [self] { closeToRoot(self, true); });
    };
    auto failure = [self](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
        hud().hideLoading();
        hud().showContent(texts::transportShort);
        if (self)
            self->setSending(false);
    };
    const QString userid = NoticeDefaults::text(keys::userid);
    const QString ids = NoticeDefaults::text(keys::select_userID);
    const QString at = NoticeDefaults::text(keys::send_SMS_Time);
    // The flag tells the server call whether the notice is scheduled; the time is sent along in
    // both cases.
    const QString reserve = NoticeDefaults::text(keys::send_SMS_Time_flag);
    const QString sync = QStringLiteral("0");
    const QString& text = resultMsgContent;
    // The calls take the same kind of text arguments in different orders: some want classId
    // second, others the recipient ids. The compiler cannot notice a swap, so check each call
    // against its declaration when changing one.
    if (kind == QLatin1String("1"))
        client().sendclasssms(userid, classId, ids, text, at, sync, reserve, success, failure);
    else if (kind == QLatin1String("2"))
        client().sendGradeClasssms(userid, ids, NoticeDefaults::text(keys::SendGroupSMS_SchoolID), text, at, sync,
                                   reserve, m_needReply, success, failure);
    else if (kind == QLatin1String("3"))
        client().sendAllTeacher(userid, ids, text, at, sync, NoticeDefaults::text(keys::allTeacher_schoolID), reserve,
                                success, failure);
    else if (kind == QLatin1String("4") || kind == QLatin1String("6"))
        client().sendGroupssms(userid, ids, text, at, sync, NoticeDefaults::text(keys::sms_gourp_id),
                               NoticeDefaults::text(keys::sms_gourp_schoolid),
                               kind == QLatin1String("4") ? QStringLiteral("TEACHER") : QStringLiteral("STUDENT"),
                               reserve, success, failure);
    else if (kind == QLatin1String("5"))
        client().sendMyClasssms(userid, classId, ids, text, at, sync, reserve, success, failure);
    else
        client().sendTearchsms(userid, classId, ids, text, at, sync, reserve, success, failure);
}

// --- reply composer --------------------------------------------------------------------

ReceviceSMSViewController::ReceviceSMSViewController() { closeKeyboardAtLimit_ = false; }

// The stored keys are read here, so whoever opens this screen must have written "reply_username"
// and "reply_userid" beforehand. A userName set on the object is overwritten.
void ReceviceSMSViewController::viewDidLoad()
{
    const double W = screenWidth();
    ui::View* v = view();
    v->setBackgroundColor(QColor(251, 251, 251));
    const double top = contentTop(this);

    NoticeDefaults::set(keys::date_day, QString(QLatin1String("")));
    NoticeDefaults::set(keys::date_time, QString(QLatin1String("")));
    NoticeDefaults::synchronize();
    userName = NoticeDefaults::text(keys::reply_username);
    userID = NoticeDefaults::text(keys::reply_userid);
    setTitle(QStringLiteral("回复"));
    isSynchFlag = QStringLiteral("0");

    reply_txt = new ui::TextView(ui::Rect(0, top, W, 40), v);
    reply_txt->setEditable(false);
    reply_txt->setFont(ui::Font::systemFont(14));
    reply_txt->setBackgroundColor(QColor(240, 240, 240));
    reply_txt->setText(QStringLiteral("内容不需要展示了，所以就这么固定了"));
    // Height first, frame second: the 40 points above are only a start value. A text 60 points
    // high gets a frame of 60 and does not scroll; one of 300 gets 150 and scrolls.
    const double quoted = reply_txt->heightThatFits(W);
    reply_txt->setScrollEnabled(quoted >= 150);
    reply_txt->setFrame(ui::Rect(0, top, W, qMin(150.0, quoted)));

    // Hangs directly below the quoted text. The editing hooks move this whole view up and back, so
    // controls that should move along have to be its children.
    send_view = new ui::View(ui::Rect(0, reply_txt->frame().bottom(), W, 250), v);
    send_view->setBackgroundColor(QColor(251, 251, 251));
    select_count = rowButton(ui::Rect(10, 8, W - 20, 34), QString(), send_view, [this] { showUser(); });
    descTextView = new ui::TextView(ui::Rect(0, 48, W, 130), send_view);
    descTextView->setAccessibilityLabel(QStringLiteral("回复内容"));
    textnum = plainLabel(ui::Rect(W - 130, 180, 120, 20), QStringLiteral("还可输入120字"), 12, send_view);
    textnum->setTextAlignment(ui::TextAlignment::Right);
    textnum->setTextColor(QColor(150, 150, 150));
    auto* token = new ui::Button(ui::ButtonType::Custom, send_view);
    token->setFrame(ui::Rect(10, 206, 84, 30));
    token->setTitle(QStringLiteral("插入姓名"));
    token->setFont(ui::Font::systemFont(14));
    token->setBackgroundColor(QColor(74, 174, 204));
    token->setCornerRadius(4);
    token->addAction(ui::ControlEvent::TouchUpInside, [this] { setName(); });
    // Unlike the notice composer, this button keeps its title after a time was chosen; the time is
    // only stored.
    auto* timeBtn = rowButton(ui::Rect(104, 206, W - 114, 30), QStringLiteral("定时发送"), send_view, [this] { pickerAction(); });
    timeBtn->setImageNamed(QStringLiteral("sms_time"));

    // A child of the screen and not of send_view, so it stays at the bottom when the other
    // controls slide up.
    bottom_view = new ui::View(ui::Rect(0, v->height() - 70, W, 60), v);
    bottom_view->setBackgroundColor(Qt::transparent);
    mSendBtn = new ui::Button(ui::ButtonType::Custom, bottom_view);
    mSendBtn->setFrame(ui::Rect(20, 10, W - 40, 40));
    mSendBtn->setTitle(QStringLiteral("发送"));
    mSendBtn->setCornerRadius(4);
    mSendBtn->setBackgroundColor(QColor(74, 174, 204));
    mSendBtn->addAction(ui::ControlEvent::TouchUpInside, [this] { sendSMS(); });

    closeIMEOnTap(send_view);
    select_count->setTitle(userName);
    setBackButton(this, [this] { backPage(); });

    descTextView->setFont(ui::Font::systemFont(15));
    // The placeholder is real text inside the text view, marked by `placeholder_`. Code that wants
    // the reply must go through replyText(), or it would take the hint for content.
    showPlaceholder(true);
    descTextView->shouldChangeText = [this](int position, int, const QString& replacement) {
        return shouldChange(position, replacement);
    };
    // An edit by the user means the content is no longer the hint, so the mark and the grey colour
    // go before the count is updated.
    descTextView->didChange = [this] {
        placeholder_ = false;
        descTextView->setTextColor(Qt::black);
        textChanged();
    };
    descTextView->shouldBeginEditingHook = [this] {
        // Up over the quoted area to the top of what the bar leaves free: the
        // view runs under the translucent bar, so its origin would hide the
        // recipient line.
        const double top = contentTop(this);
        ui::View::animate(0.3, [this, top] { send_view->setFrame(ui::Rect(ui::Point(0, top), send_view->frame().size())); });
        return true;
    };
    // Takes send_view back to where viewDidLoad() put it, right below the quoted text.
    descTextView->shouldEndEditingHook = [this] {
        ui::View::animate(0.03, [this] {
            send_view->setFrame(ui::Rect(ui::Point(0, reply_txt->frame().bottom()), send_view->frame().size()));
        });
        return true;
    };
    // Empties the view only if the hint is in it; a reply already begun stays when editing is
    // resumed.
    descTextView->didBeginEditingHook = [this] {
        if (placeholder_) {
            descTextView->setText(QString(QLatin1String("")));
            descTextView->setTextColor(Qt::black);
            placeholder_ = false;
        }
    };
    descTextView->didEndEditingHook = [this] {
        if (descTextView->text().isEmpty())
            showPlaceholder(true);
    };

    dateTime = nowText();
    NoticeDefaults::set(keys::send_SMS_Time, dateTime);
}

// With `on` false only the mark changes; text and colour are then left to the caller.
void ReceviceSMSViewController::showPlaceholder(bool on)
{
    placeholder_ = on;
    if (on) {
        descTextView->setText(QStringLiteral("请输入内容"));
        descTextView->setTextColor(QColor(170, 170, 170));
    }
}

QString ReceviceSMSViewController::replyText() const
{
    return placeholder_ ? QString(QLatin1String("")) : descTextView->text();
}

// Adds the token at the end and not at the cursor. When only the hint is showing, replyText() is
// empty and the result is the bare token. A reply of up to 113 units has room for it.
void ReceviceSMSViewController::setName()
{
    const QString next = replyText() + QStringLiteral("%name%");
    if (next.size() < kNoticeLimit) {
        // Without this, replyText() would still report an empty reply although the token is in the
        // view.
        placeholder_ = false;
        descTextView->setText(next);
        descTextView->setTextColor(Qt::black);
    }
}

void ReceviceSMSViewController::showUser()
{
    closeIME();
    showRecipientsPanel(view(), QStringLiteral("收件人"), userName);
}

void ReceviceSMSViewController::viewWillAppear(bool)
{
    // Back from the time picker: a confirmed time is the reply's request date.
    if (pickerOpen_) {
        // Acts once per opening of the picker, so other appearances leave the stored time alone.
        // If the picker closed without a confirmed time, the request date becomes the present
        // moment.
        pickerOpen_ = false;
        if (NoticeDefaults::text(keys::send_SMS_Time_flag) != QLatin1String("1"))
            NoticeDefaults::set(keys::send_SMS_Time, nowText());
    }
}

void ReceviceSMSViewController::pickerAction()
{
    closeIME();
    // Set before the picker is shown, so that the next viewWillAppear() knows what it returns
    // from.
    pickerOpen_ = true;
    auto* picker = new DateTimeViewController;
    picker->isFromVote = false;
    presentViewController(new ui::NavigationController(picker), true);
}

// Used for the back button and after a successful send. It goes back one screen, not to the root,
// and does not ask about unsent text.
void ReceviceSMSViewController::backPage()
{
    NoticeDefaults::set(keys::sms_startTime_type, QStringLiteral("0"));
    if (ui::NavigationController* nav = navigationController())
        nav->popViewController(true);
}

void ReceviceSMSViewController::sendSMS()
{
    // Closing the keyboard first lets the end-editing hook run. An empty view then holds the hint,
    // but replyText() still returns nothing and the reply is refused below.
    closeIME();
    const QString text = replyText();
    if (containsEmoji(text)) {
        showMessageOn(view(), texts::noEmoji);
        return;
    }
    // The second test also refuses a reply in which someone typed exactly the words of the hint.
    if (text.isEmpty() || text == QStringLiteral("请输入内容")) {
        showMessageOn(view(), texts::emptyContent);
        return;
    }
    // The spinner sits on this screen's own view, not in the shared loading sign, so there is
    // nothing to clear once the screen has gone.
    showSpinnerOn(view(), texts::sending);
    setSending(true);
    // A time confirmed in the picker is only the reply's request date: a
    // reply is never a scheduled one.
    const QString reserve = QStringLiteral("0");
    QPointer<ReceviceSMSViewController> self(this);
    client().sendreplysms(
        NoticeDefaults::text(keys::userid), userID, text, NoticeDefaults::text(keys::send_SMS_Time), isSynchFlag,
        NoticeDefaults::text(keys::reply_smsid), reserve,
        [self](const serverclient::ResultMsg& reply) {
            // If the screen was closed meanwhile, the outcome is dropped altogether: no message
            // and no stored flag.
            if (!self)
                return;
            hideSpinnerOn(self->view());
            if (reply.code != QLatin1String("0")) {
                showMessageOn(self->view(), reply.msg);
                self->setSending(false);
                return;
            }
            NoticeDefaults::set(keys::classsend, QStringLiteral("0"));
            showMessageOn(self->view(), texts::sent);
            // The send button is not unlocked, so the reply cannot be sent twice before the screen
            // closes.
            leaveAfterSuccess(self, 1.0, [self] { self->backPage(); });
        },
        [self](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            if (!self)
                return;
            hideSpinnerOn(self->view());
            showMessageOn(self->view(), texts::transportShort);
            self->setSending(false);
        });
}

} // namespace notices
