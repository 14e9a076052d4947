#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <QUrl>

namespace ui {

//! Shows an image in its content mode. Takes no touches by default (as on the
//! phone); set user interaction on for a tappable image.
class ImageView : public View {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    explicit ImageView(const Rect& frame, QWidget* parent = nullptr);
    explicit ImageView(const Image& image, QWidget* parent = nullptr);

    Image image() const { return image_; }
    void setImage(const Image& image);
    void setImageNamed(const QString& name) { setImage(Image::named(name)); }
    Image highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(const Image& image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    //! Shows `placeholder`, then the picture at `url` once the image cache has it.
    //! A later call (or setImage) wins over a download still under way.
    void setImageWithURL(const QUrl& url, const Image& placeholder = {},
                         std::function<void(const Image&, const QString& error)> completed = {});
    QUrl imageURL() const { return url_; }

    Size sizeThatFits(const Size& size) const override;
    QAccessible::Role accessibleRole() const override;
    QString accessibleText() const override;

protected:
    void paintContent(QPainter& painter) override;

private:
    Image image_;
    Image highlightedImage_;
    bool highlighted_ = false;
    QUrl url_;
    quint64 request_ = 0;
};

//! Draws `image` into `rect` in the content mode (shared by the views that show images).
void drawImage(QPainter& painter, const Image& image, const Rect& rect, ContentMode mode);

} // namespace ui
