#pragma once

#include "platform/ui/images/Image.h"
#include "platform/ui/core/View.h"

#include <QList>
#include <QUrl>

#include <memory>

namespace platform {
class Timer;
}

namespace ui {

//! Shows an image in its content mode. Takes no touches by default (as on the
//! phone); set user interaction on for a tappable image.
class ImageView : public View {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    explicit ImageView(const Rect& frame, QWidget* parent = nullptr);
    explicit ImageView(const Image& image, QWidget* parent = nullptr);
    ~ImageView() override;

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
    //! The same, the picture decoded to fit `pixels` (ImageCache::load).
    void setImageWithURL(const QUrl& url, const QSize& pixels, const Image& placeholder = {},
                         std::function<void(const Image&, const QString& error)> completed = {});
    QUrl imageURL() const { return url_; }

    //! Frame animation: while animating, the frames take turns, each shown
    //! for animationDuration / frame count (platform clock), repeating until
    //! stopped; stopped, the view shows image() again. A duration of 0 means
    //! 1/30 s a frame.
    QList<Image> animationImages() const { return animationImages_; }
    void setAnimationImages(const QList<Image>& images);
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animationTimer_ != nullptr; }
    //! The frame now shown while animating, else -1.
    int animationFrame() const { return isAnimating() ? frame_ : -1; }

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
    QList<Image> animationImages_;
    double animationDuration_ = 0;
    std::shared_ptr<platform::Timer> animationTimer_;
    int frame_ = 0;
};

//! Draws `image` into `rect` in the content mode (shared by the views that show images).
void drawImage(QPainter& painter, const Image& image, const Rect& rect, ContentMode mode);

} // namespace ui
