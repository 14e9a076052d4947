// The join wizard's school list at the size of a city's directory:
//   - grouping 2,000 school names into initial-letter buckets by pinyin
//     (target <= 10 ms), beside the pinyin conversion of the same names alone;
//   - the 2,000-row school list scrolled step by step and jumped by its index,
//     each frame laid out and painted (target p99 <= 8 ms a frame).

#include "classes/AddClassViewController.h"
#include "classes/ClassesLogic.h"
#include "foundation/ChineseToPinyin.h"
#include "platform/core/AppHome.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/lists/TableView.h"
#include "platform/testing/TestDriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

constexpr int kSchools = 2000;

QVariantList schoolList()
{
    const QString first = QStringLiteral("实北二敔阳滨长东第红明光新育才华英南西城江河湖海山安平和春晓文博启智金星");
    const QString second = QStringLiteral("验京中山光江风一星德华育才城海湖明安平和春晓");
    std::mt19937 random(2026);
    QVariantList list;
    for (int i = 0; i < kSchools; ++i) {
        QString name(first.at(qsizetype(random() % first.size())));
        name += second.at(qsizetype(random() % second.size()));
        name += i % 3 == 0 ? QStringLiteral("小学") : i % 3 == 1 ? QStringLiteral("中学") : QStringLiteral("学校");
        if (i % 97 == 0)
            name = QString::number(i) + name; // a few start with a digit
        list << QVariantMap{{QStringLiteral("id"), QString::number(10000 + i)}, {QStringLiteral("name"), name}};
    }
    return list;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void groupingBench(const QVariantList& schools)
{
    std::vector<double> grouping;
    std::vector<double> pinyinOnly;
    for (int run = 0; run < 31; ++run) {
        QElapsedTimer t;
        t.start();
        const auto groups = classes::groupSchoolsByInitial(schools);
        benchmark::DoNotOptimize(groups.size());
        grouping.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        for (const QVariant& s : schools)
            benchmark::DoNotOptimize(ChineseToPinyin::pinyinFromChineseString(s.toMap().value(QStringLiteral("name")).toString()));
        pinyinOnly.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double ours = percentile(grouping, 0.5), base = percentile(pinyinOnly, 0.5);
    std::printf("school buckets, %d names (median of 31 runs):\n", kSchools);
    std::printf("  grouping            %.3f ms (target <= 10 ms)\n", ours);
    std::printf("  pinyin alone        %.3f ms\n", base);
    std::printf("  ratio               %.2f\n", ours / base);
}

void scrollBench(const QVariantList& schools)
{
    auto* screen = new AddClassViewController;
    screen->showJoinedClass = false;
    auto* nav = new ui::NavigationController(screen);
    ui::TestDriver::showInWindow(nav);
    ui::TestDriver::settle();
    screen->wizard.schools = classes::groupSchoolsByInitial(schools);
    QStringList letters;
    for (const auto& g : screen->wizard.schools)
        letters << g.letter;
    AddClassViewController::schoolFirstLetters() = letters;
    ui::TableView* table = screen->schoolsTableView;
    screen->bringPageToFront(screen->schoolsView);
    table->reloadData();
    ui::TestDriver::settle();
    ui::PhoneWindow& phone = ui::PhoneWindow::shared();

    auto frame = [&] {
        QElapsedTimer t;
        t.start();
        table->layoutIfNeeded();
        QApplication::processEvents();
        benchmark::DoNotOptimize(phone.grab().size());
        return double(t.nsecsElapsed()) / 1e6;
    };
    std::vector<double> scroll;
    const double maxY = table->contentSize().height() - table->height();
    for (double y = 0; y < maxY; y += 48) {
        table->setContentOffset(ui::Point(0, y));
        scroll.push_back(frame());
    }
    std::vector<double> jumps;
    for (int round = 0; round < 20; ++round)
        for (int i = 0; i < int(letters.size()); ++i) {
            table->tapSectionIndex(i);
            jumps.push_back(frame());
        }
    std::printf("school list, %d rows, frame = layout + paint of the phone screen:\n", kSchools);
    std::printf("  scroll %zu steps   median %.2f ms  p99 %.2f ms (target p99 <= 8 ms)\n", scroll.size(),
                percentile(scroll, 0.5), percentile(scroll, 0.99));
    std::printf("  index  %zu jumps   median %.2f ms  p99 %.2f ms (target p99 <= 8 ms)\n", jumps.size(),
                percentile(jumps, 0.5), percentile(jumps, 0.99));
    // A bare screen painted the same way, for scale.
    std::vector<double> bare;
    screen->bringPageToFront(screen->joinClassView);
    ui::TestDriver::settle();
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        QApplication::processEvents();
        benchmark::DoNotOptimize(phone.grab().size());
        bare.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("  bare form page     median %.2f ms  p99 %.2f ms (ratio of scroll median %.2f)\n",
                percentile(bare, 0.5), percentile(bare, 0.99), percentile(scroll, 0.5) / percentile(bare, 0.5));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir home;
    platform::AppHome::setRoot(home.path());
    platform::Clock::useVirtualTime();
    const QVariantList schools = schoolList();
    groupingBench(schools);
    scrollBench(schools);
    return 0;
}
