#pragma once

#include "platform/ui/core/Geometry.h"

#include <QImage>
#include <QString>
#include <QStringList>

class QPainter;

namespace ui {

//! A bitmap with the phone's image extras: a points-to-pixels scale (an "@2x"
//! file has 2) and stretch caps (the middle row/column is stretched, the caps
//! are kept, as the phone's stretchable images do).
class Image {
public:
    Image() = default;
    explicit Image(const QImage& image, double scale = 1.0);

    //! A bundle image by file name ("back.png", "titleBar", "icons/home"): looked up
    //! under every search path (":/images" first), as given, with ".png", and
    //! as "@2x". A null image when none exists.
    static Image named(const QString& name);
    //! Resource prefixes or folders searched by named(); later libraries add their own.
    static void addSearchPath(const QString& prefix);
    static QStringList searchPaths();
    static Image fromFile(const QString& path);
    static Image fromData(const QByteArray& data);
    //! A plain colour image (placeholders, backgrounds).
    static Image filled(const QColor& color, const Size& size);

    bool isNull() const { return image_.isNull(); }
    const QImage& qimage() const { return image_; }
    double scale() const { return scale_; }
    //! Size in points.
    Size size() const;
    //! Name it was loaded by (empty when made otherwise).
    QString name() const { return name_; }

    //! A copy stretched in the middle: left and top caps in points; the right and
    //! bottom caps are what remains less one point.
    Image stretchable(int leftCap, int topCap) const;
    int leftCapWidth() const { return leftCap_; }
    int topCapHeight() const { return topCap_; }
    bool isStretchable() const { return leftCap_ > 0 || topCap_ > 0; }

    //! Draws into `rect`, honouring the caps.
    void draw(QPainter& painter, const Rect& rect) const;
    QByteArray pngData() const;
    QByteArray jpegData(double quality) const;

    bool operator==(const Image& other) const { return image_ == other.image_ && scale_ == other.scale_; }

private:
    QImage image_;
    double scale_ = 1.0;
    int leftCap_ = 0;
    int topCap_ = 0;
    QString name_;
};

} // namespace ui
