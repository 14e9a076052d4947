/*
 * Encodes images as JPEG and turns pictures upright. fixOrientation() bakes the transform from
 * orientationTransform() into the pixels and resets the orientation to Up, so it is not applied
 * twice.
 */
#include "serverclient/Picture.h"

#include <QBuffer>
#include <QImageWriter>

#include <cmath>

namespace serverclient {

namespace {
bool isRotated(ImageOrientation o)
{
    return o == ImageOrientation::Left || o == ImageOrientation::Right || o == ImageOrientation::LeftMirrored
        || o == ImageOrientation::RightMirrored;
}
} // namespace

QSizeF OrientedImage::size() const
{
    const QSizeF s = bitmap.size();
    // A stored 4000 x 3000 bitmap marked Right is shown as 3000 x 4000.
    return isRotated(orientation) ? s.transposed() : s;
}

QByteArray jpegData(const QImage& image, double quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Rounds instead of truncating: 0.29 * 100 falls just below 29 in floating point and would
    // become 28.
    writer.setQuality(int(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32)))
        return {};
    return bytes;
}

QTransform orientationTransform(ImageOrientation o)
{
    // Maps the stored bitmap onto the picture as shown (Qt's y axis points down).
    switch (o) {
    case ImageOrientation::Up: return {};
    case ImageOrientation::Down: return QTransform().rotate(180);
    case ImageOrientation::Left: return QTransform().rotate(270);
    case ImageOrientation::Right: return QTransform().rotate(90);
    case ImageOrientation::UpMirrored: return QTransform::fromScale(-1, 1);
    case ImageOrientation::DownMirrored: return QTransform::fromScale(1, -1);
    // Swaps x and y; RightMirrored swaps and negates them. Both are a quarter turn plus a flip.
    case ImageOrientation::LeftMirrored: return QTransform(0, 1, 1, 0, 0, 0);
    case ImageOrientation::RightMirrored: return QTransform(0, -1, -1, 0, 0, 0);
    }
    return {};
}

OrientedImage fixOrientation(const OrientedImage& image)
{
    // Also keeps a null bitmap, with its orientation, away from transformed().
    if (image.orientation == ImageOrientation::Up || image.isNull())
        return image;
    // transformed() moves the result back to the origin, so only the linear part matters.
    QImage upright = image.bitmap.transformed(orientationTransform(image.orientation), Qt::FastTransformation);
    return OrientedImage{upright, ImageOrientation::Up};
}

} // namespace serverclient
