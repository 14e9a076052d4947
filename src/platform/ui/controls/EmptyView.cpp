/*
 * Centres a picture, a title and a detail text as one block, and can lay itself over another view.
 * Each content setter calls layoutSubviews() at once, which measures the three parts anew from the
 * current width. showIn() moves the widget into its host, sizes it and brings it to the front;
 * hide() only hides it, so the same object can be shown again.
 */
#include "platform/ui/controls/EmptyView.h"

#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/ScrollView.h"

namespace ui {

EmptyView::EmptyView(QWidget* parent) : View(parent)
{
    setBackgroundColor(QColor(0, 0, 0, 0));
    image_ = new ImageView(Rect(), this);
    image_->setContentMode(ContentMode::ScaleAspectFit);
    title_ = new Label(Rect(), this);
    title_->setFont(Font::boldSystemFont(17));
    title_->setTextColor(QColor(120, 120, 120));
    title_->setTextAlignment(TextAlignment::Center);
    title_->setNumberOfLines(0);
    title_->setLineBreakMode(LineBreakMode::WordWrap);
    detail_ = new Label(Rect(), this);
    detail_->setFont(Font::systemFont(14));
    detail_->setTextColor(QColor(150, 150, 150));
    detail_->setTextAlignment(TextAlignment::Center);
    detail_->setNumberOfLines(0);
    detail_->setLineBreakMode(LineBreakMode::WordWrap);
    // onTapped is looked up at the moment of the tap, so it can be set or replaced after
    // construction.
    View::onTap([this] {
        if (onTapped)
            onTapped();
    });
}

void EmptyView::setImage(const Image& image)
{
    image_->setImage(image);
    layoutSubviews();
}

void EmptyView::setTitle(const QString& title)
{
    title_->setText(title);
    layoutSubviews();
}

void EmptyView::setDetail(const QString& detail)
{
    detail_->setText(detail);
    layoutSubviews();
}

void EmptyView::setVerticalOffset(double offset)
{
    verticalOffset_ = offset;
    layoutSubviews();
}

QString EmptyView::title() const { return title_->text(); }
QString EmptyView::detail() const { return detail_->text(); }

QString EmptyView::accessibleText() const
{
    QStringList parts;
    for (const QString& t : {title_->text(), detail_->text()})
        if (!t.isEmpty())
            parts << t;
    return parts.join(QLatin1Char('\n'));
}

void EmptyView::showIn(View* view)
{
    if (!view)
        return;
    View* host = view;
    Rect frame = view->bounds();
    // Beside a scroll view the placeholder is a sibling, so it needs the list's frame in the
    // superview's coordinates rather than its bounds.
    if (qobject_cast<ScrollView*>(view) && view->superview()) {
        host = view->superview();
        frame = view->frame();
    }
    host->addSubview(this);
    setFrame(frame);
    setHidden(false);
    raise();
}

void EmptyView::hide() { setHidden(true); }

void EmptyView::layoutSubviews()
{
    const double w = width() - 40;
    const Size is = image_->image().size();
    const Size ts = Text::sizeWithFont(title_->text(), title_->font(), Size(w, 0));
    const Size ds = Text::sizeWithFont(detail_->text(), detail_->font(), Size(w, 0));
    // The gap under the image is there only when a text follows it.
    const double gap = is.height() > 0 && ts.height() + ds.height() > 0 ? 16 : 0;
    // A picture 60 high, a title of 20 and a detail of 30 make 60 + 16 + 20 + 8 + 30 = 134, so in
    // a view 334 high the block starts at 100. An empty text measures zero, and an empty detail
    // drops its 8 as well.
    const double total = is.height() + gap + ts.height() + (ds.height() > 0 ? 8 : 0) + ds.height();
    double y = (height() - total) / 2 + verticalOffset_;
    image_->setFrame(Rect((width() - is.width()) / 2, y, is.width(), is.height()));
    y += is.height() + gap;
    title_->setFrame(Rect(20, y, w, ts.height()));
    y += ts.height() + (ds.height() > 0 ? 8 : 0);
    detail_->setFrame(Rect(20, y, w, ds.height()));
}

} // namespace ui
