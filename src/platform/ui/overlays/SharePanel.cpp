/*
 * Builds a share card in an alert-level window and reports one outcome to the caller's callback.
 * The window, card and callback live in a single shared state, so there is at most one panel to
 * answer. The buttons all go through answer(), which empties that state, takes the window down and
 * only then calls back; show() uses the same road to cancel a panel that is still up. reset()
 * clears everything without calling back.
 */
#include "platform/ui/overlays/SharePanel.h"

#include "platform/core/ResetRegistry.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/Window.h"

#include <QPointer>

namespace ui {

namespace {

constexpr double kCardWidth = 284;
constexpr double kMargin = 14;

// The card is a child of the window and dies with it. The QPointers turn null if the window is
// destroyed elsewhere, which then reads as no panel shown.
struct State {
    QPointer<Window> window;
    QPointer<View> card;
    std::function<void(SharePanel::Outcome)> done;
};

State& state()
{
    static State s;
    return s;
}

// Takes position and width from `box` and works out the height itself. With 5 lines of 18 allowed,
// text needing 126 is cut to 90 and text needing 36 gets 36. Empty text still takes one line, and
// a count of 0 or less sets no limit.
Label* addLabel(View* card, const QString& text, const QFont& font, const QColor& color, const Rect& box, int lines)
{
    auto* label = new Label(text, box, card);
    label->setFont(font);
    label->setTextColor(color);
    label->setNumberOfLines(lines);
    label->setLineBreakMode(lines == 1 ? LineBreakMode::TruncatingMiddle : LineBreakMode::WordWrap);
    const Size fit = Text::sizeWithFont(text, font, Size(box.width(), 0));
    const double lineHeight = Text::sizeWithFont(QStringLiteral("国"), font, Size(box.width(), 0)).height();
    const double height = lines > 0 ? qMin(fit.height(), lineHeight * lines) : fit.height();
    label->setFrame(Rect(box.x(), box.y(), box.width(), qMax(height, lineHeight)));
    return label;
}

Button* addButton(View* card, const QString& title, const Rect& frame, const QColor& color, bool bold,
                  SharePanel::Outcome outcome)
{
    auto* button = new Button(frame, card, ButtonType::System);
    button->setTitle(title);
    button->titleLabel()->setFont(bold ? Font::boldSystemFont(16) : Font::systemFont(bold ? 16 : 14));
    button->setTitleColor(color);
    // Captures only the outcome; the panel is looked up in the shared state when the button is
    // pressed.
    button->addAction(ControlEvent::TouchUpInside, [outcome] { SharePanel::answer(outcome); });
    return button;
}

} // namespace

void SharePanel::show(const Content& content, std::function<void(Outcome)> done)
{
    // Ends the panel that is up, so its callback hears Cancelled before the new one is built.
    answer(Outcome::Cancelled);
    State& s = state();
    auto* window = new Window(Window::LevelAlert);
    window->setBackgroundColor(QColor(0, 0, 0, 102));
    window->setHidden(false);
    const Size screen = PhoneWindow::shared().screenSize();

    // The height of 100 is provisional; the real frame is set once the content has been stacked
    // and its total height is known.
    auto* card = new View(Rect(0, 0, kCardWidth, 100), window);
    card->setBackgroundColor(QColor(250, 250, 250));
    card->setCornerRadius(8);
    card->setClipsToBounds(true);
    card->setAccessibleName(QStringLiteral("分享到") + content.targetName);

    double y = kMargin;
    const double inner = kCardWidth - 2 * kMargin;
    addLabel(card, QStringLiteral("分享到") + content.targetName, Font::boldSystemFont(17), QColor(30, 30, 30),
             Rect(kMargin, y, inner, 0), 1)
        ->setTextAlignment(TextAlignment::Center);
    y += 32;

    auto* picture = new ImageView(Rect(kMargin, y, kPictureSide, kPictureSide), card);
    picture->setImage(content.picture);
    picture->setContentMode(ContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    picture->setBackgroundColor(QColor(225, 225, 225));
    // The title column starts right of the picture at 14 + 112 + 10 = 136, which leaves 284 - 136
    // - 14 = 134 for its width.
    const double side = kMargin + kPictureSide + 10;
    addLabel(card, content.title, Font::boldSystemFont(15), QColor(30, 30, 30), Rect(side, y, kCardWidth - side - kMargin, 0),
             5);
    y += kPictureSide + 10;
    // An empty text takes no room, so the link moves up to just below the picture.
    if (!content.text.isEmpty()) {
        Label* text = addLabel(card, content.text, Font::systemFont(13), QColor(70, 70, 70), Rect(kMargin, y, inner, 0), 5);
        y = text->frame().bottom() + 8;
    }
    Label* link = addLabel(card, content.link, Font::systemFont(11), QColor(110, 130, 160), Rect(kMargin, y, inner, 0), 2);
    link->setLineBreakMode(LineBreakMode::CharWrap);
    y = link->frame().bottom() + 12;

    const double half = kCardWidth / 2;
    addButton(card, QStringLiteral("取消"), Rect(0, y, half, 44), Colors::tint(), false, Outcome::Cancelled);
    addButton(card, QStringLiteral("发送"), Rect(half, y, half, 44), Colors::tint(), true, Outcome::Sent);
    y += 44;
    addButton(card, QStringLiteral("模拟发送失败"), Rect(0, y, kCardWidth, 32), QColor(200, 60, 50), false,
              Outcome::Failed);
    y += 36;
    // By now `y` is the full card height. On a screen 480 high, a card of 300 starts at 90, while
    // one of 460 would start at 10 and is held at 20.
    card->setFrame(Rect((screen.width() - kCardWidth) / 2, qMax(20.0, (screen.height() - y) / 2), kCardWidth, y));

    s.window = window;
    s.card = card;
    s.done = std::move(done);
}

View* SharePanel::current() { return state().card; }

bool SharePanel::answer(Outcome outcome)
{
    State& s = state();
    if (!s.window)
        return false;
    // The shared state is emptied before the callback runs, so the callback can show a new panel
    // without this call taking it down.
    auto done = std::exchange(s.done, {});
    QPointer<Window> window = std::exchange(s.window, {});
    s.card.clear();
    window->setHidden(true);
    // Deferred, because the call usually comes from a button inside this very window.
    window->deleteLater();
    if (done)
        done(outcome);
    return true;
}

void SharePanel::reset()
{
    State& s = state();
    // Dropped first, so nobody is told an outcome. Unlike answer(), the window is deleted at once
    // instead of waiting for the event loop.
    s.done = {};
    if (s.window) {
        s.window->setHidden(true);
        delete s.window.data();
    }
    s.window.clear();
    s.card.clear();
}

} // namespace ui

namespace {
// Tests put the panel back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Screens, "share panel",
                                                  [] { ui::SharePanel::reset(); });
} // namespace
