/*
 * Builds a bottom sheet of share buttons and reports which one was tapped. The constructor lays
 * out two siblings, a dimmed area above and a white panel below, and fills the panel with a button
 * and caption per title. A button tap runs through shareAction to the stored callback, while a tap
 * on the dimmed area goes to tappedCancel, which deletes the sheet.
 */
#include "foundation/views/ShareListView.h"

#include "foundation/AppWindow.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"

ShareListView::ShareListView(const QStringList& titles, const QStringList& imageNames)
{
    const ui::Size screen = ui::PhoneWindow::shared().screenSize();
    const double W = screen.width();
    const double H = screen.height();
    setFrame(ui::Rect(0, 0, W, H));
    setBackgroundColor(Qt::transparent);
    setUserInteractionEnabled(true);

    // Ends where the panel begins, so a tap on the panel is not a cancel: on a screen 667 high it
    // covers 0 to 547 and the panel 547 to 667.
    dimming_ = new ui::View(ui::Rect(0, 0, W, H - kPanelHeight), this);
    dimming_->setBackgroundColor(Qt::black);
    dimming_->setAlpha(0.3);
    dimming_->onTap([this] { tappedCancel(); });

    panel_ = new ui::View(ui::Rect(0, H - kPanelHeight, W, kPanelHeight), this);
    panel_->setBackgroundColor(Qt::white);

    // A quarter of the screen per column, however many titles there are.
    const double column = W / 4;
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new ui::Button(ui::ButtonType::Custom);
        panel_->addSubview(button);
        button->setFrame(ui::Rect(i * column, 10, column, 60));
        if (i < imageNames.size())
            button->setImageNamed(imageNames.at(i), ui::StateNormal);
        // On a screen 320 wide a column is 80 by 60, which leaves 40 by 40 for the picture.
        button->setImageEdgeInsets(ui::EdgeInsets{10, 20, 10, 20});
        button->setTag(i + 1);
        button->setAccessibilityLabel(titles.at(i));
        button->addAction(ui::ControlEvent::TouchUpInside, [this, button] { shareAction(button); });

        auto* label = new ui::Label(ui::Rect(i * column, 70, column, 30), panel_);
        label->setText(titles.at(i));
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setFont(ui::Font::systemFont(10));
        label->setTextColor(Qt::black);
        label->setBackgroundColor(Qt::transparent);
    }
}

QList<ui::Button*> ShareListView::buttons() const
{
    // The panel holds buttons and labels alternately; the cast drops the labels, and the order
    // follows that of the subviews.
    QList<ui::Button*> out;
    for (ui::View* v : panel_->subviews())
        if (auto* b = qobject_cast<ui::Button*>(v))
            out << b;
    return out;
}

void ShareListView::show()
{
    AppWindow::addOnTop(this);
}

void ShareListView::tappedCancel()
{
    // The window held the sheet: it goes with its callback and what that holds.
    removeFromSuperviewAndDelete();
}

void ShareListView::shareAction(ui::Button* button)
{
    // A copy: the callback may replace itself or cancel the sheet.
    if (const Callback callback = callback_)
        callback(button->tag());
}
