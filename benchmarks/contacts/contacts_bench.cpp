// The list work of the contact screens at the sizes the screens are built
// for, each beside a baseline in the same run (the screens themselves are in
// ScreensBench.cpp):
//   sections: 1,000 friends into pinyin letter sections (the friend list's
//             rebuild), against a plain sort of the same names;
//   search:   a query over 1,000 friends' user names through the realtime
//             search's prepared source, against a plain contains() loop.
// Run with QT_QPA_PLATFORM=offscreen; the last lines give each pair's ratio.
#include "../Ratio.h"

#include "contacts/ChatListViewController.h"
#include "contacts/ContactsViewController.h"
#include "foundation/ChineseToPinyin.h"
#include "foundation/IndexedCollation.h"
#include "foundation/RealtimeSearchUtil.h"

#include "platform/core/AppHome.h"
#include "platform/core/Reachability.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

QStringList names(int n)
{
    const QString surnames = QStringLiteral("张王李赵刘陈杨黄吴周徐孙马朱胡林郭何高罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁");
    const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉萍红鹏辉建国文斌");
    std::mt19937 rng(7);
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString(surnames[int(rng() % surnames.size())]) + given[int(rng() % given.size())]
                   + given[int(rng() % given.size())];
    return out;
}

void BM_FriendSections(benchmark::State& state)
{
    const QStringList list = names(1000);
    const IndexedCollation collation(QStringLiteral("zh_CN"));
    for (auto _ : state) {
        QList<contacts::FriendEntry> friends;
        friends.reserve(list.size());
        for (int i = 0; i < list.size(); ++i)
            friends.append({QString::number(100000 + i), list[i], ChineseToPinyin::pinyinFromChineseString(list[i])});
        benchmark::DoNotOptimize(contacts::sortFriendSections(friends, collation));
    }
}
BENCHMARK(BM_FriendSections)->Unit(benchmark::kMillisecond);

void BM_PlainSortBaseline(benchmark::State& state)
{
    const QStringList list = names(1000);
    for (auto _ : state) {
        QStringList copy = list;
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_PlainSortBaseline)->Unit(benchmark::kMillisecond);

QVariantList userIds()
{
    QVariantList ids;
    for (int i = 0; i < 1000; ++i)
        ids << QStringLiteral("u%1").arg(100000 + i * 7);
    return ids;
}

void BM_FriendSearch(benchmark::State& state)
{
    const auto source = std::make_shared<RealtimeSearchUtil::Source>(userIds(), RealtimeSearchUtil::Selector());
    for (auto _ : state) {
        QVariantList out;
        source->filter(QStringLiteral("10"), &out, [] { return false; });
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_FriendSearch)->Unit(benchmark::kMicrosecond);

void BM_PlainSearchBaseline(benchmark::State& state)
{
    const QVariantList ids = userIds();
    QStringList texts;
    for (const auto& v : ids)
        texts << v.toString().toLower();
    for (auto _ : state) {
        QVariantList out;
        for (int i = 0; i < texts.size(); ++i)
            if (texts[i].contains(QStringLiteral("10")))
                out << ids[i];
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_PlainSearchBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

namespace contactsbench {
void setUpScreens();
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "schoolhome.*=false");
    QApplication app(argc, argv);
    QTemporaryDir home;
    platform::AppHome::setRoot(home.path());
    // No network: the screens ask the server nothing that would answer.
    platform::Reachability::setOverride(false);
    contactsbench::setUpScreens();
    return benchratio::run(argc, argv,
                           {{"BM_FriendSections", "BM_PlainSortBaseline", 10.0},
                            {"BM_FriendSearch", "BM_PlainSearchBaseline", 2.0},
                            {"BM_ConversationListBuild", "BM_BareQtListBuild", 4.0},
                            {"BM_ConversationListScrollFrame/iterations:600", "BM_BareQtListScrollFrame/iterations:600", 3.0},
                            {"BM_MemberPickerOpen", "BM_BareQtPickerOpen", 4.0},
                            {"BM_GroupDetailGridLayout", "BM_BareQtGridLayout", 4.0}});
}
