// Speed of the reply models and the contact cache at realistic sizes.

#include "foundation/ChineseToPinyin.h"
#include "models/ReplyModels.h"
#include "models/store/ChatDB.h"
#include "platform/core/AppHome.h"
#include "platform/core/UserDefaults.h"

#include "../Ratio.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <sqlite3.h>

namespace {

// Each character here is a single UTF-16 unit, so at() in nameOf returns a whole character.
const QString kSurnames = QStringLiteral("张王李赵刘陈杨黄吴周徐孙马朱胡林郭何高罗");
const QString kGiven = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华");

// The same index gives the same name in each run. For i = 25 the picks are surname 5, then given
// characters 25 / 7 = 3 and 25 / 3 = 8: 陈敏军. The sequence repeats after 2,520 names, so a list of
// 5,000 holds duplicates.
QString nameOf(int i) {
    return QString(kSurnames.at(i % kSurnames.size())) + kGiven.at((i / 7) % kGiven.size())
        + kGiven.at((i / 3) % kGiven.size());
}

QVariant noticePage(int rows) {
    QByteArray text = "{\"code\":\"0\",\"msg\":\"ok\",\"smslist\":[";
    for (int i = 0; i < rows; ++i) {
        if (i)
            text += ',';
        // Ids are distinct, counting up from 100000, while the sender ids cycle through 50 values.
        text += QStringLiteral(R"({"id":"%1","content":"明天上午九点召开家长会，请准时参加。","requestDate":"2026-12-15 10:00:00",)"
                               R"("fromuid":"%2","fromuname":"%3","pushmsgtype":"CLASSES_PUSHMSG","pushmsgtypename":"班级通知",)"
                               R"("returnstatus":"","schoolname":"第一中学","gradename":"初一","usergroupname":"一班",)"
                               R"("needreply":"1","moduletype":"","modulevalue":"","usergroupid":"12"})")
                    .arg(100000 + i)
                    .arg(i % 50)
                    .arg(nameOf(i))
                    .toUtf8();
    }
    text += "]}";
    // Parsed here and handed over as a variant, so the benchmark that uses it times the model's
    // conversion and not the JSON parse.
    return QJsonDocument::fromJson(text).toVariant();
}

void BM_NoticeListFromDict(benchmark::State& state) {
    const QVariant reply = noticePage(int(state.range(0)));
    for (auto _ : state) {
        // The page lives for one iteration, so freeing its rows is part of the measured time.
        RecevieSMSList page = RecevieSMSList::fromDict(reply);
        benchmark::DoNotOptimize(page.list.size());
    }
    // Counts rows rather than passes, so the report shows rows per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NoticeListFromDict)->Arg(1000)->Unit(benchmark::kMillisecond);

QList<Chat_FriendInfo> friends(int count) {
    QList<Chat_FriendInfo> out;
    for (int i = 0; i < count; ++i) {
        Chat_FriendInfo f;
        f.userid = QString::number(500000 + i);
        f.name = nameOf(i);
        f.realname = f.name;
        f.headurl = QStringLiteral("http://img.example/head/%1.jpg").arg(i);
        f.roleid = QStringLiteral("PARENT");
        // Pads the index to eight digits, so each number has eleven: 42 becomes 13900000042.
        f.mobile = QStringLiteral("139%1").arg(i, 8, 10, QChar(u'0'));
        out.append(f);
    }
    return out;
}

void BM_ContactCacheStore(benchmark::State& state) {
    const QList<Chat_FriendInfo> list = friends(int(state.range(0)));
    ChatDB db;
    db.createDataBase();
    for (auto _ : state) {
        // Empties the owner's rows inside the timed loop, so each store starts without them.
        // BM_BareSqliteInsert times its delete too, which keeps the two comparable.
        db.deleteAllUser(QStringLiteral("bench"));
        benchmark::DoNotOptimize(db.saveContactFriends(list, QStringLiteral("bench"), QStringLiteral("1")));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ContactCacheStore)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same list stored again over the rows of the last login: each friend
// replaces its row.
void BM_ContactCacheRestore(benchmark::State& state) {
    const QList<Chat_FriendInfo> list = friends(int(state.range(0)));
    ChatDB db;
    db.createDataBase();
    db.deleteAllUser(QStringLiteral("bench"));
    // This untimed first store gives even the first measured pass rows to replace.
    db.saveContactFriends(list, QStringLiteral("bench"), QStringLiteral("1"));
    for (auto _ : state)
        benchmark::DoNotOptimize(db.saveContactFriends(list, QStringLiteral("bench"), QStringLiteral("1")));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ContactCacheRestore)->Arg(5000)->Unit(benchmark::kMillisecond);

// The baseline: SQLite alone, a prepared INSERT of the same rows into the same
// table (same columns, same index, same journal) in one transaction, after
// the same delete of the owner's rows.
void BM_BareSqliteInsert(benchmark::State& state) {
    const QList<Chat_FriendInfo> list = friends(int(state.range(0)));
    sqlite3* db = nullptr;
    // A database file of its own, so the baseline does not touch the tables ChatDB works on.
    const QByteArray path = QFile::encodeName(platform::AppHome::documents() + QStringLiteral("/bare.sqlite"));
    if (sqlite3_open(path.constData(), &db) != SQLITE_OK) {
        state.SkipWithError("cannot open");
        return;
    }
    // The benchmark library may call this function more than once while it settles the iteration
    // count. IF NOT EXISTS lets later calls reuse the file and table.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE IF NOT EXISTS IMContact_user (uid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                     "userid VARCHAR(100), friendsuserid VARCHAR(100), name VARCHAR(100), roleid VARCHAR(100), "
                     "headurl VARCHAR(200), mobile VARCHAR(100), reserve1 VARCHAR(100), reserve2 VARCHAR(200), "
                     "reserve3 VARCHAR(500), reserve4 VARCHAR(500), reserve5 VARCHAR(1000));"
                     "CREATE INDEX IF NOT EXISTS IMContact_user_owner ON IMContact_user (userid, friendsuserid);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    // Compiled once and run again for each row, so parsing the SQL is not part of the measured
    // time.
    sqlite3_prepare_v2(db, "INSERT INTO IMContact_user (userid, friendsuserid, name, roleid, headurl, mobile, "
                           "reserve1, reserve2) VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    const QString owner = QStringLiteral("bench"), scope = QStringLiteral("1");
    auto text = [&](int i, const QString& v) {
        // The length is in bytes, two per UTF-16 unit: "bench" is 10. SQLITE_STATIC makes SQLite
        // keep the pointer without copying, so each string must stay alive and unchanged until the
        // step. The owner, scope and list all outlive the loop.
        sqlite3_bind_text16(insert, i, v.utf16(), int(v.size() * 2), SQLITE_STATIC);
    };
    for (auto _ : state) {
        sqlite3_exec(db, "DELETE FROM IMContact_user WHERE userid = 'bench'", nullptr, nullptr, nullptr);
        // One transaction around all rows; without it each INSERT would commit by itself and the
        // commits would dominate the time.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const Chat_FriendInfo& f : list) {
            // Parameter numbers start at 1 and follow the INSERT's column order, so scope goes
            // into reserve1 and the real name into reserve2.
            text(1, owner);
            text(2, f.userid);
            text(3, f.name);
            text(4, f.roleid);
            text(5, f.headurl);
            text(6, f.mobile);
            text(7, scope);
            text(8, f.realname);
            sqlite3_step(insert);
            // A stepped statement must be reset before new values can be bound for the next
            // friend.
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has one
    // open.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareSqliteInsert)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ContactCacheList(benchmark::State& state) {
    ChatDB db;
    db.createDataBase();
    db.deleteAllUser(QStringLiteral("bench"));
    // Filled once before timing, under the same owner and scope that findAllFriends is asked for
    // below.
    db.saveContactFriends(friends(int(state.range(0))), QStringLiteral("bench"), QStringLiteral("1"));
    for (auto _ : state) {
        QList<Chat_FriendInfo> rows = db.findAllFriends(QStringLiteral("bench"), QStringLiteral("1"));
        benchmark::DoNotOptimize(rows.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ContactCacheList)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_SortNamesByPinyin(benchmark::State& state) {
    QStringList names;
    for (int i = 0; i < state.range(0); ++i)
        names << nameOf(i);
    for (auto _ : state) {
        std::vector<std::pair<QString, QString>> keyed;
        keyed.reserve(size_t(names.size()));
        // Each name is converted once, before the sort; converting inside the comparison would
        // repeat the work many times per name.
        for (const QString& n : names)
            keyed.emplace_back(ChineseToPinyin::pinyinFromChineseString(n), n);
        // Compares the pinyin only. Names with equal keys, such as the repeated ones, keep their
        // input order.
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(keyed.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortNamesByPinyin)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    // Set before any benchmark asks for the documents folder, so the databases land in a temporary
    // directory that is removed when main returns.
    platform::AppHome::setRoot(home.path());
    platform::UserDefaults::standard().setString(QStringLiteral("bench"), QStringLiteral("userid"));
    // Pairs each cache benchmark with its baseline by registered name. The /5000 comes from
    // Arg(5000), so a change of size there must be repeated here.
    return benchratio::run(argc, argv,
                           {{"BM_ContactCacheStore/5000", "BM_BareSqliteInsert/5000", 2.0},
                            {"BM_ContactCacheRestore/5000", "BM_BareSqliteInsert/5000", 2.0}});
}
