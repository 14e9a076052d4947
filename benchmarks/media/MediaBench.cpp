// Photo-library thumbnails: a cold square thumbnail of a 12-megapixel camera
// JPEG (4000 x 3000, with the 160 x 120 thumbnail cameras embed in its EXIF
// block) in a 1,000-picture album, against the same JPEG without an embedded
// thumbnail (decoded at reduced size) and the plain way of decoding the whole
// picture and scaling it down. The album itself is read (listed, sorted, its
// poster made) per iteration of the listing benchmark. Single thread throughout.
#include "platform/core/AppHome.h"
#include "platform/media/ExifThumbnail.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/media/ThumbnailLoader.h"
#include "platform/services/ServiceSettings.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

using namespace platform::media;

constexpr int kAlbumSize = 1000;
constexpr int kThumbPixels = 150;

//! A photo-like picture: soft gradients, shapes and grain, so the JPEG has
//! the size and detail of a camera's (several MB), not of a flat colour.
QImage photoLike(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(90, 150, 220));
    sky.setColorAt(0.6, QColor(230, 220, 200));
    sky.setColorAt(1, QColor(60, 110, 50));
    p.fillRect(image.rect(), sky);
    QRandomGenerator rng(42);
    for (int i = 0; i < 400; ++i) {
        p.setBrush(QColor::fromHsv(rng.bounded(360), 120 + rng.bounded(120), 100 + rng.bounded(150), 160));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(rng.bounded(w), rng.bounded(h)), 20 + rng.bounded(300), 20 + rng.bounded(200));
    }
    p.end();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.bounded(24)) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}

struct Album {
    QTemporaryDir dir;
    QString folder;
    QStringList files;
    QString plain; // the same photo without an embedded thumbnail
    qint64 jpegBytes = 0;

    Album()
    {
        platform::AppHome::setRoot(dir.path() + "/home");
        folder = dir.path() + "/library";
        QDir().mkpath(folder + "/Bench");
        platform::ServiceSettings::set(platform::ServiceSettings::kMediaLibraryFolder, folder);
        const QString first = folder + "/Bench/IMG_0000.JPG";
        const QImage picture = photoLike(4000, 3000);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPG", 90);
        plain = dir.path() + "/plain.jpg";
        QFile p(plain);
        p.open(QIODevice::WriteOnly);
        p.write(jpeg);
        p.close();
        QFile f(first);
        f.open(QIODevice::WriteOnly);
        f.write(ExifThumbnail::embed(jpeg, picture.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        f.close();
        jpegBytes = QFileInfo(first).size();
        files << first;
        // The other 999 pictures are hard links of the first: 1,000 entries to
        // list and sort without 1,000 copies on disk.
        for (int i = 1; i < kAlbumSize; ++i) {
            const QString path = folder + QStringLiteral("/Bench/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
            if (::link(first.toLocal8Bit().constData(), path.toLocal8Bit().constData()) != 0)
                QFile::copy(first, path);
            files << path;
        }
    }
};

Album& album()
{
    static Album a;
    return a;
}

void BM_ColdThumbnail12MP(benchmark::State& state)
{
    Album& a = album();
    int i = 0;
    for (auto _ : state) {
        const QImage t = ThumbnailLoader::decode(a.files[i++ % kAlbumSize], kThumbPixels);
        if (t.width() != kThumbPixels)
            state.SkipWithError("no thumbnail");
        benchmark::DoNotOptimize(t.constBits());
    }
    state.counters["jpeg_MB"] = double(a.jpegBytes) / 1e6;
}
BENCHMARK(BM_ColdThumbnail12MP)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A JPEG without an embedded thumbnail: decoded at reduced size.
void BM_ColdThumbnail12MPNoExif(benchmark::State& state)
{
    Album& a = album();
    for (auto _ : state) {
        const QImage t = ThumbnailLoader::decode(a.plain, kThumbPixels);
        benchmark::DoNotOptimize(t.constBits());
    }
}
BENCHMARK(BM_ColdThumbnail12MPNoExif)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Baseline: decode the whole picture, then scale and crop.
void BM_FullDecodeThenScale12MP(benchmark::State& state)
{
    Album& a = album();
    int i = 0;
    for (auto _ : state) {
        QImage full(a.files[i++ % kAlbumSize]);
        const QImage t = full.scaled(kThumbPixels, kThumbPixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                             .copy(0, 0, kThumbPixels, kThumbPixels);
        benchmark::DoNotOptimize(t.constBits());
    }
}
BENCHMARK(BM_FullDecodeThenScale12MP)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Listing the 1,000-picture album (as the picker's grid does before it shows).
void BM_ReadAlbum1000(benchmark::State& state)
{
    album();
    for (auto _ : state) {
        std::vector<AssetsGroup> groups;
        PhotoLibrary::readGroups(AssetsGroup::Album, &groups);
        if (groups.empty() || groups[0].numberOfAssets() != kAlbumSize)
            state.SkipWithError("album not read");
        benchmark::DoNotOptimize(groups.data());
    }
}
BENCHMARK(BM_ReadAlbum1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
