/*
 * Turns news replies into plain records by running the JSON through one static table per record. A
 * page hands each object entry of its list to the row's own fromDict, while an article is read
 * from a nested object. Input of the wrong shape raises no error; it ends in null, "0" or empty
 * fields.
 */
#include "models/reply/NewsModels.h"

using namespace models;

InfoNewsListInfo InfoNewsListInfo::fromDict(const QVariant& json) {
    using M = InfoNewsListInfo;
    // The id passes through a 32-bit integer, so "007" becomes "7" and a missing id "0".
    static const fill::Table<M> table = {
        fill::text("addDate", &M::addDate),
        fill::text("author", &M::author),
        fill::text("clicknum", &M::clicknum),
        fill::integerText("id", &M::info_id),
        fill::text("contents", &M::contents),
        fill::text("img", &M::img),
        fill::text("newsTitle", &M::newsTitle),
        fill::text("urls", &M::urls),
        fill::text("publisher", &M::publisher),
        fill::array("imglist", &M::imglist),
        fill::text("url", &M::url),
    };
    return table.build(json);
}

InfoNewsList InfoNewsList::fromDict(const QVariant& json) {
    using M = InfoNewsList;
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("newslist", &M::list),
    };
    return table.build(json);
}

InfoNewsDetail InfoNewsDetail::fromDict(const QVariant& json) {
    using M = InfoNewsDetail;
    // Without a "newsinfo" object the inner fields are still written: the texts null, imglist
    // absent and infoID "0".
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::inside("newsinfo", {
            fill::integerText("id", &M::infoID),
            fill::text("newsTitle", &M::newsTitle),
            fill::text("contents", &M::contents),
            fill::array("imglist", &M::imglist),
        }),
    };
    return table.build(json);
}
