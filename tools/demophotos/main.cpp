// demophotos <folder>: fills <folder> with the demo photo library: a few
// pictures at its top (the saved-photos album) and two albums as sub-folders,
// all drawn here, dated a day apart, oldest first. An existing picture is
// left as it is, so a person's own pictures in the folder survive. Like a
// camera's, each JPEG carries a 160 x 120 thumbnail in its EXIF block.
#include "platform/media/ExifThumbnail.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// The colours change their part with `kind`: in 0 to 2 they paint sky, land or walls, and
// highlights; in 3 `ground` fills the background, `sky` the board and `accent` the caption.
struct Scene {
    const char* album; // empty: the top of the library
    const char* file;
    QColor sky, ground, accent;
    const char* caption;
    int kind; // 0 hills and sun, 1 school building, 2 flowers, 3 blackboard
};

// Row order sets the dates: main puts each row one day after the row before, so a row inserted in
// the middle moves the day of those below it.
const Scene kScenes[] = {
    {"", "IMG_0001.JPG", {120, 180, 235}, {90, 160, 80}, {250, 210, 60}, "", 0},
    {"", "IMG_0002.JPG", {250, 190, 140}, {120, 110, 90}, {230, 90, 60}, "", 1},
    {"", "IMG_0003.JPG", {170, 210, 240}, {80, 140, 70}, {230, 80, 130}, "", 2},
    {"", "IMG_0004.JPG", {40, 70, 60}, {140, 100, 60}, {250, 250, 250}, "今天的作业", 3},
    {"班级活动", "sports_day_1.jpg", {110, 170, 230}, {200, 80, 60}, {255, 255, 255}, "秋季运动会", 1},
    {"班级活动", "sports_day_2.jpg", {130, 190, 240}, {90, 170, 90}, {250, 200, 40}, "", 0},
    {"班级活动", "reading.jpg", {45, 75, 65}, {130, 95, 60}, {250, 250, 250}, "读书分享会", 3},
    {"校园风景", "garden.jpg", {180, 220, 245}, {70, 150, 70}, {240, 120, 160}, "", 2},
    {"校园风景", "gate.jpg", {240, 180, 120}, {110, 100, 90}, {200, 60, 50}, "", 1},
    {"校园风景", "sunset.jpg", {250, 150, 90}, {60, 90, 60}, {255, 230, 120}, "", 0},
};

QImage draw(const Scene& s)
{
    // A new QImage has undefined pixels, so the sky fill has to cover all 640 x 480; below y = 320
    // the gradient goes on in its last colour.
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 320);
    sky.setColorAt(0, s.sky.darker(115));
    sky.setColorAt(1, s.sky.lighter(125));
    p.fillRect(0, 0, 640, 480, sky);
    p.setPen(Qt::NoPen);
    switch (s.kind) {
    case 0: {
        p.setBrush(s.accent);
        p.drawEllipse(QPointF(500, 110), 55, 55);
        p.setBrush(s.ground.darker(120));
        // Both hills reach past the lower edge at 480 (to 600 and 610), so only their tops show,
        // the second in front of the first.
        p.drawEllipse(QRectF(-120, 260, 520, 340));
        p.setBrush(s.ground);
        p.drawEllipse(QRectF(220, 290, 560, 320));
        break;
    }
    case 1: {
        p.setBrush(s.ground.lighter(140));
        p.drawRect(0, 380, 640, 100);
        p.setBrush(s.ground);
        p.drawRect(120, 170, 400, 210);
        QPainterPath roof;
        roof.moveTo(100, 175);
        roof.lineTo(320, 80);
        roof.lineTo(540, 175);
        roof.closeSubpath();
        p.setBrush(s.accent);
        p.drawPath(roof);
        p.setBrush(QColor(250, 245, 220));
        // Windows start at x = 150, 245, 340 and 435, in rows at y = 200 and 280, within the
        // wall's 120 to 520.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 2; ++j)
                p.drawRect(150 + i * 95, 200 + j * 80, 50, 45);
        p.setBrush(s.accent.darker(150));
        p.drawRect(295, 300, 50, 80);
        break;
    }
    case 2: {
        p.setBrush(s.ground);
        p.drawRect(0, 300, 640, 180);
        for (int i = 0; i < 9; ++i) {
            // Flower 0 stands at (50, 330) and flower 8 at (594, 400); the remainder by 3 staggers
            // them over three heights.
            const QPointF c(50 + i * 68, 330 + (i % 3) * 35);
            p.setBrush(QColor(60, 120, 50));
            p.drawRect(QRectF(c.x() - 3, c.y(), 6, 90));
            p.setBrush(i % 2 ? s.accent : s.accent.lighter(130));
            // A petal is drawn upright and turned by its own multiple of 72 degrees; save and
            // restore keep the moves from adding up.
            for (int k = 0; k < 5; ++k) {
                p.save();
                p.translate(c);
                p.rotate(k * 72);
                p.drawEllipse(QRectF(-9, -32, 18, 30));
                p.restore();
            }
            p.setBrush(QColor(250, 220, 80));
            p.drawEllipse(c, 9, 9);
        }
        break;
    }
    case 3: {
        p.fillRect(0, 0, 640, 480, s.ground);
        p.setBrush(s.sky);
        p.drawRoundedRect(QRectF(50, 50, 540, 330), 8, 8);
        p.setBrush(QColor(200, 160, 110));
        p.drawRect(40, 380, 560, 14);
        break;
    }
    }
    if (*s.caption) {
        // A size in pixels keeps the caption the same whatever the screen's resolution.
        QFont f;
        f.setPixelSize(48);
        f.setBold(true);
        p.setFont(f);
        p.setPen(s.kind == 3 ? s.accent : QColor(255, 255, 255));
        p.drawText(QRectF(0, s.kind == 3 ? 150 : 20, 640, 80), Qt::AlignCenter, QString::fromUtf8(s.caption));
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QGuiApplication, which picks its platform plugin when constructed;
    // "offscreen" lets the tool draw text without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: demophotos <folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QDateTime first(QDate(2026, 9, 1), QTime(9, 30));
    int made = 0, index = 0;
    for (const Scene& s : kScenes) {
        const QString dir = root.filePath(QString::fromUtf8(s.album));
        if (!QDir().mkpath(dir)) {
            std::fprintf(stderr, "demophotos: cannot make %s\n", qPrintable(dir));
            return 1;
        }
        const QString path = QDir(dir).filePath(QString::fromUtf8(s.file));
        // The index advances even for a picture that is then skipped, so a later run gives a
        // missing one its usual date: gate.jpg, index 8, is always 2026-09-09 09:30.
        const QDateTime when = first.addDays(index++);
        if (QFile::exists(path))
            continue;
        const QImage picture = draw(s);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPG", 85);
        // 640 x 480 and 160 x 120 are both 4:3, so ignoring the aspect ratio distorts nothing.
        jpeg = platform::media::ExifThumbnail::embed(
            jpeg, picture.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size()) {
            std::fprintf(stderr, "demophotos: cannot write %s\n", qPrintable(path));
            return 1;
        }
        // The bytes must reach the file before its time is set, as a later write would move the
        // time again; setFileTime also needs the file still open.
        out.flush();
        out.setFileTime(when, QFileDevice::FileModificationTime);
        out.close();
        ++made;
    }
    std::printf("demophotos: %d pictures made in %s\n", made, argv[1]);
    return 0;
}
