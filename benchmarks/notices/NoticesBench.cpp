// Scrolling a 1,000-notice inbox: each frame moves the table by 40 points and
// renders it (row layout and paint of the rows on screen), against a bare Qt
// widget with the same seven rows of labels painted per frame. The p99 frame
// time is reported as a counter ("p99_ms"; the budget is half of 16.7 ms).
// The composer's text checks (emoji test and the 120-unit cut) are measured
// over growing texts to show they stay linear.
#include "notices/NoticeSupport.h"
#include "notices/XxtPageViewController.h"
#include "platform/core/AppHome.h"
#include "platform/core/Reachability.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/lists/TableView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

RecevieSMSListInfo sample(int i)
{
    RecevieSMSListInfo n;
    n.sms_id = QString::number(100000 - i);
    n.content = QStringLiteral("明天上午八点在操场举行升旗仪式，请同学们穿校服准时到校。第%1条").arg(i);
    n.requestDate = QStringLiteral("2026-12-%1 09:30:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    n.fromuname = QStringLiteral("张老师");
    n.msgTypeName = QStringLiteral("班级通知");
    n.returnstatus = i % 3 ? QString(QLatin1String("")) : QStringLiteral("0");
    return n;
}

void reportP99(benchmark::State& state, std::vector<double>& frames)
{
    std::sort(frames.begin(), frames.end());
    if (!frames.empty())
        state.counters["p99_ms"] = frames[std::min(frames.size() - 1, size_t(frames.size() * 0.99))];
}

void BM_InboxScrollFrame(benchmark::State& state)
{
    auto* tab = new notices::XxtPageViewController;
    ui::View* view = tab->view();
    view->setFrame(ui::Rect(0, 0, 320, 568));
    // The rows as the server's pages would have filled them.
    QList<RecevieSMSListInfo> rows;
    for (int i = 0; i < 1000; ++i)
        rows.append(sample(i));
    tab->boxes().take<serverclient::NoticeBox::Inbox>(rows);
    tab->listTableView->reloadData();
    QImage frame(320, 568, QImage::Format_ARGB32_Premultiplied);
    double y = 0;
    const double end = tab->listTableView->contentHeight() - tab->listTableView->height();
    std::vector<double> frames;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        y = y + 40 > end ? 0 : y + 40;
        tab->listTableView->setContentOffset(ui::Point(0, y));
        QPainter p(&frame);
        tab->listTableView->render(&p);
        p.end();
        frames.push_back(t.nsecsElapsed() / 1e6);
    }
    reportP99(state, frames);
    delete tab;
}
BENCHMARK(BM_InboxScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_BareQtRowsFrame(benchmark::State& state)
{
    QWidget page;
    page.resize(320, 568);
    auto* layout = new QVBoxLayout(&page);
    std::vector<QLabel*> labels;
    for (int i = 0; i < 7; ++i) {
        auto* l = new QLabel(&page);
        l->setWordWrap(true);
        layout->addWidget(l);
        labels.push_back(l);
    }
    QImage frame(320, 568, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> frames;
    int first = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        first = (first + 1) % 993;
        for (int i = 0; i < 7; ++i) {
            const RecevieSMSListInfo n = sample(first + i);
            labels[i]->setText(n.fromuname + QLatin1Char(' ') + n.requestDate.left(16) + QLatin1Char('\n') + n.content);
        }
        QPainter p(&frame);
        page.render(&p);
        p.end();
        frames.push_back(t.nsecsElapsed() / 1e6);
    }
    reportP99(state, frames);
}
BENCHMARK(BM_BareQtRowsFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_ComposerTextChecks(benchmark::State& state)
{
    QString text;
    while (text.size() < state.range(0))
        text += QStringLiteral("家长会通知abc123，");
    for (auto _ : state) {
        benchmark::DoNotOptimize(notices::containsEmoji(text));
        benchmark::DoNotOptimize(notices::cutToLimit(text, 120));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ComposerTextChecks)->RangeMultiplier(4)->Range(256, 65536)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    platform::AppHome::setRoot(home.path());
    // No network: the tab shows its (empty) offline copies and asks nothing.
    platform::Reachability::setOverride(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
