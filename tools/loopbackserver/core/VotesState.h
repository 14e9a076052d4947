#pragma once

#include "core/LoopbackServer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QString>

namespace loopback {

//! The ballots people cast during a run of the server, laid over the
//! fixtures: a ballot taken ("adduservotes" accepted) is the person's in the
//! vote's "uservoteslist", in its detail ("getvotesinfobyid") and in the vote
//! lists ("getvoteslistbyuserid", "getmyvoteslistbyuserid"), so a vote once
//! voted shows as voted, and it counts in the vote's results
//! ("getvotesrptbyid": each option's count and share). Needs no seed.
class VotesState {
public:
    //! Sits before the paths above of `server`; the state must outlive that.
    void install(LoopbackServer& server);

    //! Bounds of what a run keeps.
    static constexpr qsizetype kMaxBallots = 1000;

private:
    QJsonObject vote(const RecordedRequest& request, const LoopbackServer::Next& next);
    QJsonObject withCounts(const RecordedRequest& request, const LoopbackServer::Next& next);
    QJsonObject withBallots(const RecordedRequest& request, const LoopbackServer::Next& next, const QString& key);
    //! `vote` with the ballots of `userid` (called under mutex_).
    QJsonObject marked(QJsonObject vote, const QString& userid) const;

    mutable QMutex mutex_;
    //! By person, then by vote: that person's ballots in the vote.
    QHash<QString, QHash<QString, QJsonArray>> ballots_;
    //! By vote, then by option: the run's ballots for it.
    QHash<QString, QHash<QString, qint64>> tally_;
    qsizetype count_ = 0;
};

} // namespace loopback
