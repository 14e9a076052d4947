/*
 * Imitates the phone's on-screen keyboard: it draws the keys, slides their host view in and out
 * and posts notifications that carry the frames. One shared State holds the responder, the
 * language and the views. take() first makes the old responder resign, reload() swaps the input
 * views while the keyboard is up, and release() slides it out. All three post the Will
 * notifications before the animation; the Did notifications follow at its end, if the keyboard has
 * not been turned round meanwhile.
 */
#include "platform/ui/Keyboard.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Font.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/Responder.h"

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

//! The keys drawn at the bottom of the screen; the globe key switches to emoji.
class KeyboardView : public View {
public:
    using View::View;
    void paintContent(QPainter& p) override
    {
        p.fillRect(rect(), QColor(209, 213, 219));
        const bool emoji = Keyboard::primaryLanguage() == QLatin1String("emoji");
        const double w = width(), h = height();
        // Four rows share the height below a margin of 10, each followed by a gap of 8. At a
        // height of 210 a key is 200 / 4 - 8 = 42 high and the rows start at 10, 60, 110 and 160.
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
            // Key widths are based on ten keys to a row, whatever the row holds, and shorter rows
            // are centred. At a width of 320 a key is 26 wide; ten keys start at 3, nine at (320 -
            // 288) / 2 + 3 = 19.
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
        const double y = 10 + 3 * (keyH + 8);
        // The space bar takes what the two fixed keys leave: at a width of 320 the globe spans 3
        // to 43, the space bar 50 to 220 and the return key 227 to 317.
        const QRectF globe(3, y, 40, keyH), space(50, y, w - 150, keyH), ret(w - 93, y, 90, keyH);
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
        p.drawText(ret, Qt::AlignCenter, QStringLiteral("换行"));
    }
    // Just the globe key reacts; the other keys are only drawn. The rectangle repeats the globe's
    // geometry from paintContent(), so the two must change together.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const double keyH = (height() - 10) / 4 - 8;
        if (QRectF(3, 10 + 3 * (keyH + 8), 40, keyH).contains(event->position()))
            Keyboard::toggleEmoji();
    }
    // Accepting the press makes Qt deliver the release here instead of passing the press on to the
    // parent.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

// The views belong to others and may be destroyed at any time, so they are held as QPointers,
// which then turn null.
struct State {
    QPointer<ResponderView> responder;
    QString language = QStringLiteral("zh-Hans");
    // Changes when a slide starts, not when it ends, so a completion can tell whether its slide
    // was overtaken.
    bool visible = false;
    // True while take() makes the old responder resign, which keeps release() from sliding the
    // keyboard out between two fields.
    bool switching = false;
    QPointer<View> host;
    QPointer<View> keys;
    QPointer<View> accessory;
    //! A responder's own input view, standing in for the keys.
    QPointer<View> input;
};

State& state()
{
    static State s;
    return s;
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

// The frame spans the accessory and the input together. On a screen 568 high, with an input of 216
// and an accessory of 44, it is 260 high and starts at 308.
Rect shownFrame()
{
    const Size screen = PhoneWindow::shared().screenSize();
    const double h = inputHeight() + accessoryHeight();
    return Rect(0, screen.height() - h, screen.width(), h);
}

// Same size as the shown frame, but with its top on the screen's lower edge.
Rect hiddenFrame()
{
    const Size screen = PhoneWindow::shared().screenSize();
    const double h = inputHeight() + accessoryHeight();
    return Rect(0, screen.height(), screen.width(), h);
}

// Each notification carries both frames and the timing, so a listener can move its own views along
// with the keyboard.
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
    // A changed container, or a reset(), leads to a new keys view as a child of the current
    // container.
    if (s.host != container) {
        s.host = container;
        s.keys = new KeyboardView(Rect(0, 0, container->width(), Keyboard::kHeight), container);
    }
    return s.host;
}

//! Puts the responder's accessory view and its input view (or the keys) into the keyboard.
void placeInputViews(ResponderView* responder)
{
    State& s = state();
    // Comes first because host() creates s.keys, which is used below.
    View* h = host();
    View* accessory = responder ? responder->inputAccessoryView() : nullptr;
    View* input = responder ? responder->inputView() : nullptr;
    // An old view is removed only while it still sits in the host; one that has been put elsewhere
    // since is left alone.
    if (s.accessory && s.accessory != accessory && s.accessory->parentWidget() == h)
        s.accessory->removeFromSuperview();
    if (s.input && s.input != input && s.input->parentWidget() == h)
        s.input->removeFromSuperview();
    // Must be set before accessoryHeight() is called, as that reads the state.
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
        // The input view keeps its own height, from which inputHeight() works out the keyboard's
        // frame.
        s.input->setFrame(Rect(0, accH, width, s.input->height()));
        s.input->setHidden(false);
    }
    s.keys->setHidden(s.input != nullptr);
    s.keys->setFrame(Rect(0, accH, width, Keyboard::kHeight));
}

void animateTo(View* h, const Rect& begin, const Rect& end)
{
    View::animate(Keyboard::kAnimationDuration, 0,
                  AnimationOptions::fromRaw(unsigned(Keyboard::kAnimationCurve) << 16),
                  [h, end] { h->setFrame(end); },
                  [begin, end](bool) {
                      // release() has begun meanwhile, so the keyboard is on its way out and must
                      // not be reported as shown.
                      if (!state().visible)
                          return;
                      post(Keyboard::DidShowNotification, begin, end);
                      post(Keyboard::DidChangeFrameNotification, begin, end);
                  });
}

} // namespace

bool Keyboard::isVisible() { return state().visible; }

// Gives the frame the keyboard is heading for, not its place in the middle of a slide.
Rect Keyboard::frame() { return state().visible ? shownFrame() : hiddenFrame(); }

ResponderView* Keyboard::firstResponder() { return state().responder; }

QString Keyboard::primaryLanguage() { return state().language; }

void Keyboard::setPrimaryLanguage(const QString& language)
{
    State& s = state();
    // QString treats null and empty as equal, so isNull() is compared as well to let a change
    // between the two count.
    if (s.language == language && s.language.isNull() == language.isNull())
        return;
    s.language = language;
    // There are no keys until the keyboard has first been placed.
    if (s.keys)
        s.keys->update();
    platform::NotificationCenter::defaultCenter().postNotificationName(InputModeDidChangeNotification);
}

void Keyboard::toggleEmoji()
{
    // Leaving emoji leads to zh-Hans, whatever the language was before.
    setPrimaryLanguage(primaryLanguage() == QLatin1String("emoji") ? QStringLiteral("zh-Hans")
                                                                   : QStringLiteral("emoji"));
}

// Posts no notifications and doesn't ask the responder to resign. The host is hidden before its
// pointer is dropped, since nothing could reach it here afterwards.
void Keyboard::reset()
{
    State& s = state();
    s.responder = nullptr;
    s.visible = false;
    s.switching = false;
    s.language = QStringLiteral("zh-Hans");
    if (s.host)
        s.host->setHidden(true);
    s.accessory = nullptr;
    s.input = nullptr;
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
        // The old responder may refuse, and then it keeps the keyboard and the caller gets false.
        // If it agrees, its release() clears the responder but leaves the keyboard up.
        const bool resigned = old->resignFirstResponder();
        s.switching = false;
        if (!resigned)
            return false;
    }
    s.responder = input;
    // Read before the views are swapped, because a new accessory or input view changes the height
    // this frame is based on.
    const Rect begin = frame();
    const bool wasVisible = s.visible;
    placeInputViews(input);
    s.visible = true;
    const Rect end = shownFrame();
    View* h = host();
    // A keyboard coming up starts below the screen at its new height; one already up moves on from
    // where it is.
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
    // A responder that doesn't hold the keyboard changes nothing here; its views are picked up
    // when take() places them.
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
    // While switching, take() goes on to show the keyboard for the next responder, so it stays up.
    if (s.switching || !s.visible)
        return;
    // Must be read before visible is cleared, or frame() would already give the hidden frame.
    const Rect begin = frame();
    s.visible = false;
    const Rect end = hiddenFrame();
    post(WillChangeFrameNotification, begin, end);
    post(WillHideNotification, begin, end);
    // The host may be destroyed before the animation ends, so both callbacks test the pointer.
    QPointer<View> h = host();
    View::animate(kAnimationDuration, 0, AnimationOptions::fromRaw(unsigned(kAnimationCurve) << 16),
                  [h, end] {
                      if (h)
                          h->setFrame(end);
                  },
                  [h, begin, end](bool) {
                      // The keyboard was taken again during the slide, so it must not be hidden
                      // now.
                      if (state().visible)
                          return;
                      if (h)
                          h->setHidden(true);
                      post(DidHideNotification, begin, end);
                      post(DidChangeFrameNotification, begin, end);
                  });
}

} // namespace ui
