/*
 * Builds a column of buttons under an optional title, slides it up over the shared backdrop and
 * takes it away again. The constructor lays out the title, the add and set calls only store
 * records, and showInView turns those records into buttons, so they must be added before it. The
 * member height is the running y position through both steps. A tap comes back as the button's
 * tag, which becomes a record index for the dismissal.
 */
#include "foundation/alerts/BackdropActionSheet.h"

#include "foundation/alerts/BlockBackground.h"
#include "foundation/internal/FoundationImages.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"

namespace {
QFont titleFont() { return ui::Font::systemFont(18); }
QFont buttonFont() { return ui::Font::boldSystemFont(20); }
} // namespace

BackdropActionSheet::BackdropActionSheet(const QString& title)
{
    BlockBackground& backdrop = BlockBackground::sharedInstance();
    view_ = new ui::View(backdrop.bounds());
    height = 15;
    // Only a null title is skipped; an empty but non-null one still gets a label and its spacing.
    if (!title.isNull()) {
        const double width = view_->width() - 20;
        const ui::Size size = ui::Text::sizeWithFont(title, titleFont(), ui::Size(width, 1000), ui::LineBreakMode::WordWrap);
        auto* label = new ui::Label(ui::Rect(10, height, width, size.height()), view_);
        label->setFont(titleFont());
        label->setNumberOfLines(0);
        label->setLineBreakMode(ui::LineBreakMode::WordWrap);
        label->setTextColor(Qt::white);
        label->setBackgroundColor(ui::Colors::clear());
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setShadow(Qt::black, ui::Point(0, -1));
        label->setText(title);
        // Leaves 5 points below the title: a text 22 high moves the next free y from 15 to 42.
        height += size.height() + 5;
    }
}

BackdropActionSheet::~BackdropActionSheet() = default;

BackdropActionSheet* BackdropActionSheet::sheetWithTitle(const QString& title) { return new BackdropActionSheet(title); }

void BackdropActionSheet::addButtonWithTitle(const QString& title, Callback block)
{
    addButtonWithTitle(title, QStringLiteral("gray"), std::move(block), -1);
}
// Differs from a plain button only in colour. Nothing is replaced, so a second call adds a second
// button.
void BackdropActionSheet::setCancelButtonWithTitle(const QString& title, Callback block)
{
    addButtonWithTitle(title, QStringLiteral("black"), std::move(block), -1);
}
void BackdropActionSheet::setDestructiveButtonWithTitle(const QString& title, Callback block)
{
    addButtonWithTitle(title, QStringLiteral("red"), std::move(block), -1);
}
void BackdropActionSheet::addButtonWithTitle(const QString& title, int index, Callback block)
{
    addButtonWithTitle(title, QStringLiteral("gray"), std::move(block), index);
}
void BackdropActionSheet::setCancelButtonWithTitle(const QString& title, int index, Callback block)
{
    addButtonWithTitle(title, QStringLiteral("black"), std::move(block), index);
}
void BackdropActionSheet::setDestructiveButtonWithTitle(const QString& title, int index, Callback block)
{
    addButtonWithTitle(title, QStringLiteral("red"), std::move(block), index);
}

void BackdropActionSheet::addButtonWithTitle(const QString& title, const QString& color, Callback block, int index)
{
    insertButton(title, color, std::move(block), index);
}

void BackdropActionSheet::showInView(ui::View*)
{
    if (shown_ || !view_)
        return;
    shown_ = true;
    BlockBackground& backdrop = BlockBackground::sharedInstance();
    const double width = view_->width();
    // Tags start at 1 because buttons() skips tags that are not positive; buttonClicked takes the
    // 1 off again.
    int tag = 1;
    for (const Record& record : blocks_) {
        makeButton(record, tag++, ui::Rect(10, height, width - 20, 45), buttonFont(), 6,
                   QStringLiteral("action-%1-button.png"), true);
        // A button of 45 plus a gap of 10. Without a title, two buttons sit at 15 and 70 and
        // height ends at 125.
        height += 55;
    }
    auto* panel = new ui::ImageView(ui::Rect(0, 0, view_->width(), view_->height()));
    panel->setImage(foundation::imageNamed(QStringLiteral("action-sheet-panel.png")).stretchable(0, 30));
    panel->setContentMode(ui::ContentMode::ScaleToFill);
    // Index 0 puts the panel image behind the title and the buttons, which are already in the
    // view.
    view_->insertSubviewAt(panel, 0);

    backdrop.vignetteBackground = vignetteBackground;
    backdrop.addToMainWindow(view_);
    // Starts just below the bottom edge. The extra 10 points cover the overshoot: with height 125
    // the sheet is 135 tall and rises by 135, so its lower edge meets the screen's edge and no gap
    // shows.
    view_->setFrame(ui::Rect(0, backdrop.height(), width, height + 10));

    QPointer<ui::View> sheet = view_;
    const double rise = height + 10;
    ui::View::animate(0.4, 0, ui::AnimationOptions::fromRaw(2), [sheet, &backdrop, rise] {
        backdrop.setAlpha(1);
        if (sheet)
            sheet->setCenter(ui::Point(sheet->center().x(), sheet->center().y() - rise));
    }, [sheet](bool) {
        // Settles 10 points lower, which leaves exactly height points of the sheet in sight.
        ui::View::animate(0.1, 0, ui::AnimationOptions::fromRaw(2), [sheet] {
            if (sheet)
                sheet->setCenter(ui::Point(sheet->center().x(), sheet->center().y() + 10));
        });
    });
}

void BackdropActionSheet::buttonClicked(ui::Button* button) { dismissWithClickedButtonIndex(button->tag() - 1, true); }

void BackdropActionSheet::dismissWithClickedButtonIndex(int index, bool animated)
{
    // The chosen callback has run once this returns true. An index outside the records, such as
    // -1, closes the sheet without a callback.
    if (!beginDismissal(index))
        return;
    if (!animated || !view_) {
        finish();
        return;
    }
    // The animation may outlast the sheet or its view, so both are held by guarded pointers and
    // checked before use.
    QPointer<BackdropActionSheet> self(this);
    QPointer<ui::View> sheet = view_;
    ui::View::animate(0.4, 0, ui::AnimationOptions::fromRaw(1), [sheet] {
        if (sheet)
            sheet->setCenter(ui::Point(sheet->center().x(), sheet->center().y() + sheet->height()));
        // Called inside the animation block so that the backdrop fades along with the sliding
        // sheet.
        BlockBackground::sharedInstance().reduceAlphaIfEmpty();
    }, [self](bool) {
        if (self)
            self->finish();
    });
}
