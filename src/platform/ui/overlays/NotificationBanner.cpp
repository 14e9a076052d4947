/*
 * Shows banners one at a time at the top of the screen, the others waiting in a queue. show()
 * appends and calls showNext(), which does nothing while a banner is up; otherwise it slides the
 * next one in and starts its timer. The timer, a tap or a dismissal leads to hideCurrent(), which
 * removes the banner and calls showNext() again. All of them work on one shared State, whose
 * window is kept and reused between banners.
 */
#include "platform/ui/overlays/NotificationBanner.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/Window.h"

#include <QList>

#include <cstdint>

namespace ui {

namespace {

class BannerView : public View {
public:
    BannerView(const NotificationBanner::Content& c, QWidget* parent) : View(parent), content(c)
    {
        setBackgroundColor(QColor(0, 0, 0, 230));
        const double w = PhoneWindow::shared().screenSize().width();
        double x = 10;
        if (!c.image.isNull()) {
            auto* img = new ImageView(c.image, this);
            img->setFrame(Rect(10, 26, 20, 20));
            img->setContentMode(ContentMode::ScaleAspectFit);
            // With an image the text starts at 38: 10 of margin, 20 of image and a gap of 8.
            x = 38;
        }
        title = new Label(c.title, Rect(x, 22, w - x - 10, 18), this);
        title->setFont(Font::boldSystemFont(14));
        title->setTextColor(Qt::white);
        detail = new Label(c.detail, Rect(x, 40, w - x - 10, 18), this);
        detail->setFont(Font::systemFont(13));
        detail->setTextColor(Qt::white);
        setAccessibleName(c.title.isEmpty() ? c.detail : c.title + QLatin1Char(' ') + c.detail);
        onTap([] { NotificationBanner::tapCurrent(); });
    }
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    NotificationBanner::Content content;
    Label* title = nullptr;
    Label* detail = nullptr;
};

// A nonzero pendingHide is the queued timer for the current banner; zero means none is waiting.
struct State {
    QList<NotificationBanner::Content> queue;
    QPointer<Window> window;
    QPointer<BannerView> current;
    std::uint64_t pendingHide = 0;
};

State& state()
{
    static State s;
    return s;
}

void showNext();

void hideCurrent(bool animated)
{
    State& s = state();
    // Otherwise the old timer would go off during the next banner and cut it short.
    if (s.pendingHide) {
        platform::MainQueue::cancel(s.pendingHide);
        s.pendingHide = 0;
    }
    QPointer<BannerView> banner = s.current;
    // Cleared before the slide out, so a second dismissal doesn't take the same banner and
    // current() no longer reports it.
    s.current = nullptr;
    if (!banner) {
        showNext();
        return;
    }
    auto gone = [banner](bool) {
        if (banner)
            banner->removeFromSuperviewAndDelete();
        // A show() during the slide may already have put up a new banner, so the window is hidden
        // just when none is current.
        if (state().window && !state().current)
            state().window->setHidden(true);
        showNext();
    };
    if (animated) {
        const Rect f = banner->frame();
        View::animate(NotificationBanner::kSlideDuration, [banner, f] { banner->setFrame(f.translated(0, -f.height())); },
                      gone);
    } else {
        gone(true);
    }
}

void showNext()
{
    State& s = state();
    if (s.current || s.queue.isEmpty())
        return;
    const NotificationBanner::Content c = s.queue.takeFirst();
    if (!s.window) {
        s.window = new Window(Window::LevelStatusBar + 1);
        s.window->setFrame(Rect(0, 0, PhoneWindow::shared().screenSize().width(), NotificationBanner::kHeight));
    }
    s.window->setHidden(false);
    auto* banner = new BannerView(c, s.window);
    const double w = PhoneWindow::shared().screenSize().width();
    // Starts one full height above the screen, then slides down to 0.
    banner->setFrame(Rect(0, -NotificationBanner::kHeight, w, NotificationBanner::kHeight));
    s.current = banner;
    View::animate(NotificationBanner::kSlideDuration,
                  [banner, w] { banner->setFrame(Rect(0, 0, w, NotificationBanner::kHeight)); });
    // Counted from the start of the slide in, so that time is part of the banner's seconds.
    // Negative values count as 0.
    s.pendingHide = platform::MainQueue::after(qMax(0.0, c.seconds), [] {
        // This timer has fired, so hideCurrent() must not try to cancel it.
        state().pendingHide = 0;
        hideCurrent(true);
    });
}

} // namespace

void NotificationBanner::show(const Content& content)
{
    state().queue << content;
    showNext();
}

void NotificationBanner::show(const QString& title, const QString& detail, const Image& image, double seconds,
                              std::function<void()> onTap)
{
    show(Content{title, detail, image, seconds, std::move(onTap)});
}

View* NotificationBanner::current() { return state().current; }

QString NotificationBanner::currentTitle() { return state().current ? state().current->content.title : QString(); }

QString NotificationBanner::currentDetail() { return state().current ? state().current->content.detail : QString(); }

int NotificationBanner::queuedCount() { return int(state().queue.size()); }

bool NotificationBanner::tapCurrent()
{
    State& s = state();
    if (!s.current)
        return false;
    // Copied first, as hiding without animation removes the banner that holds it. A queued banner
    // is already up when the callback runs.
    auto tap = s.current->content.onTap;
    hideCurrent(false);
    if (tap)
        tap();
    return true;
}

void NotificationBanner::dismissCurrent() { hideCurrent(true); }

void NotificationBanner::reset()
{
    State& s = state();
    // Drops waiting banners unshown, and unlike hideCurrent() starts no next one.
    s.queue.clear();
    if (s.pendingHide)
        platform::MainQueue::cancel(s.pendingHide);
    s.pendingHide = 0;
    if (s.current)
        s.current->removeFromSuperviewAndDelete();
    s.current = nullptr;
    if (s.window)
        s.window->setHidden(true);
}

} // namespace ui
