#pragma once
// A camera-sized JPEG for tests of what large photos cost: soft gradients and
// shapes (a few MB, as a camera's), a known colour in its middle. Encoded once
// per process and size, then written where a test wants it.

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSize>
#include <QString>

namespace testsupport {

//! The colour of the photo's middle (a disc of a tenth of its width).
inline QColor largePhotoMiddle() { return QColor(30, 160, 90); }

//! Writes a `size` JPEG to `path`; false when it cannot be written.
inline bool writeLargePhoto(const QString& path, const QSize& size = QSize(6000, 4000))
{
    static QHash<QString, QByteArray> encoded;
    const QString key = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    if (!encoded.contains(key)) {
        QImage image(size, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient sky(0, 0, size.width(), size.height());
        sky.setColorAt(0, QColor(90, 150, 220));
        sky.setColorAt(1, QColor(230, 200, 160));
        p.fillRect(image.rect(), sky);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 40; ++i) {
            p.setBrush(QColor::fromHsv(i * 37 % 360, 120, 200));
            p.drawEllipse(QPointF(size.width() * ((i * 53) % 97) / 97.0, size.height() * ((i * 29) % 89) / 89.0),
                          size.width() / 30.0, size.height() / 25.0);
        }
        p.setBrush(largePhotoMiddle());
        const double r = size.width() / 20.0;
        p.drawEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), r, r);
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPEG", 90))
            return false;
        encoded.insert(key, bytes);
    }
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(encoded.value(key)) == encoded.value(key).size();
}

} // namespace testsupport
