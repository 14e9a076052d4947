/*
 * Shows a modal card over a blurred still of the screen. show() takes the snapshot, builds a
 * window at alert level holding the still and the card, and adds the view to a file-wide list. A
 * tap or Esc leads to hide(), which hides the window, takes the view off the list and schedules
 * its deletion; the destructor then releases the window. Because hide() ends in deleteLater(), a
 * view must live on the heap and serves for one showing.
 */
#include "platform/ui/overlays/BlurredModalView.h"

#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/Window.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>

namespace ui {

namespace {
constexpr double kCardWidth = 260;

// Weak entries: a view destroyed without hide() leaves a null here, which visibleViews() skips and
// the next show() removes.
QList<QPointer<BlurredModalView>>& shown()
{
    static QList<QPointer<BlurredModalView>> list;
    return list;
}

//! A picture of what the screen shows, blurred and a little darkened.
QImage blurred(const QImage& source)
{
    if (source.isNull())
        return {};
    // Blur a quarter-size copy: cheaper, and the softer look is wanted anyway.
    const QImage small = source.scaled(source.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QGraphicsScene scene;
    // The scene owns the item and the item owns its effect, so both go when the local scene does.
    auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(small));
    auto* blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(6);
    item->setGraphicsEffect(blur);
    scene.addItem(item);
    QImage out(small.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the picture is read again for scaling.
        QPainter p(&out);
        scene.render(&p, QRectF(), QRectF(0, 0, small.width(), small.height()));
        p.fillRect(out.rect(), QColor(0, 0, 0, 70));
    }
    return out.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Accepting the press makes this window receive the release too, and the release is what closes.
class ModalWindow : public Window {
public:
    ModalWindow() : Window(Window::LevelAlert) {}
    std::function<void()> onTap;
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (onTap) {
            // Runs a copy, so the callable stays alive even if the tap replaces or destroys the
            // member.
            auto tap = onTap;
            tap();
        }
    }
};
} // namespace

BlurredModalView::BlurredModalView(const QString& title, const QString& message) : title_(title), message_(message) {}

BlurredModalView::~BlurredModalView()
{
    if (window_)
        window_->deleteLater();
}

QList<BlurredModalView*> BlurredModalView::visibleViews()
{
    QList<BlurredModalView*> out;
    for (const auto& v : shown())
        if (v && v->visible_)
            out << v.data();
    return out;
}

void BlurredModalView::show()
{
    if (visible_)
        return;
    const Size screen = PhoneWindow::shared().screenSize();
    // Taken before the new window exists, so the card is not in its own background.
    const QImage below = PhoneWindow::shared().snapshot();
    auto* win = new ModalWindow();
    window_ = win;
    auto* back = new ImageView(Rect(0, 0, screen.width(), screen.height()), win);
    back->setImage(Image(blurred(below)));
    const double textW = kCardWidth - 32;
    const QFont titleFont = Font::boldSystemFont(17);
    const QFont messageFont = Font::systemFont(15);
    const double titleH = Text::sizeWithFont(title_, titleFont, Size(textW, 0)).height();
    // A long message is capped: on a screen 480 high it gets at most 280.
    const double messageH =
        std::min(Text::sizeWithFont(message_, messageFont, Size(textW, 0)).height(), screen.height() - 200);
    // Margins of 20 above, 12 between and 24 below: a title of 20 and a message of 40 give 116.
    const double h = 20 + titleH + 12 + messageH + 24;
    auto* card = new View(Rect((screen.width() - kCardWidth) / 2, (screen.height() - h) / 2, kCardWidth, h), win);
    card->setBackgroundColor(QColor(255, 255, 255, 235));
    card->setCornerRadius(10);
    card->setClipsToBounds(true);
    card->setAccessibleName(title_);
    card_ = card;
    auto* t = new Label(title_, Rect(16, 20, textW, titleH), card);
    t->setFont(titleFont);
    t->setNumberOfLines(0);
    t->setTextAlignment(TextAlignment::Center);
    auto* m = new Label(message_, Rect(16, 20 + titleH + 12, textW, messageH), card);
    m->setFont(messageFont);
    m->setNumberOfLines(0);
    m->setLineBreakMode(LineBreakMode::WordWrap);
    m->setTextColor(QColor(80, 80, 80));
    // Weak, since the window and the Esc handler may hold their callbacks longer than this view
    // lives.
    QPointer<BlurredModalView> self(this);
    win->onTap = [self] {
        if (self)
            self->hide();
    };
    visible_ = true;
    shown().removeAll(nullptr);
    shown() << this;
    win->makeKeyAndVisible();
    PhoneWindow::shared().pushEscapeHandler(this, [self] {
        if (!self || !self->visible_)
            return false;
        self->hide();
        return true;
    });
}

void BlurredModalView::hide()
{
    if (!visible_)
        return;
    // Cleared first, so a repeated call returns early.
    visible_ = false;
    if (window_)
        window_->setHidden(true);
    shown().removeAll(this);
    deleteLater();
}

} // namespace ui
