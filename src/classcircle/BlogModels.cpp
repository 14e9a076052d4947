#include "classcircle/BlogModels.h"

#include "models/reply/ReplyModel.h"

#include <QHash>

using namespace models;

namespace classcircle {

BlogClassInfo BlogClassInfo::fromDict(const QVariant& json)
{
    using M = BlogClassInfo;
    static const fill::Table<M> table = {
        fill::text("id", &M::classid),
        fill::text("name", &M::classname),
        fill::text("gradeid", &M::gradeid),
        fill::text("gradename", &M::gradename),
        fill::text("schoolid", &M::schoolid),
        fill::text("schoolname", &M::schoolname),
    };
    return table.build(json);
}

commentInfo commentInfo::fromDict(const QVariant& json)
{
    using M = commentInfo;
    static const fill::Table<M> table = {
        fill::text("adddate", &M::adddate),
        fill::text("addgroupmemberid", &M::addgroupmemberid),
        fill::text("addgroupmembername", &M::addgroupmembername),
        fill::address("adduheadurl", &M::adduheadurl),
        fill::text("adduname", &M::adduname),
        fill::text("adduserid", &M::adduserid),
        fill::text("contents", &M::contents),
        fill::ownText("id", &M::Id),
    };
    return table.build(json);
}

BlogPicInfo BlogPicInfo::fromDict(const QVariant& json)
{
    using M = BlogPicInfo;
    static const fill::Table<M> table = {
        fill::ownText("id", &M::ID),
        fill::ownText("orgfilename", &M::orgfilename),
        fill::address("filepath", &M::picurl),
        fill::ownText("srvfilename", &M::srvfilename),
    };
    return table.build(json);
}

PraiseInfo PraiseInfo::fromDict(const QVariant& json)
{
    using M = PraiseInfo;
    static const fill::Table<M> table = {
        fill::text("blogsid", &M::blogsid),
        fill::ownText("id", &M::ID),
        fill::text("groupmemberid", &M::groupmemberid),
        fill::text("groupmembername", &M::groupmembername),
        fill::text("praisedate", &M::praisedate),
        fill::text("userid", &M::userid),
        fill::text("username", &M::username),
    };
    return table.build(json);
}

BlogInfo BlogInfo::fromDict(const QVariant& json)
{
    // Numbers (ids, counters, user ids) arrive as JSON numbers and are kept as
    // their decimal text; the text form of a number is exactly that.
    using M = BlogInfo;
    static const fill::Table<M> table = {
        fill::text("blogid", &M::blogid),
        fill::text("adddate", &M::adddate),
        fill::text("classid", &M::classid),
        fill::text("classname", &M::classname),
        fill::text("gradeid", &M::gradeid),
        fill::text("gradename", &M::gradename),
        fill::text("groupmembername", &M::groupmembername),
        fill::text("groupmemberid", &M::groupmemberid),
        fill::text("schoolid", &M::schoolid),
        fill::text("schoolname", &M::schoolname),
        fill::listOf("classinfo", &M::classinfoList),
        fill::text("clearcontents", &M::clearcontents),
        fill::text("commentcount", &M::commentcount),
        fill::listOf("commentlist", &M::commentlist),
        fill::text("contents", &M::contents),
        fill::text("isexistpraise", &M::isexistpraise),
        fill::text("ismanager", &M::ismanager),
        fill::text("isopr", &M::isopr),
        fill::listOf("piclist", &M::piclist),
        fill::text("praisenum", &M::praisenum),
        fill::text("prisecount", &M::prisecount),
        fill::listOf("praiselist", &M::praiselist),
        fill::address("spaceimage", &M::spaceimage),
        fill::address("uheadurl", &M::uheadurl),
        fill::text("uname", &M::uname),
        fill::text("userid", &M::userid),
        fill::text("viewcount", &M::viewcount),
        fill::text("isexistfavourate", &M::isexistfavourate),
        fill::text("favcount", &M::favcount),
    };
    return table.build(json);
}

namespace {

//! Every text of a list of classes, each ended by a separator no text holds.
QString classListKey(const QList<BlogClassInfo>& classes)
{
    QString key;
    for (const BlogClassInfo& c : classes) {
        for (const QString* text : {&c.classid, &c.classname, &c.gradeid, &c.gradename, &c.schoolid, &c.schoolname})
            key += (text->isNull() ? QString() : *text) + QChar(text->isNull() ? 0x1e : 0x1f);
    }
    return key;
}

} // namespace

BlogInfoList BlogInfoList::fromDict(const QVariant& json)
{
    const QVariantMap dict = fill::dictOf(json);
    // The posts of a page share their repeated names, dates, addresses
    // and classes (a page may bring thousands of posts); posts sent to the
    // same classes share one list of them.
    const fill::SharedTexts shared;
    QHash<QString, QList<BlogClassInfo>> classLists;
    BlogInfoList list;
    list.code = fill::toText(fill::value(dict, QStringLiteral("code")));
    list.msg = fill::toText(fill::value(dict, QStringLiteral("msg")));
    const QVariantList entries = fill::toEntries(fill::value(dict, QStringLiteral("bloglist")));
    list.bloglist.reserve(entries.size());
    for (const QVariant& entry : entries) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        auto post = std::make_shared<BlogInfo>(BlogInfo::fromDict(entry));
        if (!post->classinfoList.isEmpty()) {
            QList<BlogClassInfo>& same = classLists[classListKey(post->classinfoList)];
            if (same.isEmpty())
                same = post->classinfoList;
            else
                post->classinfoList = same;
        }
        list.bloglist.append(std::move(post));
    }
    return list;
}

int intValueOf(const QString& text)
{
    return text.isNull() ? 0 : fill::intValue(QVariant(text));
}

} // namespace classcircle
