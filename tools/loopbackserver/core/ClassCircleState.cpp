/*
 * Lays what people did in this run, their likes, comments and favourites, over the fixtures' class
 * circle posts. List requests go to the fixture first; postList then keeps copies of posts and
 * passes those it shows through withChanges, which works out lists, counts and flags for the
 * asking user. Likes and new favourites are recorded without asking the fixture, while a comment
 * or a removed favourite counts only once the fixture accepted it. The maps are shared under
 * mutex_, which is not held while the fixture answers. Seeded members supply the names put on
 * likes and comments.
 */
#include "core/ClassCircleState.h"

#include <QDateTime>
#include <QJsonValue>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>

namespace loopback {

namespace {
const QString kCode = QStringLiteral("code");

//! A post or user id as text, whether the fixture wrote it as a number or a text.
QString idText(const QJsonValue& v)
{
    // toString would give an empty string for a number, and ids are map keys here, so 12 and "12"
    // must come out the same.
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    return v.toString();
}

// Text that is no number, and a missing value, give 0.
int intOf(const QJsonValue& v)
{
    if (v.isDouble())
        return int(v.toDouble());
    return v.toString().toInt();
}

//! Writes a count or flag in the type the fixture used for it (text or number).
void setNumber(QJsonObject& o, const QString& key, int value)
{
    // A count of "2" raised by one becomes "3", still text. A key the post lacks is added as a
    // number.
    if (o.value(key).isString())
        o.insert(key, QString::number(value));
    else
        o.insert(key, value);
}

//! A user id as the fixtures write it: a number where it is one.
QJsonValue userIdValue(const QString& userid)
{
    bool numeric = false;
    const qint64 n = userid.toLongLong(&numeric);
    // "1001" becomes the number 1001, while an id with letters stays text.
    return numeric ? QJsonValue(double(n)) : QJsonValue(userid);
}

QString now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Goes through idText, so a code of 0 is accepted as number or text; a reply without a code is not
// accepted.
bool accepted(const QJsonObject& reply) { return idText(reply.value(kCode)) == QLatin1String("0"); }
} // namespace

void ClassCircleState::install(LoopbackServer& server)
{
    // The four lists share one handler; the captured path tells postList whether it is serving the
    // favourites.
    for (const QString& path : {QStringLiteral("getblogslist"), QStringLiteral("getuserblogslist"),
                                QStringLiteral("getmanageblogslist"), QStringLiteral("getmyfavourateblogs")}) {
        server.setInterceptor(path, [this, path](RecordedRequest& r, const LoopbackServer::Next& next) {
            return QJsonValue(postList(path, r, next));
        });
    }
    server.setInterceptor(QStringLiteral("setblogspraise"),
                          [this](RecordedRequest& r, const LoopbackServer::Next&) { return QJsonValue(like(r)); });
    server.setInterceptor(QStringLiteral("addblogscomments"),
                          [this](RecordedRequest& r, const LoopbackServer::Next& next) { return comment(r, next); });
    server.setInterceptor(QStringLiteral("setblogsfavorite"), [this](RecordedRequest& r, const LoopbackServer::Next&) {
        return QJsonValue(favourite(r, true));
    });
    server.setInterceptor(QStringLiteral("mobile/myfavoritelist.htm"),
                          [this](RecordedRequest& r, const LoopbackServer::Next& next) {
                              return QJsonValue(favouritesPage(r, next));
                          });
    server.setInterceptor(QStringLiteral("delblogsfavourate"),
                          [this](RecordedRequest& r, const LoopbackServer::Next& next) {
                              // The fixture is asked first, and its reply is what the client gets;
                              // favourite is called only to record the removal.
                              const QJsonObject reply = next(r);
                              if (accepted(reply))
                                  favourite(r, false);
                              return QJsonValue(reply);
                          });
}

void ClassCircleState::load(const QJsonObject& seed)
{
    QMutexLocker lock(&mutex_);
    for (const QJsonValue& v : seed.value(QStringLiteral("members")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString userid = idText(o.value(QStringLiteral("userid")));
        // Members are keyed by userid, so an entry without one could not be found; a userid seen
        // again replaces the earlier entry.
        if (userid.isEmpty())
            continue;
        members_.insert(userid, Member{o.value(QStringLiteral("groupmembername")).toString(),
                                       o.value(QStringLiteral("username")).toString(),
                                       o.value(QStringLiteral("uheadurl")).toString()});
    }
}

// Works for unknown users too: "77" without a seed gets the group name "77" and the user name
// "u77". Called with mutex_ held.
ClassCircleState::Member ClassCircleState::member(const QString& userid) const
{
    Member m = members_.value(userid);
    if (m.groupmembername.isEmpty())
        m.groupmembername = userid;
    if (m.username.isEmpty())
        m.username = QStringLiteral("u") + userid;
    return m;
}

// The run's own record wins, be it true or false; only without one does the fixture's praiselist
// decide. A post not yet kept in posts_ counts as not liked. Called with mutex_ held.
bool ClassCircleState::likes(const QString& blogid, const QString& userid) const
{
    const auto changed = likes_.value(blogid);
    if (changed.contains(userid))
        return changed.value(userid);
    for (const QJsonValue& v : posts_.value(blogid).value(QStringLiteral("praiselist")).toArray())
        if (idText(v.toObject().value(QStringLiteral("userid"))) == userid)
            return true;
    return false;
}

// Takes the post as the fixture wrote it and returns a changed copy. It must not be given its own
// result, or the counts would be moved a second time. Called with mutex_ held.
QJsonObject ClassCircleState::withChanges(QJsonObject post, const QString& userid) const
{
    const QString blogid = idText(post.value(QStringLiteral("blogid")));
    // Likes: the fixture's likers, less those who took theirs back, with the run's own.
    const auto changedLikes = likes_.value(blogid);
    // Example: the fixture has likers 7 and 8 and a count of 2. If 7 took the like back and 9
    // added one, the list becomes 8, 9 and delta is -1 + 1 = 0, so the count stays 2.
    if (!changedLikes.isEmpty()) {
        const QJsonArray before = post.value(QStringLiteral("praiselist")).toArray();
        QJsonArray after;
        int delta = 0;
        for (const QJsonValue& v : before) {
            const QString liker = idText(v.toObject().value(QStringLiteral("userid")));
            // Anyone with a record of their own is left out here; the next loop puts back those
            // whose record is true, so nobody is listed twice.
            if (changedLikes.contains(liker)) {
                if (!changedLikes.value(liker))
                    --delta;
                continue;
            }
            after.append(v);
        }
        for (auto it = changedLikes.begin(); it != changedLikes.end(); ++it) {
            if (!it.value())
                continue;
            // A fixture liker who took the like back and then gave it again is already in the
            // fixture's count, so delta must not rise for them.
            const bool had = std::any_of(before.begin(), before.end(), [&](const QJsonValue& v) {
                return idText(v.toObject().value(QStringLiteral("userid"))) == it.key();
            });
            if (!had)
                ++delta;
            const Member m = member(it.key());
            after.append(QJsonObject{{QStringLiteral("blogsid"), post.value(QStringLiteral("blogid"))},
                                     {QStringLiteral("groupmemberid"), QStringLiteral("M") + it.key()},
                                     {QStringLiteral("groupmembername"), m.groupmembername},
                                     {QStringLiteral("userid"), userIdValue(it.key())},
                                     {QStringLiteral("username"), m.username}});
        }
        post.insert(QStringLiteral("praiselist"), after);
        // The fixture's count need not match the length of its list, so the sum is kept from
        // falling below 0.
        setNumber(post, QStringLiteral("prisecount"), std::max(0, intOf(post.value(QStringLiteral("prisecount"))) + delta));
    }
    // Without a record for this user the fixture's own flag stands.
    if (changedLikes.contains(userid))
        setNumber(post, QStringLiteral("isexistpraise"), changedLikes.value(userid) ? 1 : 0);

    // Comments: the run's after the fixture's.
    const QJsonArray added = comments_.value(blogid);
    // With a fixture count of "3" and two comments made in this run, the list grows by two and the
    // count becomes "5".
    if (!added.isEmpty()) {
        QJsonArray list = post.value(QStringLiteral("commentlist")).toArray();
        for (const QJsonValue& c : added)
            list.append(c);
        post.insert(QStringLiteral("commentlist"), list);
        setNumber(post, QStringLiteral("commentcount"),
                  intOf(post.value(QStringLiteral("commentcount"))) + int(added.size()));
    }

    // The asking person's favourite.
    const auto mine = favourites_.value(userid);
    // The count moves only when the flag really changes: flag 0 and count 4 become 1 and 5 for a
    // new favourite, but a post the fixture already marks keeps its count.
    if (mine.contains(blogid)) {
        const bool was = intOf(post.value(QStringLiteral("isexistfavourate"))) != 0;
        const bool is = mine.value(blogid);
        setNumber(post, QStringLiteral("isexistfavourate"), is ? 1 : 0);
        if (was != is)
            setNumber(post, QStringLiteral("favcount"),
                      std::max(0, intOf(post.value(QStringLiteral("favcount"))) + (is ? 1 : -1)));
    }
    return post;
}

QJsonObject ClassCircleState::postList(const QString& path, const RecordedRequest& request,
                                       const LoopbackServer::Next& next)
{
    // The fixture answers before the lock is taken. A reply without a bloglist array, such as an
    // error, passes through untouched.
    QJsonObject reply = next(request);
    if (!reply.value(QStringLiteral("bloglist")).isArray())
        return reply;
    const QString userid = request.formValue(QStringLiteral("userid"));
    QMutexLocker lock(&mutex_);
    // Remembered for favouritesPage, whose request names no user.
    if (!userid.isEmpty())
        lastUser_ = userid;
    QJsonArray shown;
    QSet<QString> listed;
    const bool favourites = path == QLatin1String("getmyfavourateblogs");
    const auto mine = favourites_.value(userid);
    for (const QJsonValue& v : reply.value(QStringLiteral("bloglist")).toArray()) {
        const QJsonObject post = v.toObject();
        const QString blogid = idText(post.value(QStringLiteral("blogid")));
        if (blogid.isEmpty())
            continue;
        // Keeps the post as the fixture sent it, before withChanges, so changes can be applied
        // afresh for any user. Once kMaxPosts are held, new posts are not kept, but known ones are
        // still refreshed.
        if (!favourites && (posts_.contains(blogid) || posts_.size() < kMaxPosts))
            posts_.insert(blogid, post);
        // Noted even for a post that is then left out, so the step after the loop can tell what
        // the fixture itself listed.
        listed.insert(blogid);
        if (favourites && mine.contains(blogid) && !mine.value(blogid))
            continue; // taken out of the favourites
        shown.append(withChanges(post, userid));
    }
    // The first page of the favourites begins with the posts made favourites in this run.
    if (favourites && request.formValue(QStringLiteral("id")).isEmpty()) {
        // Only posts kept from another list can be added, as posts_ is the source of their
        // content; the check on `listed` avoids showing one twice. Their order is that of the
        // hash, not of time.
        QJsonArray added;
        for (auto it = mine.begin(); it != mine.end(); ++it)
            if (it.value() && !listed.contains(it.key()) && posts_.contains(it.key()))
                added.append(withChanges(posts_.value(it.key()), userid));
        for (const QJsonValue& v : shown)
            added.append(v);
        shown = added;
    }
    reply.insert(QStringLiteral("bloglist"), shown);
    return reply;
}

// Turns the first page of the favourites list into an HTML page, by sending postList a rewritten
// copy of the request.
QJsonObject ClassCircleState::favouritesPage(const RecordedRequest& request, const LoopbackServer::Next& next)
{
    // The page's address names no user: the favourites shown are those of
    // the person who last used the class circle on this server.
    RecordedRequest asked = request;
    asked.path = QStringLiteral("getmyfavourateblogs");
    {
        QMutexLocker lock(&mutex_);
        // The empty "id" asks for the first page, the one to which postList adds this run's
        // favourites. The lock ends with this block because postList takes mutex_ itself.
        asked.form = {{QStringLiteral("userid"), lastUser_}, {QStringLiteral("id"), QString()}};
    }
    const QJsonArray posts = postList(asked.path, asked, next).value(QStringLiteral("bloglist")).toArray();
    QString rows;
    for (const QJsonValue& v : posts) {
        const QJsonObject post = v.toObject();
        // The text is cut before it is escaped, so no entity such as &amp; is split. The three
        // values go in through one arg call, so a "%2" typed in a post is not taken for a
        // placeholder.
        rows += QStringLiteral("<div style=\"border-bottom:1px solid #eee;padding:8px 0\"><b>%1</b>"
                               "<span style=\"color:#888;font-size:12px;margin-left:8px\">%2</span>"
                               "<p style=\"margin:4px 0;font-size:14px\">%3</p></div>")
                    .arg(post.value(QStringLiteral("groupmembername")).toString().toHtmlEscaped(),
                         post.value(QStringLiteral("adddate")).toString().toHtmlEscaped(),
                         post.value(QStringLiteral("contents")).toString().left(kMaxCommentLength).toHtmlEscaped());
    }
    if (rows.isEmpty())
        rows = QStringLiteral("<p style=\"color:#888\">还没有收藏</p>");
    const QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                                        "content=\"width=device-width\"><title>我的收藏</title></head>"
                                        "<body style=\"font-family:sans-serif;margin:0;padding:12px;color:#333\">%1"
                                        "</body></html>")
                             .arg(rows);
    // The page travels inside a JSON object, with its content type beside it, as interceptors
    // return JSON values.
    return QJsonObject{{QStringLiteral("loopback"),
                        QJsonObject{{QStringLiteral("contentType"), QStringLiteral("text/html; charset=utf-8")},
                                    {QStringLiteral("rawBody"), html}}}};
}

// A toggle: the request does not say on or off, so the same request sent twice restores the
// earlier state.
QJsonObject ClassCircleState::like(const RecordedRequest& request)
{
    const QString blogid = request.formValue(QStringLiteral("blogsid"));
    const QString userid = request.formValue(QStringLiteral("userid"));
    if (blogid.isEmpty() || userid.isEmpty())
        return QJsonObject{{kCode, QStringLiteral("1")}, {QStringLiteral("msg"), QStringLiteral("参数错误")}};
    QMutexLocker lock(&mutex_);
    // The limit counts posts with recorded likes; a post that already has some can still be
    // toggled when it is reached.
    if (!likes_.contains(blogid) && likes_.size() >= kMaxPosts)
        return QJsonObject{{kCode, QStringLiteral("1")}, {QStringLiteral("msg"), QStringLiteral("操作过于频繁")}};
    // This variable hides the function now() for the rest of the method. A fixture liker's first
    // request therefore gives false and takes the like back.
    const bool now = !likes(blogid, userid);
    likes_[blogid].insert(userid, now);
    // praiseflag carries the new state; blogspraise names the sender whether the like was given or
    // taken back.
    return QJsonObject{{kCode, QStringLiteral("0")},
                       {QStringLiteral("msg"), QString()},
                       {QStringLiteral("praiseflag"), now ? 1 : 0},
                       {QStringLiteral("blogspraise"),
                        QJsonArray{QJsonObject{{QStringLiteral("groupmembername"), member(userid).groupmembername}}}}};
}

// The fixture's reply is kept and extended with the stored comment, which withChanges later
// appends to the post in the lists.
QJsonValue ClassCircleState::comment(const RecordedRequest& request, const LoopbackServer::Next& next)
{
    QJsonObject reply = next(request);
    if (!accepted(reply))
        return reply;
    const QString blogid = request.formValue(QStringLiteral("blogsid"));
    const QString userid = request.formValue(QStringLiteral("userid"));
    const QString text = request.formValue(QStringLiteral("contents")).left(kMaxCommentLength);
    if (blogid.isEmpty() || userid.isEmpty())
        return reply;
    QMutexLocker lock(&mutex_);
    // operator[] creates the entry for a post without comments, so comments_.size() below already
    // counts this post; hence > and not >=.
    QJsonArray& list = comments_[blogid];
    if (list.size() >= kMaxCommentsPerPost || (list.isEmpty() && comments_.size() > kMaxPosts))
        return QJsonObject{{kCode, QStringLiteral("1")}, {QStringLiteral("msg"), QStringLiteral("评论过多")}};
    const Member m = member(userid);
    // The same object is stored and returned, so the sender sees the id and date that later lists
    // will show. The id comes from nextId_, which goes up with each comment.
    const QJsonObject made{{QStringLiteral("id"), nextId_++},
                           {QStringLiteral("adddate"), now()},
                           {QStringLiteral("addgroupmemberid"), QStringLiteral("M") + userid},
                           {QStringLiteral("addgroupmembername"), m.groupmembername},
                           {QStringLiteral("adduheadurl"), m.uheadurl},
                           {QStringLiteral("adduname"), m.username},
                           {QStringLiteral("adduserid"), userIdValue(userid)},
                           {QStringLiteral("contents"), text}};
    list.append(made);
    reply.insert(QStringLiteral("comment"), made);
    return reply;
}

// Records true or false for each id named; "12,15|18" gives three ids and empty parts are dropped.
QJsonObject ClassCircleState::favourite(const RecordedRequest& request, bool on)
{
    const QString userid = request.formValue(QStringLiteral("userid"));
    // One post ("blogsid") to take, or a list ("blogids", split on "," or "|") to give back.
    const QString ids = request.formValue(on ? QStringLiteral("blogsid") : QStringLiteral("blogids"));
    static const QRegularExpression separators(QStringLiteral("[,|]"));
    QMutexLocker lock(&mutex_);
    if (!userid.isEmpty())
        lastUser_ = userid;
    // Keyed by user and then post, the other way round from likes_. A removal is stored as false
    // and not erased, because postList and withChanges need it to override a favourite that comes
    // from the fixture.
    QHash<QString, bool>& mine = favourites_[userid];
    for (const QString& id : ids.split(separators, Qt::SkipEmptyParts))
        if (mine.contains(id) || mine.size() < kMaxPosts)
            mine.insert(id.trimmed(), on);
    return QJsonObject{{kCode, QStringLiteral("0")}, {QStringLiteral("msg"), QString()}, {QStringLiteral("favoriteflag"), on ? 1 : 0}};
}

} // namespace loopback
