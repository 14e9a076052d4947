#pragma once
// Reply models of a news page and of one news article.

#include "models/reply/ReplyModel.h"

class InfoNewsListInfo {
public:
    QString addDate;
    QString addUid;        //!< not read
    QString attchDownFlag; //!< not read
    QString author;
    QString basescore;     //!< not read
    QString clicknum;
    QString commFlag;      //!< not read
    QString info_id;
    QString keywords;      //!< not read
    QString contents;
    QString img;
    QString newsTitle;
    QString urls;
    QString publisher;
    models::JsonArray imglist;
    QString url;

    static InfoNewsListInfo fromDict(const QVariant& json);
};

class InfoNewsList {
public:
    QString code;
    QString msg;
    QList<InfoNewsListInfo> list;

    static InfoNewsList fromDict(const QVariant& json);
};

//! One article; its fields stand inside "newsinfo".
class InfoNewsDetail {
public:
    QString code;
    QString msg;
    QString infoID;
    QString newsTitle;
    QString contents;
    models::JsonArray imglist;

    static InfoNewsDetail fromDict(const QVariant& json);
};
