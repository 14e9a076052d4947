/*
 * Lays one run's class joins, leaves, password changes and child bindings over the replies of the
 * rest of the server. Interceptors call next first and then work on its reply under mutex_: some
 * learn names from the lists passing through, some record an accepted change, and some merge the
 * recorded changes into a list before it goes out. Order matters, because names are looked up at
 * the moment a class is joined or a child bound: the school list has to come before the class
 * list, and that before the join. A class name not learned by then is stored as an empty string.
 */
#include "core/ClassesState.h"

#include "core/FixtureValues.h"

#include <QJsonValue>
#include <QMutexLocker>

namespace loopback {

namespace {
//! The membership kinds of the class member type list: list type and name.
QPair<QString, QString> memberKind(const QString& typeId)
{
    if (typeId == QLatin1String("TEACHERCLASS"))
        return {QStringLiteral("2"), QStringLiteral("班主任")};
    if (typeId == QLatin1String("TEACHER"))
        return {QStringLiteral("3"), QStringLiteral("任课老师")};
    // Any other id, the empty one included, counts as a parent.
    return {QStringLiteral("1"), QStringLiteral("家长")};
}
} // namespace

// Every interceptor calls next before mutex_ is taken, so the rest of the chain does not run with
// the mutex held. join, myClasses, parentClasses and children lock for themselves; their lambdas
// must not lock as well, since a QMutex blocks when the same thread takes it twice.
void ClassesState::install(LoopbackServer& server)
{
    server.setInterceptor(QStringLiteral("getschoollistbytype"), [this](RecordedRequest& r, const LoopbackServer::Next& next) {
        const QJsonObject reply = next(r);
        QMutexLocker lock(&mutex_);
        learnSchools(reply);
        return QJsonValue(reply);
    });
    server.setInterceptor(QStringLiteral("getclasseslistbyschoolid"),
                          [this](RecordedRequest& r, const LoopbackServer::Next& next) {
                              const QJsonObject reply = next(r);
                              QMutexLocker lock(&mutex_);
                              // The school id comes from the request's form, not from the rows of
                              // the reply; learnClasses needs it to find the school's name.
                              learnClasses(r.formValue(QStringLiteral("schoolid")), reply);
                              return QJsonValue(reply);
                          });
    server.setInterceptor(QStringLiteral("getmemberlistbyclassid"),
                          [this](RecordedRequest& r, const LoopbackServer::Next& next) {
                              const QJsonObject reply = next(r);
                              QMutexLocker lock(&mutex_);
                              learnStudents(r.formValue(QStringLiteral("classid")), reply);
                              return QJsonValue(reply);
                          });
    server.setInterceptor(QStringLiteral("joinclasses"), [this](RecordedRequest& r, const LoopbackServer::Next& next) {
        return QJsonValue(join(r, next));
    });
    server.setInterceptor(QStringLiteral("quitclass"), [this](RecordedRequest& r, const LoopbackServer::Next& next) {
        const QJsonObject reply = next(r);
        const QString memberid = r.formValue(QStringLiteral("memberid"));
        // Only the membership id is noted. The entry in joined_ stays and is filtered out when a
        // list is built, so a membership that came with the fixture can be left in the same way as
        // one joined in the run.
        if (accepted(reply) && !memberid.isEmpty()) {
            QMutexLocker lock(&mutex_);
            QSet<QString>& left = quit_[r.formValue(QStringLiteral("userid"))];
            // A full set drops further ids, while the caller still gets the accepted reply.
            if (left.size() < kMaxEntries)
                left.insert(memberid);
        }
        return QJsonValue(reply);
    });
    server.setInterceptor(QStringLiteral("setclasspwd"), [this](RecordedRequest& r, const LoopbackServer::Next& next) {
        const QJsonObject reply = next(r);
        const QString classid = r.formValue(QStringLiteral("classid"));
        if (accepted(reply) && !classid.isEmpty()) {
            QMutexLocker lock(&mutex_);
            // Either sign is enough for "no password": needpwd "NO" wins even when a classpwd is
            // sent along.
            const bool none = r.formValue(QStringLiteral("needpwd")) == QLatin1String("NO")
                              || r.formValue(QStringLiteral("classpwd")).isEmpty();
            // The bound applies to new classes only, so a class already in the table can change
            // its password when the table is full. Passwords are cut to 32 characters.
            if (passwords_.contains(classid) || passwords_.size() < kMaxEntries)
                passwords_.insert(classid, none ? QStringLiteral("无") : r.formValue(QStringLiteral("classpwd")).left(32));
        }
        return QJsonValue(reply);
    });
    server.setInterceptor(QStringLiteral("bind"), [this](RecordedRequest& r, const LoopbackServer::Next& next) {
        const QJsonObject reply = next(r);
        const QString studentid = r.formValue(QStringLiteral("studentid"));
        QMutexLocker lock(&mutex_);
        // The student must have appeared in a member list served earlier, because the bind request
        // is used only for the ids; name and class come from students_.
        if (!accepted(reply) || !students_.contains(studentid))
            return QJsonValue(reply);
        QJsonArray& mine = bound_[r.formValue(QStringLiteral("userid"))];
        // Binding the same child again leaves the first entry as it is, so the child is not listed
        // twice.
        for (const QJsonValue& v : mine)
            if (idText(v.toObject().value(QStringLiteral("id"))) == studentid)
                return QJsonValue(reply);
        if (mine.size() >= kMaxEntries)
            return QJsonValue(reply);
        // The names refer into the temporary pair, which the const reference keeps alive to the
        // end of the lambda. A class that was never learned gives an empty ClassInfo, so the entry
        // then has the class id but blank names.
        const auto& [name, classid] = students_.value(studentid);
        const ClassInfo c = classes_.value(classid);
        mine.append(QJsonObject{{QStringLiteral("id"), studentid},
                                {QStringLiteral("name"), name},
                                {QStringLiteral("schoolinfolist"),
                                 QJsonArray{QJsonObject{{QStringLiteral("schoolid"), c.schoolid},
                                                        {QStringLiteral("schoolname"), c.schoolname},
                                                        {QStringLiteral("gradeid"), c.gradeid},
                                                        {QStringLiteral("gradename"), c.gradename},
                                                        {QStringLiteral("classid"), classid},
                                                        {QStringLiteral("classname"), c.classname}}}}});
        return QJsonValue(reply);
    });
    server.setInterceptor(QStringLiteral("getmemberlistbyuid"), [this](RecordedRequest& r, const LoopbackServer::Next& next) {
        return QJsonValue(myClasses(r, next));
    });
    server.setInterceptor(QStringLiteral("getparentclasslist"), [this](RecordedRequest& r, const LoopbackServer::Next& next) {
        return QJsonValue(parentClasses(r, next));
    });
    server.setInterceptor(QStringLiteral("getchildlist"), [this](RecordedRequest& r, const LoopbackServer::Next& next) {
        return QJsonValue(children(r, next));
    });
}

void ClassesState::learnSchools(const QJsonObject& reply)
{
    for (const QJsonValue& v : reply.value(QStringLiteral("schoollist")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString id = idText(o.value(QStringLiteral("id")));
        // A known id is always refreshed; only a new one is held back by the bound. The same rule
        // is used for classes and students.
        if (!id.isEmpty() && (schoolNames_.contains(id) || schoolNames_.size() < kMaxEntries))
            schoolNames_.insert(id, o.value(QStringLiteral("name")).toString());
    }
}

void ClassesState::learnClasses(const QString& schoolid, const QJsonObject& reply)
{
    for (const QJsonValue& v : reply.value(QStringLiteral("classlist")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString id = idText(o.value(QStringLiteral("id")));
        if (id.isEmpty() || (!classes_.contains(id) && classes_.size() >= kMaxEntries))
            continue;
        // The school's name is copied in here, so a school list served later does not reach
        // classes already stored; they get it when their class list is served again.
        classes_.insert(id, ClassInfo{id, o.value(QStringLiteral("name")).toString(),
                                      idText(o.value(QStringLiteral("gradeid"))),
                                      o.value(QStringLiteral("gradename")).toString(), schoolid,
                                      schoolNames_.value(schoolid), o.value(QStringLiteral("classpwd")).toString()});
    }
}

void ClassesState::learnStudents(const QString& classid, const QJsonObject& reply)
{
    for (const QJsonValue& v : reply.value(QStringLiteral("memberlist")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString id = idText(o.value(QStringLiteral("userid")));
        // One class is kept per student, and the last list served wins: if student 7 is listed in
        // class 12 and later in class 15, a bind after that puts the child in class 15.
        if (!id.isEmpty() && (students_.contains(id) || students_.size() < kMaxEntries))
            students_.insert(id, {o.value(QStringLiteral("name")).toString(), classid});
    }
}

// A password set in the run comes first, then the fixture's own, then "无". Called under mutex_.
QString ClassesState::passwordOf(const QString& classid, const QString& fixture) const
{
    return passwords_.value(classid, fixture.isEmpty() ? QStringLiteral("无") : fixture);
}

// Stores a complete list entry at once, with the names known now, so that myClasses can append it
// unchanged to the fixture's rows.
QJsonObject ClassesState::join(const RecordedRequest& request, const LoopbackServer::Next& next)
{
    const QJsonObject reply = next(request);
    const QString classid = request.formValue(QStringLiteral("classid"));
    if (!accepted(reply) || classid.isEmpty())
        return reply;
    QMutexLocker lock(&mutex_);
    QJsonArray& mine = joined_[request.formValue(QStringLiteral("userid"))];
    if (mine.size() >= kMaxEntries)
        return reply;
    // An unknown class yields empty names; the join is kept all the same.
    const ClassInfo c = classes_.value(classid);
    const QString typeId = request.formValue(QStringLiteral("membertypeid"));
    const auto [type, typeName] = memberKind(typeId);
    // The counter gives each joined membership its own id, "95000", "95001" and so on, and a later
    // "quitclass" names the entry by it. An empty type id is stored as "PARENT" because
    // parentClasses selects by that exact text; an unknown type id is kept as sent, though its
    // list type is the parent's "1".
    mine.append(QJsonObject{{QStringLiteral("id"), QString::number(nextMemberId_++)},
                            {QStringLiteral("type"), type},
                            {QStringLiteral("membertype"), typeId.isEmpty() ? QStringLiteral("PARENT") : typeId},
                            {QStringLiteral("membertypename"), typeName},
                            {QStringLiteral("membername"), request.formValue(QStringLiteral("membername")).left(64)},
                            {QStringLiteral("coursename"), QString()},
                            {QStringLiteral("schoolname"), c.schoolname},
                            {QStringLiteral("gradename"), c.gradename},
                            {QStringLiteral("classname"), c.classname},
                            {QStringLiteral("classid"), classid},
                            {QStringLiteral("classpwd"), c.classpwd}});
    return reply;
}

// Puts the joined entries behind the fixture's rows and then runs both through one loop, so that
// leaving a class and setting a password work alike on either source.
QJsonObject ClassesState::myClasses(const RecordedRequest& request, const LoopbackServer::Next& next)
{
    QJsonObject reply = next(request);
    if (!accepted(reply))
        return reply;
    const QString userid = request.formValue(QStringLiteral("userid"));
    QMutexLocker lock(&mutex_);
    const QSet<QString> left = quit_.value(userid);
    QJsonArray list;
    QJsonArray all = reply.value(QStringLiteral("classinfolist")).toArray();
    for (const QJsonValue& v : joined_.value(userid))
        all.append(v);
    for (const QJsonValue& v : all) {
        QJsonObject o = v.toObject();
        if (left.contains(idText(o.value(QStringLiteral("id")))))
            continue;
        const QString classid = idText(o.value(QStringLiteral("classid")));
        // The password is worked out when the list is asked for, not when the class was joined. A
        // change made after the join therefore shows for everybody who has the class.
        o.insert(QStringLiteral("classpwd"), passwordOf(classid, o.value(QStringLiteral("classpwd")).toString()));
        list.append(o);
    }
    reply.insert(QStringLiteral("classinfolist"), list);
    return reply;
}

QJsonObject ClassesState::parentClasses(const RecordedRequest& request, const LoopbackServer::Next& next)
{
    QJsonObject reply = next(request);
    if (!accepted(reply))
        return reply;
    const QString userid = request.formValue(QStringLiteral("userid"));
    QMutexLocker lock(&mutex_);
    QJsonArray list = reply.value(QStringLiteral("classinfolist")).toArray();
    QSet<QString> listed;
    // This pass collects the class ids for the duplicate test below and also learns classes. Only
    // unknown classes are added, so an entry from learnClasses, which carries a password, is not
    // replaced by one without.
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        const QString classid = idText(o.value(QStringLiteral("classid")));
        listed.insert(classid);
        // The names a child bound in this class is shown with.
        if (!classid.isEmpty() && !classes_.contains(classid) && classes_.size() < kMaxEntries)
            classes_.insert(classid, ClassInfo{classid, o.value(QStringLiteral("classname")).toString(),
                                               idText(o.value(QStringLiteral("gradeid"))),
                                               o.value(QStringLiteral("gradename")).toString(),
                                               idText(o.value(QStringLiteral("schoolid"))),
                                               o.value(QStringLiteral("schoolname")).toString(), QString()});
    }
    const QSet<QString> left = quit_.value(userid);
    for (const QJsonValue& v : joined_.value(userid)) {
        const QJsonObject o = v.toObject();
        const QString classid = idText(o.value(QStringLiteral("classid")));
        // Skips memberships of another kind, those left again, and classes already in the list.
        if (o.value(QStringLiteral("membertype")).toString() != QLatin1String("PARENT")
            || left.contains(idText(o.value(QStringLiteral("id")))) || listed.contains(classid))
            continue;
        // Noted at once, so that a parent who joined class 12 twice, with two membership ids,
        // still gets one row for it.
        listed.insert(classid);
        list.append(QJsonObject{{QStringLiteral("schoolname"), o.value(QStringLiteral("schoolname"))},
                                {QStringLiteral("classid"), classid},
                                {QStringLiteral("gradename"), o.value(QStringLiteral("gradename"))},
                                {QStringLiteral("classname"), o.value(QStringLiteral("classname"))}});
    }
    reply.insert(QStringLiteral("classinfolist"), list);
    return reply;
}

QJsonObject ClassesState::children(const RecordedRequest& request, const LoopbackServer::Next& next)
{
    QJsonObject reply = next(request);
    if (!accepted(reply))
        return reply;
    QMutexLocker lock(&mutex_);
    QJsonArray list = reply.value(QStringLiteral("childlist")).toArray();
    // Ids from the fixture's list, so that a child bound in the run who is already there is not
    // added a second time.
    QSet<QString> listed;
    for (const QJsonValue& v : list)
        listed.insert(idText(v.toObject().value(QStringLiteral("id"))));
    // value() hands out an empty array for a user without bindings and, unlike operator[], adds no
    // entry to bound_ for merely asking.
    for (const QJsonValue& v : bound_.value(request.formValue(QStringLiteral("userid"))))
        if (!listed.contains(idText(v.toObject().value(QStringLiteral("id")))))
            list.append(v);
    reply.insert(QStringLiteral("childlist"), list);
    return reply;
}

} // namespace loopback
