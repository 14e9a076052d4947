// The realtime search and the pinyin sort and sections at directory size,
// each next to the library loop under it, in one run:
//   search: 1,200 queries of 1 to 3 characters over 20,000 names, against a
//           plain loop doing the same substring test over the same lower-cased
//           texts and collecting the same items;
//   sort:   sorting and sectioning the 20,000 names by pinyin, against ICU's
//           Chinese collator sorting the same names.
// Prints our figure, the baseline's and the ratio.

#include "foundation/ChineseToPinyin.h"
#include "foundation/IndexedCollation.h"
#include "foundation/RealtimeSearchUtil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace {

// Both counts are loop bounds of the generators below and are also printed with the results, so a
// change here shows in the report.
constexpr int kNames = 20000;
constexpr int kQueries = 1200;

QStringList generatedNames()
{
    const QString surnames = QStringLiteral("张王李赵刘陈杨黄吴周徐孙马朱胡林郭何高罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
    const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉萍红鹏辉建国文斌宇浩凯健俊帆帅旭宁龙林欣佳雪梅琳晨阳雨婷");
    const char* first[] = {"Anna", "Ben", "Chloe", "David", "Emma", "Felix", "Grace", "Henry", "Iris", "Jack",
                           "Kate", "Leo", "Mia", "Noah", "Olivia", "Paul", "Quinn", "Ruby", "Sam", "Tom",
                           "Uma", "Victor", "Wendy", "Xavier", "Yara", "Zoe"};
    const char* last[] = {"Smith", "Brown", "Lee", "Wilson", "Taylor", "Clark", "Hall", "Young", "King", "Wright",
                          "Green", "Baker", "Adams", "Nelson", "Hill", "Moore", "Wood", "Stone", "Reed", "Cook"};
    // The seed is fixed so that every run of one build searches and sorts the same names, which
    // keeps figures from two runs comparable.
    std::mt19937 random(20261216);
    QStringList names;
    names.reserve(kNames);
    for (int i = 0; i < kNames; ++i) {
        // Even positions get a Chinese name and odd ones a Latin name, so the list holds 10,000 of
        // each, interleaved.
        if (i % 2 == 0) {
            QString name(surnames.at(qsizetype(random() % surnames.size())));
            name += given.at(qsizetype(random() % given.size()));
            // An odd draw adds a second given character, so Chinese names come out two or three
            // characters long. Each character of these strings is one UTF-16 unit, which is why
            // at() yields a whole character.
            if (random() % 2)
                name += given.at(qsizetype(random() % given.size()));
            names << name;
        } else {
            names << QString::fromLatin1(first[random() % std::size(first)]) + QLatin1Char(' ')
                         + QString::fromLatin1(last[random() % std::size(last)]);
        }
    }
    return names;
}

QStringList generatedQueries()
{
    // The set mixes lower-case letters, five capitals and five Chinese characters. The capitals
    // make the lower-casing of the query matter, and a, n, g, z and h occur twice, so they are
    // drawn twice as often as the other lower-case letters.
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzAEIOUangzh张王李伟芳");
    std::mt19937 random(7);
    QStringList queries;
    for (int i = 0; i < kQueries; ++i) {
        QString q;
        // The draw modulo 3 is 0, 1 or 2, so a query has 1, 2 or 3 characters.
        const int length = 1 + int(random() % 3);
        for (int k = 0; k < length; ++k)
            q += letters.at(qsizetype(random() % letters.size()));
        queries << q;
    }
    return queries;
}

// Takes the values by copy because it sorts them, which leaves the caller's samples in run order.
// The position is rounded to the nearest index: 21 values at 0.5 give 10.5, cut to index 10, the
// middle one; 1,200 values at 0.99 give 1187.51, so index 1187. The list must not be empty, since
// size() - 1 would wrap round.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

void searchBench(const QStringList& names)
{
    // Each item is the name with its pinyin, as the directory screens search them.
    QVariantList items;
    for (const QString& n : names)
        items << QString(n + QLatin1Char(' ') + ChineseToPinyin::pinyinFromChineseString(n));
    const QStringList queries = generatedQueries();

    // The texts are lower-cased before any clock starts, so the plain loop pays only for the
    // needle, the substring tests and the collected items.
    std::vector<QString> lowered;
    for (const QVariant& v : items)
        lowered.push_back(v.toString().toLower());

    std::vector<double> ours;
    std::vector<double> work;
    std::vector<double> plain;
    // Built once and used for all queries, so the "work" figure holds filter() alone and not the
    // preparation of the source.
    const auto prepared = std::make_shared<const RealtimeSearchUtil::Source>(items, RealtimeSearchUtil::Selector());
    std::mutex m;
    std::condition_variable cv;
    RealtimeSearchUtil& util = RealtimeSearchUtil::currentUtil();
    for (int round = 0; round < 2; ++round) { // the first round warms up
        // Clearing at the start of a round throws away the warm-up figures; only the second
        // round's 1,200 samples reach the report.
        ours.clear();
        work.clear();
        plain.clear();
        for (const QString& q : queries) {
            QElapsedTimer t;
            t.start();
            bool done = false;
            qsizetype found = 0;
            // The callback writes found and done by reference, and both belong to this pass of the
            // loop, so the pass must not end before the callback has run.
            util.realtimeSearchWithSource(items, q, {}, [&](const QVariantList& results) {
                std::lock_guard<std::mutex> lock(m);
                found = results.size();
                done = true;
                cv.notify_all();
            });
            {
                std::unique_lock<std::mutex> lock(m);
                // The predicate covers a callback that ran before the wait began as well as a
                // spurious wake-up. This wait runs no event loop, so a result posted to this
                // thread's own loop would never arrive.
                cv.wait(lock, [&] { return done; });
            }
            ours.push_back(double(t.nsecsElapsed()) / 1e6);

            // The search's own work, without the hand-over to its queue.
            t.restart();
            // The result list and the lower-casing of the query are inside the timed stretch, as
            // they are for the plain loop, so that the two figures cover like work.
            QVariantList own;
            prepared->filter(q.toLower(), &own, {});
            benchmark::DoNotOptimize(own.size());
            work.push_back(double(t.nsecsElapsed()) / 1e6);

            t.restart();
            QVariantList results;
            const QString needle = q.toLower();
            for (size_t i = 0; i < lowered.size(); ++i)
                if (lowered[i].contains(needle))
                    results.append(items.at(qsizetype(i)));
            benchmark::DoNotOptimize(results.size());
            plain.push_back(double(t.nsecsElapsed()) / 1e6);
            // Checks that both ways find the same number of items, not that the items are the same
            // ones. A mismatch is reported on stderr and the run goes on.
            if (results.size() != found)
                std::fprintf(stderr, "mismatch for %s\n", qPrintable(q));
        }
    }
    const double oursMedian = percentile(ours, 0.5), plainMedian = percentile(plain, 0.5);
    std::printf("realtime search, %d items, %d queries (call to callback):\n", kNames, kQueries);
    std::printf("  ours        median %.3f ms  p99 %.3f ms\n", oursMedian, percentile(ours, 0.99));
    std::printf("  ours, work  median %.3f ms  p99 %.3f ms (without the hand-over to the search queue)\n",
                percentile(work, 0.5), percentile(work, 0.99));
    std::printf("  plain loop  median %.3f ms  p99 %.3f ms\n", plainMedian, percentile(plain, 0.99));
    std::printf("  ratio       median %.2f, work %.2f (target <= 1.5; p99 target <= 2 ms)\n", oursMedian / plainMedian,
                percentile(work, 0.5) / plainMedian);
}

void sortBench(const QStringList& names)
{
    const IndexedCollation collation(QStringLiteral("zh_CN"));
    // ICU calls return at once when handed a failing status, so it has to start as U_ZERO_ERROR.
    // Without a collator there is no baseline, and the whole sort part is left out.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale("zh"), status));
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "no ICU Chinese collator\n");
        return;
    }
    // Both string types hold UTF-16, so the units are copied over as they are, with the length in
    // units. This happens before the timing.
    std::vector<icu::UnicodeString> icuNames;
    for (const QString& n : names)
        icuNames.emplace_back(reinterpret_cast<const UChar*>(n.utf16()), int32_t(n.size()));

    std::vector<double> ours;
    std::vector<double> icu;
    // An odd number of runs makes the median a real sample, the eleventh of the sorted 21.
    for (int run = 0; run < 21; ++run) {
        QElapsedTimer t;
        t.start();
        const QList<QList<qsizetype>> sections = collation.sortedSections(names);
        benchmark::DoNotOptimize(sections.size());
        ours.push_back(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        // The order is rebuilt for each run, so every sort starts from the unsorted names and
        // never from the last result. Indices are sorted instead of strings, so no text is moved.
        std::vector<int> order(icuNames.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            // A fresh status for each comparison keeps one error from cutting short all later
            // ones. Only UCOL_LESS counts as true, as std::sort needs a strict ordering; names
            // that compare equal may end in either order.
            UErrorCode s = U_ZERO_ERROR;
            return collator->compare(icuNames[size_t(a)], icuNames[size_t(b)], s) == UCOL_LESS;
        });
        benchmark::DoNotOptimize(order.data());
        icu.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double oursMedian = percentile(ours, 0.5), icuMedian = percentile(icu, 0.5);
    std::printf("pinyin sort and sections, %d names (median of 21 runs):\n", kNames);
    std::printf("  ours (convert, sort, sections)  %.2f ms\n", oursMedian);
    std::printf("  ICU zh collator sort            %.2f ms\n", icuMedian);
    std::printf("  ratio                           %.2f (target <= 1.5)\n", oursMedian / icuMedian);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList names = generatedNames();
    searchBench(names);
    sortBench(names);
    return 0;
}
