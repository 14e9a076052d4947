/*
 * Keeps who is logged in across launches, split between the settings (UserDefaults), the
 * credential store for the password, and an empty mark file for a logout the disk did not take. A
 * login runs storeLogin and, once that returned true, markLoggedIn; a logout empties the
 * credentials, sets the login type and lets keepLoggedOut decide whether the mark is needed. At
 * launch normalize finds a left mark and repeats the logout. A password held in memory for this
 * run takes precedence over both the mark and the store when savedPassword is asked.
 */
#include "shell/LoginState.h"

#include "platform/core/AppHome.h"
#include "platform/core/CredentialStore.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/UserDefaults.h"
#include "serverclient/OAuthToken_new.h"
#include "shell/SessionBridge.h"

#include <QFile>
#include <QFileInfo>

namespace shell {

namespace {
QString key(const char* name) { return QString::fromLatin1(name); }
platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
//! A changed password the credential store could not keep, for this run
//! only (null when the store holds the password).
QString& runPassword()
{
    // A function-local static is built on first use, so callers need not care about start-up
    // order. Null means "nothing held"; an empty but non-null text would still count as held.
    static QString password;
    return password;
}
// Registers at load time, so a reset at the Shell stage also forgets the run's password.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Shell, "LoginState",
                                                  [] { runPassword() = QString(); });
} // namespace

void LoginState::normalize()
{
    // The check flags are forced to "NO" at each launch, while the names, token and push count are
    // filled in only when missing.
    auto& d = defaults();
    d.setString(QStringLiteral("NO"), key(kCheckUserPassword));
    d.setString(QStringLiteral("NO"), key(kCheckUserPasswordModified));
    if (!d.contains(key(kLoginName)))
        d.setString(QString(""), key(kLoginName));
    if (!d.contains(key(kUserName)))
        d.setString(QString(""), key(kUserName));
    // A user id without a token belongs to no session, so both are emptied together.
    if (!d.contains(key(kAccessToken))) {
        d.setString(QString(""), key(kAccessToken));
        d.setString(QString(""), key(kUserId));
    }
    if (!d.contains(key(kPushNotifNum))) {
        d.setString(QStringLiteral("0"), key(kPushNotifNum));
        d.synchronize();
    }
    // This comes before the isLoggedIn test because the settings on disk may still hold the empty
    // login type of the session that was ended.
    if (QFileInfo::exists(loggedOutMarkPath())) {
        platform::log(QStringLiteral("login state: the last logout was not stored; logged out now"));
        resetToLoggedOut();
    }
    if (!isLoggedIn())
        d.setString(QStringLiteral("login"), key(kLoginType));
    d.synchronize();
}

bool LoginState::storeLogin(const serverclient::OAuthToken_new& reply, const QString& loginName,
                            const QString& password)
{
    auto& d = defaults();
    // Taken before the first write, so a failed synchronize can undo the bridge's settings as well
    // as those set below.
    const QVariantMap before = snapshot();
    bridge::storeLoginReply(reply);
    d.setBool(false, QStringLiteral("vtLogin_flag"));
    d.setString(QStringLiteral("1"), QStringLiteral("readme"));
    d.setString(reply.userid, key(kUserId));
    d.setString(reply.name, QStringLiteral("username"));
    d.setString(reply.username, QStringLiteral("true_username"));
    d.setString(reply.mobile, QStringLiteral("true_mobile"));
    d.setString(reply.userid, QStringLiteral("studentid"));
    d.setString(reply.headurl, QStringLiteral("user_pic"));
    bridge::storeEncipheredPassword(password);
    d.setString(loginName, key(kLoginName));
    d.setString(reply.schoolid, QStringLiteral("schoolid"));
    // Only the number of schools is kept here; the main page reads it to find parents without a
    // school.
    d.setInteger(reply.schoolinfolist.size(), QStringLiteral("schoolinfolist"));
    d.setString(reply.usercode, QStringLiteral("userCode"));
    bridge::saveAccount(loginName, password);
    // The settings go to disk before the password that belongs to their
    // login name, so the two on disk never belong to different users.
    if (!d.synchronize()) {
        platform::log(QStringLiteral("login state: the login cannot be stored"));
        restore(before);
        return false;
    }
    // By now the new settings are on disk, so they are not rolled back; the mark makes
    // savedPassword return the empty text instead of the previous user's password.
    if (!setSavedPassword(password)) {
        platform::log(QStringLiteral("login state: the password cannot be saved"));
        leaveLoggedOutMark();
        return false;
    }
    return true;
}

void LoginState::markLoggedIn(const serverclient::OAuthToken_new& reply)
{
    // The tag is "家长" for role "P_USER"; for other roles with school name "A" it is "教师,A".
    auto& d = defaults();
    d.setString(reply.roleid == QLatin1String("P_USER")
                    ? QStringLiteral("家长")
                    : platform::stringWithFormat(QStringLiteral("教师,%@"), {reply.schoolname}),
                QStringLiteral("set_tag"));
    d.setString(QString(""), key(kLoginType));
    // While the mark exists savedPassword gives the empty text and the next launch logs out, so it
    // must go once the login is complete.
    QFile::remove(loggedOutMarkPath());
}

bool LoginState::isLoggedIn()
{
    // The type test matters: a missing key gives an invalid value whose text is also empty, and
    // would otherwise pass as logged in.
    const QVariant v = defaults().objectForKey(key(kLoginType));
    return v.typeId() == QMetaType::QString && v.toString().isEmpty();
}

QString LoginState::savedPassword()
{
    // Asked before the mark, because keepPasswordForThisRun sets both and this run must still get
    // the new password.
    if (!runPassword().isNull())
        return runPassword();
    // A logout that could not empty the saved password has left its mark.
    if (QFileInfo::exists(loggedOutMarkPath()))
        return QString("");
    return platform::CredentialStore::shared().readPassword(key(kLoginPwd));
}

bool LoginState::setSavedPassword(const QString& password)
{
    if (!platform::CredentialStore::shared().writePassword(key(kLoginPwd), password))
        return false;
    // Without this the older in-memory password would go on hiding the one just stored.
    runPassword() = QString();
    return true;
}

void LoginState::keepPasswordForThisRun(const QString& password)
{
    platform::log(QStringLiteral("login state: the changed password cannot be saved; kept for this run"));
    runPassword() = password;
    // The old password the store still holds is no longer the account's:
    // the next launch starts logged out and asks for the password.
    leaveLoggedOutMark();
}

QString LoginState::loggedOutMarkPath()
{
    return platform::AppHome::library() + QStringLiteral("/Preferences/logged-out");
}

bool LoginState::clearCredentials()
{
    // The result covers the credential store alone; whether the emptied token reached the disk is
    // found out by synchronize in keepLoggedOut.
    const bool cleared = platform::CredentialStore::shared().writePassword(key(kLoginPwd), QString(""));
    auto& d = defaults();
    if (d.contains(key(kAccessToken)))
        d.setString(QString(""), key(kAccessToken));
    d.removeObjectForKey(key(kEncipheredPwd));
    return cleared;
}

void LoginState::keepLoggedOut(bool credentialsCleared)
{
    const QString mark = loggedOutMarkPath();
    // synchronize stands first so the settings are written even when the password could not be
    // emptied. The mark goes only if both succeeded.
    if (defaults().synchronize() && credentialsCleared) {
        QFile::remove(mark);
        return;
    }
    leaveLoggedOutMark();
}

void LoginState::leaveLoggedOutMark()
{
    const QString mark = loggedOutMarkPath();
    platform::AppHome::ensureDir(QFileInfo(mark).absolutePath());
    // An empty file: making it needs no room for data.
    if (!platform::AppHome::protectFile(mark))
        platform::log(QStringLiteral("login state: the logout cannot be stored"));
}

QVariantMap LoginState::snapshot()
{
    const auto& d = defaults();
    QVariantMap values;
    for (const QString& k : d.keys())
        values.insert(k, d.objectForKey(k));
    return values;
}

void LoginState::restore(const QVariantMap& values)
{
    auto& d = defaults();
    // Keys added since the snapshot are removed first, then changed values are put back; equal
    // ones are not written again.
    for (const QString& k : d.keys())
        if (!values.contains(k))
            d.removeObjectForKey(k);
    for (auto it = values.begin(); it != values.end(); ++it)
        if (d.objectForKey(it.key()) != it.value())
            d.setObject(it.value(), it.key());
}

void LoginState::resetToLoggedOut()
{
    // savedPassword prefers this copy even over the mark, so it has to be dropped explicitly.
    runPassword() = QString();
    const bool cleared = clearCredentials();
    auto& d = defaults();
    d.setString(QStringLiteral("login"), key(kLoginType));
    d.setString(QStringLiteral("no"), key(kLoginAuto));
    d.setString(QStringLiteral("NO"), key(kCheckUserPasswordModified));
    keepLoggedOut(cleared);
}

void LoginState::markPasswordChangedElsewhere()
{
    auto& d = defaults();
    // The "YES" stays until normalize or resetToLoggedOut sets "NO" again, so the reason for this
    // logout can still be read after it.
    d.setString(QStringLiteral("YES"), key(kCheckUserPasswordModified));
    const bool cleared = clearCredentials();
    d.setString(QStringLiteral("no"), key(kLoginAuto));
    d.setString(QStringLiteral("login"), key(kLoginType));
    keepLoggedOut(cleared);
}

} // namespace shell
