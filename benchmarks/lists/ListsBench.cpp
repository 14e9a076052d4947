// Lists at scale: opening, appending a page, scrolling with paint and memory of
// table views whose cells carry twelve labels on 90 points (a notice or member
// row), at 100 to 10,000 rows. Run with QT_QPA_PLATFORM=offscreen.

#include "platform/ui/lists/TableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

//! A row as the notice and member lists draw it: twelve labels.
class TwelveLabelCell : public ui::TableViewCell {
public:
    // The labels are made once per cell with empty frames. Their places come later, from
    // layoutSubviews, and their texts from cellForRow.
    explicit TwelveLabelCell(const QString& identifier) : ui::TableViewCell(ui::CellStyle::Default, identifier)
    {
        for (int i = 0; i < 12; ++i)
            labels[i] = new ui::Label(ui::Rect(), contentView());
    }
    ui::Label* labels[12];

protected:
    void layoutSubviews() override
    {
        ui::TableViewCell::layoutSubviews();
        for (int i = 0; i < 12; ++i)
            labels[i]->setFrame(ui::Rect(10 + (i % 3) * 100, 4 + (i / 3) * 21, 95, 20));
    }
};

// One object answers for both the contents and the row heights, so the table must not outlive it.
class Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    explicit Rows(int n) : count(n) {}
    int count;
    // Counts the calls to cellForRow, so a benchmark can tell how many cells an operation asked
    // for.
    long asked = 0;
    int numberOfRows(ui::TableView&, int) override { return count; }
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 90; }
    ui::TableViewCell* cellForRow(ui::TableView& t, const ui::IndexPath& ip) override
    {
        ++asked;
        // The cast holds because only TwelveLabelCell objects are created under this identifier. A
        // null result means there is no cell to reuse.
        auto* cell = static_cast<TwelveLabelCell*>(t.dequeueReusableCell(QStringLiteral("notice")));
        if (!cell)
            cell = new TwelveLabelCell(QStringLiteral("notice"));
        // Sets all twelve texts on each call, so a reused cell keeps nothing from its former row.
        for (int i = 0; i < 12; ++i)
            cell->labels[i]->setText(QStringLiteral("第%1行 字段%2").arg(ip.row).arg(i));
        return cell;
    }
};

QImage& canvas()
{
    // Made on first use and kept, so later paints do not pay for allocating the image.
    static QImage image(320, 568, QImage::Format_ARGB32_Premultiplied);
    return image;
}

void paint(ui::TableView& table)
{
    QPainter p(&canvas());
    table.render(&p);
}

struct List {
    explicit List(int rows) : rows(rows), table(new ui::TableView(ui::Rect(0, 0, 320, 568)))
    {
        // The parameter hides the member of the same name, hence this->rows. Both links must be
        // set before reloadData, which needs them to fill the table.
        table->setDataSource(&this->rows);
        table->setDelegate(&this->rows);
        table->reloadData();
    }
    // Declared before the table so that it is destroyed after it; the table points into this
    // object.
    Rows rows;
    std::unique_ptr<ui::TableView> table;
};

void BM_OpenList(benchmark::State& state)
{
    for (auto _ : state) {
        List list(int(state.range(0)));
        paint(*list.table);
        state.PauseTiming();
        list.table.reset();
        // No event loop runs here, so objects waiting on deleteLater are freed by hand, outside
        // the timed part.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenList)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_AppendPage(benchmark::State& state)
{
    long asked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        List list(int(state.range(0)));
        // Opening the list has already asked for cells; zeroing leaves only those of the append.
        list.rows.asked = 0;
        state.ResumeTiming();
        QList<ui::IndexPath> page;
        for (int r = 0; r < 20; ++r)
            page << ui::IndexPath{0, list.rows.count + r};
        // The paths are built from the old count (1000 to 1019 for 1,000 rows). The count must
        // grow before insertRows, so that the data source already agrees with the insertion.
        list.rows.count += 20;
        list.table->insertRows(page);
        asked += list.rows.asked;
        state.PauseTiming();
        list.table.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["cells_asked"] = benchmark::Counter(double(asked) / double(state.iterations()));
}
BENCHMARK(BM_AppendPage)->Arg(1000)->Unit(benchmark::kMillisecond);

//! Scroll steps of 45 points down the list (back to the top at its end),
//! painting the screen after each when `withPaint`.
void scrollSteps(benchmark::State& state, bool withPaint)
{
    List list(int(state.range(0)));
    double y = 0;
    // The last offset that still fills the screen: 1,000 rows of 90 points give 90,000 - 568 =
    // 89,432. Step 1,987 reaches 89,415, and the next one starts again at 0.
    const double end = list.table->contentSize().height() - 568;
    for (auto _ : state) {
        y += 45;
        if (y > end)
            y = 0;
        list.table->setContentOffset(ui::Point(0, y));
        if (withPaint)
            paint(*list.table);
    }
}

void BM_ScrollStepWithPaint(benchmark::State& state) { scrollSteps(state, true); }
BENCHMARK(BM_ScrollStepWithPaint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

//! The baseline of a scroll step: painting the same screen of rows without moving.
void BM_PaintOnly(benchmark::State& state)
{
    List list(int(state.range(0)));
    // Row 50 starts at 50 * 90 = 4500, so rows 50 to 56 are painted, the last one in part.
    list.table->setContentOffset(ui::Point(0, 4500));
    for (auto _ : state)
        paint(*list.table);
}
BENCHMARK(BM_PaintOnly)->Arg(10000)->Unit(benchmark::kMillisecond);

//! A scroll step without painting: what the list itself costs.
void BM_ScrollStepOnly(benchmark::State& state) { scrollSteps(state, false); }
BENCHMARK(BM_ScrollStepOnly)->Arg(10000)->Unit(benchmark::kMillisecond);

double residentMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    // The second field counts resident pages, taken as 4096 bytes each: 25,600 pages give 100 MB.
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024.0 * 1024.0) : 0;
}

//! Resident memory a list adds, opened, painted and scrolled through once.
void memoryReport()
{
    // The caller holds each list through `keep`, so an earlier list's memory is not freed and
    // reused while a later one is measured.
    auto grow = [](int rows, std::unique_ptr<List>& keep) {
        const double before = residentMb();
        keep = std::make_unique<List>(rows);
        // Moves four screens (2,272 points) at a time: 4 stops for 100 rows, 396 for 10,000.
        for (double y = 0; y < keep->table->contentSize().height() - 568; y += 568 * 4) {
            keep->table->setContentOffset(ui::Point(0, y));
            paint(*keep->table);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return residentMb() - before;
    };
    std::unique_ptr<List> warm, small, large;
    grow(100, warm); // fonts and caches
    const double smallMb = grow(100, small);
    const double largeMb = grow(10000, large);
    std::printf("memory: a 100-row list adds %.1f MB, a 10,000-row list %.1f MB (difference %.1f MB, goal <= 5)\n",
                smallMb, largeMb, largeMb - smallMb);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Runs before the benchmarks, so memory they leave in the heap cannot hide what a list adds.
    memoryReport();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
