/*
 * Answers account requests ahead of the fixtures, from a list of accounts kept in memory. An
 * interceptor either returns a reply of its own, returns Undefined to leave the request to the
 * fixture, or calls `next` to get the fixture's reply and learn from it. Registration and password
 * changes update the list only after the fixture accepted them, and login and the password checks
 * compare against it. The list is shared under mutex_, which is released before `next` is called
 * and taken again afterwards.
 */
#include "core/AccountsState.h"

#include <QJsonArray>
#include <QMutexLocker>

namespace loopback {

namespace {
QJsonObject refusal(const QString& msg)
{
    return QJsonObject{{QStringLiteral("code"), QStringLiteral("1")}, {QStringLiteral("msg"), msg}};
}

// Only the text "0" counts as accepted: toString gives an empty string for a number or a missing
// code.
bool accepted(const QJsonObject& reply)
{
    return reply.value(QStringLiteral("code")).toString() == QLatin1String("0");
}

// Changes the pairs that are there; a key missing from the form is not added.
void replaceFormValue(RecordedRequest& request, const QString& key, const QString& value)
{
    for (auto& pair : request.form) {
        if (pair.first == key)
            pair.second = value;
    }
}
} // namespace

// The handlers capture `this`. Of the methods called, only login takes the request as non-const,
// because it rewrites the form before the fixture reads it.
void AccountsState::install(LoopbackServer& server)
{
    server.setInterceptor(QStringLiteral("register"), [this](RecordedRequest& r, const LoopbackServer::Next& next) {
        return registerAccount(r, next);
    });
    server.setInterceptor(QStringLiteral("checkmobile"),
                          [this](RecordedRequest& r, const LoopbackServer::Next&) { return checkMobile(r); });
    server.setInterceptor(QStringLiteral("setnewpwd"), [this](RecordedRequest& r, const LoopbackServer::Next& next) {
        return setPassword(r, next);
    });
    server.setInterceptor(QStringLiteral("editpassword"),
                          [this](RecordedRequest& r, const LoopbackServer::Next& next) { return editPassword(r, next); });
    server.setInterceptor(QStringLiteral("checkuserpassword"),
                          [this](RecordedRequest& r, const LoopbackServer::Next&) { return checkPassword(r); });
    server.setInterceptor(QStringLiteral("login"),
                          [this](RecordedRequest& r, const LoopbackServer::Next&) { return login(r); });
}

// Adds to the list without clearing it, and an entry lacking a user name or mobile number is
// skipped. The current password starts out equal to the fixture's.
void AccountsState::load(const QJsonObject& seed)
{
    QMutexLocker lock(&mutex_);
    for (const QJsonValue& v : seed.value(QStringLiteral("accounts")).toArray()) {
        const QJsonObject o = v.toObject();
        Account a;
        a.username = o.value(QStringLiteral("username")).toString();
        a.mobile = o.value(QStringLiteral("mobile")).toString();
        a.userid = o.value(QStringLiteral("userid")).toString();
        a.fixturePassword = o.value(QStringLiteral("userpwd")).toString();
        a.password = a.fixturePassword;
        if (!a.username.isEmpty() && !a.mobile.isEmpty())
            accounts_.append(a);
    }
}

// Hands out a copy, so the caller can read it after the lock is gone.
std::optional<AccountsState::Account> AccountsState::account(const QString& usernameOrMobile) const
{
    QMutexLocker lock(&mutex_);
    const qsizetype i = find(usernameOrMobile);
    if (i < 0)
        return std::nullopt;
    return accounts_.at(i);
}

// Returns the first match. A registered account has an empty user name, which is why that
// comparison is guarded.
qsizetype AccountsState::find(const QString& key) const
{
    if (key.isEmpty())
        return -1;
    for (qsizetype i = 0; i < accounts_.size(); ++i) {
        if (accounts_.at(i).mobile == key || (!accounts_.at(i).username.isEmpty() && accounts_.at(i).username == key))
            return i;
    }
    return -1;
}

qsizetype AccountsState::findUserid(const QString& userid) const
{
    // A seeded account may lack a userid, since load does not ask for one; without this check a
    // request with no userid would match it.
    if (userid.isEmpty())
        return -1;
    for (qsizetype i = 0; i < accounts_.size(); ++i)
        if (accounts_.at(i).userid == userid)
            return i;
    return -1;
}

// Refuses a known number itself; otherwise the fixture decides, and its acceptance adds the
// account.
QJsonValue AccountsState::registerAccount(const RecordedRequest& request, const LoopbackServer::Next& next)
{
    const QString mobile = request.formValue(QStringLiteral("mobile")).trimmed();
    {
        QMutexLocker lock(&mutex_);
        if (find(mobile) >= 0)
            return refusal(QStringLiteral("该手机号已注册"));
    }
    const QJsonObject reply = next(request);
    // Without a mobile number there is nothing to log in with, so the reply passes through and no
    // account is kept.
    if (!accepted(reply) || mobile.isEmpty())
        return reply;
    QMutexLocker lock(&mutex_);
    // username and fixturePassword stay empty; login tells a registered account from a seeded one
    // by the empty fixturePassword.
    Account a;
    a.mobile = mobile;
    a.name = request.formValue(QStringLiteral("name")).trimmed();
    a.password = request.formValue(QStringLiteral("userpwd"));
    // The first account registered in a run gets "5001", the next "5002".
    a.userid = QString::number(nextUserid_++);
    accounts_.append(a);
    return reply;
}

QJsonValue AccountsState::checkMobile(const RecordedRequest& request)
{
    QMutexLocker lock(&mutex_);
    if (find(request.formValue(QStringLiteral("mobile")).trimmed()) >= 0)
        return refusal(QStringLiteral("该手机号已注册"));
    // A number not in the list is left to the fixture.
    return QJsonValue(QJsonValue::Undefined);
}

QJsonValue AccountsState::setPassword(const RecordedRequest& request, const LoopbackServer::Next& next)
{
    const QString mobile = request.formValue(QStringLiteral("mobile")).trimmed();
    {
        QMutexLocker lock(&mutex_);
        if (find(mobile) < 0)
            return refusal(QStringLiteral("该手机号未注册"));
    }
    // The lock above has to end first: keepNewPasswordIfAccepted takes mutex_ itself, and a QMutex
    // cannot be locked twice by one thread.
    return keepNewPasswordIfAccepted(request, next, [this, mobile] { return find(mobile); });
}

QJsonValue AccountsState::keepNewPasswordIfAccepted(const RecordedRequest& request, const LoopbackServer::Next& next,
                                                    const std::function<qsizetype()>& account)
{
    const QJsonObject reply = next(request);
    if (!accepted(reply))
        return reply;
    QMutexLocker lock(&mutex_);
    // Looked up only now because the lock was not held while the fixture answered. fixturePassword
    // stays as it was, since login still needs it.
    const qsizetype i = account();
    if (i >= 0)
        accounts_[i].password = request.formValue(QStringLiteral("newpwd"));
    return reply;
}

QJsonValue AccountsState::editPassword(const RecordedRequest& request, const LoopbackServer::Next& next)
{
    const QString userid = request.formValue(QStringLiteral("userid"));
    {
        QMutexLocker lock(&mutex_);
        const qsizetype i = findUserid(userid);
        // A user not in the list is left to the fixture, old password check included.
        if (i < 0)
            return QJsonValue(QJsonValue::Undefined);
        // Compared with the current password: after a change from A to B, a further change must
        // send B.
        if (request.formValue(QStringLiteral("oldpwd")) != accounts_.at(i).password)
            return refusal(QStringLiteral("旧密码错误"));
    }
    return keepNewPasswordIfAccepted(request, next, [this, userid] { return findUserid(userid); });
}

QJsonValue AccountsState::checkPassword(const RecordedRequest& request)
{
    QMutexLocker lock(&mutex_);
    const qsizetype i = findUserid(request.formValue(QStringLiteral("userid")));
    if (i < 0 || request.formValue(QStringLiteral("userpwd")) == accounts_.at(i).password)
        return QJsonValue(QJsonValue::Undefined);
    // The password was changed since this home saved it.
    return QJsonObject{{QStringLiteral("code"), QStringLiteral("2")}, {QStringLiteral("msg"), QStringLiteral("密码已修改")}};
}

// Finds the account by user name or mobile number and checks the current password before choosing
// who answers.
QJsonValue AccountsState::login(RecordedRequest& request)
{
    QMutexLocker lock(&mutex_);
    const qsizetype i = find(request.formValue(QStringLiteral("username")).trimmed());
    if (i < 0)
        return QJsonValue(QJsonValue::Undefined);
    // The reference points into accounts_, so it may be used only while the lock is held.
    const Account& a = accounts_.at(i);
    if (request.formValue(QStringLiteral("userpwd")) != a.password)
        return refusal(QStringLiteral("用户名或密码错误"));
    if (!a.fixturePassword.isEmpty()) {
        // A seeded account: the fixture answers as for its own password.
        replaceFormValue(request, QStringLiteral("username"), a.username);
        // For a fixture password A since changed to B, a login with B reaches the fixture as A,
        // which it knows.
        replaceFormValue(request, QStringLiteral("userpwd"), a.fixturePassword);
        return QJsonValue(QJsonValue::Undefined);
    }
    // The fixture does not know this account, so the whole reply is built here. The mobile number
    // stands in as user name, and userid "5001" gives usercode "P5001".
    const QJsonObject userinfo{
        {QStringLiteral("access_token"), QStringLiteral("demo-registered-%1-token").arg(a.userid)},
        {QStringLiteral("userid"), a.userid},
        {QStringLiteral("schoolid"), QString()},
        {QStringLiteral("name"), a.name},
        {QStringLiteral("mobile"), a.mobile},
        {QStringLiteral("roleid"), QStringLiteral("P_USER")},
        {QStringLiteral("username"), a.mobile},
        {QStringLiteral("schoolname"), QString()},
        {QStringLiteral("headurl"), QString()},
        {QStringLiteral("usercode"), QStringLiteral("P") + a.userid},
        {QStringLiteral("schoolinfolist"), QJsonArray()},
    };
    return QJsonObject{{QStringLiteral("code"), QStringLiteral("0")},
                       {QStringLiteral("msg"), QStringLiteral("登录成功")},
                       {QStringLiteral("userinfo"), userinfo}};
}

} // namespace loopback
