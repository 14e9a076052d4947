// The class circle's post metrics and its feed while scrolling: the eight
// metric steps for pages of posts with nine pictures, ten likers and ten
// comments (baseline: the same texts measured by Qt's font metrics alone), and
// a 1,000-row feed laid out and painted step by step, pictures from the memory
// cache. Run with QT_QPA_PLATFORM=offscreen.

#include "../Ratio.h"
#include "classcircle/ClassCircleData.h"
#include "classcircle/ClassCircleScreens.h"
#include "classcircle/PostCell.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/images/ImageCache.h"
#include "platform/ui/lists/TableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <vector>

using namespace classcircle;

namespace {

// Times post measuring against a plain Qt baseline, then times scrolling a feed of the same posts.
// All three benchmarks draw on the one shared list from posts(), so our metrics and the baseline
// measure identical texts. The feed turns each post into metrics once, up front, and its row
// heights and cells then read those stored values while the table scrolls. main needs the
// application object and the loaded resources in place before any benchmark runs.
const QString kLong = QStringLiteral("这次活动组织得非常好，孩子回家以后一直在讲，老师们辛苦了，我们家长也学到了很多，下次还想参加。");

// The number i changes only the id and the post text. Pictures, likers and comments are the same
// in every post, so nine cached pictures serve the whole feed. Comments 0, 3, 6 and 9 get the long
// text and the other six the short one.
BlogInfoPtr makePost(int i)
{
    auto post = std::make_shared<BlogInfo>();
    post->blogid = QString::number(1000 + i);
    post->contents = QStringLiteral("第%1条动态：今天的升旗仪式上，同学们精神饱满，队列整齐，老师表扬了大家。").arg(i);
    post->adddate = QStringLiteral("2026-12-15 10:00:00");
    post->groupmembername = QStringLiteral("李老师");
    for (int k = 0; k < 9; ++k) {
        BlogPicInfo picture;
        picture.picurl = QStringLiteral("http://pictures.invalid/%1.jpg").arg(k);
        post->piclist.append(picture);
    }
    for (int k = 0; k < 10; ++k) {
        PraiseInfo like;
        like.groupmembername = QStringLiteral("家长%1").arg(k);
        like.userid = QString::number(k);
        post->praiselist.append(like);
        commentInfo comment;
        comment.addgroupmembername = QStringLiteral("家长%1").arg(k);
        comment.contents = k % 3 == 0 ? kLong : QStringLiteral("谢谢老师");
        comment.Id = QString::number(k);
        post->commentlist.append(comment);
    }
    return post;
}

// Built on the first call and kept for the whole run. Index i holds makePost(i) and there are
// 1,000 entries, so a benchmark argument above 1000 would read past the end.
std::vector<BlogInfoPtr>& posts()
{
    static std::vector<BlogInfoPtr> all = [] {
        std::vector<BlogInfoPtr> made;
        for (int i = 0; i < 1000; ++i)
            made.push_back(makePost(i));
        return made;
    }();
    return all;
}

void BM_PostMetrics(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(ClassCircleData::forPost(*posts()[size_t(i)], 55));
    }
}
BENCHMARK(BM_PostMetrics)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

//! The same texts (post text, every comment twice, the likers) measured by Qt
//! alone, wrapping anywhere.
void BM_QtMeasureBaseline(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QFontMetricsF body(ui::Font::systemFont(14));
    const QFontMetricsF comments(ui::Font::fontWithName(QStringLiteral("Helvetica"), 13));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            const BlogInfo& post = *posts()[size_t(i)];
            benchmark::DoNotOptimize(body.boundingRect(QRectF(0, 0, 245, 1024), Qt::TextWrapAnywhere, post.contents));
            QStringList names;
            for (const commentInfo& c : post.commentlist) {
                const QString line = c.addgroupmembername + QLatin1Char(':') + c.contents;
                for (int twice = 0; twice < 2; ++twice)
                    benchmark::DoNotOptimize(comments.boundingRect(QRectF(0, 0, 245, 1024), Qt::TextWrapAnywhere, line));
            }
            for (const PraiseInfo& like : post.praiselist)
                names.append(like.groupmembername);
            benchmark::DoNotOptimize(
                comments.boundingRect(QRectF(0, 0, 225, 1024), Qt::TextWrapAnywhere, names.join(QLatin1Char(','))));
        }
    }
}
BENCHMARK(BM_QtMeasureBaseline)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

// Row n stands for both data[n] and posts()[n], so the two lists must keep the same order and
// length.
class Feed : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    Feed()
    {
        // The size is tested after the push, so rows 2, 5, 8 and so on are unfolded: 333 of the
        // 1,000.
        for (const BlogInfoPtr& post : posts()) {
            data.push_back(ClassCircleData::forPost(*post, 55));
            // Folded posts draw three comment lines; unfold a third to draw all ten.
            if (data.size() % 3 == 0)
                data.back().isFold = false;
        }
    }
    std::vector<ClassCircleData> data;
    int numberOfRows(ui::TableView&, int) override { return int(data.size()); }
    // Only the last variable part depends on folding: foldheight for a folded post, replyHeight
    // for an unfolded one. Changing isFold therefore changes the row's height.
    double heightForRow(ui::TableView&, const ui::IndexPath& ip) override
    {
        const ClassCircleData& d = data[size_t(ip.row)];
        return 44 + d.contentHeight + d.imageHeight + 30 + d.favHeight + (d.isFold ? d.foldheight : d.replyHeight) + 5;
    }
    // The cast gives null when there is no cell to reuse, and a new one is made. The row index and
    // contents are set on every call, because a reused cell still carries its former row.
    ui::TableViewCell* cellForRow(ui::TableView& t, const ui::IndexPath& ip) override
    {
        auto* cell = qobject_cast<ClassCircleListCell*>(t.dequeueReusableCell(ClassCircleListCell::identifier()));
        if (!cell)
            cell = new ClassCircleListCell;
        cell->rowIndex = ip.row;
        cell->classCircleWithInfo(posts()[size_t(ip.row)], data[size_t(ip.row)], 0);
        return cell;
    }
};

void BM_FeedScrollStep(benchmark::State& state)
{
    // Pictures come from the memory cache.
    QImage picture(200, 200, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    picture.fill(QColor(74, 174, 204));
    // These URLs must match the ones makePost writes, since they are the cache keys.
    for (int k = 0; k < 9; ++k)
        ui::ImageCache::shared().store(QUrl(QStringLiteral("http://pictures.invalid/%1.jpg").arg(k)), ui::Image(picture));
    Feed feed;
    // Declared after feed, so the table is destroyed first and never outlives the source and
    // delegate it points to.
    auto table = std::make_unique<ui::TableView>(ui::Rect(0, 0, 320, 568));
    table->setDataSource(&feed);
    table->setDelegate(&feed);
    table->reloadData();
    QImage canvas(320, 568, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> steps;
    double y = 0;
    // The furthest offset that still fills the 568-high view.
    const double end = table->contentSize().height() - 568;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        y += 60;
        // Past the end the feed starts again at the top, and that jump is timed as a step like the
        // others.
        if (y > end)
            y = 0;
        table->setContentOffset(ui::Point(0, y));
        {
            // The inner scope ends the painter before the timer is read, so finishing the painting
            // counts towards the step.
            QPainter p(&canvas);
            table->render(&p);
        }
        steps.push_back(timer.nsecsElapsed() / 1e6);
    }
    // The percentiles are picked by position, so the steps must be in order. With 2,000 steps, p50
    // is index 1000 and p99 index 1980.
    std::sort(steps.begin(), steps.end());
    if (!steps.empty()) {
        state.counters["p50_ms"] = steps[steps.size() / 2];
        state.counters["p99_ms"] = steps[std::min(steps.size() - 1, size_t(double(steps.size()) * 0.99))];
    }
}
BENCHMARK(BM_FeedScrollStep)->Iterations(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which chooses its platform plugin when constructed. A
    // variable that is set but empty also gets offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    classcircle::loadResources();
    // The names must match the registered benchmarks together with their arguments. The scroll
    // benchmark has no pair and reports through its own counters.
    return benchratio::run(argc, argv, {{"BM_PostMetrics/1000", "BM_QtMeasureBaseline/1000", 3.0},
                            {"BM_PostMetrics/10", "BM_QtMeasureBaseline/10", 3.0}});
}
