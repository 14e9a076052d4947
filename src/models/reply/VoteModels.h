#pragma once
// Reply models of votes: the vote record with its state for the current user,
// results, recipients and uploaded pictures.

#include "models/reply/ReplyModel.h"

#include <QDateTime>
#include <QImage>

//! The state of a vote for the current user.
enum VoteState : int {
    VoteStateNotStarted = 0,
    VoteStateVoted = 1,
    VoteStateClosed = 2,
    VoteStateOpen = 3,
    VoteStateUnpublished = 4,
};

class VoteClassInfo {
public:
    QString classid;
    QString classname;
    QString gradeid;
    QString gradename;
    QString indate;
    QString itemid;
    QString itemname;
    QString schoolid;
    QString schoolname;
    QString uservotescomm;
    QString uservotesid;

    static VoteClassInfo fromDict(const QVariant& json);
};

class votespicsInfo {
public:
    QString filepath;
    QString ID;
    QString orderno;
    QString orgfilename;
    QString srvfilename;

    static votespicsInfo fromDict(const QVariant& json);
};

class VotesInfo {
public:
    QString ID;
    QString votestype;
    QString title;
    QString comm;
    QString adduserid;
    QString addusername;
    QString adddate;
    QString startdate;
    QString enddate;
    QString openflag;
    QString checkflag;
    QString anonymousflag;
    QString status;
    QString classid;
    QString classname;
    QString schoolid;
    QString schoolname;
    QString gradeid;
    QString gradename;
    QList<VoteClassInfo> schoolList;      //!< the user's ballots
    QList<votespicsInfo> votespicslist;   //!< pictures with a file path
    quint32 voteTypes = 0;                //!< not read

    static VotesInfo fromDict(const QVariant& json);
    //! "yyyy-MM-dd HH:mm:ss" in the phone's time zone; invalid when it does not match.
    static QDateTime dateFromString(const QString& text);
    //! The state at the moment of the call (reads the clock each time).
    int currentVoteType() const;
    //! The detail screen's button text of the same state.
    QString titleFromDate() const;
};

class VotesList {
public:
    QString code;
    QString msg;
    QList<VotesInfo> votelist;

    static VotesList fromDict(const QVariant& json);
};

class VotesRspInfo {
public:
    QString code;
    QString msg;
    VotesInfo voteInfo; //!< always present

    static VotesRspInfo fromDict(const QVariant& json);
};

class VotesrptInfo {
public:
    QString itemid;
    QString itemname;
    QString itemvalue;
    QString percent;
    QString usercount;

    static VotesrptInfo fromDict(const QVariant& json);
};

class VotesrptInfoList {
public:
    QString code;
    QString msg;
    QList<VotesrptInfo> votesrptlist;

    static VotesrptInfoList fromDict(const QVariant& json);
};

class VotesreceiversInfo {
public:
    QString gradeid;
    QString gradename;
    QString ID;
    QString param;
    QString schoolid;
    QString schoolname;
    QString toValue;
    QString totype;
    QString totypename;
    QString usergroupid;
    QString usergroupname;

    static VotesreceiversInfo fromDict(const QVariant& json);
};

class VotesreceiverslistInfo {
public:
    QString code;
    QString msg;
    QList<VotesreceiversInfo> votelist;

    static VotesreceiverslistInfo fromDict(const QVariant& json);
};

class VotePictureInfo {
public:
    QString code;
    QString msg;
    QString orgfilename;
    QString picurl;
    QString srvfilename;
    QImage image; //!< set by the uploading screen

    static VotePictureInfo fromDict(const QVariant& json);
};

class VotePictureList {
public:
    QString code;
    QString msg;
    QList<VotePictureInfo> pictureList;

    static VotePictureList fromDict(const QVariant& json);
    //! Gives entry i the i-th sent picture, for the first min(entries, pictures)
    //! entries, and returns those entries; surplus entries or pictures are dropped.
    QList<VotePictureInfo> matchPictures(const QList<QImage>& sentPictures) const;
};

//! A picture record that nothing creates.
class VoteImageInfo {
public:
    QImage image;
    QString orgfilename;
    QString picurl;
    QString srvfilename;
};
