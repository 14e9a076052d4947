#include "foundation/internal/FoundationImages.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace foundation {
namespace {

QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage roundedPanel(int w, int h, const QColor& fill, const QColor& border, double radius)
{
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), radius, radius);
    return image;
}

QImage checkMark(bool checked)
{
    QImage image = canvas(66, 66); // drawn at a third of its size: 22 x 22 points
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(checked ? QColor(0, 122, 255) : QColor(180, 180, 180), 4));
    p.setBrush(checked ? QColor(0, 122, 255) : Qt::white);
    p.drawEllipse(QRectF(4, 4, 58, 58));
    if (checked) {
        p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(18, 34);
        tick.lineTo(29, 45);
        tick.lineTo(49, 22);
        p.drawPath(tick);
    }
    return image;
}

QImage backArrow()
{
    QImage image = canvas(23, 23);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 122, 255), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(15, 3), QPointF(6, 11.5));
    p.drawLine(QPointF(6, 11.5), QPointF(15, 20));
    return image;
}

QImage icon(bool success)
{
    QImage image = canvas(37, 37);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (success) {
        p.drawLine(QPointF(8, 19), QPointF(16, 27));
        p.drawLine(QPointF(16, 27), QPointF(30, 10));
    } else {
        p.drawLine(QPointF(9, 9), QPointF(28, 28));
        p.drawLine(QPointF(28, 9), QPointF(9, 28));
    }
    return image;
}

QImage buttonImage(const QColor& colour)
{
    return roundedPanel(40, 44, colour, colour.darker(140), 6);
}

QImage drawn(const QString& name)
{
    if (name == QLatin1String("alert-window.png"))
        return roundedPanel(284, 96, QColor(20, 40, 70, 235), QColor(255, 255, 255, 160), 10);
    if (name == QLatin1String("action-sheet-panel.png"))
        return roundedPanel(320, 60, QColor(20, 40, 70, 235), QColor(255, 255, 255, 120), 4);
    if (name == QLatin1String("alert-gray-button.png") || name == QLatin1String("action-gray-button.png"))
        return buttonImage(QColor(120, 130, 145));
    if (name == QLatin1String("alert-black-button.png") || name == QLatin1String("action-black-button.png"))
        return buttonImage(QColor(30, 30, 35));
    if (name == QLatin1String("alert-red-button.png") || name == QLatin1String("action-red-button.png"))
        return buttonImage(QColor(200, 40, 40));
    if (name == QLatin1String("Selected.png") || name == QLatin1String("letter_class_un.png"))
        return checkMark(true);
    if (name == QLatin1String("Unselected.png") || name == QLatin1String("letter_class_check.png"))
        return checkMark(false);
    if (name == QLatin1String("sms_singlelink_bg")) {
        QImage image = canvas(4, 4);
        image.fill(QColor(246, 248, 250));
        return image;
    }
    if (name == QLatin1String("back") || name == QLatin1String("back.png"))
        return backArrow();
    if (name == QLatin1String("success.png"))
        return icon(true);
    if (name == QLatin1String("error.png"))
        return icon(false);
    if (name == QLatin1String("titleBar")) {
        QImage image = canvas(4, 64);
        image.fill(QColor(0, 122, 255));
        return image;
    }
    return {};
}

} // namespace

ui::Image imageNamed(const QString& name)
{
    const ui::Image shipped = ui::Image::named(name);
    if (!shipped.isNull())
        return shipped;
    static QHash<QString, ui::Image> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        const QImage image = drawn(name);
        ui::Image made = image.isNull() ? ui::Image() : ui::Image(image, 1.0);
        it = cache.insert(name, made);
    }
    return *it;
}

} // namespace foundation
