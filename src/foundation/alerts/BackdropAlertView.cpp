/*
 * Lays out a centred alert panel, drops it in from above the shared backdrop and sends it back out
 * through the top. The constructor stacks the labels, the button calls store records, and show()
 * arranges those records in full or half-width rows before the animation starts. The member height
 * carries the next free y through all of this and ends as the panel's height. A tap leads through
 * the button's tag to the dismissal, which runs the callback, plays two animations and then lets
 * the base class clean up.
 */
#include "foundation/alerts/BackdropAlertView.h"

#include "foundation/alerts/BlockBackground.h"
#include "foundation/internal/FoundationImages.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"

#include <cmath>

namespace {

ui::AnimationOptions optionsFromRaw(unsigned raw) { return ui::AnimationOptions::fromRaw(raw); }

// Measures with the same font that show() gives the buttons; with different fonts the choice
// between half and full width would not match the drawn text.
double measuredTitleWidth(const QString& title, double maxWidth)
{
    return std::min(ui::Text::widthWithFont(title, BackdropAlertView::buttonFont()), maxWidth);
}

} // namespace

ui::Image BackdropAlertView::panelImage()
{
    return foundation::imageNamed(QStringLiteral("alert-window.png")).stretchable(0, 38);
}
QFont BackdropAlertView::titleFont() { return ui::Font::boldSystemFont(20); }
QFont BackdropAlertView::messageFont() { return ui::Font::systemFont(18); }
QFont BackdropAlertView::buttonFont() { return ui::Font::boldSystemFont(18); }

BackdropAlertView::BackdropAlertView(const QString& title, const QString& message)
{
    BlockBackground& backdrop = BlockBackground::sharedInstance();
    const double panelWidth = panelImage().size().width();
    // The panel is as wide as its image. Its height stays 0 until show() knows the full content.
    view_ = new ui::View(ui::Rect(std::floor((backdrop.width() - panelWidth) / 2), 0, panelWidth, 0));
    height = 16;
    if (!title.isNull())
        addLabel(title, titleFont());
    if (!message.isNull())
        addLabel(message, messageFont());
}

BackdropAlertView::~BackdropAlertView() = default;

BackdropAlertView* BackdropAlertView::alertWithTitle(const QString& title, const QString& message)
{
    return new BackdropAlertView(title, message);
}

// Adds a label at the current height and moves height past it, so the order of calls is the order
// on the panel. The text wraps within the panel less 10 points on each side, and is measured
// against a height limit of 1000.
void BackdropAlertView::addLabel(const QString& text, const QFont& font)
{
    const double width = view_->width() - 20;
    const ui::Size size = ui::Text::sizeWithFont(text, font, ui::Size(width, 1000), ui::LineBreakMode::WordWrap);
    auto* label = new ui::Label(ui::Rect(10, height, width, size.height()), view_);
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setLineBreakMode(ui::LineBreakMode::WordWrap);
    label->setTextColor(ui::Colors::white(244 / 255.0, 1));
    label->setBackgroundColor(ui::Colors::clear());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setShadow(Qt::black, ui::Point(0, -1));
    label->setText(text);
    height += size.height() + 10;
}

void BackdropAlertView::addButtonWithTitle(const QString& title, Callback block)
{
    addButtonWithTitle(title, QStringLiteral("gray"), std::move(block));
}
void BackdropAlertView::setCancelButtonWithTitle(const QString& title, Callback block)
{
    addButtonWithTitle(title, QStringLiteral("black"), std::move(block));
}
void BackdropAlertView::setDestructiveButtonWithTitle(const QString& title, Callback block)
{
    addButtonWithTitle(title, QStringLiteral("red"), std::move(block));
}
void BackdropAlertView::addButtonWithTitle(const QString& title, const QString& color, Callback block)
{
    insertButton(title, color, std::move(block), -1);
}

void BackdropAlertView::show()
{
    if (shown_ || !view_)
        return;
    shown_ = true;
    BlockBackground& backdrop = BlockBackground::sharedInstance();
    const double panelWidth = view_->width();
    // Two halves, the margins and the gap between them fill the row: a panel 284 wide gives halves
    // of 127, at x 10 and 147, ending at 274.
    const double half = std::floor((panelWidth - 30) / 2);
    bool previousOpenedPair = false;
    const int count = int(blocks_.size());
    for (int i = 0; i < count; ++i) {
        const Record& record = blocks_[size_t(i)];
        double x = 10, width = panelWidth - 20;
        bool opensPair = false;
        if (previousOpenedPair) {
            x = half + 20;
            width = half;
        } else if (i + 1 < count) {
            // Two neighbours share a row only if both titles are narrower than half - 10. With
            // halves of 127, titles of 100 and 110 pair up, while 100 and 120 do not; the first
            // then takes a full row and the second is compared with the one after it.
            const double maxWidth = panelWidth - 20;
            if (measuredTitleWidth(record.title, maxWidth) < half - 10 &&
                measuredTitleWidth(blocks_[size_t(i + 1)].title, maxWidth) < half - 10) {
                opensPair = true;
                width = half;
            }
        } else if (count == 1) {
            // A lone button is fitted to its title and centred: on a panel 284 wide, a title of 60
            // gives max(60, 80) + 20 = 100 at x 92. The last of several unpaired buttons keeps the
            // full width.
            const double w = std::max(ui::Text::widthWithFont(record.title, buttonFont()), 80.0) + 20;
            if (w < width) {
                width = w;
                x = std::floor((panelWidth - w) / 2);
            }
        }
        makeButton(record, i + 1, ui::Rect(x, height, width, 44), buttonFont(), 10,
                   QStringLiteral("alert-%1-button.png"), false);
        // The button that opens a pair leaves height alone, so its partner lands on the same row
        // and then moves height on.
        if (!opensPair)
            height += 54;
        previousOpenedPair = opensPair;
    }

    height += 10;
    const ui::Image panel = panelImage();
    // The panel never gets shorter than its image. With an image of 180 and content of 150, the
    // buttons move down by 30 to keep their distance from the bottom, while the labels stay in
    // place.
    if (panel.size().height() > height) {
        const double shift = panel.size().height() - height;
        for (ui::Button* b : buttons())
            b->setFrame(b->frame().translated(0, shift));
        height = panel.size().height();
    }
    // A top of -height hides the whole panel above the screen before the drop.
    view_->setFrame(ui::Rect(view_->x(), -height, panelWidth, height));
    auto* backgroundView = new ui::ImageView(ui::Rect(0, 0, panelWidth, height));
    backgroundView->setImage(panel);
    backgroundView->setContentMode(ui::ContentMode::ScaleToFill);
    view_->insertSubviewAt(backgroundView, 0);

    // Must be handed over before addToMainWindow, which uses up the backdrop's image. A null image
    // leaves the backdrop's own setting alone.
    if (!backgroundImage.isNull()) {
        backdrop.backgroundImage = backgroundImage;
        backgroundImage = ui::Image();
    }
    backdrop.vignetteBackground = vignetteBackground;
    backdrop.addToMainWindow(view_);

    QPointer<ui::View> panelView = view_;
    // Aims 20 points below the middle; the second animation takes the 20 back. On a backdrop 568
    // high the centre goes to 304 and rests at 284.
    const double targetY = std::floor(backdrop.height() / 2) + 20;
    ui::View::animate(0.4, 0, optionsFromRaw(2), [panelView, &backdrop, targetY] {
        backdrop.setAlpha(1);
        if (panelView)
            panelView->setCenter(ui::Point(panelView->center().x(), targetY));
    }, [panelView](bool) {
        ui::View::animate(0.1, 0, ui::AnimationOptions{}, [panelView] {
            if (panelView)
                panelView->setCenter(ui::Point(panelView->center().x(), panelView->center().y() - 20));
        });
    });
}

void BackdropAlertView::buttonClicked(ui::Button* button)
{
    // The dismissal is virtual, so a subclass that overrides it also receives the taps.
    dismissWithClickedButtonIndex(button->tag() - 1, true);
}

void BackdropAlertView::dismissWithClickedButtonIndex(int index, bool animated)
{
    if (!beginDismissal(index))
        return;
    // Without animation the panel is taken down at once, after the callback has run.
    if (!animated || !view_) {
        finish();
        return;
    }
    QPointer<BackdropAlertView> self(this);
    QPointer<ui::View> panelView = view_;
    ui::View::animate(0.1, 0, ui::AnimationOptions{}, [panelView] {
        if (panelView)
            panelView->setCenter(ui::Point(panelView->center().x(), panelView->center().y() + 20));
    }, [self, panelView](bool) {
        // Runs from the completion of the short dip, so the two moves follow each other. The
        // backdrop fades only in this second part, together with the panel's exit.
        ui::View::animate(0.4, 0, ui::AnimationOptions::fromRaw(1), [panelView] {
            if (panelView) {
                ui::Rect f = panelView->frame();
                f.moveTop(-f.height());
                panelView->setFrame(f);
            }
            BlockBackground::sharedInstance().reduceAlphaIfEmpty();
        }, [self](bool) {
            if (self)
                self->finish();
        });
    });
}
