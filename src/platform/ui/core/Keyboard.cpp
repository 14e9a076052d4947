#include "platform/ui/core/Keyboard.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/Responder_p.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace ui {

const QString Keyboard::WillShowNotification = QStringLiteral("KeyboardWillShowNotification");
const QString Keyboard::DidShowNotification = QStringLiteral("KeyboardDidShowNotification");
const QString Keyboard::WillHideNotification = QStringLiteral("KeyboardWillHideNotification");
const QString Keyboard::DidHideNotification = QStringLiteral("KeyboardDidHideNotification");
const QString Keyboard::WillChangeFrameNotification = QStringLiteral("KeyboardWillChangeFrameNotification");
const QString Keyboard::DidChangeFrameNotification = QStringLiteral("KeyboardDidChangeFrameNotification");
const QString Keyboard::InputModeDidChangeNotification = QStringLiteral("TextInputCurrentInputModeDidChangeNotification");
const QString Keyboard::FrameBeginUserInfoKey = QStringLiteral("KeyboardFrameBeginUserInfoKey");
const QString Keyboard::FrameEndUserInfoKey = QStringLiteral("KeyboardFrameEndUserInfoKey");
const QString Keyboard::AnimationDurationUserInfoKey = QStringLiteral("KeyboardAnimationDurationUserInfoKey");
const QString Keyboard::AnimationCurveUserInfoKey = QStringLiteral("KeyboardAnimationCurveUserInfoKey");

namespace {

const QColor kKeyboardGrey(209, 213, 219);

//! The bottom row of the keys: the globe, the space bar and the return key.
struct BottomRow {
    QRectF globe, space, ret;
};

BottomRow bottomRow(double w, double h)
{
    const double keyH = (h - 10) / 4 - 8;
    const double y = 10 + 3 * (keyH + 8);
    return {QRectF(3, y, 40, keyH), QRectF(50, y, w - 150, keyH), QRectF(w - 93, y, 90, keyH)};
}

//! What the return key does: a field hears its return, a text view gets a line break.
void pressReturnKey()
{
    if (ResponderView* r = Keyboard::firstResponder())
        r->returnKeyPressed();
}

//! The return key's title for the kind of key the editing field asks for.
QString returnKeyTitle(const ResponderView* r)
{
    switch (r ? r->returnKeyKind() : ReturnKeyType::Default) {
    case ReturnKeyType::Go:
        return QStringLiteral("前往");
    case ReturnKeyType::Next:
        return QStringLiteral("下一项");
    case ReturnKeyType::Done:
        return QStringLiteral("完成");
    case ReturnKeyType::Search:
        return QStringLiteral("搜索");
    case ReturnKeyType::Send:
        return QStringLiteral("发送");
    case ReturnKeyType::Default:
        break;
    }
    return QStringLiteral("换行");
}

//! The keys drawn at the bottom of the screen; the globe key switches to emoji,
//! the return key (titled for the field's return key kind) acts on the first responder.
class KeyboardView : public View {
public:
    using View::View;
    void paintContent(QPainter& p) override
    {
        p.fillRect(rect(), kKeyboardGrey);
        const bool emoji = Keyboard::primaryLanguage() == QLatin1String("emoji");
        const double w = width(), h = height();
        const double keyH = (h - 10) / 4 - 8;
        p.setFont(Font::systemFont(emoji ? 22 : 16));
        static const QStringList rows[] = {{"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"},
                                          {"a", "s", "d", "f", "g", "h", "j", "k", "l"},
                                          {"z", "x", "c", "v", "b", "n", "m"}};
        static const QStringList emojiRows[] = {
            {"😀", "😁", "😂", "😃", "😄", "😅", "😆"}, {"😉", "😊", "😋", "😌", "😍", "😏", "😐"},
            {"😒", "😓", "😔", "😖", "😘", "😚", "😜"}};
        for (int r = 0; r < 3; ++r) {
            const QStringList& keys = emoji ? emojiRows[r] : rows[r];
            const double kw = w / 10 - 6;
            const double start = (w - keys.size() * (kw + 6)) / 2 + 3;
            for (int i = 0; i < keys.size(); ++i) {
                QRectF k(start + i * (kw + 6), 10 + r * (keyH + 8), kw, keyH);
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                p.drawRoundedRect(k, 5, 5);
                p.setPen(Qt::black);
                p.drawText(k, Qt::AlignCenter, keys[i]);
            }
        }
        const auto [globe, space, ret] = bottomRow(w, h);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(172, 179, 188));
        p.drawRoundedRect(globe, 5, 5);
        p.drawRoundedRect(ret, 5, 5);
        p.setBrush(Qt::white);
        p.drawRoundedRect(space, 5, 5);
        p.setPen(Qt::black);
        p.setFont(Font::systemFont(15));
        p.drawText(globe, Qt::AlignCenter, QStringLiteral("🌐"));
        p.drawText(space, Qt::AlignCenter, emoji ? QStringLiteral("表情") : QStringLiteral("拼音"));
        p.drawText(ret, Qt::AlignCenter, returnKeyTitle(Keyboard::firstResponder()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const BottomRow row = bottomRow(width(), height());
        if (row.globe.contains(event->position()))
            Keyboard::toggleEmoji();
        else if (row.ret.contains(event->position()))
            pressReturnKey();
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

//! Watches the first responder and its superviews: a responder whose view
//! leaves the window (hidden, pushed over, popped, dismissed, removed) gives
//! up the keyboard, even when its should-end-editing hook would refuse.
class WindowWatch : public QObject {
public:
    void watch(ResponderView* responder);
    void stop();
    //! Whether the watched responder still shows in the window it took the keyboard in.
    static bool staysOnWindow(ResponderView* responder, const QWidget* top);
    const QWidget* top() const { return top_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void leave();
    void checkLater();
    QPointer<ResponderView> responder_;
    QList<QPointer<QWidget>> watched_;
    QPointer<QWidget> top_;
    bool checkPending_ = false;
};

struct State {
    QPointer<ResponderView> responder;
    //! The responder taking the keyboard while the one before is asked to resign.
    QPointer<ResponderView> taking;
    WindowWatch* watch = nullptr;
    QString language = QStringLiteral("zh-Hans");
    bool visible = false;
    bool switching = false;
    QPointer<View> host;
    QPointer<View> keys;
    QPointer<View> accessory;
    //! A responder's own input view, standing in for the keys.
    QPointer<View> input;
    //! The keyboard's grey behind an input view (which may be transparent).
    QPointer<View> backdrop;
};

State& state()
{
    static State s;
    return s;
}

WindowWatch& windowWatch()
{
    State& s = state();
    if (!s.watch)
        s.watch = new WindowWatch;
    return *s.watch;
}

void WindowWatch::watch(ResponderView* responder)
{
    stop();
    responder_ = responder;
    for (QWidget* w = responder; w; w = w->parentWidget()) {
        w->installEventFilter(this);
        watched_ << w;
        top_ = w;
    }
}

void WindowWatch::stop()
{
    for (const QPointer<QWidget>& w : std::as_const(watched_))
        if (w)
            w->removeEventFilter(this);
    watched_.clear();
    responder_ = nullptr;
    top_ = nullptr;
}

bool WindowWatch::staysOnWindow(ResponderView* responder, const QWidget* top)
{
    const QWidget* w = responder;
    for (; w && w->parentWidget(); w = w->parentWidget()) {
        const auto* v = qobject_cast<const View*>(w);
        // A view's own hidden flag: a view being moved to another superview is
        // hidden by Qt for a moment but not in the phone's sense.
        if (v ? v->isHiddenView() : w->isHidden())
            return false;
    }
    // The top-level window itself may be off screen (tests): only whether the
    // responder still belongs to it counts.
    return w == top;
}

bool WindowWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::HideToParent: {
        // Hidden in the phone's sense (not moved between superviews): the keyboard goes now,
        // before whatever the hiding leads to (a new screen's field may take it next).
        const auto* v = qobject_cast<const View*>(watched);
        if (v && v->isHiddenView())
            leave();
        else
            checkLater();
        break;
    }
    case QEvent::ParentChange:
        checkLater();
        break;
    default:
        break;
    }
    return false;
}

void WindowWatch::leave()
{
    QPointer<ResponderView> r = responder_;
    if (r && Keyboard::firstResponder() == r)
        resignForced(r);
}

void WindowWatch::checkLater()
{
    if (checkPending_)
        return;
    checkPending_ = true;
    QPointer<WindowWatch> self(this);
    platform::MainQueue::async([self] {
        if (!self)
            return;
        self->checkPending_ = false;
        ResponderView* r = self->responder_;
        if (r && Keyboard::firstResponder() == r && !staysOnWindow(r, self->top_))
            self->leave();
    });
}

double accessoryHeight()
{
    return state().accessory ? state().accessory->height() : 0;
}

//! The keys, or the responder's own input view in their place.
double inputHeight()
{
    return state().input ? state().input->height() : Keyboard::kHeight;
}

Rect shownFrame()
{
    const Size screen = PhoneWindow::shared().screenSize();
    const double h = inputHeight() + accessoryHeight();
    return Rect(0, screen.height() - h, screen.width(), h);
}

Rect hiddenFrame()
{
    const Size screen = PhoneWindow::shared().screenSize();
    const double h = inputHeight() + accessoryHeight();
    return Rect(0, screen.height(), screen.width(), h);
}

void post(const QString& name, const Rect& begin, const Rect& end)
{
    QVariantMap info;
    info.insert(Keyboard::FrameBeginUserInfoKey, QVariant::fromValue(begin));
    info.insert(Keyboard::FrameEndUserInfoKey, QVariant::fromValue(end));
    info.insert(Keyboard::AnimationDurationUserInfoKey, Keyboard::kAnimationDuration);
    info.insert(Keyboard::AnimationCurveUserInfoKey, Keyboard::kAnimationCurve);
    platform::NotificationCenter::defaultCenter().postNotificationName(name, {}, info);
}

View* host()
{
    State& s = state();
    View* container = PhoneWindow::shared().keyboardHost();
    if (s.host != container) {
        s.host = container;
        s.keys = new KeyboardView(Rect(0, 0, container->width(), Keyboard::kHeight), container);
        s.backdrop = new View(Rect(0, 0, container->width(), Keyboard::kHeight), container);
        s.backdrop->setBackgroundColor(kKeyboardGrey);
        s.backdrop->setHidden(true);
    }
    return s.host;
}

//! Puts the responder's accessory view and its input view (or the keys) into the keyboard.
void placeInputViews(ResponderView* responder)
{
    State& s = state();
    View* h = host();
    View* accessory = responder ? responder->inputAccessoryView() : nullptr;
    View* input = responder ? responder->inputView() : nullptr;
    if (s.accessory && s.accessory != accessory && s.accessory->parentWidget() == h)
        s.accessory->removeFromSuperview();
    if (s.input && s.input != input && s.input->parentWidget() == h)
        s.input->removeFromSuperview();
    s.accessory = accessory;
    s.input = input;
    const double width = PhoneWindow::shared().screenSize().width();
    const double accH = accessoryHeight();
    if (s.accessory) {
        if (s.accessory->parentWidget() != h)
            h->addSubview(s.accessory);
        s.accessory->setFrame(Rect(0, 0, width, accH));
    }
    if (s.input) {
        if (s.input->parentWidget() != h)
            h->addSubview(s.input);
        s.input->setFrame(Rect(0, accH, width, s.input->height()));
        s.input->setHidden(false);
        s.backdrop->setFrame(s.input->frame());
        s.backdrop->lower();
    }
    s.backdrop->setHidden(s.input == nullptr);
    s.keys->setHidden(s.input != nullptr);
    s.keys->setFrame(Rect(0, accH, width, Keyboard::kHeight));
}

void animateTo(View* h, const Rect& begin, const Rect& end)
{
    View::animate(Keyboard::kAnimationDuration, 0,
                  AnimationOptions::fromRaw(unsigned(Keyboard::kAnimationCurve) << 16),
                  [h, end] { h->setFrame(end); },
                  [begin, end](bool) {
                      if (!state().visible)
                          return;
                      post(Keyboard::DidShowNotification, begin, end);
                      post(Keyboard::DidChangeFrameNotification, begin, end);
                  });
}

} // namespace

bool Keyboard::isVisible() { return state().visible; }

Rect Keyboard::frame() { return state().visible ? shownFrame() : hiddenFrame(); }

ResponderView* Keyboard::firstResponder() { return state().responder; }

ResponderView* Keyboard::takingResponder() { return state().taking; }

Rect Keyboard::frameFor(ResponderView* responder)
{
    const Size screen = PhoneWindow::shared().screenSize();
    View* input = responder ? responder->inputView() : nullptr;
    View* accessory = responder ? responder->inputAccessoryView() : nullptr;
    const double h = (input ? input->height() : kHeight) + (accessory ? accessory->height() : 0);
    return Rect(0, screen.height() - h, screen.width(), h);
}

namespace {
//! Where a key of the bottom row stands on the screen while the keys show.
Rect bottomRowKey(QRectF BottomRow::*key)
{
    State& s = state();
    if (!s.visible || !s.keys || s.keys->isHiddenView())
        return Rect();
    const Rect keys = s.keys->frame().translated(s.host->frame().topLeft());
    return (bottomRow(keys.width(), keys.height()).*key).translated(keys.topLeft());
}
} // namespace

Rect Keyboard::returnKeyFrame() { return bottomRowKey(&BottomRow::ret); }

Rect Keyboard::globeKeyFrame() { return bottomRowKey(&BottomRow::globe); }

QString Keyboard::returnKeyTitle() { return ui::returnKeyTitle(firstResponder()); }

QString Keyboard::primaryLanguage() { return state().language; }

void Keyboard::setPrimaryLanguage(const QString& language)
{
    State& s = state();
    if (s.language == language && s.language.isNull() == language.isNull())
        return;
    s.language = language;
    if (s.keys)
        s.keys->update();
    platform::NotificationCenter::defaultCenter().postNotificationName(InputModeDidChangeNotification);
}

void Keyboard::toggleEmoji()
{
    setPrimaryLanguage(primaryLanguage() == QLatin1String("emoji") ? QStringLiteral("zh-Hans")
                                                                   : QStringLiteral("emoji"));
}

void Keyboard::reset()
{
    State& s = state();
    windowWatch().stop();
    s.responder = nullptr;
    s.taking = nullptr;
    s.visible = false;
    s.switching = false;
    s.language = QStringLiteral("zh-Hans");
    if (s.host)
        s.host->setHidden(true);
    s.accessory = nullptr;
    s.input = nullptr;
    s.backdrop = nullptr;
    s.host = nullptr;
    s.keys = nullptr;
}

bool Keyboard::take(ResponderView* input)
{
    State& s = state();
    if (s.responder == input)
        return true;
    if (ResponderView* old = s.responder) {
        s.switching = true;
        s.taking = input;
        bool resigned = true;
        // One that left its window is not asked to stay.
        if (WindowWatch::staysOnWindow(old, windowWatch().top()))
            resigned = old->resignFirstResponder();
        else
            resignForced(old);
        s.taking = nullptr;
        s.switching = false;
        if (!resigned)
            return false;
    }
    s.responder = input;
    windowWatch().watch(input);
    const Rect begin = frame();
    const bool wasVisible = s.visible;
    placeInputViews(input);
    s.visible = true;
    const Rect end = shownFrame();
    View* h = host();
    if (!wasVisible)
        h->setFrame(hiddenFrame());
    h->setHidden(false);
    h->raise();
    post(WillChangeFrameNotification, begin, end);
    post(WillShowNotification, begin, end);
    animateTo(h, begin, end);
    return true;
}

void Keyboard::reload(ResponderView* input)
{
    State& s = state();
    if (s.responder != input || !s.visible)
        return;
    if (s.input == input->inputView() && s.accessory == input->inputAccessoryView())
        return; // nothing to swap
    const Rect begin = frame();
    placeInputViews(input);
    const Rect end = shownFrame();
    View* h = host();
    h->raise();
    // As on the phone: a new input view is a keyboard that shows again, in its new frame.
    post(WillChangeFrameNotification, begin, end);
    post(WillShowNotification, begin, end);
    animateTo(h, begin, end);
}

void Keyboard::release(ResponderView* input)
{
    State& s = state();
    if (s.responder != input)
        return;
    s.responder = nullptr;
    windowWatch().stop();
    // The emoji keys belong to the field that turned them on: its editing ends them.
    setPrimaryLanguage(QStringLiteral("zh-Hans"));
    if (s.switching || !s.visible)
        return;
    const Rect begin = frame();
    s.visible = false;
    const Rect end = hiddenFrame();
    post(WillChangeFrameNotification, begin, end);
    post(WillHideNotification, begin, end);
    QPointer<View> h = host();
    View::animate(kAnimationDuration, 0, AnimationOptions::fromRaw(unsigned(kAnimationCurve) << 16),
                  [h, end] {
                      if (h)
                          h->setFrame(end);
                  },
                  [h, begin, end](bool) {
                      if (state().visible)
                          return;
                      if (h)
                          h->setHidden(true);
                      post(DidHideNotification, begin, end);
                      post(DidChangeFrameNotification, begin, end);
                  });
}

} // namespace ui
