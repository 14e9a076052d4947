/*
 * Turns runs of text into pictures and keeps them across launches in one cache file. picture()
 * looks first at what this process has shown, then at the file's contents, and falls back to
 * draw(), which renders with the fonts, replaces the held picture and announces a difference from
 * a cached one. save() merges the drawn pictures into the file's contents and writes them out. The
 * two tables and the loaded flag are shared between threads under one mutex, while the counters
 * are atomics.
 */
#include "platform/ui/core/LaunchText.h"

#include "platform/core/AppHome.h"
#include "platform/core/FileWrite.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace ui {

namespace {

constexpr quint32 kMagic = 0x53484c54; // "SHLT"
// A change to the fields in write() and read() needs a new number here, so that load() refuses
// older files instead of misreading them.
constexpr quint32 kVersion = 1;
constexpr int kMaxSide = 2048;   // a run of launch text is a line, not a page
constexpr int kMaxEntries = 512;

bool operator==(const TextPicture& a, const TextPicture& b)
{
    return a.origin == b.origin && a.advance == b.advance && a.ascent == b.ascent && a.descent == b.descent &&
           a.image == b.image;
}

QString keyOf(const QString& text, const QFont& font, const QColor& color, double dpr)
{
    // The size is positive for a font set in pixels and negative for one set in points, so 12
    // pixels gives "12" and 12 points gives "-12", and the two never share a picture.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(text, font.families().join(u','))
        .arg(font.pixelSize() > 0 ? font.pixelSize() : -font.pointSizeF())
        .arg(font.weight())
        .arg(int(font.italic()))
        .arg(font.stretch())
        .arg(int(font.styleStrategy()))
        .arg(color.rgba(), 8, 16, QLatin1Char('0'))
        .arg(dpr);
}

TextPicture render(const QString& text, const QFont& font, const QColor& color, double dpr)
{
    const QFontMetricsF m(font);
    TextPicture t;
    t.advance = m.horizontalAdvance(text);
    t.ascent = m.ascent();
    t.descent = m.descent();
    // The box, in whole device pixels, holds the ink, the advance and the
    // line's height with a margin for antialiasing.
    const QRectF ink = m.boundingRect(text);
    constexpr int pad = 2;
    // Edges are relative to the pen. At ratio 2, ink starting at -0.3 gives floor(-0.6) - 2 = -3,
    // so the pen stands 3 device pixels, or 1.5 points, inside the picture.
    const int left = qFloor(std::min(0.0, ink.left()) * dpr) - pad;
    const int right = qCeil(std::max(t.advance, ink.right()) * dpr) + pad;
    const int top = qFloor(std::min(-t.ascent, ink.top()) * dpr) - pad;
    const int bottom = qCeil(std::max(t.descent, ink.bottom()) * dpr) + pad;
    // read() refuses sides above the same limit. A longer run is cut at the right or bottom, since
    // the origin stays put.
    QImage image(std::clamp(right - left, 1, kMaxSide), std::clamp(bottom - top, 1, kMaxSide),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);
    t.origin = QPointF(-left / dpr, -top / dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(color);
    p.drawText(t.origin, text);
    p.end();
    t.image = std::move(image);
    return t;
}

void write(QDataStream& out, const QString& key, const TextPicture& t)
{
    const QImage& im = t.image;
    QByteArray bits;
    bits.reserve(im.width() * im.height() * 4);
    // Copying exactly width * 4 bytes a row gives read() a length it can check against the two
    // sides.
    for (int y = 0; y < im.height(); ++y)
        bits.append(reinterpret_cast<const char*>(im.constScanLine(y)), im.width() * 4);
    out << key << qint32(im.width()) << qint32(im.height()) << im.devicePixelRatio() << t.origin.x() << t.origin.y()
        << t.advance << t.ascent << t.descent << bits;
}

//! One entry, or a null picture when the data are not a sound entry.
TextPicture read(QDataStream& in, QString& key)
{
    qint32 w = 0, h = 0;
    double dpr = 0, ox = 0, oy = 0;
    TextPicture t;
    QByteArray bits;
    in >> key >> w >> h >> dpr >> ox >> oy >> t.advance >> t.ascent >> t.descent >> bits;
    // The sides are checked before the image is allocated; 100 by 40 must come with 16000 bytes.
    // The negated ratio test also refuses NaN, which fails both comparisons.
    if (in.status() != QDataStream::Ok || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide ||
        !(dpr >= 0.5 && dpr <= 8) || bits.size() != qsizetype(w) * h * 4)
        return {};
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), bits.constData() + qsizetype(y) * w * 4, size_t(w) * 4);
    image.setDevicePixelRatio(dpr);
    t.image = std::move(image);
    t.origin = QPointF(ox, oy);
    return t;
}

struct Entry {
    TextPicture picture;
    // False marks a picture taken from the file: draw() may then report a difference, and save()
    // passes it over.
    bool drawn = false; // with the fonts, in this process
};

struct State {
    std::mutex mutex;
    bool loaded = false;
    QHash<QString, TextPicture> file; // what the cache file holds
    QHash<QString, Entry> entries;    // what this process has shown or drawn
    std::atomic<int> generation{0};
    std::atomic<int> drawn{0};

    // Call with the mutex held.
    void load()
    {
        if (loaded)
            return;
        // Set before the attempt, so a missing or refused file is not tried again until a reset.
        loaded = true;
        QFile f(LaunchText::cachePath());
        if (!f.open(QIODevice::ReadOnly))
            return;
        QDataStream in(&f);
        in.setVersion(QDataStream::Qt_6_0);
        quint32 magic = 0, version = 0, count = 0;
        QString qt;
        in >> magic >> version >> qt >> count;
        if (magic != kMagic || version != kVersion || qt != QLatin1String(qVersion()) || count > kMaxEntries)
            return;
        // Filled aside and moved into place after the last entry, so a failure halfway leaves the
        // table empty.
        QHash<QString, TextPicture> found;
        for (quint32 i = 0; i < count; ++i) {
            QString key;
            TextPicture t = read(in, key);
            if (t.isNull())
                return; // a damaged file gives nothing: the text is drawn
            found.insert(key, std::move(t));
        }
        file = std::move(found);
    }
};

State& state()
{
    static State s;
    return s;
}

// Each test starts in a new home, with nothing drawn.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Screens, "LaunchText", [] {
    std::lock_guard lock(state().mutex);
    state().loaded = false;
    state().file.clear();
    state().entries.clear();
    state().drawn = 0;
});

} // namespace

void TextPicture::draw(QPainter& painter, QPointF pen) const
{
    if (image.isNull())
        return;
    const double dpr = image.devicePixelRatio();
    // With ratio 2, a pen at 10.3 goes to 21 device pixels, or 10.5 points; an origin of 1.5 then
    // puts the picture's left edge at 9.
    const QPointF at(std::round(pen.x() * dpr) / dpr - origin.x(), std::round(pen.y() * dpr) / dpr - origin.y());
    painter.drawImage(at, image);
}

QString LaunchText::cachePath() { return platform::AppHome::caches() + QStringLiteral("/LaunchText.cache"); }

TextPicture LaunchText::picture(const QString& text, const QFont& font, const QColor& color, double devicePixelRatio)
{
    const QString key = keyOf(text, font, color, devicePixelRatio);
    {
        // The block ends the lock before draw(), which takes the same non-recursive mutex.
        std::lock_guard lock(state().mutex);
        auto it = state().entries.constFind(key);
        if (it != state().entries.constEnd())
            return it->picture;
        state().load();
        auto cached = state().file.constFind(key);
        if (cached != state().file.constEnd()) {
            state().entries.insert(key, Entry{*cached, false});
            return *cached;
        }
    }
    return draw(text, font, color, devicePixelRatio);
}

TextPicture LaunchText::draw(const QString& text, const QFont& font, const QColor& color, double devicePixelRatio)
{
    const QString key = keyOf(text, font, color, devicePixelRatio);
    TextPicture t = render(text, font, color, devicePixelRatio); // outside the lock: it may wait for the fonts
    ++state().drawn;
    // Becomes true at most for the first redraw of a picture that came from the file; once an
    // entry is marked drawn, later redraws replace it silently.
    bool changed = false;
    {
        std::lock_guard lock(state().mutex);
        auto it = state().entries.find(key);
        if (it != state().entries.end()) {
            // Shown from the cache, and the fonts draw it otherwise now.
            changed = !it->drawn && !(it->picture == t);
            *it = Entry{t, true};
        } else {
            state().entries.insert(key, Entry{t, true});
        }
    }
    if (changed) {
        // Raised before the notification is queued, so its observers already see the new number.
        ++state().generation;
        platform::MainQueue::async([] {
            platform::NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kChangedNotification));
        });
    }
    return t;
}

bool LaunchText::save()
{
    std::lock_guard lock(state().mutex);
    // Needed when nothing was looked up yet: without it the merge would start from an empty table
    // and drop the texts already in the file.
    state().load();
    QHash<QString, TextPicture> next = state().file;
    bool differs = false;
    for (auto it = state().entries.cbegin(); it != state().entries.cend(); ++it) {
        if (!it->drawn)
            continue;
        auto old = next.find(it.key());
        if (old == next.end()) {
            next.insert(it.key(), it->picture);
            differs = true;
        } else if (!(*old == it->picture)) {
            *old = it->picture;
            differs = true;
        }
    }
    // load() refuses a count above this limit, so a larger table is not written and the existing
    // file stays.
    if (!differs || next.size() > kMaxEntries)
        return true;
    const QString path = cachePath();
    platform::AppHome::ensureDir(QFileInfo(path).absolutePath());
    // The whole file is built in memory first, so a stream error returns before the old file is
    // touched.
    QByteArray bytes;
    QBuffer f(&bytes);
    f.open(QIODevice::WriteOnly);
    QDataStream out(&f);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << kVersion << QString::fromLatin1(qVersion()) << quint32(next.size());
    for (auto it = next.cbegin(); it != next.cend(); ++it)
        write(out, it.key(), it.value());
    if (out.status() != QDataStream::Ok || !platform::replaceFileContents(path, bytes))
        return false;
    // Updated after the write has succeeded; after a failure the table still differs from the
    // drawn entries, and the next save() tries again.
    state().file = std::move(next);
    return true;
}

int LaunchText::generation() { return state().generation.load(); }

int LaunchText::drawnCount() { return state().drawn.load(); }

} // namespace ui
