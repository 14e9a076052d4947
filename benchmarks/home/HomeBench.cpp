// The home tab's first screen: each frame turns the poster carousel (three new
// page views) and renders the tab (carousel and feature grid), against a bare
// Qt widget with a picture strip and nine labelled icons painted per frame;
// the p99 frame time is a counter ("p99_ms"; the budget is 16.7 ms).
// Lookups in the offline page store with 1,000 stored pages, offline (the
// copy is read) against reading the same file with QFile alone.
#include "../Ratio.h"

#include "home/IndexPageViewController.h"
#include "home/PosterCarousel.h"
#include "home/WebPageStore.h"
#include "platform/core/AppHome.h"
#include "platform/core/Reachability.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/controls/Label.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

void reportP99(benchmark::State& state, std::vector<double>& frames)
{
    std::sort(frames.begin(), frames.end());
    if (!frames.empty())
        state.counters["p99_ms"] = frames[std::min(frames.size() - 1, size_t(frames.size() * 0.99))];
}

void BM_HomeTabFrame(benchmark::State& state)
{
    auto* tab = new home::IndexPageViewController_bak;
    ui::View* view = tab->view();
    view->setFrame(ui::Rect(0, 0, 320, 519));
    tab->layoutContent();
    tab->dataCollectionView->reloadData();
    auto* strip = new home::LandscapeScrollView(ui::Rect(0, 0, 320, 150), 5,
                                                [](int i) { return new ui::Label(QString::number(i), ui::Rect()); }, view);
    QImage frame(320, 519, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> frames;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        strip->scrollViewDidEndScrollingAnimation(*strip->scrollView()); // one turn: three new pages
        QPainter p(&frame);
        view->render(&p);
        p.end();
        frames.push_back(t.nsecsElapsed() / 1e6);
    }
    reportP99(state, frames);
    delete tab;
}
BENCHMARK(BM_HomeTabFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_BareQtHomeFrame(benchmark::State& state)
{
    QWidget page;
    page.resize(320, 519);
    auto* grid = new QGridLayout(&page);
    auto* banner = new QLabel(&page);
    banner->setMinimumHeight(150);
    grid->addWidget(banner, 0, 0, 1, 3);
    std::vector<QLabel*> labels;
    for (int i = 0; i < 9; ++i) {
        auto* l = new QLabel(QStringLiteral("功能%1").arg(i), &page);
        l->setAlignment(Qt::AlignCenter);
        grid->addWidget(l, 1 + i / 3, i % 3);
        labels.push_back(l);
    }
    QImage frame(320, 519, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> frames;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        banner->setText(QString::number(++n % 5));
        QPainter p(&frame);
        page.render(&p);
        p.end();
        frames.push_back(t.nsecsElapsed() / 1e6);
    }
    reportP99(state, frames);
}
BENCHMARK(BM_BareQtHomeFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

QString pageUrl(int i) { return QStringLiteral("http://www.xxt.schoolhome.example/mobile/news/detail/%1.htm?userid=1001").arg(i); }

//! 1,000 pages stored as the store writes them (data and info file).
std::shared_ptr<home::WebPageStore> storeWithPages()
{
    auto store = home::WebPageStore::makeForWebScreen();
    const QByteArray body(8 * 1024, 'x');
    for (int i = 0; i < 1000; ++i) {
        const QString url = pageUrl(i);
        QFile data(store->cacheFilePath(home::WebPageStore::cacheRequestFileName(url)));
        data.open(QIODevice::WriteOnly);
        data.write(body);
        QFile info(store->cacheFilePath(home::WebPageStore::cacheRequestOtherInfoFileName(url)));
        info.open(QIODevice::WriteOnly);
        info.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>time</key><string>1.0</string>"
                   "<key>MIMEType</key><string>text/html</string></dict></plist>");
    }
    return store;
}

void BM_StoreLookup(benchmark::State& state)
{
    static std::shared_ptr<home::WebPageStore> store = storeWithPages();
    int i = 0;
    for (auto _ : state) {
        auto copy = store->cachedResponseForRequest(ui::URLRequest(QUrl(pageUrl(i))));
        benchmark::DoNotOptimize(copy);
        i = (i + 7) % 1000;
    }
}
BENCHMARK(BM_StoreLookup)->Unit(benchmark::kMicrosecond);

void BM_BareFileRead(benchmark::State& state)
{
    static std::shared_ptr<home::WebPageStore> store = storeWithPages();
    int i = 0;
    for (auto _ : state) {
        QFile f(store->cacheFilePath(home::WebPageStore::cacheRequestFileName(pageUrl(i))));
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
        i = (i + 7) % 1000;
    }
}
BENCHMARK(BM_BareFileRead)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The console lines (one per lookup) are not what is measured.
    qputenv("QT_LOGGING_RULES", "schoolhome.*=false");
    QApplication app(argc, argv);
    QTemporaryDir home;
    platform::AppHome::setRoot(home.path());
    // No network: the store answers from its copies and the tab asks nothing.
    platform::Reachability::setOverride(false);
    return benchratio::run(argc, argv,
                           {{"BM_HomeTabFrame/iterations:300", "BM_BareQtHomeFrame/iterations:300", 3.0}, {"BM_StoreLookup", "BM_BareFileRead", 4.0}});
}
