/*
 * Shows alerts and action sheets, each in a window of its own over the phone screen. Alerts share
 * a queue: show() appends, the first entry is displayed, and finish() removes it and displays the
 * next. Sheets do not wait for one another and have a separate list. A tap goes to pressButton(),
 * which tells the delegate, runs the button's action and then calls finish(). Since delegates and
 * actions may delete the panel, pressButton() and finish() check a QPointer after calling out.
 */
#include "platform/ui/overlays/AlertView.h"

#include "platform/ui/core/DimWindow_p.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/core/Window.h"

#include <QPainter>

namespace ui {

namespace {

constexpr double kPanelWidth = 270;
constexpr double kButtonHeight = 44;
constexpr double kFade = 0.2;
constexpr double kSheetSlide = 0.3;

// Alerts in the order they were shown: the first is on screen, the rest wait. Entries turn null
// when an alert is deleted, so users of the list skip or remove nulls.
QList<QPointer<AlertView>>& alertQueue()
{
    static QList<QPointer<AlertView>> q;
    return q;
}

QList<QPointer<ActionSheet>>& sheets()
{
    static QList<QPointer<ActionSheet>> s;
    return s;
}

using detail::DimWindow;

DimWindow* makeWindow()
{
    auto* w = new DimWindow();
    w->setHidden(false);
    return w;
}

//! A line between alert buttons.
class Hairline : public View {
public:
    using View::View;
    void paintContent(QPainter& p) override { p.fillRect(rect(), QColor(0, 0, 0, 50)); }
};

Button* panelButton(View* panel, const QString& title, bool bold, bool destructive, const Rect& frame)
{
    auto* b = new Button(frame, panel, ButtonType::System);
    b->setTitle(title);
    b->titleLabel()->setFont(bold ? Font::boldSystemFont(17) : Font::systemFont(17));
    b->setTitleColor(destructive ? QColor(255, 59, 48) : Colors::tint());
    b->setTitleColor(QColor(0, 122, 255, 90), StateHighlighted);
    b->setAccessibilityLabel(title);
    return b;
}

//! Closing the phone window takes every alert and sheet with it.
void dismissAllWhenThePhoneCloses()
{
    // Remembers which phone window is already connected, so repeated calls connect just once. A
    // new phone window differs from the remembered one and gets its own connection.
    static QPointer<PhoneWindow> watched;
    if (watched == &PhoneWindow::shared())
        return;
    watched = &PhoneWindow::shared();
    QObject::connect(watched.data(), &PhoneWindow::closing, &AlertView::dismissAll);
}

} // namespace

namespace detail {

// Returns the new button's index, counted from 0 in the order of adding. Delegates and actions are
// addressed by this number, not by the place on screen.
int PanelButtons::add(const QString& title, std::function<void()> action)
{
    list.push_back({title, std::move(action)});
    return int(list.size()) - 1;
}

// Wraps an action so that it runs only while the receiver lives. A null receiver therefore gives
// an action that does nothing.
std::function<void()> PanelButtons::guarded(QObject* receiver, std::function<void()> action)
{
    // An empty action must stay empty: wrapped, it would pass the test in press() and then be
    // called.
    if (!action)
        return {};
    return [guard = QPointer<QObject>(receiver), action = std::move(action)] {
        if (guard)
            action();
    };
}

// Finds the lowest index not in skip: with three buttons and {0, 2} skipped it gives 1. Returns -1
// when nothing is left.
int PanelButtons::firstOther(std::initializer_list<int> skip) const
{
    for (int i = 0; i < int(list.size()); ++i)
        if (std::find(skip.begin(), skip.end(), i) == skip.end())
            return i;
    return -1;
}

// Tells the delegate first, then runs the action. Returns true only if the panel is still there
// and not yet dismissed, so the caller knows whether to finish it. The index must be valid, which
// pressButton() checks beforehand.
bool PanelButtons::press(int index, const std::function<void()>& tell, const std::function<bool()>& gone) const
{
    // Copied: the delegate may add buttons or delete the panel.
    const std::function<void()> action = list[size_t(index)].action;
    tell();
    // From here the panel, and this list with it, may be deleted, so only the local copy and the
    // arguments are used.
    if (gone())
        return false;
    if (action) {
        action();
        if (gone())
            return false;
    }
    return true;
}

} // namespace detail

// ---------------------------------------------------------------------------
// AlertView

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                     const QString& cancelButtonTitle, const QStringList& otherButtonTitles)
    : title_(title), message_(message), delegate_(delegate)
{
    // The cancel button is added first and gets index 0; the other titles follow from 1. Without a
    // cancel title the others start at 0.
    if (!cancelButtonTitle.isEmpty())
        cancelIndex_ = addButton(cancelButtonTitle);
    for (const QString& t : otherButtonTitles)
        addButton(t);
}

AlertView::~AlertView()
{
    // The QPointers are cleared only later, in the QObject destructor, so the entry can still be
    // found by its address here.
    alertQueue().removeAll(this);
    if (window_)
        window_->deleteLater();
}

int AlertView::addButton(const QString& title, std::function<void()> action)
{
    return buttons_.add(title, std::move(action));
}

int AlertView::addButton(const QString& title, QObject* receiver, std::function<void()> action)
{
    return buttons_.add(title, detail::PanelButtons::guarded(receiver, std::move(action)));
}

void AlertView::setButtonAction(int index, std::function<void()> action)
{
    if (index >= 0 && index < numberOfButtons())
        buttons_.list[size_t(index)].action = std::move(action);
}

// Creates the fields for the current style on first request and returns the same ones afterwards.
// Set alertViewStyle before calling, since it decides how many fields there are and which one
// hides its text.
TextField* AlertView::textFieldAtIndex(int index)
{
    // The default style has no field, login and password has two, and the other styles have one.
    const int wanted = alertViewStyle == AlertViewStyle::Default                 ? 0
                       : alertViewStyle == AlertViewStyle::LoginAndPasswordInput ? 2
                                                                                  : 1;
    if (index < 0 || index >= wanted)
        return nullptr;
    while (fields_.size() < wanted) {
        auto* f = new TextField(Rect(0, 0, kPanelWidth - 30, 28));
        f->setBorderStyle(TextBorderStyle::Line);
        f->setFont(Font::systemFont(14));
        // In the login style the size is 1 while the second field is being made, so that one is
        // the password.
        const bool secure = alertViewStyle == AlertViewStyle::SecureTextInput
                            || (alertViewStyle == AlertViewStyle::LoginAndPasswordInput && fields_.size() == 1);
        f->setSecureTextEntry(secure);
        fields_ << f;
    }
    return fields_[index];
}

// Includes alerts that still wait in the queue, not only the one on screen.
QList<AlertView*> AlertView::visibleAlerts()
{
    QList<AlertView*> out;
    for (const auto& a : alertQueue())
        if (a)
            out << a.data();
    return out;
}

// Closes everything without telling any delegate, and shows no waiting alert afterwards.
void AlertView::dismissAll()
{
    for (AlertView* a : visibleAlerts()) {
        // Marks the alert as finished at once, because the object lives on until the event loop
        // deletes it and a late tap must do nothing.
        a->done_ = true;
        a->visible_ = false;
        if (a->window_)
            a->window_->setHidden(true);
        a->deleteLater();
    }
    alertQueue().clear();
    for (const auto& s : QList<QPointer<ActionSheet>>(sheets()))
        if (s) {
            if (s->window_)
                s->window_->setHidden(true);
            s->deleteLater();
        }
    sheets().clear();
}

void AlertView::show()
{
    // An alert can be shown once only; a second call, or one after dismissal, is ignored.
    if (queued_ || done_)
        return;
    queued_ = true;
    dismissAllWhenThePhoneCloses();
    // A deleted alert would leave a null at the head of the queue and keep this one from being
    // first.
    alertQueue().removeAll(nullptr);
    alertQueue() << this;
    if (alertQueue().first() == this)
        display();
}

// Builds the panel from top to bottom, with y as the running height. The panel starts with a
// provisional height of 100 and gets its real frame once y is final.
void AlertView::display()
{
    auto* win = makeWindow();
    window_ = win;
    const Size screen = PhoneWindow::shared().screenSize();
    auto* panel = new View(Rect(0, 0, kPanelWidth, 100), win);
    panel->setBackgroundColor(QColor(248, 248, 248, 250));
    panel->setCornerRadius(7);
    panel->setClipsToBounds(true);
    panel->setAccessibleName(title_.isEmpty() ? message_ : title_);
    panel_ = panel;
    double y = 20;
    const double textW = kPanelWidth - 32;
    if (!title_.isEmpty()) {
        const QFont f = Font::boldSystemFont(17);
        const Size s = Text::sizeWithFont(title_, f, Size(textW, 0));
        auto* l = new Label(title_, Rect(16, y, textW, s.height()), panel);
        l->setFont(f);
        l->setNumberOfLines(0);
        l->setLineBreakMode(LineBreakMode::WordWrap);
        l->setTextAlignment(TextAlignment::Center);
        y += s.height() + 4;
    }
    if (!message_.isEmpty()) {
        const QFont f = Font::systemFont(13);
        const Size s = Text::sizeWithFont(message_, f, Size(textW, 0));
        // A long message is cut so the rest of the panel still fits: on a screen 568 high it gets
        // at most 368.
        const double h = qMin(s.height(), screen.height() - 200);
        auto* l = new Label(message_, Rect(16, y, textW, h), panel);
        l->setFont(f);
        l->setNumberOfLines(0);
        l->setLineBreakMode(LineBreakMode::WordWrap);
        l->setTextAlignment(TextAlignment::Center);
        y += h + 4;
    }
    for (int i = 0; i < fields_.size(); ++i) {
        if (!fields_[i])
            continue;
        y += 6;
        panel->addSubview(fields_[i]);
        fields_[i]->setFrame(Rect(15, y, kPanelWidth - 30, 28));
        y += 28;
    }
    y += 16;
    const int n = numberOfButtons();
    QPointer<AlertView> self(this);
    // Ties a button to its index. The QPointer covers a tap that arrives after the alert is
    // deleted.
    auto hook = [self](Button* b, int index) {
        b->addAction(ControlEvent::TouchUpInside, [self, index] {
            if (self)
                self->pressButton(index);
        });
    };
    // Exactly two buttons stand side by side, each 135 wide, in index order. Any other count is
    // stacked.
    if (n == 2) {
        new Hairline(Rect(0, y, kPanelWidth, 0.5), panel);
        new Hairline(Rect(kPanelWidth / 2, y, 0.5, kButtonHeight), panel);
        for (int i = 0; i < 2; ++i)
            hook(panelButton(panel, buttons_.title(i), i == cancelIndex_, false,
                             Rect(i * kPanelWidth / 2, y, kPanelWidth / 2, kButtonHeight)),
                 i);
        y += kButtonHeight;
    } else {
        // Stacked: the cancel button goes last, as on the phone.
        QList<int> order;
        for (int i = 0; i < n; ++i)
            if (i != cancelIndex_)
                order << i;
        // Only the place changes, not the index: three buttons with cancel at 0 are drawn as 1, 2,
        // 0, and the last one still reports 0.
        if (cancelIndex_ >= 0 && cancelIndex_ < n)
            order << cancelIndex_;
        for (int i : order) {
            new Hairline(Rect(0, y, kPanelWidth, 0.5), panel);
            hook(panelButton(panel, buttons_.title(i), i == cancelIndex_, false,
                             Rect(0, y, kPanelWidth, kButtonHeight)),
                 i);
            y += kButtonHeight;
        }
    }
    // Centres the panel now that its height is known: 150 high on a 320 by 568 screen puts it at
    // 25, 209.
    panel->setFrame(Rect((screen.width() - kPanelWidth) / 2, (screen.height() - y) / 2, kPanelWidth, y));
    // The window starts clear so that it does not flash at full strength before the fade.
    win->setAlpha(0);
    win->makeKeyAndVisible();
    visible_ = true;
    View::animate(kFade, [win] { win->setAlpha(1); });
    // The handler returns what cancel() returns, so an alert without a cancel button reports the
    // key as not handled and stays open.
    PhoneWindow::shared().pushEscapeHandler(this, [self] { return self && self->visible_ && self->cancel(); });
    if (!fields_.isEmpty() && fields_.first())
        fields_.first()->becomeFirstResponder();
}

// Tells the delegate of the cancel, then goes on as if the cancel button had been tapped, so the
// click is reported and the button's action runs too.
bool AlertView::cancel()
{
    if (!visible_ || cancelIndex_ < 0 || cancelIndex_ >= numberOfButtons())
        return false;
    if (delegate_)
        delegate_->alertViewCancel(*this);
    pressButton(cancelIndex_);
    return true;
}

void AlertView::pressButton(int index)
{
    if (!visible_ || done_ || !buttons_.valid(index))
        return;
    QPointer<AlertView> self(this);
    auto tell = [this, self, index] {
        if (delegate_)
            delegate_->alertViewClickedButtonAtIndex(*this, index);
    };
    // If the delegate or the action has already dismissed the alert, press() returns false and
    // finish() does not run a second time. The lambda tests self first because done_ can be read
    // only while the alert exists.
    if (buttons_.press(index, tell, [this, self] { return !self || done_; }))
        finish(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool animated)
{
    if (done_)
        return;
    // The delegate hears nothing in this case.
    if (!visible_) {
        // Still waiting its turn: it never shows.
        done_ = true;
        alertQueue().removeAll(this);
        deleteLater();
        return;
    }
    finish(index, false);
}

// Dismisses the alert on screen: will-dismiss, hide, did-dismiss, then the next alert.
void AlertView::finish(int index, bool)
{
    // Set before the delegate is called, so a dismiss or a tap from inside the callback returns
    // early.
    done_ = true;
    QPointer<AlertView> self(this);
    if (delegate_)
        delegate_->alertViewWillDismiss(*this, index);
    if (!self)
        return;
    for (const auto& f : fields_)
        if (f)
            f->resignFirstResponder();
    visible_ = false;
    if (window_)
        window_->setHidden(true);
    if (delegate_)
        delegate_->alertViewDidDismiss(*this, index);
    if (!self)
        return;
    // The alert keeps its place in the queue until the delegate has been told. An alert shown from
    // the did-dismiss callback therefore only queues up, and the display() below opens the first
    // in line once.
    alertQueue().removeAll(this);
    alertQueue().removeAll(nullptr);
    deleteLater();
    if (!alertQueue().isEmpty())
        alertQueue().first()->display();
}

// ---------------------------------------------------------------------------
// ActionSheet

ActionSheet::ActionSheet(const QString& title, ActionSheetDelegate* delegate, const QString& cancelButtonTitle,
                         const QString& destructiveButtonTitle, const QStringList& otherButtonTitles)
    : title_(title), delegate_(delegate)
{
    // Indexes follow the adding order of destructive, others, cancel: one of each gives 0, 1 and
    // 2.
    if (!destructiveButtonTitle.isEmpty())
        destructiveIndex_ = addButton(destructiveButtonTitle);
    for (const QString& t : otherButtonTitles)
        addButton(t);
    if (!cancelButtonTitle.isEmpty())
        cancelIndex_ = addButton(cancelButtonTitle);
}

ActionSheet::~ActionSheet()
{
    sheets().removeAll(this);
    if (window_)
        window_->deleteLater();
}

int ActionSheet::addButton(const QString& title, QObject* receiver, std::function<void()> action)
{
    return buttons_.add(title, detail::PanelButtons::guarded(receiver, std::move(action)));
}

int ActionSheet::addButton(const QString& title, std::function<void()> action)
{
    return buttons_.add(title, std::move(action));
}

// Sheets enter the list when shown, so the visible_ test leaves out one whose dismissal has begun
// but which is not yet off the list.
QList<ActionSheet*> ActionSheet::visibleSheets()
{
    QList<ActionSheet*> out;
    for (const auto& s : sheets())
        if (s && s->visible_)
            out << s.data();
    return out;
}

// The view passed in is not used: the sheet is sized from the phone screen and sits at its bottom.
// Like an alert, a sheet that was dismissed cannot be shown again.
void ActionSheet::showInView(View*)
{
    if (visible_ || done_)
        return;
    dismissAllWhenThePhoneCloses();
    auto* win = makeWindow();
    window_ = win;
    QPointer<ActionSheet> self(this);
    // A tap outside the panel cancels. Without a cancel button cancel() returns false, so the
    // sheet stays.
    win->onBackgroundTap = [self] {
        if (self)
            self->cancel();
    };
    const Size screen = PhoneWindow::shared().screenSize();
    // Leaves 8 points on each side, so a screen 320 wide gives a panel of 304.
    const double w = screen.width() - 16;
    auto* panel = new View(Rect(8, 0, w, 100), win);
    panel_ = panel;
    panel->setAccessibleName(title_);
    double y = 0;
    auto* group = new View(Rect(0, 0, w, 0), panel);
    group->setBackgroundColor(QColor(248, 248, 248, 250));
    group->setCornerRadius(4);
    group->setClipsToBounds(true);
    if (!title_.isEmpty()) {
        const QFont f = Font::systemFont(13);
        const Size s = Text::sizeWithFont(title_, f, Size(w - 32, 0));
        auto* l = new Label(title_, Rect(16, 14, w - 32, s.height()), group);
        l->setFont(f);
        l->setTextColor(QColor(142, 142, 147));
        l->setNumberOfLines(0);
        l->setLineBreakMode(LineBreakMode::WordWrap);
        l->setTextAlignment(TextAlignment::Center);
        // The title has 14 points above and below: a text 16 high puts the first button at 44.
        y = s.height() + 28;
    }
    auto hook = [self](Button* b, int index) {
        b->addAction(ControlEvent::TouchUpInside, [self, index] {
            if (self)
                self->pressButton(index);
        });
    };
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i == cancelIndex_)
            continue;
        // Draws a line above each row except one at the very top, which happens when there is no
        // title.
        if (y > 0)
            new Hairline(Rect(0, y, w, 0.5), group);
        hook(panelButton(group, buttons_.title(i), false, i == destructiveIndex_, Rect(0, y, w, kButtonHeight)),
             i);
        y += kButtonHeight;
    }
    group->setFrame(Rect(0, 0, w, y));
    // The cancel button gets a box of its own, 8 points below the group, wherever its index lies.
    if (cancelIndex_ >= 0 && cancelIndex_ < numberOfButtons()) {
        y += 8;
        auto* c = new View(Rect(0, y, w, kButtonHeight), panel);
        c->setBackgroundColor(Qt::white);
        c->setCornerRadius(4);
        c->setClipsToBounds(true);
        hook(panelButton(c, buttons_.title(cancelIndex_), true, false, Rect(0, 0, w, kButtonHeight)),
             cancelIndex_);
        y += kButtonHeight;
    }
    y += 8;
    // Starts just below the screen and slides up by its own height. Two buttons and cancel without
    // a title need 88 + 8 + 44 + 8 = 148, so on a screen 568 high the panel moves from 568 to 420.
    panel->setFrame(Rect(8, screen.height(), w, y));
    win->makeKeyAndVisible();
    visible_ = true;
    sheets() << this;
    const Rect shown(8, screen.height() - y, w, y);
    View::animate(kSheetSlide, [panel, shown] { panel->setFrame(shown); });
    PhoneWindow::shared().pushEscapeHandler(this, [self] { return self && self->visible_ && self->cancel(); });
}

bool ActionSheet::cancel()
{
    if (!visible_ || cancelIndex_ < 0 || cancelIndex_ >= numberOfButtons())
        return false;
    if (delegate_)
        delegate_->actionSheetCancel(*this);
    pressButton(cancelIndex_);
    return true;
}

void ActionSheet::pressButton(int index)
{
    if (!visible_ || done_ || !buttons_.valid(index))
        return;
    QPointer<ActionSheet> self(this);
    auto tell = [this, self, index] {
        if (delegate_)
            delegate_->actionSheetClickedButtonAtIndex(*this, index);
    };
    if (buttons_.press(index, tell, [this, self] { return !self || done_; }))
        finish(index, true);
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool)
{
    // A sheet that is not on screen is left as it is; there is no queue to take it out of.
    if (!done_ && visible_)
        finish(index, false);
}

void ActionSheet::finish(int index, bool)
{
    // Set first, so that a delegate callback which dismisses or presses again cannot start a
    // second finish.
    done_ = true;
    QPointer<ActionSheet> self(this);
    if (delegate_)
        delegate_->actionSheetWillDismiss(*this, index);
    if (!self)
        return;
    visible_ = false;
    if (window_)
        window_->setHidden(true);
    if (delegate_)
        delegate_->actionSheetDidDismiss(*this, index);
    // The delegate may have deleted the sheet; its destructor has then already taken it off the
    // list.
    if (!self)
        return;
    sheets().removeAll(this);
    deleteLater();
}

} // namespace ui
