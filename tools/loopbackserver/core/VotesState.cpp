/*
 * Lays the ballots of a run over the replies that the fixtures give. Each path's interceptor first
 * asks next for the plain reply, then takes mutex_ and either stores a ballot or merges stored
 * ones into that reply. Casting a vote fills ballots_ and tally_; the detail and list paths read
 * the first, the results path the second. The sums are made afresh on each request, so asking
 * twice does not count a ballot twice.
 */
#include "core/VotesState.h"

#include "core/FixtureValues.h"

#include <QMutexLocker>

#include <cmath>
#include <vector>

namespace loopback {

void VotesState::install(LoopbackServer& server)
{
    server.setInterceptor(QStringLiteral("adduservotes"),
                          [this](RecordedRequest& r, const LoopbackServer::Next& next) { return QJsonValue(vote(r, next)); });
    server.setInterceptor(QStringLiteral("getvotesinfobyid"), [this](RecordedRequest& r, const LoopbackServer::Next& next) {
        return QJsonValue(withBallots(r, next, QStringLiteral("votesinfo")));
    });
    server.setInterceptor(QStringLiteral("getvotesrptbyid"), [this](RecordedRequest& r, const LoopbackServer::Next& next) {
        return QJsonValue(withCounts(r, next));
    });
    for (const QString& path : {QStringLiteral("getvoteslistbyuserid"), QStringLiteral("getmyvoteslistbyuserid")})
        server.setInterceptor(path, [this](RecordedRequest& r, const LoopbackServer::Next& next) {
            return QJsonValue(withBallots(r, next, QStringLiteral("voteslist")));
        });
}

QJsonObject VotesState::vote(const RecordedRequest& r, const LoopbackServer::Next& next)
{
    // The reply is fetched before locking, so no fixture or handler runs while mutex_ is held. It
    // also decides whether the ballot counts: a refused one leaves no trace.
    const QJsonObject reply = next(r);
    const QString userid = r.formValue(QStringLiteral("userid"));
    const QString votesid = r.formValue(QStringLiteral("votesid"));
    if (!accepted(reply) || userid.isEmpty() || votesid.isEmpty())
        return reply;
    QMutexLocker lock(&mutex_);
    // Once 1000 ballots are kept, later ones still get the accepted reply but are not stored.
    if (count_ >= kMaxBallots)
        return reply;
    ++count_;
    // A second ballot by the same person in the same vote is appended, not put in place of the
    // first. The itemid stays as sent, so "3,5" is one ballot here but two counts in the tally.
    ballots_[userid][votesid].append(QJsonObject{
        {QStringLiteral("uservotesid"), QStringLiteral("b%1").arg(count_)},
        {QStringLiteral("itemid"), r.formValue(QStringLiteral("votesitemid"))},
        {QStringLiteral("itemname"), QString()},
        {QStringLiteral("classid"), r.formValue(QStringLiteral("classid"))},
        {QStringLiteral("schoolid"), r.formValue(QStringLiteral("schoolid"))},
    });
    QHash<QString, qint64>& tally = tally_[votesid];
    // A ballot names a vote's few options; a longer list counts its first ones.
    const QStringList items = r.formValue(QStringLiteral("votesitemid")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // "3, 5,,7" adds one each to 3, 5 and 7: empty parts are skipped and spaces trimmed. The qMin
    // keeps first() within the list's length.
    for (const QString& item : items.first(qMin(items.size(), qsizetype(100))))
        ++tally[item.trimmed()];
    return reply;
}

QJsonObject VotesState::withCounts(const RecordedRequest& r, const LoopbackServer::Next& next)
{
    QJsonObject reply = next(r);
    QMutexLocker lock(&mutex_);
    const QHash<QString, qint64> tally = tally_.value(r.formValue(QStringLiteral("id")));
    const QJsonValue options = reply.value(QStringLiteral("votesrptlist"));
    if (tally.isEmpty() || !accepted(reply) || !options.isArray())
        return reply;
    // The fixture's counts, and the run's ballots on top; the shares follow.
    QJsonArray list = options.toArray();
    // One slot for each list element, objects or not, so that index i means the same option in
    // both passes. The shares need a second pass because the total is known only after the first.
    std::vector<qint64> counts;
    qint64 total = 0;
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        // Text that is no number counts as 0, and so does a negative count.
        const qint64 fixture = qBound<qint64>(0, idText(o.value(QStringLiteral("usercount"))).toLongLong(), qint64(1'000'000'000));
        counts.push_back(fixture + tally.value(idText(o.value(QStringLiteral("itemid")))));
        total += counts.back();
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject())
            continue;
        QJsonObject o = list.at(i).toObject();
        // Fixture counts 3 and 1 with one ballot for the second option give 3 and 2 of 5, so 60
        // and 40. Two of three is rounded to 66.7. The total can be 0 when the ballots name
        // options that are not in this list.
        const double share = total > 0 ? 100.0 * double(counts[size_t(i)]) / double(total) : 0;
        o.insert(QStringLiteral("usercount"), QString::number(counts[size_t(i)]));
        o.insert(QStringLiteral("percent"), QString::number(std::round(share * 10) / 10));
        list.replace(i, o);
    }
    reply.insert(QStringLiteral("votesrptlist"), list);
    return reply;
}

QJsonObject VotesState::withBallots(const RecordedRequest& r, const LoopbackServer::Next& next, const QString& key)
{
    QJsonObject reply = next(r);
    const QString userid = r.formValue(QStringLiteral("userid"));
    QMutexLocker lock(&mutex_);
    if (!ballots_.contains(userid))
        return reply;
    const QJsonValue value = reply.value(key);
    // The detail path holds one vote object under the key, the list paths an array of them; a
    // reply with neither goes out unchanged.
    if (value.isObject()) {
        reply.insert(key, marked(value.toObject(), userid));
    } else if (value.isArray()) {
        QJsonArray votes;
        for (const QJsonValue& v : value.toArray())
            votes.append(v.isObject() ? QJsonValue(marked(v.toObject(), userid)) : v);
        reply.insert(key, votes);
    }
    return reply;
}

QJsonObject VotesState::marked(QJsonObject vote, const QString& userid) const
{
    // Takes no lock itself, since mutex_ is not recursive and the caller already holds it.
    const QJsonArray mine = ballots_.value(userid).value(idText(vote.value(QStringLiteral("id"))));
    if (mine.isEmpty())
        return vote;
    // A missing list reads as an empty array, so the key is created when needed; the run's ballots
    // follow the fixture's own.
    QJsonArray list = vote.value(QStringLiteral("uservoteslist")).toArray();
    for (const QJsonValue& b : mine)
        list.append(b);
    vote.insert(QStringLiteral("uservoteslist"), list);
    return vote;
}

} // namespace loopback
