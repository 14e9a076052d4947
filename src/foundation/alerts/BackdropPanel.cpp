/*
 * Keeps the button records and the end of life that the backdrop's panels share. Subclasses store
 * records through insertButton, turn them into views with makeButton when shown, and close by
 * calling beginDismissal and, after any animation, finish.
 */
#include "foundation/alerts/BackdropPanel.h"

#include "foundation/alerts/BlockBackground.h"
#include "foundation/internal/FoundationImages.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"

BackdropPanel::~BackdropPanel()
{
    // A panel still in a superview is left to that superview; only a detached one is deleted here.
    if (view_ && !view_->superview())
        delete view_.data();
}

QList<ui::Button*> BackdropPanel::buttons() const
{
    QList<ui::Button*> list;
    if (view_)
        for (ui::View* sub : view_->subviews())
            if (auto* b = qobject_cast<ui::Button*>(sub); b && b->tag() > 0)
                list << b;
    return list;
}

void BackdropPanel::insertButton(const QString& title, const QString& color, Callback block, int index)
{
    Record record{std::move(block), title, color};
    // With two records, index 1 goes between them, while 2 or -1 goes to the end.
    if (index < 0 || index >= int(blocks_.size()))
        blocks_.push_back(std::move(record));
    else
        blocks_.insert(blocks_.begin() + index, std::move(record));
}

bool BackdropPanel::beginDismissal(int index)
{
    if (dismissing_)
        return false;
    // Set before the callback runs, so a callback that dismisses the same panel is refused instead
    // of running again.
    dismissing_ = true;
    if (index >= 0 && index < int(blocks_.size()) && blocks_[size_t(index)].block)
        blocks_[size_t(index)].block();
    return true;
}

ui::Button* BackdropPanel::makeButton(const Record& record, int tag, const ui::Rect& frame, const QFont& font,
                                      double minimumFontSize, const QString& imageFormat, bool halfCap)
{
    auto* button = new ui::Button(frame, view_);
    button->setFont(font);
    button->titleLabel()->setMinimumFontSize(minimumFontSize);
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
    button->titleLabel()->setShadow(Qt::black, ui::Point(0, -1));
    button->setBackgroundColor(ui::Colors::clear());
    button->setTag(tag);
    const ui::Image image = foundation::imageNamed(imageFormat.arg(record.color));
    const double width = image.size().width();
    // The two roundings differ for odd widths: 41 gives a cap of 20 with halfCap and 21 without,
    // while 40 gives 20 both ways.
    button->setBackgroundImage(image.stretchable(int(halfCap ? width / 2 : (width + 1) / 2), 0), ui::StateNormal);
    button->setTitle(record.title, ui::StateNormal);
    button->setTitleColor(Qt::white, ui::StateNormal);
    button->setTitleShadowColor(Qt::black, ui::StateNormal);
    button->setAccessibilityLabel(record.title);
    button->addAction(ui::ControlEvent::TouchUpInside, [this, button] { buttonTapped(button); });
    return button;
}

void BackdropPanel::finish()
{
    if (view_) {
        BlockBackground::sharedInstance().removeView(view_);
        // Deletion is deferred because the caller may still be running inside this object.
        view_->deleteLater();
        view_ = nullptr;
    }
    deleteLater();
}
