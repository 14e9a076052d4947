// The picker's grid rows and the vote detail page. Run with QT_QPA_PLATFORM=offscreen.
// - Grid rows over a 1,000-picture album whose thumbnails are cached: one row
//   (four pictures with their markers) filled, laid out and painted, reported
//   as mean and p99 per row, beside the kit's plain table row of four image
//   views as the baseline.
// - The detail page of a vote with 20 options and 9 pictures rebuilt after an
//   option tap (choice, whole page thrown away and built again, painted).
#include "platform/core/AppHome.h"
#include "platform/core/RunLoop.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/media/ThumbnailLoader.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/media/AssetThumbnail.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/lists/TableView.h"
#include "platform/testing/TestDriver.h"
#include "votes/MyVoteDetailViewController.h"
#include "votes/VotesResources.h"
#include "votes/picker/PKRImagePickerController.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <unistd.h>

namespace {

using platform::media::Asset;
using platform::media::AssetsGroup;
using platform::media::PhotoLibrary;

constexpr int kAlbum = 1000;

// A photo library on disk, made once for both row benchmarks: one album folder with 1,000
// pictures, read back through PhotoLibrary. The folder setting is stored and the files are written
// before readGroups() is called.
struct Library {
    QTemporaryDir dir;
    std::vector<Asset> assets;
    Library()
    {
        platform::AppHome::setRoot(dir.path() + "/home");
        const QString folder = dir.path() + "/library";
        QDir().mkpath(folder + "/Bench");
        platform::ServiceSettings::set(platform::ServiceSettings::kMediaLibraryFolder, folder);
        QImage photo(800, 600, QImage::Format_RGB32);
        photo.fill(QColor(90, 150, 220));
        const QString first = folder + "/Bench/IMG_0000.JPG";
        photo.save(first, "JPG", 90);
        for (int i = 1; i < kAlbum; ++i) {
            // The number is padded to four digits, so 7 gives IMG_0007.JPG and the names sort in
            // numeric order.
            const QString path = folder + QStringLiteral("/Bench/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
            // Only the first picture is encoded; the others are hard links to it, which is quick
            // and takes no more space. Where the file system refuses a link, the picture is copied
            // instead.
            if (::link(first.toLocal8Bit().constData(), path.toLocal8Bit().constData()) != 0)
                QFile::copy(first, path);
        }
        std::vector<AssetsGroup> groups;
        PhotoLibrary::readGroups(AssetsGroup::Album, &groups);
        if (!groups.empty())
            assets = groups[0].assets();
    }
};

Library& library()
{
    static Library l;
    return l;
}

QImage& canvas()
{
    // One image for both row benchmarks, so no row pays for allocating it except the very first.
    // It is one pixel taller than the rows drawn on it.
    static QImage image(320, 80, QImage::Format_ARGB32_Premultiplied);
    return image;
}

//! This thread's CPU time in ms: the figures stay readable on a loaded machine.
double cpuMs()
{
    timespec ts{};
    // Counts the calling thread only. Work done on other threads shows up in the elapsed time but
    // not in this figure.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Cuts the position down to an index and holds it within the list: 1,000 values at 0.99 give
    // index 990, while 1.0 would give 1000 and is held at 999. An empty list gives 0.
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

//! Cached thumbnails: every picture shown once, decoded, and handed over.
void warm(ui::ImageView* view)
{
    // The flag is shared by both row benchmarks: whichever runs first loads the thumbnails, and
    // the other returns at once. The figures therefore do not depend on their order.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Asks for the same size, 75, that the plain row uses later, then waits until the media work
    // is finished, so that no decoding is left over for the timed loop.
    for (const Asset& a : library().assets)
        ui::showAssetThumbnail(view, a, 75);
    ui::TestDriver::waitForMedia();
}

void BM_PickerGridRow(benchmark::State& state)
{
    Library& lib = library();
    QList<PKRAssetRef> wrappers;
    for (const Asset& a : lib.assets)
        wrappers.append(PKRAsset::initWithAsset(a));
    // One cell is refilled for every row, so building it is not in the figures.
    PKRAssetCell cell(QStringLiteral("Cell"));
    cell.setFrame(ui::Rect(0, 0, 320, 79));
    ui::ImageView probe;
    warm(&probe);
    std::vector<double> ms, cpu;
    int row = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        // Every row is timed separately because a p99 needs single samples; the library itself
        // reports only the mean.
        t.start();
        const double c0 = cpuMs();
        // Row 0 starts at picture 0 and row 249 at 996; row 250 wraps to 0. As 1,000 divides by
        // four, a full album always gives four pictures to a row.
        const int start = (row++ * 4) % kAlbum;
        cell.setAssets(wrappers.mid(start, 4));
        // Runs what filling the cell has put on the main queue, so that it is done before the
        // layout and the painting and is counted with this row.
        platform::MainQueue::drain();
        cell.layoutIfNeeded();
        QPainter p(&canvas());
        cell.render(&p);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(cpuMs() - c0);
    }
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["p99_cpu_ms"] = percentile(cpu, 0.99);
}
// A minimum of one second gives many rows, which the p99 needs to mean something.
BENCHMARK(BM_PickerGridRow)->Unit(benchmark::kMillisecond)->MinTime(1.0);

//! Baseline: a plain table row of four image views showing the same cached thumbnails.
void BM_PlainRowOfFourImages(benchmark::State& state)
{
    Library& lib = library();
    ui::TableViewCell cell(ui::CellStyle::Default, QStringLiteral("plain"));
    cell.setFrame(ui::Rect(0, 0, 320, 79));
    ui::ImageView* views[4];
    // The views start at x = 4, 83, 162 and 241, so the last one ends at 316 of the row's 320
    // points.
    for (int i = 0; i < 4; ++i)
        views[i] = new ui::ImageView(ui::Rect(4 + i * 79, 2, 75, 75), cell.contentView());
    warm(views[0]);
    std::vector<double> ms, cpu;
    int row = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        const double c0 = cpuMs();
        const int start = (row++ * 4) % kAlbum;
        // The second modulo keeps the index in range even if fewer than 1,000 pictures were read.
        for (int i = 0; i < 4; ++i)
            ui::showAssetThumbnail(views[i], lib.assets[size_t(start + i) % lib.assets.size()], 75);
        platform::MainQueue::drain();
        cell.layoutIfNeeded();
        QPainter p(&canvas());
        cell.render(&p);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(cpuMs() - c0);
    }
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["p99_cpu_ms"] = percentile(cpu, 0.99);
}
BENCHMARK(BM_PlainRowOfFourImages)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Builds the page on the first call and hands out the same one afterwards. It is never deleted,
// and both detail benchmarks tap on it, so the choice left by one is where the other starts.
MyVoteDetailViewController* voteDetail()
{
    static MyVoteDetailViewController* shown = nullptr;
    if (shown)
        return shown;
    auto* detail = new MyVoteDetailViewController();
    VotesInfo vote;
    vote.ID = "v1";
    vote.title = QStringLiteral("春游地点投票");
    vote.comm = QStringLiteral("请各位家长在截止时间前完成投票，结果将用于安排下学期的班级活动。");
    // The period runs from 2020 to 2099, so the vote is open on the day of the run, in line with
    // isCanvote below.
    vote.startdate = "2020-01-01 00:00:00";
    vote.enddate = "2099-01-01 00:00:00";
    vote.status = QStringLiteral("已发布");
    vote.checkflag = "1";
    vote.openflag = "1";
    for (int i = 0; i < 9; ++i) {
        votespicsInfo pic;
        // An empty data URL, so showing the nine pictures needs no network.
        pic.filepath = QStringLiteral("data:,");
        vote.votespicslist.append(pic);
    }
    detail->mVotesInfo = vote;
    detail->isCanvote = true;
    for (int i = 0; i < 20; ++i) {
        VotesrptInfo o;
        o.itemid = QString::number(i);
        // Options are named by letter: 0 gives A and 19 gives T.
        o.itemname = QString(QChar(char16_t(u'A' + i)));
        o.itemvalue = QStringLiteral("选项内容第%1项，稍长一些的文字会折成两行显示").arg(i + 1);
        o.percent = "5";
        o.usercount = "1";
        detail->votesrptlist.append(o);
    }
    // The vote, the flag and the options are all set by now, so the page has its full content when
    // it is first shown.
    ui::TestDriver::showInWindow(detail);
    platform::MainQueue::drain();
    shown = detail;
    return detail;
}

void BM_DetailRebuildAfterOptionTap(benchmark::State& state)
{
    MyVoteDetailViewController* detail = voteDetail();
    QImage page(320, 568, QImage::Format_ARGB32_Premultiplied);
    int row = 0;
    double tTap = 0, tBuild = 0, tDel = 0, tLay = 0, tPaint = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        // Taps go through the 20 rows in turn, so no two taps running hit the same option and the
        // choice changes each time.
        detail->optionsTable()->tapRow(ui::IndexPath::forRow(row++ % 20, 0));
        tTap += t.nsecsElapsed(); t.restart();
        detail->initScrollView();
        tBuild += t.nsecsElapsed(); t.restart();
        // Objects given to deleteLater() are normally deleted by the event loop, and none runs
        // here. Without this call the discarded pages would pile up from one iteration to the next
        // and their deletion would go unmeasured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the old page goes
        tDel += t.nsecsElapsed(); t.restart();
        detail->view()->layoutIfNeeded();
        tLay += t.nsecsElapsed(); t.restart();
        QPainter p(&page);
        detail->view()->render(&p);
        tPaint += t.nsecsElapsed();
    }
    // These reloads come after the timed loop, so they add nothing to its time; they show how much
    // of a build the two lists account for.
    double tOpt = 0, tPic = 0;
    for (int i = 0; i < 20; ++i) {
        t.restart();
        detail->optionsTable()->reloadData();
        tOpt += t.nsecsElapsed();
        t.restart();
        detail->pictureGrid()->reloadData();
        tPic += t.nsecsElapsed();
    }
    // The sums are in nanoseconds over 20 reloads, so dividing by 20e6 gives milliseconds for
    // each: 40,000,000 ns become 2 ms.
    state.counters["optReload"] = tOpt / 20e6;
    state.counters["picReload"] = tPic / 20e6;
    // The same conversion for the steps of the timed loop, with the number of iterations in place
    // of 20. The five counters together come close to the reported time of one iteration.
    const double n = double(state.iterations()) * 1e6;
    state.counters["tap"] = tTap / n;
    state.counters["build"] = tBuild / n;
    state.counters["del"] = tDel / n;
    state.counters["lay"] = tLay / n;
    state.counters["paint"] = tPaint / n;
}
BENCHMARK(BM_DetailRebuildAfterOptionTap)->Unit(benchmark::kMillisecond)->MinTime(1.0);

//! What an option tap does: the choice, the rows whose box changed, the page painted.
void BM_DetailOptionTap(benchmark::State& state)
{
    // Works on the same page as the rebuild benchmark but never calls initScrollView(), so the
    // difference between the two is mainly the cost of throwing the page away and building it
    // again.
    MyVoteDetailViewController* detail = voteDetail();
    QImage page(320, 568, QImage::Format_ARGB32_Premultiplied);
    int row = 0;
    for (auto _ : state) {
        detail->optionsTable()->tapRow(ui::IndexPath::forRow(row++ % 20, 0));
        detail->view()->layoutIfNeeded();
        QPainter p(&page);
        detail->view()->render(&p);
    }
}
BENCHMARK(BM_DetailOptionTap)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    // Both values must be set before QApplication is made and before any page is built. The server
    // is a loopback address, so a request from the page stays on this machine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SCHOOLHOME_SERVER", "http://127.0.0.1:9/");
    QApplication app(argc, argv);
    // Loaded once before the benchmarks run, so it is not part of any figure.
    votes::loadResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
