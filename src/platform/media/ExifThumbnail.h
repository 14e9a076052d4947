#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace platform::media {

//! The small picture a camera embeds in a JPEG's EXIF block (IFD1), which
//! gives a library thumbnail without decoding the whole photo.
class ExifThumbnail {
public:
    //! The embedded thumbnail of the JPEG at `path`, turned upright by the
    //! photo's EXIF orientation; a null image when the file has none or its
    //! EXIF block is malformed. `storedSize` (the photo's pixel size as stored,
    //! before the orientation) makes a thumbnail of another aspect (letterboxed)
    //! count as none.
    static QImage read(const QString& path, const QSize& storedSize = QSize());
    static QImage fromHead(const QByteArray& head, const QSize& storedSize = QSize());
    //! `jpeg` with `thumbnail` embedded in an EXIF block with the given
    //! orientation (1 upright ... 8); `jpeg` unchanged when it is no JPEG or the
    //! thumbnail does not fit a block.
    static QByteArray embed(const QByteArray& jpeg, const QImage& thumbnail, int orientation = 1);
    //! Turns a picture stored with EXIF orientation `orientation` upright.
    static QImage upright(const QImage& stored, int orientation);
};

} // namespace platform::media
