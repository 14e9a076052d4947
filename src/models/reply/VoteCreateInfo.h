#pragma once
// The vote a teacher is composing, filled step by step by the vote creation
// screens and turned into the "addvote" form by the server client.

#include "models/reply/DirectoryModels.h"
#include "models/reply/VoteModels.h"

#include <QStringList>

#include <variant>

class VoteCreateInfo {
public:
    //! An entry of `memberList`: a chosen class, or the recipient screen's row text.
    using Member = std::variant<ClassListInfo, QString>;

    QString titles;
    QString comm;
    int openflag = 1;
    int checkflag = 0;
    int anonymousflag = 0;
    QString endTime;
    QString startTime;
    QStringList itemvalueArray;
    QList<VotePictureInfo> imageArray;
    QList<Member> memberList;
    QString votespicurls;
    QString orgfilenames;
    QString srvfilenames;
    QString picordernos;
    int publishflag = 0;

    //! Fills `votespicurls`, `orgfilenames`, `srvfilenames` and `picordernos`
    //! from `imageArray`. A picture goes in only when it has all three texts,
    //! so the i-th part of each text belongs to the same picture.
    void joinPictureTexts();

    //! "A|B|C…", one letter per option.
    QString itemnames() const;
    //! The option texts joined with "|".
    QString itemvalues() const;
    //! "0|0|…", one per option.
    QString itemtypes() const;
    //! The `classid` of each chosen class, in order, joined with "|".
    QString tovalue() const;

    //! The form's default deadline: today at 23:59:59 on the phone's clock.
    static QString defaultEndTime();
};
