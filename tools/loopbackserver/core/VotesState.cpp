#include "core/VotesState.h"

#include "core/FixtureValues.h"

#include <QMutexLocker>

namespace loopback {

void VotesState::install(LoopbackServer& server)
{
    server.setInterceptor(QStringLiteral("adduservotes"),
                          [this](RecordedRequest& r, const LoopbackServer::Next& next) { return QJsonValue(vote(r, next)); });
    server.setInterceptor(QStringLiteral("getvotesinfobyid"), [this](RecordedRequest& r, const LoopbackServer::Next& next) {
        return QJsonValue(withBallots(r, next, QStringLiteral("votesinfo")));
    });
    for (const QString& path : {QStringLiteral("getvoteslistbyuserid"), QStringLiteral("getmyvoteslistbyuserid")})
        server.setInterceptor(path, [this](RecordedRequest& r, const LoopbackServer::Next& next) {
            return QJsonValue(withBallots(r, next, QStringLiteral("voteslist")));
        });
}

QJsonObject VotesState::vote(const RecordedRequest& r, const LoopbackServer::Next& next)
{
    const QJsonObject reply = next(r);
    const QString userid = r.formValue(QStringLiteral("userid"));
    const QString votesid = r.formValue(QStringLiteral("votesid"));
    if (!accepted(reply) || userid.isEmpty() || votesid.isEmpty())
        return reply;
    QMutexLocker lock(&mutex_);
    if (count_ >= kMaxBallots)
        return reply;
    ++count_;
    ballots_[userid][votesid].append(QJsonObject{
        {QStringLiteral("uservotesid"), QStringLiteral("b%1").arg(count_)},
        {QStringLiteral("itemid"), r.formValue(QStringLiteral("votesitemid"))},
        {QStringLiteral("itemname"), QString()},
        {QStringLiteral("classid"), r.formValue(QStringLiteral("classid"))},
        {QStringLiteral("schoolid"), r.formValue(QStringLiteral("schoolid"))},
    });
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
    const QJsonArray mine = ballots_.value(userid).value(idText(vote.value(QStringLiteral("id"))));
    if (mine.isEmpty())
        return vote;
    QJsonArray list = vote.value(QStringLiteral("uservoteslist")).toArray();
    for (const QJsonValue& b : mine)
        list.append(b);
    vote.insert(QStringLiteral("uservoteslist"), list);
    return vote;
}

} // namespace loopback
