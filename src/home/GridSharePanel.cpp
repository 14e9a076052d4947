/*
 * Builds a share sheet and runs it from first appearance to its own deletion. The constructor lays
 * everything out through creatButtons, which uses GridSharePanelHeight as a running total: the
 * title, the grid and the cancel button add their share in that order, and the sum becomes the
 * height the panel slides up to. Taps on share and cancel buttons meet in didClickOnImageIndex,
 * which tells the delegate and then closes the sheet. A tap on the dimmed area goes straight to
 * tappedCancel, without a word to the delegate.
 */
#include "home/GridSharePanel.h"

#include "foundation/AppWindow.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/Window.h"
#include "platform/core/RunLoop.h"

#include <cmath>

namespace home {

namespace {
// Wraps a flat colour in a one-pixel image, because setBackgroundImage is given an image rather
// than a colour.
ui::Image solid(const QColor& colour)
{
    QImage img(1, 1, QImage::Format_ARGB32);
    img.fill(colour);
    return ui::Image(img);
}
} // namespace

GridSharePanel::GridSharePanel(const QString& title, GridSharePanelDelegate* d, const QString& cancelTitle,
                               const QStringList& shareTitles, const QList<ui::Image>& shareImages)
{
    // Must come before creatButtons: the frames of the sheet, and the closing animation later, are
    // worked out from W_ and H_.
    const ui::Size screen = ui::PhoneWindow::shared().screenSize();
    W_ = screen.width();
    H_ = screen.height();
    setFrame(ui::Rect(0, 0, W_, H_));
    setBackgroundColor(QColor(0, 0, 0, int(0.2 * 255)));
    onTap([this] { tappedCancel(); });
    if (d)
        delegate = d;
    creatButtons(title, cancelTitle, shareTitles, shareImages);
}

// Row and column count from 1. Four buttons and five gaps of 20 fill the width: at W_ 320 a side
// is 55, so column 2 starts at 95 and column 4 ends at 300. With a title the rows hang from
// GridSharePanelHeight, so this must be called while that still holds the title's 65 alone; row 1
// then has its button at 65 and its caption at 120. Without a title they lie at 35 and 90.
ui::Rect GridSharePanel::gridFrame(int row, int column, bool caption) const
{
    const double S = buttonSide(W_);
    const double x = (column - 1) * (S + 20) + 20;
    if (!caption)
        return isHadTitle ? ui::Rect(x, GridSharePanelHeight + (row - 1) * (S + 35), S, S)
                          : ui::Rect(x, (row - 1) * (S + 35) + 35, S, S);
    return isHadTitle ? ui::Rect(x, GridSharePanelHeight + S + (row - 1) * (S + 35), S, 20)
                      : ui::Rect(x, row * (S + 35), S, 20);
}

void GridSharePanel::creatButtons(const QString& title, const QString& cancelTitle, const QStringList& shareTitles,
                                  const QList<ui::Image>& shareImages)
{
    isHadTitle = isHadShareButton = isHadCancelButton = false;
    GridSharePanelHeight = 0;
    postionIndexNumber = 0;
    // The panel starts with no height at the bottom edge, so the animation at the end has
    // somewhere to rise from.
    backGroundView = new ui::View(ui::Rect(0, H_, W_, 0), this);
    backGroundView->setBackgroundColor(QColor(106, 106, 106, int(0.8 * 255)));
    // The panel's own tap does nothing but keep the sheet's tap (cancel) off
    // the panel; its share buttons still get their taps.
    backGroundView->onTap([this] { tappedBackGroundView(); })->setCancelsTouchesInView(false);
    const double S = buttonSide(W_);
    // Turns a position counted from 1 into a row and column: 4 gives row 1, column 4, and 5 gives
    // row 2, column 1. The remainder 0 has to be mapped to column 4 by hand.
    const auto position = [](int i, int& row, int& column) {
        row = int(std::ceil(float(i) / 4.0f));
        column = i % 4 == 0 ? 4 : i % 4;
    };
    // Only a null title leaves the title out; an empty string that is not null still takes up its
    // space.
    if (!title.isNull()) {
        isHadTitle = true;
        titleLabel = new ui::Label(ui::Rect(30, 15, W_ - 60, 35), backGroundView);
        titleLabel->setBackgroundColor(Qt::transparent);
        titleLabel->setTextAlignment(ui::TextAlignment::Center);
        titleLabel->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica-Bold"), 14));
        titleLabel->setTextColor(Qt::white);
        titleLabel->setNumberOfLines(2);
        titleLabel->setText(title);
        // The label ends at 50, so 65 leaves 15 below it before the first row of buttons.
        GridSharePanelHeight += 30 + 35;
    }
    if (!shareImages.isEmpty()) {
        isHadShareButton = true;
        for (int i = 1; i <= shareImages.size(); ++i) {
            int r = 0, c = 0;
            position(i, r, c);
            auto* b = new ui::Button(gridFrame(r, c, false), backGroundView);
            // Tags run from 0 in the order of shareImages, so the index the delegate gets is the
            // image's place in that list.
            b->setTag(int(postionIndexNumber++));
            b->setBackgroundImage(shareImages.at(i - 1), ui::StateNormal);
            // value() gives an empty string when there are fewer titles than images, where at()
            // would go out of range.
            b->setAccessibilityLabel(shareTitles.value(i - 1));
            b->addAction(ui::ControlEvent::TouchUpInside, [this, b] { didClickOnImageIndex(b); });
            shareButtons << b;
        }
        // Captions use the same positions as the buttons, so a title belongs to an image by its
        // place in the list alone.
        for (int i = 1; i <= shareTitles.size(); ++i) {
            int r = 0, c = 0;
            position(i, r, c);
            auto* l = new ui::Label(gridFrame(r, c, true), backGroundView);
            l->setBackgroundColor(Qt::transparent);
            l->setTextAlignment(ui::TextAlignment::Center);
            l->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica-Bold"), 10));
            l->setTextColor(Qt::white);
            l->setText(shareTitles.at(i - 1));
            shareLabels << l;
        }
        // The height is changed only after both loops, since gridFrame reads it. Five images make
        // two rows; at W_ 320 with a title that gives 65 + 2 * 90 = 245.
        const int rows = int(std::ceil(float(shareImages.size()) / 4.0f));
        GridSharePanelHeight = isHadTitle ? GridSharePanelHeight + rows * (35 + S) : 35 + rows * (35 + S);
    }
    if (!cancelTitle.isNull()) {
        isHadCancelButton = true;
        // This frame stands only when the cancel button is alone on the panel; otherwise it is
        // moved below the title or grid further down.
        cancelButton = new ui::Button(ui::Rect(20, 20, W_ - 40, 40), backGroundView);
        cancelButton->setCornerRadius(5);
        cancelButton->setClipsToBounds(true);
        cancelButton->setBorder(0.5, QColor(0, 0, 0, int(0.8 * 255)));
        cancelButton->setBackgroundImage(solid(QColor(53, 53, 53)), ui::StateNormal);
        cancelButton->setTitle(cancelTitle, ui::StateNormal);
        cancelButton->setTitleColor(Qt::white, ui::StateNormal);
        cancelButton->setFont(ui::Font::fontWithName(QStringLiteral("HelveticaNeue-Bold"), 18));
        // The cancel button takes the number after the last share button, but it is recognised by
        // its pointer, not by this tag.
        cancelButton->setTag(int(postionIndexNumber++));
        ui::Button* b = cancelButton;
        cancelButton->addAction(ui::ControlEvent::TouchUpInside, [this, b] { didClickOnImageIndex(b); });
        if (isHadTitle || isHadShareButton) {
            cancelButton->setFrame(ui::Rect(20, GridSharePanelHeight, W_ - 40, 40));
            GridSharePanelHeight += 40 + 20;
        } else {
            // Alone, the button has 20 above it, its own 40 and 20 below.
            GridSharePanelHeight += 40 + 40;
        }
    }
    // Adds 150 of panel below the last control. With a title, five images and a cancel button at
    // W_ 320 the total is 245 + 60 + 150 = 455.
    GridSharePanelHeight += 150;
    const double h = GridSharePanelHeight;
    ui::View::animate(0.25, [this, h] { backGroundView->setFrame(ui::Rect(0, H_ - h, W_, h)); });
}

// The view passed in is ignored; the sheet goes on top through AppWindow, and show() is the
// fallback when that reports failure.
void GridSharePanel::showInView(ui::View*)
{
    if (!AppWindow::addOnTop(this))
        show();
}

void GridSharePanel::didClickOnImageIndex(ui::Button* button)
{
    // The delegate is optional and held weakly, so it is tested at the time of the tap. The sheet
    // closes either way.
    if (delegate) {
        if (isHadCancelButton && button == cancelButton)
            delegate->didClickOnCancelButton();
        else
            delegate->didClickOnImageIndex(button->tag());
    }
    tappedCancel();
}

// Slides the panel down, fades the sheet and then deletes it. The sheet must therefore be created
// with new, and nobody else may delete it or use a plain pointer to it after closing.
void GridSharePanel::tappedCancel()
{
    QPointer<GridSharePanel> self(this);
    ui::View::animate(
        0.25,
        [this] {
            backGroundView->setFrame(ui::Rect(0, H_, W_, 0));
            setAlpha(0);
        },
        [self](bool) {
            // The sheet may be gone before the animation ends. A second tap during the closing can
            // also queue a second delete, which then finds a null pointer and does nothing.
            if (!self)
                return;
            self->removeFromSuperview();
            // Freed on the next turn: the tap that closed it may still be on the way out.
            platform::MainQueue::async([self] { delete self.data(); });
        });
}

} // namespace home
