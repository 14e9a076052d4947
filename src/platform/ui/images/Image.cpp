/*
 * Finds, wraps and draws bitmaps that know their pixels per point. named() walks the search paths,
 * prefers a bitmap to an SVG within each, and keeps what it finds in a static cache; the other
 * factories build an image directly and leave its name empty. The scale and caps set at creation
 * are used later by size() and draw(), which turn pixels into points and cut the picture into nine
 * slices when a cap is set.
 */
#include "platform/ui/images/Image.h"

#include <cmath>

#include "platform/core/Log.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QPainter>
#include <QImageReader>

// The kit's own artwork lives in a resource of this static library; it must be
// registered by hand, since nothing else refers to it.
static void initKitResources() { Q_INIT_RESOURCE(ui); }

namespace ui {

namespace {

// Holds found pictures only, so a missing name is searched for again on each call. No lock guards
// it.
QHash<QString, Image>& namedCache()
{
    static QHash<QString, Image> cache;
    return cache;
}

//! Vector artwork goes through Qt's SVG image-format plugin, so the program
//! itself does not link Qt Svg: the plugin maps it with the first picture.
QImage renderSvg(const QString& path)
{
    QImageReader reader(path, "svg");
    const QSize size = reader.size();
    if (!size.isValid())
        return {};
    // Drawn at twice its size for a sharp picture.
    reader.setScaledSize(size * 2);
    QImage img = reader.read();
    if (img.isNull())
        return {};
    return img.format() == QImage::Format_ARGB32_Premultiplied
        ? img
        : img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QStringList& paths()
{
    // The initialiser runs once, on first use, so the artwork is registered before ":/images" is
    // searched.
    static QStringList p = [] {
        initKitResources();
        return QStringList{QStringLiteral(":/images")};
    }();
    return p;
}

} // namespace

// A scale of zero or less becomes 1.0, since size() divides by it.
Image::Image(const QImage& image, double scale) : image_(image), scale_(scale > 0 ? scale : 1.0) {}

void Image::addSearchPath(const QString& prefix)
{
    // A new prefix goes last, so for a name found in several places the earlier path wins.
    if (!paths().contains(prefix))
        paths() << prefix;
    namedCache().clear();
}

QStringList Image::searchPaths() { return paths(); }

Image Image::named(const QString& name)
{
    if (name.isEmpty())
        return {};
    auto hit = namedCache().constFind(name);
    if (hit != namedCache().constEnd())
        return *hit;
    QString base = name;
    QString ext = QStringLiteral(".png");
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    // The ending counts as an extension only when it has at most five characters with its dot:
    // "back.png" gives "back" and ".png", while "photo.large1" stays whole.
    if (dot > 0 && base.size() - dot <= 5) {
        ext = base.mid(dot);
        base = base.left(dot);
    }
    if (base.endsWith(QLatin1String("@2x")))
        base.chop(3);
    Image found;
    for (const QString& root : paths()) {
        const QString stem = root + QLatin1Char('/') + base;
        for (const auto& [suffix, scale] : {std::pair{QStringLiteral("@2x"), 2.0}, std::pair{QString(), 1.0}}) {
            for (const QString& e : {ext, QStringLiteral(".png"), QStringLiteral(".jpg")}) {
                const QString path = stem + suffix + e;
                if (!QFile::exists(path))
                    continue;
                QImage img(path);
                // A file that exists but does not decode is passed over and the search goes on.
                if (!img.isNull()) {
                    found = Image(img, scale);
                    break;
                }
            }
            if (!found.isNull())
                break;
        }
        if (found.isNull() && QFile::exists(stem + QStringLiteral(".svg"))) {
            const QImage img = renderSvg(stem + QStringLiteral(".svg"));
            // The 2.0 undoes the doubling in renderSvg(): a 24x24 drawing becomes 48x48 pixels and
            // still measures 24x24 points.
            if (!img.isNull())
                found = Image(img, 2.0);
        }
        if (!found.isNull())
            break;
    }
    if (found.isNull()) {
        // Said once per name, so a missing picture is found without a flood.
        static QSet<QString> reported;
        if (!reported.contains(name)) {
            reported.insert(name);
            platform::log(QStringLiteral("image not found: %1").arg(name));
        }
        return {};
    }
    found.name_ = name;
    // The key is the name as asked for, so "back" and "back.png" are separate entries.
    namedCache().insert(name, found);
    return found;
}

Image Image::fromFile(const QString& path)
{
    QImage img(path);
    return img.isNull() ? Image() : Image(img);
}

Image Image::fromData(const QByteArray& data)
{
    QImage img;
    if (data.isEmpty() || !img.loadFromData(data))
        return {};
    return Image(img);
}

Image Image::filled(const QColor& color, const Size& size)
{
    // Each side is at least one pixel, so an empty size still gives a picture that is not null.
    QImage img(qMax(1, qRound(size.width())), qMax(1, qRound(size.height())), QImage::Format_ARGB32_Premultiplied);
    img.fill(color);
    return Image(img);
}

Size Image::size() const
{
    if (image_.isNull())
        return Size(0, 0);
    return Size(image_.width() / scale_, image_.height() / scale_);
}

Image Image::stretchable(int leftCap, int topCap) const
{
    Image out = *this;
    out.leftCap_ = qMax(0, leftCap);
    out.topCap_ = qMax(0, topCap);
    return out;
}

void Image::draw(QPainter& painter, const Rect& rect) const
{
    if (image_.isNull() || rect.isEmpty())
        return;
    if (!isStretchable()) {
        painter.drawImage(rect, image_);
        return;
    }
    // Nine-slice in pixels of the source; caps keep their size in points.
    const double s = scale_;
    const Size sz = size();
    const double l = qMin<double>(leftCap_, sz.width());
    const double t = qMin<double>(topCap_, sz.height());
    // The middle is one point wide: a 21-point picture with a left cap of 10 has a right cap of 21
    // - 10 - 1 = 10, and xs is 0, 10, 11, 21. With no cap on an axis, both its caps are zero and
    // the whole length stretches.
    const double r = leftCap_ > 0 ? qMax(0.0, sz.width() - l - 1) : 0;
    const double b = topCap_ > 0 ? qMax(0.0, sz.height() - t - 1) : 0;
    const double xs[] = {0, l, sz.width() - r, sz.width()};
    const double ys[] = {0, t, sz.height() - b, sz.height()};
    // In a narrow target the caps shrink to half each: 10-point caps in a rect 12 wide are drawn 6
    // wide, and the middle vanishes.
    const double dl = qMin(l, rect.width() / 2), dr = qMin(r, rect.width() / 2);
    const double dt = qMin(t, rect.height() / 2), db = qMin(b, rect.height() / 2);
    // Slices meet on whole device pixels: two edges sharing a pixel would each
    // cover it in part and leave a faint line across the picture.
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // At a ratio of 2, 10.3 becomes round(20.6) / 2 = 10.5. Only the inner edges are snapped; the
    // outer ones follow the rect exactly.
    const auto snap = [dpr](double v) { return std::round(v * dpr) / dpr; };
    const double xd[] = {rect.left(), snap(rect.left() + dl), snap(rect.right() - dr), rect.right()};
    const double yd[] = {rect.top(), snap(rect.top() + dt), snap(rect.bottom() - db), rect.bottom()};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const QRectF src(xs[col] * s, ys[row] * s, (xs[col + 1] - xs[col]) * s, (ys[row + 1] - ys[row]) * s);
            const QRectF dst(xd[col], yd[row], xd[col + 1] - xd[col], yd[row + 1] - yd[row]);
            // Slices are empty where a cap is zero or the caps fill the rect.
            if (src.width() > 0 && src.height() > 0 && dst.width() > 0 && dst.height() > 0)
                painter.drawImage(dst, image_, src);
        }
}

QByteArray Image::pngData() const
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    image_.save(&buf, "PNG");
    return out;
}

QByteArray Image::jpegData(double quality) const
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    // Quality runs from 0 to 1, so 0.85 is saved as 85. The lower bound also keeps out -1, which
    // Qt takes as its default quality.
    image_.save(&buf, "JPEG", qBound(0, qRound(quality * 100), 100));
    return out;
}

} // namespace ui
