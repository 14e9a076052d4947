/*
 * Maps vote replies onto value objects and works out where a vote stands for the current user. The
 * fromDict methods read through static key tables; VotesInfo then drops pictures without a path,
 * and VotesRspInfo fills its vote in a second step. currentVoteType derives the state from the
 * status text, the dates, the ballots and the clock, and titleFromDate puts that state into words.
 * matchPictures joins uploaded pictures to reply entries by position.
 */
#include "models/reply/VoteModels.h"

#include "foundation/DateFormatter.h"
#include "platform/core/RunLoop.h"

using namespace models;

VoteClassInfo VoteClassInfo::fromDict(const QVariant& json) {
    using M = VoteClassInfo;
    static const fill::Table<M> table = {
        fill::text("classid", &M::classid),
        fill::text("classname", &M::classname),
        fill::text("gradeid", &M::gradeid),
        fill::text("gradename", &M::gradename),
        fill::text("indate", &M::indate),
        fill::text("itemid", &M::itemid),
        fill::text("itemname", &M::itemname),
        fill::text("schoolid", &M::schoolid),
        fill::text("schoolname", &M::schoolname),
        fill::text("uservotescomm", &M::uservotescomm),
        fill::text("uservotesid", &M::uservotesid),
    };
    return table.build(json);
}

votespicsInfo votespicsInfo::fromDict(const QVariant& json) {
    using M = votespicsInfo;
    // orderno is text, so ordering by it needs a numeric conversion: as strings, "100" comes
    // before "20".
    static const fill::Table<M> table = {
        fill::text("filepath", &M::filepath),
        fill::text("id", &M::ID),
        fill::text("orderno", &M::orderno),
        fill::text("orgfilename", &M::orgfilename),
        fill::text("srvfilename", &M::srvfilename),
    };
    return table.build(json);
}

VotesInfo VotesInfo::fromDict(const QVariant& json) {
    using M = VotesInfo;
    // uservoteslist lands in schoolList, and currentVoteType relies on that: a non-empty list is
    // what marks the user as having voted. The dates stay as text here and are parsed only when
    // the state is asked for.
    static const fill::Table<M> table = {
        fill::text("id", &M::ID),
        fill::text("votestype", &M::votestype),
        fill::text("title", &M::title),
        fill::text("comm", &M::comm),
        fill::text("adduserid", &M::adduserid),
        fill::text("addusername", &M::addusername),
        fill::text("adddate", &M::adddate),
        fill::text("startdate", &M::startdate),
        fill::text("enddate", &M::enddate),
        fill::text("openflag", &M::openflag),
        fill::text("checkflag", &M::checkflag),
        fill::text("anonymousflag", &M::anonymousflag),
        fill::text("status", &M::status),
        fill::text("classid", &M::classid),
        fill::text("classname", &M::classname),
        fill::text("schoolid", &M::schoolid),
        fill::text("schoolname", &M::schoolname),
        fill::text("gradeid", &M::gradeid),
        fill::text("gradename", &M::gradename),
        fill::listOf("uservoteslist", &M::schoolList),
        fill::listOf("votespicslist", &M::votespicslist),
    };
    // The table fills the whole record first, and the picture list is trimmed afterwards. Three
    // pictures with an empty path on the second leave the first and third, in that order, so an
    // index into this list may differ from the index in the reply.
    M vote = table.build(json);
    // A picture without a file path cannot be shown.
    vote.votespicslist.removeIf([](const votespicsInfo& pic) { return pic.filepath.isEmpty(); });
    return vote;
}

QDateTime VotesInfo::dateFromString(const QString& text) {
    return DateFormatter(QStringLiteral("yyyy-MM-dd HH:mm:ss")).dateFromString(text);
}

// The order of the checks decides the state. An unpublished status wins over the dates, a future
// start wins over the deadline, and ballots count only while the vote is running, so a user who
// has voted gets the closed state once the deadline passes.
int VotesInfo::currentVoteType() const {
    if (status == QStringLiteral("未发布"))
        return VoteStateUnpublished;
    // Read once, so that the start and the deadline are compared with the same instant.
    const QDateTime now = platform::Clock::currentDateTime();
    const QDateTime start = dateFromString(startdate);
    const QDateTime end = dateFromString(enddate);
    // A start that does not parse counts as already begun, and so does one equal to now. With
    // start 08:00 and end 18:00 on one day, 07:59 is not started, 08:00 is open, or voted if there
    // is a ballot, and 18:00 is closed.
    if (start.isValid() && start > now)
        return VoteStateNotStarted;
    // A deadline that does not parse leaves the vote running.
    if (!end.isValid() || now < end)
        return schoolList.isEmpty() ? VoteStateOpen : VoteStateVoted;
    // Reached only with a valid deadline that is now or in the past.
    return VoteStateClosed;
}

QString VotesInfo::titleFromDate() const {
    // The state is worked out afresh here, so the text can differ from a state fetched a moment
    // earlier. The default branch serves VoteStateUnpublished, the one state without its own case.
    switch (currentVoteType()) {
    case VoteStateNotStarted: return QStringLiteral("未开始");
    case VoteStateVoted: return QStringLiteral("您已投过票");
    case VoteStateClosed: return QStringLiteral("投票已截止");
    case VoteStateOpen: return QStringLiteral("立即投票");
    default: return QStringLiteral("发布");
    }
}

VotesList VotesList::fromDict(const QVariant& json) {
    using M = VotesList;
    // Each entry of voteslist becomes a VotesInfo, the same record that VotesRspInfo holds singly.
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("voteslist", &M::votelist),
    };
    return table.build(json);
}

VotesRspInfo VotesRspInfo::fromDict(const QVariant& json) {
    using M = VotesRspInfo;
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
    };
    // Only code and msg come from the table; the object is kept modifiable so that the vote can be
    // added next.
    M reply = table.build(json);
    // Calling VotesInfo::fromDict directly gives this vote the same picture filtering as described
    // there.
    reply.voteInfo = VotesInfo::fromDict(fill::value(fill::dictOf(json), QStringLiteral("votesinfo")));
    return reply;
}

VotesrptInfo VotesrptInfo::fromDict(const QVariant& json) {
    using M = VotesrptInfo;
    // percent and usercount are text, so drawing a bar or adding up votes needs a conversion
    // first.
    static const fill::Table<M> table = {
        fill::text("itemid", &M::itemid),
        fill::text("itemname", &M::itemname),
        fill::text("itemvalue", &M::itemvalue),
        fill::text("percent", &M::percent),
        fill::text("usercount", &M::usercount),
    };
    return table.build(json);
}

VotesrptInfoList VotesrptInfoList::fromDict(const QVariant& json) {
    using M = VotesrptInfoList;
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("votesrptlist", &M::votesrptlist),
    };
    return table.build(json);
}

VotesreceiversInfo VotesreceiversInfo::fromDict(const QVariant& json) {
    using M = VotesreceiversInfo;
    static const fill::Table<M> table = {
        fill::text("gradeid", &M::gradeid),
        fill::text("gradename", &M::gradename),
        fill::text("id", &M::ID),
        fill::text("param", &M::param),
        fill::text("schoolid", &M::schoolid),
        fill::text("schoolname", &M::schoolname),
        fill::text("toValue", &M::toValue),
        fill::text("totype", &M::totype),
        fill::text("totypename", &M::totypename),
        fill::text("usergroupid", &M::usergroupid),
        fill::text("usergroupname", &M::usergroupname),
    };
    return table.build(json);
}

VotesreceiverslistInfo VotesreceiverslistInfo::fromDict(const QVariant& json) {
    using M = VotesreceiverslistInfo;
    // The member is called votelist as in VotesList, but its entries are recipients, not votes.
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("votesreceiverslist", &M::votelist),
    };
    return table.build(json);
}

VotePictureInfo VotePictureInfo::fromDict(const QVariant& json) {
    using M = VotePictureInfo;
    // image has no key here and stays a null QImage until it is set later, for example by
    // matchPictures. The last three texts are the ones VoteCreateInfo::joinPictureTexts requires
    // before it takes a picture.
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::text("orgfilename", &M::orgfilename),
        fill::text("picurl", &M::picurl),
        fill::text("srvfilename", &M::srvfilename),
    };
    return table.build(json);
}

VotePictureList VotePictureList::fromDict(const QVariant& json) {
    using M = VotePictureList;
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("picinfolist", &M::pictureList),
    };
    return table.build(json);
}

// Pairing goes by index alone, with no comparison of file names, so sentPictures must be in the
// order of the reply's entries.
QList<VotePictureInfo> VotePictureList::matchPictures(const QList<QImage>& sentPictures) const {
    // Bounds both lists: three entries and two pictures give n = 2, and an empty list on either
    // side gives an empty result.
    const qsizetype n = std::min(pictureList.size(), sentPictures.size());
    // A separate list, so setting the images below leaves pictureList unchanged and the method can
    // be const.
    QList<VotePictureInfo> matched = pictureList.mid(0, n);
    for (qsizetype i = 0; i < n; ++i)
        matched[i].image = sentPictures.at(i);
    return matched;
}
