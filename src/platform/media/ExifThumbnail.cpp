/*
 * Reads the small preview that a JPEG carries in its EXIF block, and writes such a block into a
 * JPEG. Reading goes from the file's head to the EXIF segment, through its two directories to the
 * preview's bytes, then to a decoded and turned image; a missing or unfitting preview gives a null
 * image, so the caller needs another way to get one. embed() writes the layout that fromHead()
 * reads, and gives the JPEG back unchanged when it cannot add one.
 */
#include "platform/media/ExifThumbnail.h"

#include <QBuffer>
#include <QFile>
#include <QTransform>

#include <cmath>
#include <cstring>

namespace platform::media {

namespace {

constexpr qint64 kHeadBytes = 128 * 1024; // an EXIF block is at most 64 KB, near the start
constexpr double kAspectTolerance = 0.03;

//! Reads the TIFF structure inside an EXIF block, every offset checked.
class Tiff {
public:
    explicit Tiff(const QByteArray& data) : d_(data)
    {
        if (d_.size() >= 8 && d_.startsWith("II"))
            little_ = true;
        else if (d_.size() >= 8 && d_.startsWith("MM"))
            little_ = false;
        else
            return;
        // Read only after the byte order is known, as u16() depends on it: the bytes 2A 00 are 42
        // in little-endian order but 10752 in big-endian.
        ok_ = u16(2) == 42;
    }
    bool ok() const { return ok_; }
    bool inside(qint64 offset, qint64 length) const { return offset >= 0 && length >= 0 && offset + length <= d_.size(); }
    quint32 u16(qint64 at) const
    {
        // Reads outside the data give 0 instead of failing, so a damaged offset ends up as "no
        // entries" or "no next directory".
        if (!inside(at, 2))
            return 0;
        const auto* p = reinterpret_cast<const uchar*>(d_.constData() + at);
        return little_ ? quint32(p[0] | p[1] << 8) : quint32(p[0] << 8 | p[1]);
    }
    quint32 u32(qint64 at) const
    {
        if (!inside(at, 4))
            return 0;
        const auto* p = reinterpret_cast<const uchar*>(d_.constData() + at);
        return little_ ? quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24
                       : quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
    }
    //! The value of a one-value SHORT or LONG entry of the IFD at `ifd`.
    bool value(qint64 ifd, quint32 tag, quint32* out) const
    {
        // A directory is a two-byte entry count, then twelve bytes per entry: tag (2), type (2),
        // count (4) and value (4).
        const quint32 n = u16(ifd);
        if (!inside(ifd + 2, qint64(n) * 12))
            return false;
        for (quint32 i = 0; i < n; ++i) {
            const qint64 e = ifd + 2 + qint64(i) * 12;
            if (u16(e) != tag)
                continue;
            // A SHORT fills the first two of the four value bytes in either byte order, so reading
            // four would give a wrong number in big-endian data.
            const quint32 type = u16(e + 2);
            *out = type == 3 ? u16(e + 8) : u32(e + 8);
            return type == 3 || type == 4;
        }
        return false;
    }
    qint64 nextIfd(qint64 ifd) const
    {
        const quint32 n = u16(ifd);
        // The offset of the next directory follows the last entry: with the directory at 8 and one
        // entry it is at 8 + 2 + 12 = 22. Zero means there is none.
        return u32(ifd + 2 + qint64(n) * 12);
    }
    QByteArray bytes(qint64 at, qint64 length) const { return inside(at, length) ? d_.mid(at, length) : QByteArray(); }

private:
    QByteArray d_;
    bool little_ = true;
    bool ok_ = false;
};

//! The TIFF data of the first EXIF APP1 segment of a JPEG head.
QByteArray exifBlock(const QByteArray& head)
{
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    const qint64 size = head.size();
    if (size < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return {};
    qint64 at = 2;
    while (at + 4 <= size) {
        if (p[at] != 0xFF)
            return {};
        const uchar marker = p[at + 1];
        // These markers stand alone, without a length field, so only their two bytes are skipped.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // image data or end: no EXIF before it
            return {};
        const qint64 length = qint64(p[at + 2]) << 8 | p[at + 3];
        // The length counts its own two bytes, so a smaller value is malformed.
        if (length < 2)
            return {};
        // Other data, such as XMP, also uses this marker, so the signature decides. The 8 is the
        // length field plus the six signature bytes.
        if (marker == 0xE1 && length >= 8 && at + 4 + 6 <= size &&
            memcmp(head.constData() + at + 4, "Exif\0\0", 6) == 0) {
            const qint64 start = at + 10;
            // The end is capped at the bytes at hand, as the head may cut the segment short. With
            // at = 2 and a length of 100, the data runs from 12 to 104, which is 92 bytes.
            return head.mid(start, qMin(size, at + 2 + length) - start);
        }
        at += 2 + length;
    }
    return {};
}

void put16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void put32(QByteArray& b, quint32 v)
{
    put16(b, quint16(v & 0xFFFF));
    put16(b, quint16(v >> 16));
}
void entry(QByteArray& b, quint16 tag, quint16 type, quint32 value)
{
    put16(b, tag);
    put16(b, type);
    put32(b, 1);
    // A SHORT is padded to four bytes, which keeps each entry at twelve bytes as the fixed offsets
    // in embed() require.
    if (type == 3) {
        put16(b, quint16(value));
        put16(b, 0);
    } else {
        put32(b, value);
    }
}

} // namespace

QImage ExifThumbnail::upright(const QImage& stored, int orientation)
{
    // As the EXIF orientations are defined: mirror (2, 7) or flip (4, 5), then turn.
    QImage image = stored;
    // The quarter turns (5 to 8) swap width and height: a stored 160x120 image with orientation 6
    // becomes 120x160. Unknown values leave the image as it is.
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.mirrored(false, true).transformed(QTransform().rotate(90));
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

QImage ExifThumbnail::fromHead(const QByteArray& head, const QSize& storedSize)
{
    const Tiff tiff(exifBlock(head));
    if (!tiff.ok())
        return {};
    const qint64 ifd0 = tiff.u32(4);
    // Stays 1, meaning no turn, when the tag is missing.
    quint32 orientation = 1;
    tiff.value(ifd0, 0x0112, &orientation);
    const qint64 ifd1 = tiff.nextIfd(ifd0);
    if (ifd1 <= 0)
        return {};
    quint32 offset = 0, length = 0;
    if (!tiff.value(ifd1, 0x0201, &offset) || !tiff.value(ifd1, 0x0202, &length) || length == 0)
        return {};
    // The offset counts from the start of the TIFF data, not of the file; a range reaching past
    // its end gives no bytes.
    const QByteArray jpeg = tiff.bytes(offset, length);
    if (jpeg.isEmpty())
        return {};
    QImage thumb = QImage::fromData(jpeg, "JPEG");
    if (thumb.isNull() || thumb.width() < 8 || thumb.height() < 8)
        return {};
    // Both sizes are compared as stored, before any turn. A 160x120 preview of a 6000x4000 picture
    // has 1.333 against 1.5, about 11% off, and is refused; for 4000x3000 it fits. An invalid
    // storedSize skips the check.
    if (storedSize.isValid() && storedSize.height() > 0) {
        const double main = double(storedSize.width()) / storedSize.height();
        const double own = double(thumb.width()) / thumb.height();
        if (std::abs(own / main - 1) > kAspectTolerance)
            return {}; // letterboxed or of another crop
    }
    return upright(thumb, int(orientation));
}

QImage ExifThumbnail::read(const QString& path, const QSize& storedSize)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return fromHead(f.read(kHeadBytes), storedSize);
}

// The thumbnail must be given unturned, like the stored picture, because fromHead() turns it by
// the orientation written here.
QByteArray ExifThumbnail::embed(const QByteArray& jpeg, const QImage& thumbnail, int orientation)
{
    if (jpeg.size() < 4 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8 || thumbnail.isNull())
        return jpeg;
    QByteArray small;
    QBuffer buffer(&small);
    buffer.open(QIODevice::WriteOnly);
    thumbnail.save(&buffer, "JPEG", 80);
    // TIFF: header, IFD0 (orientation), IFD1 (compression, thumbnail offset and length), thumbnail.
    QByteArray tiff("II*\0", 4);
    put32(tiff, 8);
    put16(tiff, 1);
    entry(tiff, 0x0112, 3, quint32(qBound(1, orientation, 8)));
    // The first directory takes 2 + 12 + 4 = 18 bytes after the 8-byte header, so the second
    // starts at 26.
    put32(tiff, 8 + 18);
    put16(tiff, 3);
    entry(tiff, 0x0103, 3, 6);
    // The second directory takes 2 + 3 * 12 + 4 = 42 bytes, which puts the thumbnail at 68. Adding
    // an entry changes these sums, and TIFF wants entries in ascending tag order.
    entry(tiff, 0x0201, 4, 8 + 18 + 42);
    entry(tiff, 0x0202, 4, quint32(small.size()));
    put32(tiff, 0);
    tiff.append(small);
    const qint64 length = 2 + 6 + tiff.size();
    // The segment's length field has 16 bits, so a thumbnail of more than 65535 - 8 - 68 = 65459
    // bytes cannot be embedded.
    if (length > 0xFFFF)
        return jpeg;
    QByteArray out = jpeg.left(2);
    out.append(char(0xFF));
    out.append(char(0xE1));
    out.append(char((length >> 8) & 0xFF));
    out.append(char(length & 0xFF));
    out.append("Exif\0\0", 6);
    out.append(tiff);
    // The rest is copied byte for byte, including any EXIF segment already there; the new one
    // comes first, and exifBlock() takes the first.
    out.append(jpeg.mid(2));
    return out;
}

} // namespace platform::media
