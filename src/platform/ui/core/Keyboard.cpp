#include "platform/ui/core/Keyboard.h"
#include "platform/ui/core/Keyboard_p.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/Responder_p.h"
#include "platform/ui/core/SecondClick_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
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

//! What a key of the drawn keyboard does.
enum class KeyKind { Character, Delete, Mode, Globe, Space, Return };

struct Key {
    QRectF rect;
    KeyKind kind;
    QString title;
};

//! Which keys the keyboard shows.
enum class KeySet { Letters, Digits, Emoji };

//! The keys of a keyboard `w` x `h` points: three rows of characters (the
//! delete key at the end of the third), then the globe key, the key that
//! switches between letters and digits, the space bar and the return key.
QList<Key> keyLayout(double w, double h, KeySet set, const QString& returnTitle)
{
    static const QStringList letters[] = {{"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"},
                                          {"a", "s", "d", "f", "g", "h", "j", "k", "l"},
                                          {"z", "x", "c", "v", "b", "n", "m"}};
    static const QStringList digits[] = {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"},
                                         {"-", "/", ":", ";", "(", ")", "$", "&", "@"},
                                         {".", ",", "?", "!", "'"}};
    static const QStringList emoji[] = {{"😀", "😁", "😂", "😃", "😄", "😅", "😆"},
                                        {"😉", "😊", "😋", "😌", "😍", "😏", "😐"},
                                        {"😒", "😓", "😔", "😖", "😘", "😚", "😜"}};
    const QStringList* rows = set == KeySet::Emoji ? emoji : set == KeySet::Digits ? digits : letters;
    const double keyH = (h - 10) / 4 - 8;
    const double kw = w / 10 - 6;
    QList<Key> keys;
    for (int r = 0; r < 3; ++r) {
        const double start = (w - double(rows[r].size()) * (kw + 6)) / 2 + 3;
        for (int i = 0; i < rows[r].size(); ++i)
            keys.append({QRectF(start + i * (kw + 6), 10 + r * (keyH + 8), kw, keyH), KeyKind::Character, rows[r][i]});
    }
    keys.append({QRectF(w - 3 - kw * 1.5, 10 + 2 * (keyH + 8), kw * 1.5, keyH), KeyKind::Delete, QStringLiteral("⌫")});
    const double y = 10 + 3 * (keyH + 8);
    keys.append({QRectF(3, y, 40, keyH), KeyKind::Globe, QStringLiteral("🌐")});
    double spaceLeft = 50;
    if (set != KeySet::Emoji) {
        keys.append({QRectF(50, y, 40, keyH), KeyKind::Mode,
                     set == KeySet::Digits ? QStringLiteral("ABC") : QStringLiteral("123")});
        spaceLeft = 97;
    }
    keys.append({QRectF(spaceLeft, y, w - 100 - spaceLeft, keyH), KeyKind::Space,
                 set == KeySet::Emoji ? QStringLiteral("表情") : QStringLiteral("拼音")});
    keys.append({QRectF(w - 93, y, 90, keyH), KeyKind::Return, returnTitle});
    return keys;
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

//! A key press and release handed to the editor that has the focus, as the
//! window system hands a real key's: the field's text rules see them alike.
void sendKey(QWidget* editor, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(editor, &release);
}

//! What a drawn key types into the editing field: letters, digits, signs and
//! the space as key presses, the delete key as Backspace, an emoji as the
//! input method's commit (as the desktop's keys and input method type them).
void typeKey(const Key& key)
{
    ResponderView* r = Keyboard::firstResponder();
    QWidget* editor = r ? r->window()->focusWidget() : nullptr;
    if (!r || !editor || (editor != r && !r->isAncestorOf(editor)))
        return;
    if (key.kind == KeyKind::Delete) {
        sendKey(editor, Qt::Key_Backspace, QString());
        return;
    }
    const QString text = key.kind == KeyKind::Space ? QStringLiteral(" ") : key.title;
    const char16_t c = text.at(0).unicode();
    if (text.size() == 1 && c >= u' ' && c < 0x7f) {
        // Qt's key for a letter is its capital's code, for the others their own.
        sendKey(editor, c >= u'a' && c <= u'z' ? int(c - u'a' + u'A') : int(c), text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(editor, &commit);
}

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
    //! The digits and signs show in place of the letters ("123").
    bool digits = false;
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

//! The keys drawn at the bottom of the screen: the character keys type into
//! the editing field, the globe key switches to emoji, "123" to digits, the
//! return key (titled for the editing field's return key kind) acts on it.
class KeyboardView : public View {
public:
    //! The grey is the view's own background: what the keys cover is out of
    //! sight for whoever asks what shows (the test driver's readers too).
    KeyboardView(const Rect& frame, QWidget* parent) : View(frame, parent) { setBackgroundColor(kKeyboardGrey); }
    KeySet keySet() const
    {
        if (Keyboard::primaryLanguage() == QLatin1String("emoji"))
            return KeySet::Emoji;
        return state().digits ? KeySet::Digits : KeySet::Letters;
    }
    QList<Key> keys() const { return keyLayout(width(), height(), keySet(), returnTitle_); }
    //! Titles the return key for the field that edits now.
    void retitle()
    {
        returnTitle_ = returnKeyTitle(Keyboard::firstResponder());
        update();
    }
    QString returnTitle() const { return returnTitle_; }
    void paintContent(QPainter& p) override
    {
        const bool emoji = keySet() == KeySet::Emoji;
        for (const Key& key : keys()) {
            const bool grey = key.kind != KeyKind::Character && key.kind != KeyKind::Space;
            p.setPen(Qt::NoPen);
            p.setBrush(grey ? QColor(172, 179, 188) : QColor(Qt::white));
            p.drawRoundedRect(key.rect, 5, 5);
            p.setPen(Qt::black);
            p.setFont(Font::systemFont(key.kind == KeyKind::Character ? (emoji ? 22 : 16) : 15));
            p.drawText(key.rect, Qt::AlignCenter, key.title);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        for (const Key& key : keys()) {
            if (!key.rect.contains(event->position()))
                continue;
            switch (key.kind) {
            case KeyKind::Globe:
                Keyboard::toggleEmoji();
                break;
            case KeyKind::Mode:
                state().digits = !state().digits;
                update();
                break;
            case KeyKind::Return:
                if (ResponderView* r = Keyboard::firstResponder())
                    r->returnKeyPressed();
                break;
            default:
                typeKey(key);
                break;
            }
            return;
        }
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    QString returnTitle_;
};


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
    // The top-level window itself may be off screen (tests): only whether the
    // responder still belongs to it counts.
    const QWidget* w = responder;
    while (w && w->parentWidget())
        w = w->parentWidget();
    return w == top && showsInWindow(responder);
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
    // The keys are titled for the field that edits now (its return key kind).
    static_cast<KeyboardView*>(s.keys.data())->retitle();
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
//! Where the first drawn key of `kind` (titled `title`, when one is given)
//! stands on the screen while the keys show.
Rect drawnKey(KeyKind kind, const QString& title = QString())
{
    State& s = state();
    if (!s.visible || !s.keys || s.keys->isHiddenView())
        return Rect();
    const Rect keys = s.keys->frame().translated(s.host->frame().topLeft());
    for (const Key& key : static_cast<KeyboardView*>(s.keys.data())->keys())
        if (key.kind == kind && (title.isNull() || key.title == title))
            return Rect(key.rect).translated(keys.topLeft());
    return Rect();
}
} // namespace

Rect Keyboard::returnKeyFrame() { return drawnKey(KeyKind::Return); }

Rect Keyboard::globeKeyFrame() { return drawnKey(KeyKind::Globe); }

Rect keyboardKeyFrame(const QString& title)
{
    for (KeyKind kind : {KeyKind::Character, KeyKind::Delete, KeyKind::Mode, KeyKind::Globe, KeyKind::Space, KeyKind::Return})
        if (const Rect r = drawnKey(kind, title); !r.isNull())
            return r;
    return Rect();
}

ReturnKeyKind& ReturnKeyKind::operator=(ReturnKeyType kind)
{
    if (kind_ == kind)
        return *this;
    kind_ = kind;
    // The field that edits may be this one: the drawn key follows its kind.
    const State& s = state();
    if (s.keys && s.responder)
        static_cast<KeyboardView*>(s.keys.data())->retitle();
    return *this;
}

QString Keyboard::returnKeyTitle()
{
    const State& s = state();
    return s.visible && s.keys && !s.keys->isHiddenView() ? static_cast<KeyboardView*>(s.keys.data())->returnTitle()
                                                          : QString();
}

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
    s.digits = false;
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
    SecondClickHold::sceneChanged(); // the keys now type into another field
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
    SecondClickHold::sceneChanged();
    windowWatch().stop();
    // The emoji keys belong to the field that turned them on: its editing ends them.
    setPrimaryLanguage(QStringLiteral("zh-Hans"));
    s.digits = false;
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
