/*
 * Answers lookups of contacts and groups for the current owner through a short-lived ChatDB. Each
 * call runs createDataBase before its read or write and asks for the owner afresh, so a change of
 * login takes effect on the next call.
 */
#include "models/store/ContactCache.h"

#include "models/store/ChatDB.h"
#include "models/store/StoreOwner.h"

QString ContactCache::getUserNickName(const QString& userid) {
    ChatDB db;
    db.createDataBase();
    const Chat_FriendInfo info = db.findNameWithfriendid(userid, models::currentOwner(), QStringLiteral("-1"));
    // An empty stored name falls back to the id as well, not just a missing contact.
    return info.name.isEmpty() ? userid : info.name;
}

QString ContactCache::getUserHeadurl(const QString& userid) {
    ChatDB db;
    db.createDataBase();
    const Chat_FriendInfo info = db.findNameWithfriendid(userid, models::currentOwner(), QStringLiteral("-1"));
    return info.headurl.isEmpty() ? QStringLiteral("") : info.headurl;
}

GroupSetListInfo ContactCache::getGroupInfo(const QString& groupid) {
    ChatDB db;
    db.createDataBase();
    return db.findNameWithGroupid(groupid, models::currentOwner());
}

void ContactCache::uploadGroupInfo(GroupSetListInfo& info) {
    ChatDB db;
    db.createDataBase();
    const QString owner = models::currentOwner();
    db.deleteGroup(owner, info.groupid);
    // Writes the default into the caller's record too. Only a null flag is replaced; an empty one
    // is kept.
    if (info.group_flag.isNull())
        info.group_flag = QStringLiteral("0");
    db.seveContactGroup(info, owner, info.group_flag);
}
