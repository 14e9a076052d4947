#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QTransform>

namespace serverclient {

//! The phone's eight picture orientations.
enum class ImageOrientation { Up, Down, Left, Right, UpMirrored, DownMirrored, LeftMirrored, RightMirrored };

//! A picture as the camera hands it over: the stored bitmap and the
//! orientation in which it is to be shown.
struct OrientedImage {
    QImage bitmap;
    ImageOrientation orientation = ImageOrientation::Up;

    //! The size as shown: width and height swapped for the rotated orientations.
    QSizeF size() const;
    bool isNull() const { return bitmap.isNull(); }
};

//! JPEG bytes of the bitmap at `quality` (0.0 .. 1.0).
QByteArray jpegData(const QImage& image, double quality);

//! The transform that turns the stored bitmap upright for an orientation.
QTransform orientationTransform(ImageOrientation orientation);

//! A picture whose orientation is up and whose pixels show what `image`
//! showed; an upright picture comes back unchanged.
OrientedImage fixOrientation(const OrientedImage& image);

} // namespace serverclient
